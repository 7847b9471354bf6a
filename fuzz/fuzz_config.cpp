// CONFIG.INI from an untrusted file: read with its repair, written back, and
// the written file read again (the verifier and the next run read it); plus
// the line splitter with small buffers and the bit-string reader on raw text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/verifier_config.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorb::direct_host::bind_services();
    return 0;
}

namespace {

// Every text field of the record must stay terminated inside its own bytes.
void check_texts_terminated() {
    const char* configuration = reinterpret_cast<const char*>(&zorb::config());
    const char* control = reinterpret_cast<const char*>(&zorb::shared_control());
    for (const zorb::config_key& row : zorb::config_keys()) {
        const char* record = row.record == zorb::config_record::machine_control ? control : configuration;
        if (row.kind == zorb::config_kind::text && std::memchr(record + row.offset, '\0', row.size) == nullptr)
            __builtin_trap();
    }
}

zorb::config_paths& paths() {
    static zorb::config_paths in_scratch{};
    return in_scratch;
}

// The rewrite as the job build makes it: CONFIG.TMP complete, then in place.
bool write_config() {
    return zorb::write_new_config(paths()) && zorb::place_new_config(paths());
}

// A real beyond the float range is read as the largest float, which is
// written as a number and read back as itself.
bool reals_finite() {
    const auto& c = zorb::config();
    for (float v : {c.SysPsi, c.SysFita, c.SysLightPsi, c.SysLightFita, c.FeedLevel})
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zorb::config() = {};
    zorb::shared_control() = {};
    if (!zorb::make_config_paths(zorb_fuzz::scratch_directory().c_str(), paths())) __builtin_trap();
    zorb_fuzz::write_scratch_file("CONFIG.INI", data, size);
    (void)zorb::read_config(paths());
    check_texts_terminated();
    if (!write_config()) __builtin_trap();
    if (!reals_finite()) __builtin_trap();
    const std::string first = zorb_fuzz::read_scratch_file("CONFIG.INI");
    (void)zorb::read_config(paths());
    check_texts_terminated();
    if (!write_config()) __builtin_trap();
    // What the plug-in wrote it reads back as the same configuration.
    if (zorb_fuzz::read_scratch_file("CONFIG.INI") != first) __builtin_trap();

    const std::string text = zorb_fuzz::as_text(data, size);
    char key[8];
    char value[5];
    zorb::split_key_value(text.c_str(), key, sizeof key, value, sizeof value);
    zorb::split_key_value(text.c_str(), key, 1, value, 1);
    (void)zorb::parse_bit_string(text.c_str());
    return 0;
}
