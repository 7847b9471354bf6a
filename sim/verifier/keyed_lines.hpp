// Lines of the form "<key> = <value>" that must come in a fixed order, each
// value in a fixed form: the body of CONFIG.INI and the key lines of the
// setup file's sections.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "verifier.hpp"

namespace zorb::verifier {

enum class Form {
    text,          // any printable text that fits its buffer
    text_or_none,  // as text; an empty one is written "<none>"
    drive,         // "<letter>:"
    word,          // one of a word list, index within lo..hi
    integer,       // "%d", within lo..hi
    real,          // through `format`, within lo..hi
    triple,        // "[%.4f,%.4f,%.4f]"
    bits,          // 16 characters "X" or "_"
    axis_codes,    // three pairs of "+"/"-" and "A"/"B"/"C"
};

struct Key_rule {
    const char* key;
    Form form;
    int capacity = 0;  // text: buffer size with its terminator; 0 = any
    const char* format = "%.4f";
    std::span<const char* const> words = {};
    double lo = -1e300;
    double hi = 1e300;
    bool blank_after = false;  // an empty line follows the key's line
};

struct Keyed_lines {
    std::map<std::string, std::string> values;
    std::map<std::string, std::size_t> line_of;  // key -> line index
    std::size_t next = 0;                         // first line after the keys
};

// Checks lines [begin, end) against the rules in order. With
// `records_follow`, a line that holds no " = " ends the keys (record lines
// come next); otherwise every line is a key line or an unexpected one.
Keyed_lines check_keyed_lines(const std::vector<std::string>& lines, std::size_t begin, std::size_t end,
                              std::span<const Key_rule> rules, const std::string& name, bool records_follow,
                              Findings& findings);

// The index of a word in a list; -1 when absent.
int word_index(std::span<const char* const> words, const std::string& word);

// On Windows, paths compare without regard to case.
bool same_path(const std::string& a, const std::string& b);

}  // namespace zorb::verifier
