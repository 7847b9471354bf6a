/*
 * Text helpers for the file checks. split_lines cuts a file's bytes into lines and reports a
 * missing final line end or mixed line ends to the caller's Findings. The parsers accept a number
 * only when printing it again with the expected printf format gives back exactly the same
 * characters. finding_kind and Findings::add group messages that differ only in their numbers or
 * quoted text, so repeats are counted per group and only the first few are listed in full. The
 * functions keep no state of their own.
 */
#include "text_lines.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zorb::verifier {

std::string finding_kind(const std::string& text) {
    std::string kind;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && kind.size() < 240; ++i) {
        const char c = text[i];
        if (c == '"') {
            // Only the opening quote adds the pair; the closing quote just toggles the flag, and
            // an unclosed quote drops the rest of the text.
            if (!quoted) kind += "\"\"";
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c >= '0' && c <= '9') {
            if (kind.empty() || kind.back() != '#') kind += '#';
        } else {
            kind += c;
        }
    }
    return kind;
}

// Every finding is counted. A known kind adds one to its group; a new kind opens a group with this
// text as its example while there are fewer than max_groups groups, and otherwise counts as
// ungrouped. The group copies text before text is moved into listed, so this order must stay.
void Findings::add(std::string& text, std::vector<std::string>& listed, long& count,
                   std::vector<Finding_group>& groups, long& ungrouped) {
    ++count;
    std::string kind = finding_kind(text);
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const Finding_group& g) { return g.kind == kind; });
    if (group != groups.end())
        ++group->count;
    else if (groups.size() < max_groups)
        groups.push_back({std::move(kind), text, 1});
    else
        ++ungrouped;
    if (listed.size() < max_listed) listed.push_back(std::move(text));
}

std::string at_line(const std::string& name, std::size_t index) {
    return name + " line " + std::to_string(index + 1) + ": ";
}

// Cuts at each LF and drops a CR just before it. A trailing piece without an LF is still kept as
// the last line but reported. Empty input gives no lines and no finding.
std::vector<std::string> split_lines(const std::string& bytes, const std::string& name, Findings& findings) {
    std::vector<std::string> lines;
    std::size_t with_cr = 0, without_cr = 0, first_cr = 0, first_lf = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            findings.problem(at_line(name, lines.size() - 1) + "the file ends without a line end");
            break;
        }
        std::size_t stop = end;
        // stop > start guards the very first byte, where stop - 1 would underflow, and keeps the
        // test inside this line.
        if (stop > start && bytes[stop - 1] == '\r') {
            --stop;
            if (with_cr++ == 0) first_cr = lines.size();
        } else if (without_cr++ == 0) {
            first_lf = lines.size();
        }
        lines.push_back(bytes.substr(start, stop - start));
        start = end + 1;
    }
    if (with_cr > 0 && without_cr > 0) {
        // The minority ending is the odd one, and the message points at its first line; on a tie
        // the LF-alone lines count as odd. Example: 10 CR LF lines and 2 LF lines report the first
        // LF line.
        const std::size_t first_odd = with_cr >= without_cr ? first_lf : first_cr;
        findings.problem(at_line(name, first_odd) + "mixed line ends (" + std::to_string(with_cr) +
                         " lines end with CR LF, " + std::to_string(without_cr) + " with LF alone)");
    }
    return lines;
}

std::string format_real(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// strtod must consume all of the text, the value must be finite, and printing it again with format
// must give the same characters. Example with "%.4f": "1.5000" passes, while "1.5", "+1.5000" and
// " 1.5000" fail. value is untouched on failure.
bool parse_real(const std::string& text, const char* format, double& value) {
    if (text.empty() || text.size() > 400) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    if (format_real(format, v) != text) return false;
    value = v;
    return true;
}

// Splits at the first two commas and parses each part by the "%.4f" rule, so a blank, a missing
// part or an extra comma fails it. Example: "[1.0000,-2.5000,0.0000]" gives {1, -2.5, 0}.
bool parse_triple(const std::string& text, std::array<double, 3>& value) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return false;
    const std::string inner = text.substr(1, text.size() - 2);
    std::array<double, 3> v{};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        // The third part runs to the end of the inner text, so any extra comma falls inside it and
        // fails the parse.
        const std::size_t comma = i < 2 ? inner.find(',', start) : inner.size();
        if (comma == std::string::npos) return false;
        if (!parse_real(inner.substr(start, comma - start), "%.4f", v[i])) return false;
        start = comma + 1;
    }
    value = v;
    return true;
}

// "42" and "-7" pass; "007", "+4", "-0" and "2147483648" fail.
bool parse_integer(const std::string& text, long& value) {
    std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Eleven characters fit "-2147483648". The empty string and a lone minus stop here.
    if (i == text.size() || text.size() > 11) return false;
    if (text[i] == '0' && text.size() > i + 1) return false;
    if (text == "-0") return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // At most 11 characters cannot overflow long long, so strtoll needs no error check here.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < -2147483648LL || v > 2147483647LL) return false;
    value = static_cast<long>(v);
    return true;
}

std::string volume_text(double volume, double stock_volume) {
    int decimals = 4;
    if (stock_volume > 0 && std::isfinite(stock_volume))
        decimals = static_cast<int>(std::clamp(std::ceil(-std::log10(stock_volume * 1e-4)), 4.0, 12.0));
    char format[8];
    std::snprintf(format, sizeof format, "%%.%df", decimals);
    return format_real(format, volume);
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// With neither a blank nor '=', the whole line is the key, because substr reads npos as "to the
// end".
std::string key_of(const std::string& line) {
    const std::size_t end = line.find_first_of(" =");
    return line.substr(0, end);
}

}  // namespace zorb::verifier
