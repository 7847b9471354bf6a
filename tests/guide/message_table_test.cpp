// The user's guide lists every message the plug-in can show: each fixed
// text and text with a path, and each host message, prompt and menu number.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "guide/message_scan.hpp"

namespace {

using namespace guide_test;

// A missing file yields an empty text, so the tests then fail message by message rather than
// crash.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Read once on first use and shared by every test of this file.
const guide_messages& guide() {
    static const guide_messages table = read_message_table(file_text(ZORB_SOURCE_DIR "/docs/USER.md"));
    return table;
}

// The source tree is scanned once, on the first test that asks.
const code_messages& code() {
    static const code_messages found = scan_sources(ZORB_SOURCE_DIR "/src");
    return found;
}

TEST(MessageTable, ListsEveryTextOfTheCode) {
    // An empty scan, such as from a wrong source path, would otherwise pass the loop unchecked.
    ASSERT_FALSE(code().texts.empty());
    // Both sides are compared in comparable form, so a %s in the code matches any <...> in the
    // guide.
    for (const code_message& m : code().texts)
        EXPECT_TRUE(guide().texts.count(comparable(m.text)))
            << "docs/USER.md's message table lacks \"" << m.text << "\" (" << m.where
            << "); write a %s as <what it is>, e.g. `can't write <file>!`";
}

TEST(MessageTable, ListsEveryHostNumberOfTheCode) {
    ASSERT_FALSE(code().numbers.empty());
    // Each number must appear as digits in the first cell of some row in the guide's table.
    for (long number : code().numbers)
        EXPECT_TRUE(guide().numbers.count(number)) << "docs/USER.md's message table lacks number " << number;
}

// The scanner on small sources: what it must take, and what it must leave.
TEST(MessageScan, FindsEachKindOfMessageAndNothingElse) {
    struct Case {
        const char* path;
        const char* source;
        std::vector<std::string> texts;
        std::set<long> numbers;
    };
    // Each case gives the exact results, so taking too much fails like taking too little; e.g.
    // move_menu_entries = 10 and field_text_size = 255 must add no number, and
    // host::show_prompt_id(p) adds none because p is no known constant.
    const Case cases[] = {
        {"run/a.cpp", R"(void f() { report_error("setup failed!"); })", {"setup failed!"}, {}},
        {"host/a.cpp", R"(void f() { report_error("no stock box: measure it"); })", {"no stock box: measure it"}, {}},
        {"config/a.cpp", R"(constexpr const char text_unreadable[] = "can't read %s!";)", {"can't read %s!"}, {}},
        {"toolpath/a.cpp", R"(constexpr const char* text_none = "NCI " "file has no name!";)",
         {"NCI file has no name!"}, {}},
        {"run/a.cpp", R"(report_error("can't find Qiro directory \"WQIRO\" !");)",
         {"can't find Qiro directory \"WQIRO\" !"}, {}},
        // A text with a path, formatted before it is shown.
        {"run/a.cpp", R"(text::format(m, n, "name too long for Qiro and no short name: %s", p); show(m);)",
         {"name too long for Qiro and no short name: %s"}, {}},
        {"dialog/a.cpp", R"(return fits ? nullptr : "Qiro directory path too long!";)",
         {"Qiro directory path too long!"}, {}},
        // Formats, file names, modes, comments and static_assert texts are no messages.
        {"dialog/a.cpp",
         "#include \"dialog/a.hpp\"\n"
         "// report_error(\"in a comment!\");\n"
         "/* \"can't write %s!\" */\n"
         "static_assert(sizeof(int) == 4, \"int holds exactly four bytes!\");\n"
         "f(\"%s: %.4lf   X %.4lf\"); g(\"TEMP\\\\%s.STP\", \"wb\", \"zorb.prm\"); h('\"');",
         {}, {}},
        // Outside run/ and dialog/ a message must be named or reported.
        {"config/a.cpp", R"(f("can't write %s!");)", {}, {}},
        {"dialog/a.cpp",
         "constexpr std::int32_t message_file_missing = 10000;\n"
         "constexpr std::int32_t text_move_label = 10005;\n"
         "constexpr std::int32_t move_menu = 920;\n"
         "constexpr std::int32_t move_menu_entries = 10;\n"
         "constexpr int field_text_size = 255;\n",
         {}, {10000, 10005, 920}},
        {"dialog/a.cpp",
         "constexpr int cannot_write = 10'004;\n"
         "void f() { host::show_message(cannot_write, name); host::show_prompt_id(10006); host::show_prompt_id(p); }",
         {}, {10004, 10006}},
        // Rows of the text table: a text, or a host message shown with the path.
        {"config/a.cpp",
         "inline constexpr message text_no_tool{\"no tool change in the toolpath!\"};\n"
         "inline constexpr message text_not_saved{\"\", contract::text::message_cannot_write};\n"
         "inline constexpr message text_other{\"\", 10'007};\n",
         {"no tool change in the toolpath!"}, {10007}},
    };
    for (const Case& c : cases) {
        code_messages found;
        // With no contract given, contract:: names resolve to nothing, which is why text_not_saved
        // adds no number while text_other adds 10007.
        scan_source(c.path, c.source, found);
        std::vector<std::string> texts;
        for (const code_message& m : found.texts) texts.push_back(m.text);
        EXPECT_EQ(texts, c.texts) << c.source;
        EXPECT_EQ(found.numbers, c.numbers) << c.source;
    }
    // A table row with a number is also a message, as if it were given to show_message.
    code_messages shown;
    scan_source("config/a.cpp", "inline constexpr message text_other{\"\", 10'007};", shown);
    EXPECT_EQ(shown.messages, (std::set<long>{10007}));
}

TEST(MessageScan, ReadsTheGuidesTableOnly) {
    // Rows outside Messages (15, `later`, 10006) and the heading and rule rows yield nothing, and
    // 920 in a later cell is not read.
    const guide_messages table = read_message_table(
        "## Dialog\n"
        "| 15 | `not a message` |\n"
        "## Messages\n\n"
        "| Message | Cause | What to do |\n"
        "|---|---|---|\n"
        "| `can't write <file>!` | a file | free it |\n"
        "| **10004** `Cannot write the file <file>` | 920 in the cause is not read | |\n"
        "| `setup failed!` or `can't start WQIRO.EXE!` | | |\n"
        "## Next\n"
        "| 10006 | `later` |\n");
    EXPECT_EQ(table.texts, (std::set<std::string>{"can't write %?!", "Cannot write the file %?", "setup failed!",
                                                  "can't start WQIRO.EXE!"}));
    EXPECT_EQ(table.numbers, (std::set<long>{10004}));
    // A %s in the code and any <...> in the guide reduce to the same mark, while a plain word does
    // not.
    EXPECT_EQ(comparable("can't write %s!"), comparable("can't write <CONFIG.INI>!"));
    EXPECT_NE(comparable("can't write %s!"), comparable("can't write file!"));
}

}  // namespace
