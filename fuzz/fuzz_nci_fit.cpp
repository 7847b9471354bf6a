// The toolpath measurement on an untrusted NCI file: the line reader, the
// record pairing and every code's field parse, then the box check.
#include <cstddef>
#include <cstdint>

#include "job/job_settings.hpp"
#include "fuzz_support.hpp"
#include "toolpath/nci_fit.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorb::direct_host::bind_services();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = zorb_fuzz::write_scratch_file("JOB.NCI", data, size);
    // Each input from a fresh reader, so that a crash reproduces on its own.
    zorb::nci_fit_reader() = {};
    zorb::job_settings record{};
    // The file is there: it is read, whatever box it gives.
    if (!zorb::fit_stock_to_toolpath(record, path.c_str())) __builtin_trap();
    // The path kept in the record is what the dialog shows next.
    if (record.nci_path[sizeof record.nci_path - 1] != '\0') __builtin_trap();
    return 0;
}
