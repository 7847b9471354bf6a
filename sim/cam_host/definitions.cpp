/*
 * Turns the text of a host definitions file into a HostDefinitions: one dialog name, numbered
 * dialog items with a kind and label, numbered text wordings, and menus with an entry count. Each
 * line's first word chooses the keyword, and blank lines and lines whose first word starts with #
 * are skipped. The first bad line stops parsing with "name:line: why". Results are built in a
 * local and moved into `out` only on success, so a failure leaves `out` as it was. After the last
 * line, every menu is checked for a text for each of its entries.
 */
#include "definitions.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zorb::cam_host {

namespace {

// CR counts as blank, so CRLF lines split and trim the same as LF lines.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's first `count` words, and what follows them with its leading
// blanks (and a CR at the end) taken off.
std::vector<std::string> leading_words(std::string_view line, std::size_t count, std::string& rest) {
    std::vector<std::string> words;
    std::size_t i = 0;
    // Stops early when the line runs out, so the caller may get fewer than `count` words; "item 3
    // text  Depth " with count 3 gives {"item", "3", "text"} and rest "Depth".
    while (words.size() < count) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size()) break;
        std::size_t end = i;
        while (end < line.size() && !blank(line[end])) ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t end = line.size();
    while (end > i && blank(line[end - 1])) --end;
    rest = std::string(line.substr(i, end - i));
    return words;
}

bool to_number(const std::string& word, long low, long high, std::int32_t& value) {
    // Only plain digits pass, so signs, blanks and "0x" never reach strtol; errno catches values
    // beyond long, and the range check handles the rest.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const long v = std::strtol(word.c_str(), nullptr, 10);
    if (errno != 0 || v < low || v > high) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool to_kind(const std::string& word, ItemKind& kind) {
    static const std::pair<const char*, ItemKind> kinds[] = {{"text", ItemKind::text},
                                                             {"number", ItemKind::number},
                                                             {"choice", ItemKind::choice},
                                                             {"button", ItemKind::button},
                                                             {"label", ItemKind::label}};
    for (const auto& [name, k] : kinds)
        if (word == name) {
            kind = k;
            return true;
        }
    return false;
}

// The host formats a text with the plug-in's one argument: a wording may
// hold one %s and %% and nothing else of printf's.
bool formats_safely(const std::string& wording, std::string& why) {
    int arguments = 0;
    for (std::size_t i = 0; i < wording.size(); ++i) {
        if (wording[i] != '%') continue;
        // A % at the very end sees '\0' and is rejected like any other conversion.
        const char next = i + 1 < wording.size() ? wording[i + 1] : '\0';
        if (next == 's') {
            ++arguments;
        } else if (next != '%') {
            why = "a wording holds no % but %s and %%";
            return false;
        }
        // Skips the character after %, so "%%s" is a literal percent followed by s and does not
        // count as an argument.
        ++i;
    }
    if (arguments > 1) {
        why = "a wording holds at most one %s (zorb passes one file name)";
        return false;
    }
    return true;
}

}  // namespace

const DialogItem* HostDefinitions::item(int number) const {
    const auto found = items.find(number);
    return found == items.end() ? nullptr : &found->second;
}

const std::string* HostDefinitions::text(std::int32_t number) const {
    const auto found = texts.find(number);
    return found == texts.end() ? nullptr : &found->second;
}

bool parse_definitions(std::string_view text, const std::string& name, HostDefinitions& out, std::string& error) {
    HostDefinitions d;
    // Keeps each menu's line so the entry check after the loop can report where the menu was
    // defined.
    std::map<std::int32_t, int> menu_lines;
    int line_number = 0;
    auto fail = [&](int at, const std::string& why) {
        error = name + ":" + std::to_string(at) + ": " + why;
        return false;
    };
    std::size_t start = 0;
    // Uses <= so the part after the last newline is still read; "a\nb" gives lines "a" and "b",
    // and a trailing newline gives one empty line, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        std::string rest;
        const std::vector<std::string> first = leading_words(line, 1, rest);
        // Words from leading_words are never empty, so first[0][0] is always a real character.
        if (first.empty() || first[0][0] == '#') continue;
        const std::string& key = first[0];
        if (key == "dialog") {
            if (!d.dialog.empty()) return fail(line_number, "the host holds one dialog for zorb");
            // The name is the whole rest of the line and must be a single word.
            if (rest.empty() || rest.find_first_of(" \t") != std::string::npos)
                return fail(line_number, "expected: dialog NAME");
            d.dialog = rest;
        } else if (key == "item") {
            // Re-splits the whole line, so w[0] is the keyword again and `rest` becomes the label,
            // which may be empty.
            const std::vector<std::string> w = leading_words(line, 3, rest);
            std::int32_t number = 0;
            ItemKind kind{};
            // Items belong to the dialog, so the dialog line must come before them.
            if (d.dialog.empty()) return fail(line_number, "an item before any 'dialog NAME' line");
            if (w.size() < 3) return fail(line_number, "expected: item NUMBER KIND LABEL");
            if (!to_number(w[1], 1, 65535, number))
                return fail(line_number, "'" + w[1] + "' is not an item number from 1 to 65535");
            if (!to_kind(w[2], kind))
                return fail(line_number, "'" + w[2] + "' is no kind: text, number, choice, button or label");
            if (!d.items.emplace(number, DialogItem{kind, rest}).second)
                return fail(line_number, "item " + w[1] + " is defined twice");
        } else if (key == "text") {
            const std::vector<std::string> w = leading_words(line, 2, rest);
            std::int32_t number = 0;
            std::string why;
            if (w.size() < 2 || !to_number(w[1], 0, 2147483647, number))
                return fail(line_number, "expected: text NUMBER WORDING");
            if (!formats_safely(rest, why)) return fail(line_number, why);
            if (!d.texts.emplace(number, rest).second)
                return fail(line_number, "text " + w[1] + " is defined twice");
        } else if (key == "menu") {
            const std::vector<std::string> w = leading_words(line, 3, rest);
            std::int32_t number = 0, entries = 0;
            // A menu line is exactly three words with nothing after them.
            if (w.size() != 3 || !rest.empty() || !to_number(w[1], 0, 2147483647, number) ||
                !to_number(w[2], 1, 100, entries))
                return fail(line_number, "expected: menu NUMBER ENTRIES (1 to 100)");
            if (!d.menus.emplace(number, entries).second)
                return fail(line_number, "menu " + w[1] + " is defined twice");
            menu_lines[number] = line_number;
        } else {
            return fail(line_number, "unknown keyword '" + key + "': dialog, item, text or menu");
        }
    }
    // Menu N with E entries needs texts N through N+E-1; "menu 100 3" needs texts 100, 101 and
    // 102. The 64-bit sum rejects a menu whose entries would run past INT32_MAX.
    for (const auto& [menu, entries] : d.menus)
        for (std::int32_t entry = 0; entry < entries; ++entry)
            if (static_cast<std::int64_t>(menu) + entry > INT32_MAX || !d.text(menu + entry))
                return fail(menu_lines[menu], "menu " + std::to_string(menu) + " lacks its entry " +
                                                  std::to_string(entry + 1) + ", text " +
                                                  std::to_string(menu + entry));
    // The only point where `out` changes.
    out = std::move(d);
    return true;
}

bool read_definitions(const std::string& path, HostDefinitions& out, std::string& error) {
    // Binary mode keeps any CRs, which blank() then trims from each line.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the host definitions " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string name = path;
    // Both separators are checked, so a Windows or POSIX path leaves only the file name in error
    // messages.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return parse_definitions(text.str(), name, out, error);
}

const char* default_definitions_path() { return ZORB_HOST_DEFINITIONS; }

}  // namespace zorb::cam_host
