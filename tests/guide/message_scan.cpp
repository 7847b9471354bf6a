#include "guide/message_scan.hpp"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace guide_test {

namespace {

// A character literal is recorded as punctuation, so its contents never count as text.
enum class kind { identifier, number, string, punctuation };

struct token {
    kind type;
    std::string text;  // a string's text with its escapes resolved
    // The line the token starts on; a joined string keeps the line of its first piece.
    int line;
};

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Only n, t, r and 0 are translated; any other escaped character stands for itself, so \x41
// becomes the three characters x41.
char escaped(char c) {
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case '0': return '\0';
    default: return c;  // \\ \" \' \?
    }
}

// C++ tokens without comments and preprocessor lines; adjacent string
// literals are joined as the compiler joins them.
std::vector<token> tokens_of(const std::string& s) {
    std::vector<token> out;
    int line = 1;
    // True while only blanks have come since the last newline, so a # opens a preprocessor line
    // only at a line's start.
    bool line_start = true;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Appends to a string token directly before it, as "NCI " "file has no name!" becomes one
    // text; any token between them, even a comma, keeps them apart.
    auto add_string = [&](std::string text, int at) {
        if (!out.empty() && out.back().type == kind::string)
            out.back().text += text;
        else
            out.push_back({kind::string, std::move(text), at});
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line;
            line_start = true;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // A backslash-newline counts the line but keeps the skip going, so a continued directive
        // is dropped whole.
        if (c == '#' && line_start) {  // to the line's end, past continuations
            while (i < n && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        // Any other token ends the line start, so a later # on the same line is plain punctuation.
        line_start = false;
        if (s.compare(i, 2, "//") == 0) {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        // An unterminated block comment runs to the end of the source; newlines inside it still
        // advance line, so later tokens keep their line numbers.
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            for (std::size_t k = i; k < stop; ++k) line += s[k] == '\n';
            i = stop;
            continue;
        }
        if (identifier_char(c) && !std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t k = i;
            while (k < n && identifier_char(s[k])) ++k;
            const std::string word = s.substr(i, k - i);
            // The encoding prefixes are dropped and scanning resumes at the quote, so u8"x"
            // becomes the string x rather than an identifier followed by a string.
            const bool prefix = word == "L" || word == "u" || word == "U" || word == "u8";
            const bool raw = word == "R" || word == "LR" || word == "uR" || word == "UR" || word == "u8R";
            // The delimiter between the quote and '(' forms the closing sequence, e.g. R"x(a)x"
            // closes at )x" and yields a; the text is taken verbatim, without resolving escapes.
            if (k < n && s[k] == '"' && raw) {
                const std::size_t open = s.find('(', k);
                const std::string close = ")" + s.substr(k + 1, open - k - 1) + "\"";
                const std::size_t end = s.find(close, open);
                const std::string text = s.substr(open + 1, end - open - 1);
                const int at = line;
                for (char t : s.substr(i, end + close.size() - i)) line += t == '\n';
                add_string(text, at);
                i = end + close.size();
                continue;
            }
            if (k < n && (s[k] == '"' || s[k] == '\'') && prefix) {
                i = k;  // the literal follows
                continue;
            }
            out.push_back({kind::identifier, word, line});
            i = k;
            continue;
        }
        // A sign belongs to the number only right after e, E, p or P, so 1e-5 is one token while
        // 1-5 splits at the minus; digit separators are dropped, so 10'004 becomes 10004.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t k = i;
            while (k < n && (identifier_char(s[k]) || s[k] == '.' || s[k] == '\'' ||
                             ((s[k] == '+' || s[k] == '-') && std::strchr("eEpP", s[k - 1])))) ++k;
            std::string digits;
            for (std::size_t d = i; d < k; ++d)
                if (s[d] != '\'') digits += s[d];
            out.push_back({kind::number, digits, line});
            i = k;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string text;
            std::size_t k = i + 1;
            // A quoted literal ends at its matching quote or at the end of its line.
            while (k < n && s[k] != c && s[k] != '\n') {
                if (s[k] == '\\' && k + 1 < n) {
                    text += escaped(s[k + 1]);
                    k += 2;
                } else {
                    text += s[k++];
                }
            }
            // Only double-quoted literals become strings; a character literal leaves a single
            // quote token, so h('"') yields no text.
            if (c == '"') add_string(text, line);
            else out.push_back({kind::punctuation, "'", line});  // a character literal
            i = k + 1;
            continue;
        }
        // Every other character is its own token, so :: arrives as two ':' tokens, which is what
        // is_scope looks for.
        out.push_back({kind::punctuation, std::string(1, c), line});
        ++i;
    }
    return out;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Conversions of a printf format, "%%" left out.
std::vector<std::string> conversions_of(const std::string& format) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t k = i + 1;
        while (k < format.size() && std::strchr("-+ #0123456789.*", format[k])) ++k;
        while (k < format.size() && std::strchr("hlLqjzt", format[k])) ++k;
        if (k < format.size()) ++k;
        found.push_back(format.substr(i, k - i));
        // The loop's increment then resumes just after the conversion.
        i = k - 1;
    }
    return found;
}

// "can't write %s!" passes; "%s: %.4lf" fails on %.4lf; "zorb.prm" fails for lack of a blank; "a
// b" fails, having neither "!" nor %s.
bool reads_as_message(const std::string& text) {
    if (text.find(' ') == std::string::npos) return false;
    const auto conversions = conversions_of(text);
    for (const std::string& c : conversions)
        if (c != "%s") return false;
    return ends_with(text, "!") || !conversions.empty();
}

bool integer(const token& t, long& value) {
    if (t.type != kind::number) return false;
    try {
        std::size_t used = 0;
        // Base 0 accepts hex and octal forms; because the whole text must be used, 1.5 and 10u are
        // rejected, and an out-of-range value is rejected through the caught exception.
        value = std::stol(t.text, &used, 0);
        return used == t.text.size();
    } catch (...) {
        return false;
    }
}

// Services whose first argument is a host text number.
const std::set<std::string> numbered_services = {"show_message", "show_prompt_id", "get_text", "input_real",
                                                 "show_menu"};

bool is_scope(const std::vector<token>& t, std::size_t k) {
    return k + 1 < t.size() && t[k].type == kind::punctuation && t[k].text == ":" &&
           t[k + 1].type == kind::punctuation && t[k + 1].text == ":";
}

// A name written as contract::a::b from token k on: "a::b", with end the
// token after it; empty when k does not start one.
std::string contract_name(const std::vector<token>& t, std::size_t k, std::size_t& end) {
    // With tokens contract : : text : : move_menu, this returns "text::move_menu" and sets end to
    // the token after move_menu.
    if (k >= t.size() || t[k].type != kind::identifier || t[k].text != "contract" || !is_scope(t, k + 1)) return {};
    std::string name;
    std::size_t i = k + 3;
    while (i < t.size() && t[i].type == kind::identifier) {
        name += (name.empty() ? "" : "::") + t[i].text;
        ++i;
        if (!is_scope(t, i)) break;
        i += 2;
    }
    end = i;
    return name;
}

}  // namespace

// Records name = integer at any depth inside namespace blocks, keyed by their path below
// zorb::contract; namespaces nested in it extend the key, so x = 5 in namespace text gives
// "text::x". Assignments directly inside other braces, such as a struct or an enum, are skipped.
contract_numbers read_contract(const std::string& header_source) {
    const std::vector<token> t = tokens_of(header_source);
    contract_numbers contract;
    // Open braces: the namespace each opens below zorb::contract ("" for
    // zorb::contract itself), or nothing for a brace that is no namespace.
    std::vector<std::optional<std::string>> open;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (t[k].type == kind::identifier && t[k].text == "namespace") {
            std::string name;
            std::size_t i = k + 1;
            // Steps three tokens at a time over a qualified name such as a::b::c, stepping past
            // the two colon tokens after each part.
            for (; i < t.size() && t[i].type == kind::identifier; i += 3) {
                name += (name.empty() ? "" : "::") + t[i].text;
                if (!is_scope(t, i + 1)) {
                    ++i;
                    break;
                }
            }
            if (i < t.size() && t[i].type == kind::punctuation && t[i].text == "{") {
                if (name == "zorb::contract") name.clear();
                else if (!open.empty() && open.back() && !open.back()->empty()) name = *open.back() + "::" + name;
                open.emplace_back(name);
                // The namespace's own brace is consumed here, so it is not pushed a second time as
                // a plain brace.
                k = i;
                continue;
            }
        }
        if (t[k].type == kind::punctuation && t[k].text == "{") open.emplace_back(std::nullopt);
        // An unmatched } with nothing open is ignored.
        if (t[k].type == kind::punctuation && t[k].text == "}" && !open.empty()) open.pop_back();
        long value = 0;
        if (!open.empty() && open.back() && t[k].type == kind::identifier && k + 2 < t.size() &&
            t[k + 1].type == kind::punctuation && t[k + 1].text == "=" && integer(t[k + 2], value))
            contract.values[(open.back()->empty() ? "" : *open.back() + "::") + t[k].text] = value;
    }
    return contract;
}

void scan_source(const std::string& path, const std::string& source, code_messages& found,
                 const contract_numbers& contract) {
    const std::vector<token> t = tokens_of(source);
    const std::string where_file = std::filesystem::path(path).filename().string();
    const std::string generic = std::filesystem::path(path).generic_string();
    // A file counts when a run or dialog folder appears in its path, either at its start or after
    // a slash.
    const bool run_or_dialog = generic.find("/run/") != std::string::npos || starts_with(generic, "run/") ||
                               generic.find("/dialog/") != std::string::npos || starts_with(generic, "dialog/");
    // Keeps only the first use of each text, so a text repeated in later files keeps the first
    // file:line.
    auto add_text = [&](const token& literal) {
        for (const code_message& m : found.texts)
            if (m.text == literal.text) return;
        found.texts.push_back({literal.text, where_file + ":" + std::to_string(literal.line)});
    };
    auto at = [&](std::size_t k, kind type, const char* text) {
        return k < t.size() && t[k].type == type && t[k].text == text;
    };

    // The contract's number named from token k on; end is the token after
    // the name.
    auto contract_number = [&](std::size_t k, long& value, std::size_t& end) {
        const auto c = contract.values.find(contract_name(t, k, end));
        if (c == contract.values.end()) return false;
        value = c->second;
        return true;
    };
    // name = number and name = "text" constants of this file, and the
    // contract's numbers it names with a using-declaration, for the
    // services' arguments.
    std::map<std::string, long> constants;
    std::map<std::string, std::string> string_constants;
    // A pass over the whole file before the main scan, so a constant can be used above its
    // definition; a later definition of the same name replaces an earlier one.
    for (std::size_t k = 0; k + 2 < t.size(); ++k) {
        long value = 0;
        std::size_t end = 0;
        // using contract::text::message_cannot_write; maps message_cannot_write, the last
        // identifier of the name, to the contract's value.
        if (at(k, kind::identifier, "using") && contract_number(k + 1, value, end) && t[end - 1].type == kind::identifier)
            constants[t[end - 1].text] = value;
        if (t[k].type != kind::identifier || !at(k + 1, kind::punctuation, "=")) continue;
        if (integer(t[k + 2], value) || contract_number(k + 2, value, end)) constants[t[k].text] = value;
        if (t[k + 2].type == kind::string) string_constants[t[k].text] = t[k + 2].text;
    }
    // The number of the argument from token k on; end is the token after it.
    auto number_at = [&](std::size_t k, long& value, std::size_t& end) {
        if (k >= t.size()) return false;
        end = k + 1;
        if (integer(t[k], value)) return true;
        if (contract_number(k, value, end)) return true;
        const auto c = t[k].type == kind::identifier ? constants.find(t[k].text) : constants.end();
        if (c == constants.end()) return false;
        value = c->second;
        return true;
    };
    // The item numbers: the constants of namespace dialog_item.
    int item_depth = 0;

    for (std::size_t k = 0; k < t.size(); ++k) {
        const token& here = t[k];
        if (here.type == kind::identifier && here.text == "namespace" && at(k + 1, kind::identifier, "dialog_item") &&
            at(k + 2, kind::punctuation, "{")) {
            item_depth = 1;
            k += 2;
            continue;
        }
        if (item_depth > 0) {
            if (at(k, kind::punctuation, "{")) ++item_depth;
            if (at(k, kind::punctuation, "}")) --item_depth;
            long value = 0;
            if (here.type == kind::identifier && at(k + 1, kind::punctuation, "=") && k + 2 < t.size() &&
                integer(t[k + 2], value))
                found.items.insert(value);
        }
        if (here.type == kind::identifier && here.text == "static_assert") {
            int depth = 0;
            // Skips to the matching ')', so the assertion's text is never taken; the loop's
            // increment then moves past it.
            for (++k; k < t.size(); ++k) {
                if (at(k, kind::punctuation, "(")) ++depth;
                if (at(k, kind::punctuation, ")") && --depth == 0) break;
            }
            continue;
        }
        if (here.type == kind::string && run_or_dialog && reads_as_message(here.text)) add_text(here);
        if (here.type != kind::identifier) continue;

        // A host text of the contract, named: the plug-in uses it.
        {
            std::size_t end = 0;
            const std::string name = contract_name(t, k, end);
            const auto c = contract.values.find(name);
            // Only names under text:: that the contract defines add their number; other contract
            // names add nothing here.
            if (c != contract.values.end() && contract.is_text(name)) found.numbers.insert(c->second);
        }

        // Only a literal written directly as the first argument counts; a text passed through a
        // variable does not.
        if (here.text == "report_error" && at(k + 1, kind::punctuation, "(") && k + 2 < t.size() &&
            t[k + 2].type == kind::string)
            add_text(t[k + 2]);

        const bool text_name = starts_with(here.text, "text_");
        // move_menu_entries does not end in _menu and field_text_size does not start with text_,
        // so neither adds a number.
        const bool number_name = text_name || starts_with(here.text, "message_") || here.text == "menu" ||
                                 ends_with(here.text, "_menu");
        if (text_name || number_name) {
            std::size_t v = k + 1;
            // Skips an array bound, so text_unreadable[] = "..." is still read as an assignment.
            if (at(v, kind::punctuation, "[")) {
                while (v < t.size() && !at(v, kind::punctuation, "]")) ++v;
                ++v;
            }
            long value = 0;
            if (at(v, kind::punctuation, "=") && v + 1 < t.size()) {
                if (text_name && t[v + 1].type == kind::string) add_text(t[v + 1]);
                if (number_name && integer(t[v + 1], value)) found.numbers.insert(value);
            }
            // A row of the text table: message text_x{"text"} shows its text,
            // message text_x{"", number} the host's message with the path.
            if (text_name && at(v, kind::punctuation, "{") && v + 1 < t.size() && t[v + 1].type == kind::string) {
                if (!t[v + 1].text.empty()) add_text(t[v + 1]);
                std::size_t end = 0;
                if (at(v + 2, kind::punctuation, ",") && number_at(v + 3, value, end)) {
                    found.numbers.insert(value);
                    found.messages.insert(value);
                }
            }
        }

        // The service name sits right after host::, and its first argument starts at the token
        // after the '('.
        if (here.text == "host" && at(k + 1, kind::punctuation, ":") && at(k + 2, kind::punctuation, ":") &&
            k + 5 < t.size() && at(k + 4, kind::punctuation, "(")) {
            const std::string& service = t[k + 3].text;
            long value = 0;
            std::size_t end = 0;
            if (numbered_services.count(service) && number_at(k + 5, value, end)) {
                found.numbers.insert(value);
                if (service == "show_message") found.messages.insert(value);
                long entries = 0;
                std::size_t after = 0;
                // show_menu(number, entries) also records its entry count, when the second
                // argument resolves to a number.
                if (service == "show_menu" && at(end, kind::punctuation, ",") && number_at(end + 1, entries, after))
                    found.menus[value] = entries;
            }
            // The dialog name is taken from a literal or from a string constant of this file.
            if (service == "run_dialog") {
                const token& name = t[k + 5];
                if (name.type == kind::string) found.dialogs.insert(name.text);
                else if (name.type == kind::identifier && string_constants.count(name.text))
                    found.dialogs.insert(string_constants[name.text]);
            }
        }
    }
}

code_messages scan_sources(const std::string& src) {
    code_messages found;
    // The contract header sits at ../include/zorb beside src; a missing header yields an empty
    // contract, and contract:: names then resolve to nothing.
    std::ifstream header(std::filesystem::path(src) / ".." / "include" / "zorb" / "host_contract.hpp",
                         std::ios::binary);
    std::stringstream header_text;
    header_text << header.rdbuf();
    const contract_numbers contract = read_contract(header_text.str());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp" && extension != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The path passed on is relative to src, so a file in src/run starts with "run/" for the
        // run/dialog rule.
        scan_source(std::filesystem::relative(entry.path(), src).generic_string(), text.str(), found, contract);
    }
    return found;
}

std::string comparable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            const std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                out += "%?";
                i = end;
                continue;
            }
        }
        if (text[i] == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Here text[i] is a % not followed by another %, so the first conversion found in the
            // rest begins at i and front exists.
            const std::string c = conversions_of(text.substr(i)).front();
            out += "%?";
            i += c.size() - 1;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Only lines starting with | between a "## Messages" heading and the next "## " heading are read,
// and of each only its first cell; a trailing carriage return is stripped so CRLF files read
// alike.
guide_messages read_message_table(const std::string& markdown) {
    guide_messages table;
    std::istringstream lines(markdown);
    std::string line;
    bool in_section = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (starts_with(line, "## ")) in_section = starts_with(line, "## Messages");
        if (!in_section || !starts_with(line, "|")) continue;
        const std::size_t end = line.find('|', 1);
        const std::string cell = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        // Texts in backticks; numbers outside them.
        bool quoted = false;
        std::string text, outside;
        for (char c : cell) {
            // A closing backtick stores the text; each backtick adds a blank outside, so digits on
            // either side of a text never join. Text after an unclosed backtick is dropped.
            if (c == '`') {
                if (quoted) table.texts.insert(comparable(text));
                quoted = !quoted;
                text.clear();
                outside += ' ';
            } else if (quoted) {
                text += c;
            } else {
                outside += c;
            }
        }
        std::string digits;
        // The added blank flushes trailing digits; e.g. " **10004** `...` " gives 10004. Digits
        // inside a word count too.
        for (char c : outside + ' ') {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                digits += c;
            } else {
                if (!digits.empty()) table.numbers.insert(std::stol(digits));
                digits.clear();
            }
        }
    }
    return table;
}

}  // namespace guide_test
