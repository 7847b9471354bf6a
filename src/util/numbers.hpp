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
class field_scanner {
public:
    explicit field_scanner(const char* line) : p_(line) {}

    field_scanner& read(double& to);        // %lf
    field_scanner& skip_real();             // %*lf: the same field, no value worked out
    field_scanner& read(std::int32_t& to);  // %d
    field_scanner& skip_int();              // %*d
    field_scanner& skip_token();            // %*s
    // Fields stored so far (skipped ones not counted): sscanf's answer
    // whenever it took at least one.
    int taken() const { return taken_; }
    bool stopped() const { return stopped_; }

private:
    bool at_field();
    field_scanner& read_decimal(double* to);  // any decimal text; null: skipped
    const char* p_;
    bool stopped_ = false;
    int taken_ = 0;
};

}  // namespace zorb::numbers
