// The setup file writer over arbitrary setup records: any counts, words,
// tool numbers, texts and floats. The file must be written completely, twice
// the same (nothing read that the record does not hold), and with finite
// values no "nan" or "inf" in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/verifier_config.hpp"
#include "fuzz_support.hpp"
#include "setup/setup_record.hpp"
#include "setup/setup_writer.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zorb::direct_host::bind_services();
    return 0;
}

namespace {

bool all_finite = true;

float any_float(FuzzedDataProvider& in) {
    float v = 0;
    if (in.ConsumeBool()) {
        v = in.ConsumeFloatingPoint<float>();  // finite, of any size
    } else {
        const std::uint32_t bits = in.ConsumeIntegral<std::uint32_t>();
        std::memcpy(&v, &bits, sizeof v);  // any pattern: NaN and infinities too
    }
    all_finite = all_finite && std::isfinite(v);
    return v;
}

zorb::triple any_triple(FuzzedDataProvider& in) { return {any_float(in), any_float(in), any_float(in)}; }

std::int32_t any_int(FuzzedDataProvider& in) {
    // Mostly small, so that the word lists and counts are hit inside and just
    // outside their ranges.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(-2, 12) : in.ConsumeIntegral<std::int32_t>();
}

// Any bytes, upper-cased as the configuration reader leaves them (so that no
// text spells a lower-case "nan" of its own).
void fill_text(FuzzedDataProvider& in, char* text, std::size_t size) {
    std::string bytes = in.ConsumeRandomLengthString(size * 2);
    for (char& c : bytes)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::memset(text, 0, size);
    std::memcpy(text, bytes.data(), bytes.size() < size - 1 ? bytes.size() : size - 1);
}

std::string write_once() {
    char name[64];
    std::snprintf(name, sizeof name, "%sJOB.STP", zorb_fuzz::scratch_directory().c_str());
    if (!zorb::write_setup_file(name)) __builtin_trap();
    return zorb_fuzz::read_scratch_file("JOB.STP");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    all_finite = true;
    zorb::reset_setup_record();
    zorb::setup_record& r = zorb::setup();
    if (r.tools == nullptr) __builtin_trap();

    fill_text(in, zorb::shared_control().ControlFilename, zorb::control_size);
    fill_text(in, zorb::shared_control().ControlABCcodes, zorb::abc_modes_size);
    fill_text(in, r.ToolLibrary, zorb::tool_library_size);
    r.Units = static_cast<std::int16_t>(any_int(in));
    r.Four_AxisMode = any_int(in);
    r.Four_AxisOrigin = any_triple(in);
    r.SpindleOrigin = any_triple(in);
    r.Machine_Travels = any_triple(in);
    r.Stock_Table_Z = any_float(in);
    r.Default_Tool = any_int(in);
    r.ToolChange_position = any_triple(in);
    r.stock_count = any_int(in);
    for (zorb::stock_entry& s : r.stocks) s = {any_int(in), any_triple(in), any_triple(in)};
    r.n_Tools = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int32_t>(0, 400) : any_int(in);
    const std::size_t tools = in.ConsumeIntegralInRange<std::size_t>(0, zorb::max_tools);
    for (std::size_t k = 0; k < tools; ++k) {
        zorb::tool_record& t = r.tools[k];
        t.Type = any_int(in);
        t.Tool = in.ConsumeIntegral<std::int32_t>();
        for (float* v : {&t.D, &t.Corner_r, &t.Tip_R, &t.F, &t.Alpha, &t.Beta, &t.H, &t.Shank_H, &t.Shank_D})
            *v = any_float(in);
    }
    for (zorb::triple& w : r.work_offsets) w = in.ConsumeBool() ? any_triple(in) : zorb::triple{0, 0, 0};
    for (float& d : r.diameter_offsets) d = in.ConsumeBool() ? any_float(in) : 0.0f;
    for (float& h : r.length_offsets) h = in.ConsumeBool() ? any_float(in) : 0.0f;

    const std::string first = write_once();
    if (first.empty() || first.back() != '\n') __builtin_trap();
    if (write_once() != first) __builtin_trap();
    // The settled values come from the stock alone; with finite values in,
    // every number written is one.
    if (all_finite && (first.find("nan") != std::string::npos || first.find("inf") != std::string::npos))
        __builtin_trap();
    return 0;
}
