// The entry point's handshake and binding, against a table the test fills
// (versions and word-by-word checks no real host session shows), and the
// hand-back of the screen after sessions of the stand-in host.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/exports.hpp"
#include "host/services.hpp"
#include "support/plugin_session.hpp"

namespace {

using zorb::contract::word_t;
namespace contract = zorb::contract;

// Names of the recorded host calls in the order made; each test clears it before calling m_main.
std::vector<std::string> calls;

void record_reset_menu() { calls.push_back("reset_menu"); }
void record_clear_prompt() { calls.push_back("clear_prompt"); }
void record_end_plugin() { calls.push_back("end_plugin"); }
// Any other service word: calling it is a failure of the test.
void any_service() { ADD_FAILURE() << "unexpected host service call"; }
// Holds every word that is_reserved marks, so a call through one fails the test.
void reserved_trap() { ADD_FAILURE() << "a reserved word was called"; }

// The least a session needs when the user cancels the file chooser: no
// zorb.prm, no current job file, a cancelled chooser.
std::uint8_t no_file(const char*) { return 0; }
// Records the call, reports a cancel through ok and returns no file; the session then goes
// straight to handing the screen back.
std::FILE* cancelled_chooser(contract::dialog_handle, const char*, char*, const char*, const char*,
                             std::uint8_t* ok) {
    calls.push_back("pick_file");
    *ok = 0;
    return nullptr;
}
// Data words hold addresses of objects, not functions: the flag and the three name buffers are
// read through their addresses.
std::uint8_t metric_flag = 0;
char nci_name[contract::path_size] = "PART1";
char nci_directory[contract::path_size] = "C:\\NC\\";
char nci_extension[contract::ext_part_size] = ".NCI";

// Turns a function or object pointer into a table word; this needs word_t to be wide enough for a
// pointer.
template <class F>
word_t address(F* f) {
    return reinterpret_cast<word_t>(f);
}

// Word 0 is the version. Every other word starts as a trap, and only the nine words a cancelled
// session uses are then given real handlers.
std::vector<word_t> make_table(word_t version) {
    std::vector<word_t> table(contract::table_words, 0);
    table[0] = version;
    for (std::size_t w = 1; w < table.size(); ++w)
        table[w] = contract::is_reserved(w) ? address(reserved_trap) : address(any_service);
    table[contract::word::reset_menu] = address(record_reset_menu);
    table[contract::word::clear_prompt] = address(record_clear_prompt);
    table[contract::word::end_plugin] = address(record_end_plugin);
    table[contract::word::file_exists] = address(no_file);
    table[contract::word::pick_file] = address(cancelled_chooser);
    table[contract::word::metric_flag] = address(&metric_flag);
    table[contract::word::nci_name] = address(nci_name);
    table[contract::word::nci_directory] = address(nci_directory);
    table[contract::word::nci_extension] = address(nci_extension);
    return table;
}

TEST(Handshake, OtherVersionsAreRefusedWithNothingCalledOrBound) {
    for (word_t version : {word_t{117}, word_t{0}, word_t{119}}) {
        SCOPED_TRACE(version);
        calls.clear();
        // Zeroed first, so any binding made by a refused call would show as a nonzero word.
        zorb::host::bindings().fill(0);
        auto table = make_table(version);
        const auto before = table;
        // After the call word 0 reads 118 even though 117, 0 or 119 was passed in, while the rest
        // of the table is unchanged.
        const std::int32_t result = m_main(table.data());
        // Only the low byte of the result carries the answer: zero is refused, nonzero accepted.
        EXPECT_EQ(result & 0xFF, 0);
        EXPECT_EQ(table[0], 118u);
        EXPECT_TRUE(std::equal(table.begin() + 1, table.end(), before.begin() + 1));
        EXPECT_TRUE(calls.empty());
        for (word_t w : zorb::host::bindings()) EXPECT_EQ(w, 0u);
    }
}

// The words the host reserves, as its interface lists them: never read,
// never bound. Every other word from 10 to 1205 is a service.
struct word_range {
    std::size_t first, last;
};
// Both ends of each stretch are inclusive, which is how listed_as_reserved reads them.
constexpr word_range reserved_words[] = {
    {51, 60},    {66, 75},    {194, 214},  {304, 323},  {349, 358},  {395, 409},   {439, 448},
    {497, 506},  {514, 523},  {565, 579},  {654, 673},  {722, 741},  {824, 841},   {860, 869},
    {898, 907},  {1008, 1022}, {1032, 1036}, {1050, 1054}, {1070, 1079}, {1106, 1115},
};
static_assert(std::size(reserved_words) == 20);

bool listed_as_reserved(std::size_t word) {
    for (const word_range& r : reserved_words)
        if (word >= r.first && word <= r.last) return true;
    return false;
}

// Also checks that words 0 to 9 and every reserved word stay unbound.
TEST(Handshake, Version118BindsEveryServiceWordAndNoReservedWord) {
    calls.clear();
    auto table = make_table(118);
    // A reserved word holds an address too: it must still not be taken.
    for (const word_range& r : reserved_words)
        for (std::size_t w = r.first; w <= r.last; ++w) table[w] = 0xDEAD0000u + static_cast<word_t>(w);
    const std::int32_t result = m_main(table.data());
    EXPECT_NE(result & 0xFF, 0);
    EXPECT_EQ(table[0], 118u);
    const auto& bound = zorb::host::bindings();
    std::size_t count = 0;
    for (std::size_t w = 0; w < contract::table_words; ++w) {
        if (w >= 10 && !listed_as_reserved(w)) {
            EXPECT_EQ(bound[w], table[w]) << "word " << w;
            ++count;
        } else {
            EXPECT_EQ(bound[w], 0u) << "word " << w << " must not be bound";
        }
    }
    // Words 10 to 1205 are 1196 in all; the twenty stretches hold 254 of them, which leaves 942
    // bound.
    EXPECT_EQ(count, 942u);
    EXPECT_EQ(contract::table_words, 1206u);
}

// A cancelled chooser ends the session at once: the chooser is called, then the three hand-back
// calls in this fixed order, and any other service would trip any_service.
TEST(Handshake, ScreenIsHandedBackInOrderAfterTheSession) {
    calls.clear();
    auto table = make_table(118);
    EXPECT_GT(m_main(table.data()), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pick_file", "reset_menu", "clear_prompt", "end_plugin"}));
}

// Whatever the session's outcome, the last three calls hand the screen back.
TEST(Handshake, ScreenIsHandedBackAfterACancelledChooserAndAConfirmedOrCancelledDialog) {
    zorb_test::work_directory work;
    work.copy_fixture("dialog/PART1.NCI");
    const char* const scripts[] = {
        "nci-directory {work}\nchoose-file cancel\n",
        "nci-directory {work}\nchoose-file {work}PART1.NCI\ndialog zorb\nclose confirm\n",
        "nci-directory {work}\nchoose-file {work}PART1.NCI\ndialog zorb\nclose cancel\n",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // Cleared between scripts, since all three runs share the process and the work directory.
        zorb_test::reset_plugin_state();
        zorb::cam_host::Host host;
        const auto result = zorb_test::run_session_script(host, work, script);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_NE(result.m_main_result, 0);
        const auto& trace = host.trace();
        ASSERT_GE(trace.size(), 3u);
        // Only the last three trace entries are compared, so whatever the session did before may
        // vary.
        EXPECT_EQ(std::vector<std::string>(trace.end() - 3, trace.end()),
                  (std::vector<std::string>{"host_reset_menu()", "host_clear_prompt()", "host_end_plugin()"}));
    }
}

// The edge words of the stretches: 10 is the first bound word, 51 to 60 and 194 to 214 are
// reserved at both ends, 61 and 1116 are the first words after a stretch, and 1205 is the last
// word.
TEST(Contract, ReservedRangesAreTheTwentyStretches) {
    const std::pair<std::size_t, bool> cases[] = {
        {10, true},    {50, true},    {51, false},  {60, false},  {61, true},
        {1115, false}, {1116, true},  {1205, true}, {194, false}, {214, false},
    };
    for (auto [word, bound] : cases) EXPECT_EQ(contract::is_bound(word), bound) << word;
}

}  // namespace
