// The host definitions file that ships with the plug-in holds exactly what
// the plug-in asks the host for: the dialog it runs with the items it
// serves, every text and message it shows by number (with a %s where it
// passes a file name) and its menu with as many entries as it shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "definitions.hpp"
#include "guide/message_scan.hpp"

namespace {

using namespace guide_test;
using zorb::cam_host::HostDefinitions;
using zorb::cam_host::ItemKind;

// The sources under src are scanned once, and the result is kept in a function-local static shared
// by every test below.
const code_messages& code() {
    static const code_messages found = scan_sources(ZORB_SOURCE_DIR "/src");
    return found;
}

// The file the stand-in host reads, which the package ships.
const HostDefinitions& shipped() {
    // Read once on first use; a failed read is reported by EXPECT_TRUE in whichever test calls
    // shipped() first, and the definitions then stay empty for every later caller.
    static const HostDefinitions definitions = [] {
        HostDefinitions d;
        std::string error;
        EXPECT_TRUE(zorb::cam_host::read_definitions(zorb::cam_host::default_definitions_path(), d, error)) << error;
        return d;
    }();
    return definitions;
}

TEST(HostDefinitions, TheHostReadsTheFileThePackageShips) {
    const std::string path = zorb::cam_host::default_definitions_path();
    // The path only has to contain docs/host-definitions.txt, so find is used rather than an exact
    // compare.
    EXPECT_NE(path.find("docs/host-definitions.txt"), std::string::npos) << path;
}

TEST(HostDefinitions, HoldTheDialogThePluginRuns) {
    // The sources must run exactly one dialog, and the file must name that same one.
    ASSERT_EQ(code().dialogs.size(), 1u);
    EXPECT_EQ(shipped().dialog, *code().dialogs.begin());
}

// The plug-in fixes the item numbers; the ones between that it leaves alone
// are captions, so that the numbers after them stay in place.
TEST(HostDefinitions, HoldEveryItemThePluginServesAndCaptionsBetween) {
    ASSERT_FALSE(code().items.empty());
    // code().items is ordered, so its last element is the highest item number, and each number
    // from 1 up to it must be defined.
    const long last = *code().items.rbegin();
    for (long item = 1; item <= last; ++item) {
        const auto* d = shipped().item(static_cast<int>(item));
        ASSERT_NE(d, nullptr) << "docs/host-definitions.txt lacks item " << item;
        // Served items must not be labels and the gaps between them must be; for example, with
        // items {1, 15} served, items 2 to 14 must be labels.
        if (code().items.count(item))
            EXPECT_NE(d->kind, ItemKind::label) << "item " << item << " is served by the plug-in, not a caption";
        else
            EXPECT_EQ(d->kind, ItemKind::label) << "the plug-in does not serve item " << item << ": a caption";
        EXPECT_FALSE(d->label.empty()) << "item " << item << " has no label";
    }
    for (const auto& [item, d] : shipped().items)
        EXPECT_LE(item, last) << "docs/host-definitions.txt holds item " << item << ", which the plug-in never uses";
}

TEST(HostDefinitions, HoldExactlyTheTextsAndMenusThePluginShows) {
    ASSERT_FALSE(code().numbers.empty());
    // The menus as the plug-in shows them, and their entries' texts.
    std::map<long, long> menus(shipped().menus.begin(), shipped().menus.end());
    EXPECT_EQ(menus, code().menus);
    std::set<long> numbers;
    for (const auto& [number, wording] : shipped().texts) {
        bool entry = false;
        // A text is a menu entry when its number lies in [menu, menu + entries), so menu 920 with
        // 10 entries covers texts 920 to 929.
        for (const auto& [menu, entries] : shipped().menus) entry |= number >= menu && number < menu + entries;
        // Entries are left out because the sources reach them only through the menu call; the next
        // loop puts each menu's own number back, since the sources name the menu by it.
        if (!entry) numbers.insert(number);
    }
    for (const auto& [menu, entries] : shipped().menus) numbers.insert(menu);
    EXPECT_EQ(numbers, code().numbers) << "texts and menus of docs/host-definitions.txt against those of src/";
}

// A %s where the plug-in passes a file name, and only there: a prompt with a
// %s would show it as it is.
TEST(HostDefinitions, AWordingTakesAFileNameWhereThePluginPassesOne) {
    ASSERT_FALSE(code().messages.empty());
    // An entry may be empty, as text 921 is in the format test; every other text needs wording,
    // and a %s appears exactly where the sources pass a file name to show_message.
    for (const auto& [number, wording] : shipped().texts) {
        const bool argument = wording.find("%s") != std::string::npos;
        EXPECT_EQ(argument, code().messages.count(number) == 1)
            << "text " << number << " \"" << wording << "\": the plug-in "
            << (code().messages.count(number) ? "passes" : "passes no") << " file name";
        bool entry = false;
        for (const auto& [menu, entries] : shipped().menus) entry |= number >= menu && number < menu + entries;
        if (!entry) {
            EXPECT_FALSE(wording.empty()) << "text " << number << " is empty";
        }
    }
}

// The guide's message table quotes the messages as they ship.
TEST(HostDefinitions, TheGuideQuotesTheShippedMessages) {
    // Opened in binary so the guide's bytes, line ends included, reach read_message_table
    // unchanged.
    std::ifstream in(ZORB_SOURCE_DIR "/docs/USER.md", std::ios::binary);
    std::stringstream markdown;
    markdown << in.rdbuf();
    const guide_messages table = read_message_table(markdown.str());
    // Each message that takes a file name must be shipped and must appear in the guide's table,
    // compared through comparable().
    for (long number : code().messages) {
        const std::string* wording = shipped().text(static_cast<std::int32_t>(number));
        ASSERT_NE(wording, nullptr) << number;
        EXPECT_TRUE(table.texts.count(comparable(*wording)))
            << "docs/USER.md's message table does not quote message " << number << " as shipped: \"" << *wording
            << "\" (write its %s as <file>)";
    }
}

TEST(HostDefinitionsFormat, ReadsEachKindOfLine) {
    HostDefinitions d;
    std::string error;
    // The input mixes a comment, a blank line, CRLF endings, leading blanks and trailing blanks
    // after a label, and the parser must accept them all.
    ASSERT_TRUE(zorb::cam_host::parse_definitions("# a comment\r\n"
                                                  "\n"
                                                  "  dialog zorb\r\n"
                                                  "item 1 text   NCI file  \r\n"
                                                  "item 2 label\n"
                                                  "text 10000 Not found: %s (100%% sure)\n"
                                                  "menu 920 2\n"
                                                  "text 920 X+\n"
                                                  "text 921\n",
                                                  "d.txt", d, error))
        << error;
    EXPECT_EQ(d.dialog, "zorb");
    ASSERT_EQ(d.items.size(), 2u);
    EXPECT_EQ(d.item(1)->kind, ItemKind::text);
    // The blanks around the label go; the one inside it stays.
    EXPECT_EQ(d.item(1)->label, "NCI file");
    EXPECT_EQ(d.item(2)->kind, ItemKind::label);
    // A label item may have no text at all.
    EXPECT_EQ(d.item(2)->label, "");
    // %% is stored as written, not turned into %.
    EXPECT_EQ(*d.text(10000), "Not found: %s (100%% sure)");
    // A text line with a number and no wording gives an empty text.
    EXPECT_EQ(*d.text(921), "");
    EXPECT_EQ(d.menus, (std::map<std::int32_t, std::int32_t>{{920, 2}}));
}

TEST(HostDefinitionsFormat, BadLinesAreNamedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"item 1 text NCI file\n", "d.txt:1: an item before any 'dialog NAME' line"},
        {"dialog zorb\ndialog other\n", "d.txt:2: the host holds one dialog for zorb"},
        {"dialog zorb\nitem 0 text x\n", "d.txt:2: '0' is not an item number from 1 to 65535"},
        {"dialog zorb\nitem 1 edit x\n", "d.txt:2: 'edit' is no kind"},
        {"dialog zorb\nitem 1 text a\nitem 1 button b\n", "d.txt:3: item 1 is defined twice"},
        {"text 10000\ntext 10000 again\n", "d.txt:2: text 10000 is defined twice"},
        {"text x Hello\n", "d.txt:1: expected: text NUMBER WORDING"},
        {"text 1 %d files\n", "d.txt:1: a wording holds no % but %s and %%"},
        {"text 1 50%\n", "d.txt:1: a wording holds no % but %s and %%"},
        {"text 1 %s and %s\n", "d.txt:1: a wording holds at most one %s"},
        {"menu 920\n", "d.txt:1: expected: menu NUMBER ENTRIES"},
        {"menu 920 0\n", "d.txt:1: expected: menu NUMBER ENTRIES"},
        {"# entries\nmenu 920 3\ntext 920 a\ntext 922 c\n", "d.txt:2: menu 920 lacks its entry 2, text 921"},
        {"prompt 10002 Pick\n", "d.txt:1: unknown keyword 'prompt'"},
    };
    for (const Case& c : cases) {
        HostDefinitions d;
        std::string error;
        EXPECT_FALSE(zorb::cam_host::parse_definitions(c.text, "d.txt", d, error)) << c.text;
        // rfind(c.error, 0) == 0 only asks that the message start with the expected text, so
        // anything after it is free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n -> " << error;
    }
}

// The scanner finds what the host must hold in small sources.
TEST(HostDefinitionsScan, FindsDialogItemsMenusAndMessageArguments) {
    code_messages found;
    // Items come from the constants in namespace dialog_item only, so event_worked, outside it, is
    // not an item.
    scan_source("dialog/a.hpp",
                "namespace dialog_item {\n"
                "inline constexpr std::uint16_t file_name = 1;\n"
                "inline constexpr std::uint16_t run = 15;\n"
                "}  // namespace dialog_item\n"
                "inline constexpr std::int32_t event_worked = 0x10;\n",
                found);
    // The dialog name comes from the run_dialog call and the menu with its entry count from
    // show_menu, both through the constants' values.
    scan_source("dialog/b.cpp",
                "constexpr const char* dialog_name = \"zorb\";\n"
                "constexpr std::int32_t move_menu = 920;\n"
                "constexpr std::int32_t move_menu_entries = 10;\n"
                "constexpr std::int32_t message_missing = 10000;\n"
                "void f() { host::run_dialog(dialog_name, 1, 1, 1, h, 0, 0);\n"
                "  host::show_menu(move_menu, move_menu_entries);\n"
                "  host::show_message(message_missing, path); host::show_prompt_id(10006); }\n",
                found);
    EXPECT_EQ(found.items, (std::set<long>{1, 15}));
    EXPECT_EQ(found.dialogs, (std::set<std::string>{"zorb"}));
    EXPECT_EQ(found.menus, (std::map<long, long>{{920, 10}}));
    // Only show_message passes a file name, so only 10000 is a message; numbers hold each text the
    // code shows, the prompt 10006 included, but neither the entry count 10 nor the item numbers.
    EXPECT_EQ(found.messages, (std::set<long>{10000}));
    EXPECT_EQ(found.numbers, (std::set<long>{920, 10000, 10006}));
}

// Numbers the plug-in takes from the contract by name count as the literals
// did: a text named anywhere is used, a service's argument resolves.
TEST(HostDefinitionsScan, ResolvesTheContractsNames) {
    // read_contract gathers the integer constants under zorb::contract by their names relative to
    // it; the struct's field gives no value, and the digit separator in 10'002 is read as 10002.
    const contract_numbers contract = read_contract(
        "namespace zorb::contract {\n"
        "struct item_record { std::int32_t event; };\n"
        "namespace item_state {\n"
        "inline constexpr std::int32_t chosen = 0x20;\n"
        "}  // namespace item_state\n"
        "namespace text {\n"
        "inline constexpr std::int32_t message_file_missing = 10000;\n"
        "inline constexpr std::int32_t prompt_first_corner = 10'002;\n"
        "inline constexpr std::int32_t prompt_unused = 10007;\n"
        "inline constexpr std::int32_t move_menu = 920;\n"
        "}  // namespace text\n"
        "inline constexpr std::int32_t move_menu_entries = 10;\n"
        "}  // namespace zorb::contract\n");
    EXPECT_EQ(contract.values, (std::map<std::string, long>{{"item_state::chosen", 0x20},
                                                            {"text::message_file_missing", 10000},
                                                            {"text::prompt_first_corner", 10002},
                                                            {"text::prompt_unused", 10007},
                                                            {"text::move_menu", 920},
                                                            {"move_menu_entries", 10}}));
    code_messages found;
    // The using-declaration makes the bare message_file_missing resolve, and the qualified names
    // resolve through the contract's values.
    scan_source("dialog/a.cpp",
                "using contract::text::message_file_missing;\n"
                "void f() { host::show_message(message_file_missing, path);\n"
                "  host::show_menu(contract::text::move_menu, contract::move_menu_entries);\n"
                "  host::set_item(h, 10, contract::item_state::chosen);\n"
                "  pick(contract::text::prompt_first_corner, p); }\n",
                found, contract);
    EXPECT_EQ(found.messages, (std::set<long>{10000}));
    EXPECT_EQ(found.menus, (std::map<long, long>{{920, 10}}));
    // 10002 counts though it is passed to pick rather than to a host call, while 10007, defined
    // but never named, does not.
    EXPECT_EQ(found.numbers, (std::set<long>{920, 10000, 10002}));
}

}  // namespace
