#include "util/numbers.hpp"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

// One multiplication or division must round once: x87 extended precision
// would round twice. The build computes this file in SSE2 on 32-bit x86.
#if !defined(__FLT_EVAL_METHOD__) || __FLT_EVAL_METHOD__ != 0
#error "util/numbers.cpp needs double arithmetic without excess precision"
#endif

namespace zorb::numbers {

namespace {

using detail::is_digit;
using detail::is_space;

// Decimal text: [sign] digits [. digits] [e [sign] digits], with at least one
// mantissa digit.
struct decimal_text {
    const char* start;   // the sign, or the first digit or point
    const char* digits;  // past the sign
    const char* end;     // past the last character that belongs to the number
    bool negative;
    bool bare_exponent;  // an exponent mark follows the mantissa without digits (not in the number)
    // The value as mantissa x 10^exponent when the text has at most 19
    // digits and a small exponent (short_form; else the mantissa is of no
    // use): what posts write, read without a second pass.
    std::uint64_t mantissa;
    int exponent;
    bool short_form;
};

constexpr int short_digits = 19;  // digits that always fit 64 bits
constexpr std::size_t unbounded = static_cast<std::size_t>(-1);

// Matches decimal text at s, reading at most room characters (and never past
// the terminating NUL). False when no mantissa digit comes. Bounded is false
// when room is unbounded, which spares the check at every character.
template <bool Bounded>
[[gnu::always_inline]] inline bool match_decimal(const char* s, std::size_t room, decimal_text& d) {
    const auto at = [s, room](std::size_t k) { return !Bounded || k < room ? s[k] : '\0'; };
    std::size_t i = 0;
    char c = at(0);
    d.start = s;
    d.negative = c == '-';
    if (c == '+' || c == '-') c = at(++i);
    d.digits = s + i;
    std::uint64_t mantissa = 0;  // of the first short_digits digits, leading zeros included
    int digits = 0;
    int scale = 0;  // the power of ten the mantissa is short of
    for (; is_digit(c); c = at(++i)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++digits;
    }
    if (c == '.') {
        for (c = at(++i); is_digit(c); c = at(++i)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            --scale;
        }
    }
    if (digits == 0) return false;
    d.bare_exponent = false;
    int exponent = 0;
    bool exponent_small = true;
    if (c == 'e' || c == 'E') {
        std::size_t k = i + 1;
        char e = at(k);
        const bool negative_exponent = e == '-';
        if (e == '+' || e == '-') e = at(++k);
        if (is_digit(e)) {
            for (; is_digit(e); e = at(++k)) {
                if (exponent < 10000)
                    exponent = exponent * 10 + (e - '0');
                else
                    exponent_small = false;
            }
            if (negative_exponent) exponent = -exponent;
            i = k;
        } else {
            d.bare_exponent = true;
        }
    }
    d.end = s + i;
    d.mantissa = mantissa;
    d.exponent = scale + exponent;
    d.short_form = digits <= short_digits && exponent_small;
    return true;
}

// Powers of ten that are exact doubles.
constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t exact_mantissa_limit = std::uint64_t{1} << 53;

// A mantissa and a power of ten that are both exact doubles give the
// correctly rounded value in one multiplication or division (the arithmetic
// here is double precision: see the check at the top).
bool exact_value(const decimal_text& d, double& value) {
    if (!d.short_form || d.mantissa > exact_mantissa_limit) return false;
    if (d.mantissa == 0) {
        value = 0.0;
        return true;
    }
    if (d.exponent < -22 || d.exponent > 22) return false;
    const double m = static_cast<double>(static_cast<std::int64_t>(d.mantissa));  // below 2^53
    value = d.exponent < 0 ? m / exact_powers[-d.exponent] : m * exact_powers[d.exponent];
    return true;
}

// strtod on the matched text: an infinity, a denormal or 0.
[[gnu::noinline]] double beyond_range_value(const decimal_text& d) {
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

// The correctly rounded double of matched decimal text. Short numbers take
// the exact path above; from_chars does the others; a value beyond the
// double range (which from_chars refuses) takes strtod's answer on exactly
// the same text.
double value_of(const decimal_text& d) {
    double value = 0.0;
    if (exact_value(d, value)) return d.negative ? -value : value;
    const auto [ptr, error] = std::from_chars(d.digits, d.end, value);
    if (error == std::errc{} && ptr == d.end) return d.negative ? -value : value;
    return beyond_range_value(d);
}

// Past the white space at p, reading at most room characters.
const char* skip_space(const char* p, std::size_t& room) {
    while (room != 0 && is_space(*p)) {
        ++p;
        --room;
    }
    return p;
}

}  // namespace

double decimal_value(const char* text) { return decimal_value(text, unbounded); }

double decimal_value(const char* text, std::size_t length) {
    decimal_text d;
    const bool bounded = length != unbounded;
    const char* start = skip_space(text, length);
    double value = 0.0;
    if (!bounded && detail::read_plain(start, value)) return value;
    const bool matched = bounded ? match_decimal<true>(start, length, d) : match_decimal<false>(start, length, d);
    if (!matched) return 0.0;
    return value_of(d);
}

double detail::exact_quotient(std::uint64_t mantissa, int fraction_digits) {
    // Below 2^53, so signed: one conversion instruction.
    return static_cast<double>(static_cast<std::int64_t>(mantissa)) / exact_powers[fraction_digits];
}

field_scanner& field_scanner::read_decimal(double* to) {
    decimal_text d;
    // "1e" or "1e+x": the Windows runtime fails the field (glibc would take 1).
    if (!match_decimal<false>(p_, unbounded, d) || d.bare_exponent) {
        stopped_ = true;
        return *this;
    }
    if (to != nullptr) {
        *to = value_of(d);
        ++taken_;
    }
    p_ = d.end;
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
