// Lines and number forms shared by the file checks.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "verifier.hpp"

namespace zorb::verifier {

// Splits a file's bytes into lines without their ends. Every line must end
// with LF or with CR LF, the same end throughout (Windows text mode writes
// CR LF); other cases are problems of `name`.
std::vector<std::string> split_lines(const std::string& bytes, const std::string& name, Findings& findings);

// "<name> line <n>: " for messages (n counts from 1).
std::string at_line(const std::string& name, std::size_t index);

// `text` is exactly what printf(format, value) writes for a finite value
// (format one of "%.4f", "%3.1f", "%5.1f").
bool parse_real(const std::string& text, const char* format, double& value);

// "[%.4f,%.4f,%.4f]".
bool parse_triple(const std::string& text, std::array<double, 3>& value);

// "%d" / "%ld" within 32 bits: optional minus, no leading zeros.
bool parse_integer(const std::string& text, long& value);

// printf of one value into a string.
std::string format_real(const char* format, double value);

// A volume with enough decimals to tell 0.01% of the stock's volume, and
// never fewer than the files' four: "1.1106", "0.04120".
std::string volume_text(double volume, double stock_volume);

// The text in double quotes, for messages.
std::string in_quotes(const std::string& text);

// The key token of a line: up to the first blank or "=".
std::string key_of(const std::string& line);

}  // namespace zorb::verifier
