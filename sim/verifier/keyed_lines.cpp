/*
 * Checks "key = value" lines in a fixed order against a table of rules, reporting to Findings and
 * returning each value found with its line index and the line where the keys end.
 * check_keyed_lines moves one cursor forward through the lines while stepping through the rules.
 * For each rule it skips and reports stray lines until that rule's key appears. It stops early at
 * a later rule's key or, with records_follow, at a record line, reporting the rule as missing or
 * out of order. Each value found is checked by check_value according to its Form.
 */
#include "keyed_lines.hpp"

#include <cctype>

#include "text_lines.hpp"

namespace zorb::verifier {

// Linear search, so the first equal entry wins.
int word_index(std::span<const char* const> words, const std::string& word) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (word == words[i]) return static_cast<int>(i);
    return -1;
}

// On Windows, strings of equal length match when each byte matches after toupper, so "C:\Job\A.NC"
// equals "c:\job\a.nc". Elsewhere the comparison is exact.
bool same_path(const std::string& a, const std::string& b) {
#ifdef _WIN32
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
#else
    return a == b;
#endif
}

namespace {

std::string range_text(double lo, double hi) {
    return format_real("%g", lo) + ".." + format_real("%g", hi);
}

// Checks one value by its rule; `where` starts the messages.
void check_value(const Key_rule& rule, const std::string& value, const std::string& where, Findings& findings) {
    const std::string what = where + rule.key + " = " + value + ": ";
    switch (rule.form) {
    case Form::text:
    case Form::text_or_none:
        // The first byte below 32 ends this value's checks after a single problem. Bytes of 128
        // and above pass this test.
        for (const char c : value)
            if (static_cast<unsigned char>(c) < 32) {
                findings.problem(what + "control character in the value");
                return;
            }
        if (rule.form == Form::text_or_none && value.empty())
            findings.problem(what + "an empty value is written " + in_quotes("<none>"));
        // The capacity counts the terminator, so a capacity of 13 allows 12 characters; a capacity
        // of 0 sets no limit.
        if (rule.capacity > 0 && value.size() > static_cast<std::size_t>(rule.capacity - 1))
            findings.problem(what + std::to_string(value.size()) + " characters, more than the " +
                             std::to_string(rule.capacity - 1) + " the value may hold");
        return;
    case Form::drive:
        // Exactly two characters, an upper-case letter then a colon, so "c:" and "C:\" both fail.
        if (value.size() != 2 || value[1] != ':' || !std::isupper(static_cast<unsigned char>(value[0])))
            findings.problem(what + "not a drive (an upper-case letter and \":\")");
        return;
    case Form::word: {
        // The word must be in the list and its position must lie within lo..hi. With the words
        // {"MM","INCH"} and lo = hi = 0, "INCH" is reported as outside MM..MM.
        const int index = word_index(rule.words, value);
        if (index < 0) {
            std::string list;
            for (const char* w : rule.words) list += (list.empty() ? "" : ", ") + std::string(w);
            findings.problem(what + "not one of " + list);
        } else if (index < rule.lo || index > rule.hi) {
            findings.problem(what + "outside " + std::string(rule.words[static_cast<std::size_t>(rule.lo)]) + ".." +
                             rule.words[static_cast<std::size_t>(rule.hi)]);
        }
        return;
    }
    case Form::integer: {
        long number = 0;
        if (!parse_integer(value, number))
            findings.problem(what + "not an integer written " + in_quotes("%d"));
        else if (number < rule.lo || number > rule.hi)
            findings.problem(what + "outside " + range_text(rule.lo, rule.hi));
        return;
    }
    case Form::real: {
        double number = 0;
        if (!parse_real(value, rule.format, number))
            findings.problem(what + "not a number written " + in_quotes(rule.format));
        else if (number < rule.lo || number > rule.hi)
            findings.problem(what + "outside " + range_text(rule.lo, rule.hi));
        return;
    }
    case Form::triple: {
        std::array<double, 3> numbers{};
        // Only the written form is checked; no range applies to a triple.
        if (!parse_triple(value, numbers)) findings.problem(what + "not written " + in_quotes("[%.4f,%.4f,%.4f]"));
        return;
    }
    case Form::bits: {
        bool ok = value.size() == 16;
        for (const char c : value) ok = ok && (c == 'X' || c == '_');
        if (!ok) findings.problem(what + "not 16 characters \"X\" or \"_\"");
        return;
    }
    case Form::axis_codes: {
        bool ok = value.size() == 6;
        // Positions 0, 2 and 4 hold the signs and 1, 3 and 5 the letters, so "+A-B+C" passes, and
        // so does "+A+A+A".
        for (std::size_t i = 0; ok && i < 6; i += 2)
            ok = (value[i] == '+' || value[i] == '-') && (value[i + 1] == 'A' || value[i + 1] == 'B' || value[i + 1] == 'C');
        if (!ok) findings.problem(what + "not three pairs of a sign and A, B or C");
        return;
    }
    }
}

}  // namespace

Keyed_lines check_keyed_lines(const std::vector<std::string>& lines, std::size_t begin, std::size_t end,
                              std::span<const Key_rule> rules, const std::string& name, bool records_follow,
                              Findings& findings) {
    Keyed_lines result;
    const auto rule_index = [&](const std::string& key) {
        for (std::size_t i = 0; i < rules.size(); ++i)
            if (key == rules[i].key) return static_cast<int>(i);
        return -1;
    };
    // Searches from the current line to the end for a key. It separates a key that comes later,
    // which is out of order, from one that never comes, which is missing.
    const auto appears_from = [&](std::size_t p, const char* key) {
        for (; p < end; ++p)
            if (key_of(lines[p]) == key) return true;
        return false;
    };

    // The cursor only moves forward, so each rule can match at most one line, and a key met before
    // its turn cannot be taken again.
    std::size_t p = begin;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Key_rule& rule = rules[i];
        for (;;) {
            // Past the end, the message names the section when lines remain in the file and the
            // file otherwise.
            if (p >= end) {
                findings.problem(name + ": " + rule.key + " is missing (" + (p < lines.size() ? "the section" : "the file") +
                                 " ends at line " + std::to_string(p) + ")");
                break;
            }
            const std::string& line = lines[p];
            const std::string key = key_of(line);
            // Empty lines never match a rule.
            const int j = line.empty() ? -1 : rule_index(key);
            if (j == static_cast<int>(i)) {
                std::string value;
                // The exact " = " separator is expected. Otherwise a problem is reported, the
                // value is taken after the first '=' with leading blanks stripped, and it is still
                // stored and checked.
                if (line.compare(key.size(), 3, " = ") == 0) {
                    value = line.substr(key.size() + 3);
                } else {
                    findings.problem(at_line(name, p) + rule.key + ": key and value are not separated by \" = \"");
                    const std::size_t equals = line.find('=');
                    value = equals == std::string::npos ? "" : line.substr(equals + 1);
                    value.erase(0, value.find_first_not_of(' '));
                }
                result.values[rule.key] = value;
                result.line_of[rule.key] = p;
                check_value(rule, value, at_line(name, p), findings);
                ++p;
                // Consumes one empty line if present. When it is absent the problem is reported
                // but the cursor stays, so the next rule sees that line.
                if (rule.blank_after) {
                    if (p < end && lines[p].empty())
                        ++p;
                    else
                        findings.problem(at_line(name, p) + "an empty line must follow " + rule.key);
                }
                break;
            }
            // A later rule's key, or with records_follow a non-empty line without " = ", ends the
            // search for this rule without consuming the line. With rules A, B, C and lines "B =
            // 1", "C = 2", A is reported missing and B then matches.
            if (j > static_cast<int>(i) ||
                (j < 0 && records_follow && !line.empty() && line.find(" = ") == std::string::npos)) {
                findings.problem(at_line(name, p) + rule.key +
                                 (appears_from(p, rule.key) ? " is out of order: it belongs before this line"
                                                            : " is missing: it belongs before this line"));
                break;
            }
            // Any other line is reported and skipped: an earlier rule's key (out of order or
            // repeated), an empty line, or an unknown one.
            if (j >= 0)
                findings.problem(at_line(name, p) + key + " is out of order or repeated");
            else if (line.empty())
                findings.problem(at_line(name, p) + "unexpected empty line");
            else
                findings.problem(at_line(name, p) + "unexpected line " + in_quotes(line));
            ++p;
        }
    }
    // Keys that came too late are out of order, not strangers.
    while (p < end && !lines[p].empty() && rule_index(key_of(lines[p])) >= 0) {
        findings.problem(at_line(name, p) + key_of(lines[p]) + " is out of order or repeated");
        ++p;
    }
    result.next = p;
    return result;
}

}  // namespace zorb::verifier
