#include "util/numbers.hpp"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zorb::numbers {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_digits(const char* p) {
    while (is_digit(*p)) ++p;
    return p;
}

}  // namespace

double decimal_value(const char* text) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    p = skip_digits(p);
    bool any_digit = p != digits;
    if (*p == '.') {
        const char* fraction = p + 1;
        p = skip_digits(fraction);
        any_digit = any_digit || p != fraction;
    }
    if (!any_digit) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (is_digit(*q)) p = skip_digits(q);
    }
    // strtod on exactly the decimal text, so that it cannot read on into a
    // hexadecimal or other form.
    char number[256];
    const std::size_t length = static_cast<std::size_t>(p - start);
    if (length >= sizeof number) return 0.0;
    std::memcpy(number, start, length);
    number[length] = '\0';
    return std::strtod(number, nullptr);
}

float to_float(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace zorb::numbers
