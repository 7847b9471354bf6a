#include "util/numbers.hpp"

#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zorb::numbers {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// isspace in the "C" locale, which both runtimes' scans use.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal text: [sign] digits [. digits] [e [sign] digits], with at least one
// mantissa digit.
struct decimal_text {
    const char* start;   // the sign, or the first digit or point
    const char* digits;  // past the sign
    const char* end;     // past the last character that belongs to the number
    bool negative;
    bool bare_exponent;  // an exponent mark follows the mantissa without digits (not in the number)
};

// Matches decimal text at p, reading no character at limit (null: up to the
// terminating NUL). False when no mantissa digit comes.
bool match_decimal(const char* p, const char* limit, decimal_text& d) {
    const auto more = [limit](const char* q) { return q != limit && *q != '\0'; };
    d.start = p;
    d.negative = more(p) && *p == '-';
    if (more(p) && (*p == '+' || *p == '-')) ++p;
    d.digits = p;
    bool any_digit = false;
    while (more(p) && is_digit(*p)) {
        ++p;
        any_digit = true;
    }
    if (more(p) && *p == '.') {
        ++p;
        while (more(p) && is_digit(*p)) {
            ++p;
            any_digit = true;
        }
    }
    if (!any_digit) return false;
    d.bare_exponent = false;
    if (more(p) && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (more(q) && (*q == '+' || *q == '-')) ++q;
        if (more(q) && is_digit(*q)) {
            while (more(q) && is_digit(*q)) ++q;
            p = q;
        } else {
            d.bare_exponent = true;
        }
    }
    d.end = p;
    return true;
}

// The correctly rounded double of matched decimal text. from_chars does the
// common case; a value beyond the double range (which from_chars refuses)
// takes strtod's answer on exactly the same text: an infinity, a denormal or 0.
double value_of(const decimal_text& d) {
    double value = 0.0;
    const auto [ptr, error] = std::from_chars(d.digits, d.end, value);
    if (error == std::errc{} && ptr == d.end) return d.negative ? -value : value;

    char copy[256];
    const std::size_t length = static_cast<std::size_t>(d.end - d.start);
    if (length < sizeof copy) {
        std::memcpy(copy, d.start, length);
        copy[length] = '\0';
        return std::strtod(copy, nullptr);
    }
    // Longer than the copy: the text itself goes on with no character that
    // could extend the decimal number, and a value this far from 0 is no
    // hexadecimal "0x", so strtod reads exactly the matched text.
    return std::strtod(d.start, nullptr);
}

const char* skip_space(const char* p, const char* limit) {
    while (p != limit && is_space(*p)) ++p;
    return p;
}

}  // namespace

double decimal_value(const char* text) { return decimal_value(text, nullptr); }

double decimal_value(const char* text, const char* end) {
    decimal_text d;
    if (!match_decimal(skip_space(text, end), end, d)) return 0.0;
    return value_of(d);
}

float to_float(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

bool field_scanner::at_field() {
    if (stopped_) return false;
    p_ = skip_space(p_, nullptr);
    if (*p_ == '\0') stopped_ = true;
    return !stopped_;
}

field_scanner& field_scanner::read(double& to) {
    if (!at_field()) return *this;
    decimal_text d;
    // "1e" or "1e+x": the Windows runtime fails the field (glibc would take 1).
    if (!match_decimal(p_, nullptr, d) || d.bare_exponent) {
        stopped_ = true;
        return *this;
    }
    to = value_of(d);
    p_ = d.end;
    ++taken_;
    return *this;
}

namespace {

// A %d field at p: its value modulo 2^32 (the Windows runtime wraps where
// glibc saturates beyond the long range), and the end; null end when no digit.
const char* match_int(const char* p, std::uint32_t& value) {
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    if (!is_digit(*p)) return nullptr;
    std::uint32_t v = 0;
    for (; is_digit(*p); ++p) v = v * 10u + static_cast<std::uint32_t>(*p - '0');
    value = negative ? 0u - v : v;
    return p;
}

}  // namespace

field_scanner& field_scanner::read(std::int32_t& to) {
    if (!at_field()) return *this;
    std::uint32_t value = 0;
    const char* end = match_int(p_, value);
    if (end == nullptr) {
        stopped_ = true;
        return *this;
    }
    to = static_cast<std::int32_t>(value);  // two's complement, as the runtime stores it
    p_ = end;
    ++taken_;
    return *this;
}

field_scanner& field_scanner::skip_int() {
    if (!at_field()) return *this;
    std::uint32_t ignored = 0;
    const char* end = match_int(p_, ignored);
    if (end == nullptr) {
        stopped_ = true;
        return *this;
    }
    p_ = end;
    return *this;
}

field_scanner& field_scanner::skip_token() {
    if (!at_field()) return *this;
    while (*p_ != '\0' && !is_space(*p_)) ++p_;
    return *this;
}

}  // namespace zorb::numbers
