// zorb.prm from an untrusted file of any length: the record read from it, its
// path bounded, its lengths usable, the box check and resize on whatever numbers it holds, and a
// whole record written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "job/job_settings.hpp"
#include "job/parameter_file.hpp"
#include "fuzz_support.hpp"
#include "toolpath/stock_box.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorb::direct_host::bind_services();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The plug-in opens "zorb.prm" in the current directory: the scratch
    // directory stands in for it.
    const std::string path = zorb_fuzz::write_scratch_file(zorb::parameter_file_name, data, size);
    zorb::direct_host::set_open_file_directory(zorb_fuzz::scratch_directory());
    zorb::job_settings record{};
    if (!zorb::parameter_file(zorb::parameter_read, record)) __builtin_trap();
    if (std::memchr(record.nci_path, '\0', sizeof record.nci_path) == nullptr) __builtin_trap();

    // Every length of the record is one a dialog could have stored.
    const double* lengths = &record.x_min;
    bool usable_in_file = true;
    for (int i = 0; i < 19; ++i) {
        if (!zorb::is_usable_length(lengths[i])) __builtin_trap();
        double stored = 0;
        if (size >= 88 + 8 * static_cast<std::size_t>(i)) std::memcpy(&stored, data + 80 + 8 * i, sizeof stored);
        usable_in_file = usable_in_file && zorb::is_usable_length(stored);
    }

    // A whole record with a terminated path and usable lengths comes back as
    // it was read.
    const bool whole = size >= sizeof record && usable_in_file &&
                       std::memchr(data, '\0', sizeof record.nci_path) != nullptr;
    if (!zorb::parameter_file(zorb::parameter_write, record)) __builtin_trap();
    if (whole && zorb_fuzz::read_scratch_file(zorb::parameter_file_name) != std::string(reinterpret_cast<const char*>(data), sizeof record))
        __builtin_trap();

    zorb::check_stock_box(record);
    zorb::resize_stock_box(record, record.allowance_x, record.allowance_y, record.allowance_z);
    return 0;
}
