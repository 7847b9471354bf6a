// The job build's toolpath scan on an untrusted NCI file: code lines found by
// length, fields taken by position into the tool table; and the field reader
// on a raw line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "toolpath/toolpath_scan.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorb::direct_host::bind_services();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = zorb_fuzz::write_scratch_file("JOB.NCI", data, size);
    zorb::reset_toolpath_scan(1);
    const auto scanned = zorb::scan_toolpath(path.c_str());
    const zorb::scan_state& s = zorb::scan_results();
    // The file is there: read to its end, or refused for its tools.
    if (!scanned && scanned.why() != zorb::scan_fault::too_many_tools) __builtin_trap();
    if (s.tool_count < 0 || static_cast<std::size_t>(s.tool_count) > zorb::scan_tool_capacity)
        __builtin_trap();

    const std::string line = zorb_fuzz::as_text(data, size);
    for (int n = 0; n <= 12; ++n) (void)zorb::nci_field(n, line.c_str());
    return 0;
}
