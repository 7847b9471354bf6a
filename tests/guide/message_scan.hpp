// Finds every message the plug-in can show in its sources, and the entries
// of the user's guide's message table, so that a test can hold them together.
//
// In the code, a message is
//   - a fixed text: a string literal passed directly to report_error("..."),
//     or a constant named text_<something> defined as a string literal or
//     as a row of the text table, text_<something>{"..."};
//   - under src/run/ and src/dialog/, also any string literal that reads as a
//     message: it holds a blank, no printf conversion but %s, and ends in "!"
//     or holds a %s (the format of a message with a path in it);
//   - a host text shown by number: a constant named message_<something>,
//     text_<something> or <something>_menu defined as a number, a constant
//     of the contract's namespace text named anywhere (contract::text::x,
//     or brought in with a using-declaration), or the number (literal, or a
//     constant of the same file or of the contract) given first to
//     host::show_message, show_prompt_id, get_text, input_real or show_menu;
//     a row of the text table with a number, text_<something>{"", number},
//     is a message shown with the failure's path, as show_message shows it.
// Beside the messages, what the host must hold for the plug-in: the dialog
// name given to host::run_dialog, the item numbers (the constants of
// namespace dialog_item) and each menu with its number of entries.
// Comments, preprocessor lines and static_assert texts are no messages.
//
// In the guide, the table rows of the section "## Messages": the first cell
// of a row names its message by its number(s) and by its text(s) in
// backticks, with <...> written where the code has a %s (`can't write <file>!`).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace guide_test {

struct code_message {
    std::string text;   // as shown, escapes resolved, %s kept
    std::string where;  // file:line of its first use
};

struct code_messages {
    std::vector<code_message> texts;
    std::set<long> numbers;          // every host text, message and menu number
    std::set<long> messages;         // the numbers given to host::show_message, with an argument
    std::map<long, long> menus;      // host::show_menu(number, entries)
    std::set<long> items;            // the constants of namespace dialog_item: the dialog's item numbers
    std::set<std::string> dialogs;   // the names given to host::run_dialog
};

// The named numbers of the contract header, by their name below
// zorb::contract ("move_menu_entries", "text::move_menu").
struct contract_numbers {
    std::map<std::string, long> values;
    bool is_text(const std::string& name) const { return name.rfind("text::", 0) == 0; }
};

contract_numbers read_contract(const std::string& header_source);

// One source file's messages; path decides whether the run/dialog rule
// applies, and contract resolves the contract's names.
void scan_source(const std::string& path, const std::string& source, code_messages& found,
                 const contract_numbers& contract = {});

// Every .cpp, .hpp and .h file below the directory src, with the names of
// the contract header in include/ beside it.
code_messages scan_sources(const std::string& src);

struct guide_messages {
    std::set<std::string> texts;  // in comparable form (below)
    std::set<long> numbers;
};

guide_messages read_message_table(const std::string& markdown);

// A text with each printf conversion (%s, %d, ...) and each <...> placeholder
// replaced by one mark, so that code and guide texts compare.
std::string comparable(const std::string& text);

}  // namespace guide_test
