// Reading and narrowing numbers the same way on every platform.
#pragma once

namespace zorb::numbers {

// The decimal number at the start of text: white space, then a sign, digits,
// a point and an exponent, read as far as they go. Hexadecimal, "inf" and
// "nan" are no numbers (the Windows runtime never read them). 0 when the text
// does not start with a number.
double decimal_value(const char* text);

// Single precision of a double. Narrowing a value beyond the float range is
// undefined, so such a value becomes the largest float of its sign: a number
// that is written and read back as itself, where an infinity would be written
// as "inf" and not read back.
float to_float(double value);

}  // namespace zorb::numbers
