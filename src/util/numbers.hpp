// Reading and narrowing numbers the same way on every platform.
//
// The NCI readers run once per line of files of millions of lines, so they
// read numbers here rather than through the host's formatted scan: the
// results are the ones the Windows runtime's sscanf and strtod give on the
// same text (same value to the bit, same fields taken, same stop at a
// malformed field). Where the C runtimes disagree, this follows the Windows
// runtime: "inf", "nan" and hexadecimal are no numbers, a %d beyond int32
// wraps modulo 2^32, and an exponent mark without digits ("1e", "1e+x")
// fails the field.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace zorb::numbers {

// The decimal number at the start of text: white space, then a sign, digits,
// a point and an exponent, read as far as they go. Hexadecimal, "inf" and
// "nan" are no numbers (the Windows runtime never read them). 0 when the text
// does not start with a number. The value is strtod's on that decimal text:
// correctly rounded, overflow to an infinity, underflow to a denormal or 0.
double decimal_value(const char* text);

// The same, reading at most length characters of text (as if it stopped
// there).
double decimal_value(const char* text, std::size_t length);

// Single precision of a double. Narrowing a value beyond the float range is
// undefined, so such a value becomes the largest float of its sign: a number
// that is written and read back as itself, where an infinity would be written
// as "inf" and not read back.
inline float to_float(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

// The fields of one text line, taken in order the way sscanf's directives
// take them: each one first skips white space (space, \t, \n, \v, \f, \r).
// A field that fails, or finds the line at its end, stops the scan: it and
// every later field leave their target untouched. So
//   field_scanner(line).skip_int().read(x).read(y).read(z)
// does what sscanf(line, "%*d%lf%lf%lf", &x, &y, &z) does.
namespace detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
// isspace in the "C" locale, which both runtimes' scans use.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// mantissa / 10^fraction_digits, correctly rounded: both are exact doubles
// (mantissa below 2^53, fraction_digits at most 15), so one division in
// double precision rounds once. Computed where the arithmetic is double
// precision (in SSE2 on 32-bit x86, whose x87 would round twice).
double exact_quotient(std::uint64_t mantissa, int fraction_digits);

// The number as posts write it, [sign] digits [point digits] with at most 15
// digits, not followed by an exponent mark: read in one pass. False, with p
// unchanged, for any other text, which the general reader then takes.
inline bool read_plain(const char*& p, double& value) {
    const char* q = p;
    const bool negative = *q == '-';
    q += (*q == '-') | (*q == '+');
    std::uint64_t mantissa = 0;
    const char* first = q;
    for (; is_digit(*q); ++q) mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    int digits = static_cast<int>(q - first);
    int fraction = 0;
    if (*q == '.') {
        const char* point = ++q;
        for (; is_digit(*q); ++q) mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        fraction = static_cast<int>(q - point);
        digits += fraction;
    }
    if (digits == 0 || digits > 15 || *q == 'e' || *q == 'E') return false;
    const double magnitude = exact_quotient(mantissa, fraction);
    value = negative ? -magnitude : magnitude;
    p = q;
    return true;
}

}  // namespace detail

class field_scanner {
public:
    explicit field_scanner(const char* line) : p_(line) {}

    field_scanner& read(double& to) {  // %lf
        if (!at_field()) return *this;
        if (detail::read_plain(p_, to)) {
            ++taken_;
            return *this;
        }
        return read_decimal(&to);
    }
    field_scanner& skip_real() {  // %*lf: the same field, no value worked out
        if (!at_field()) return *this;
        double ignored;
        if (detail::read_plain(p_, ignored)) return *this;
        return read_decimal(nullptr);
    }
    field_scanner& read(std::int32_t& to);  // %d
    field_scanner& skip_int();              // %*d
    field_scanner& skip_token();            // %*s
    // Fields stored so far (skipped ones not counted): sscanf's answer
    // whenever it took at least one.
    int taken() const { return taken_; }
    bool stopped() const { return stopped_; }

private:
    bool at_field() {
        if (stopped_) return false;
        while (detail::is_space(*p_)) ++p_;
        if (*p_ == '\0') stopped_ = true;
        return !stopped_;
    }
    field_scanner& read_decimal(double* to);  // any decimal text; null: skipped
    const char* p_;
    bool stopped_ = false;
    int taken_ = 0;
};

}  // namespace zorb::numbers
