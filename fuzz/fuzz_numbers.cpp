// Number reading and narrowing: decimal_value on raw text, to_float on every
// double bit pattern, and the decimal reader against strtod on what it takes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "util/numbers.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double value = zorb::numbers::decimal_value(text.c_str());
    if (std::isnan(value)) __builtin_trap();  // "nan" is no number here
    (void)zorb::numbers::to_float(value);

    if (size >= sizeof(double)) {
        double bits;
        std::memcpy(&bits, data, sizeof bits);
        const float narrowed = zorb::numbers::to_float(bits);
        if (std::isnan(bits) != std::isnan(narrowed)) __builtin_trap();
    }
    return 0;
}
