// The item callback, worked through dialog "zorb" in sessions of the stand-in
// host on PART1.NCI (box X 0..100, Y 0..10, Z 5..-20, X and Y margins 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialog/dialog_harness.hpp"
#include "dialog/dialog_items.hpp"
#include "job/job_settings.hpp"
#include "dialog/nci_choice.hpp"
#include "host/exports.hpp"

namespace {

using namespace zorb_test;
using namespace dialog_test;
using zorb::cam_host::Host;
using zorb::job_settings;

// Every session in this file starts from these four lines: the host's NCI folder is the work
// directory and its job is PART1, its file chooser answers PART1.NCI, and dialog zorb opens. Tests
// append their own lines and end with "close confirm".
const char* const open_part1 =
    "nci-directory {work}\n"
    "nci-name PART1\n"
    "choose-file {work}PART1.NCI\n"
    "dialog zorb\n";

class Callback : public ::testing::Test {
protected:
    // zorb::settings() is one state for the whole plugin, so each test starts from reset state;
    // tests that run a second session in a fresh Host also call reset_plugin_state() before it.
    void SetUp() override { reset_plugin_state(); }

    // A session on PART1.NCI with these lines between the dialog's opening
    // and its confirmation.
    void run_dialog(const std::string& lines) {
        // open_part1 is a const char*, so this concatenation works only because lines is a
        // std::string; a literal passed in converts to one at the call.
        auto result = run_session_script(host, work, open_part1 + lines + "close confirm\n");
        // An ASSERT inside this helper returns from the helper only, so the calling test still
        // runs its expectations; the transcript is printed to show where the session went wrong.
        ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    }

    // Each drawing of the box adds 12 store calls, so the tests read 12 as the opening drawing
    // alone and 24 as one drawing more.
    std::size_t stores() const { return trace_of(host, "host_store_entity").size(); }

    // A test that runs a second session builds its own Host but shares this work directory and the
    // files written into it.
    dialog_work work;
    Host host;
};

// The trace without the callback's own entries.
std::vector<std::string> service_calls(const Host& host) {
    // Keeps every trace line that does not start with "fncb_zorb(" (rfind at position 0 matches
    // only at the start). What remains are the host services called, which two sessions can
    // compare whatever arguments the callback received.
    std::vector<std::string> calls;
    for (const std::string& line : host.trace())
        if (line.rfind("fncb_zorb(", 0) != 0) calls.push_back(line);
    return calls;
}

// With no events, the opening alone shows each item once, in item order.
TEST_F(Callback, OpeningShowsItemsOneToTwelveEachWithItsOwnValue) {
    run_dialog("");
    ASSERT_EQ(host.displays().size(), 12u);  // item 12's shown event only
    for (int item = 1; item <= 12; ++item) EXPECT_EQ(host.displays()[item - 1].item, item);
    EXPECT_EQ(host.displays_of(1)[0].text, "PART1.NCI");
    // Worked from PART1's box: X 0..100 plus margins 1 and 1 is 102, Y 0..10 plus 1 and 1 is 12,
    // and Z 5..-20 is 25 with no Z margin. Allowances 7 to 9 start at 0.
    const double values[] = {102, 12, 25, 0, 0, 0};  // sizes with margins, allowances
    for (int item = 4; item <= 9; ++item) EXPECT_EQ(host.displays_of(item)[0].real, values[item - 4]) << item;
    EXPECT_EQ(host.displays_of(10)[0].text, "chosen");
    EXPECT_EQ(host.displays_of(11)[0].text, "not chosen");
}

TEST_F(Callback, EventsAndItemsThatDoNothing) {
    run_dialog("");
    // These are the service calls of a session that only opens and confirms; each idle line must
    // leave exactly these.
    const auto baseline = service_calls(host);
    // Each line either gives an item an event code it does not act on (item 3 with 1, item 12 with
    // 2 or 17, item 16 with 2 or 17, item 2 with 0) or names an item with no action (0, 13 to 15,
    // 17, 999).
    const char* const idle[] = {
        "event 3 1\n",  "event 12 2\n", "event 12 17\n", "event 16 2\n", "event 16 17\n",  "event 2 0\n",
        "event 0 16\n", "event 17 16\n", "event 999 256\n", "event 13 16\n", "event 14 256\n", "event 15 2\n",
    };
    for (const char* line : idle) {
        SCOPED_TRACE(line);
        // A fresh host and reset state for each line, so one idle line cannot hide behind
        // another's effects.
        Host fresh;
        reset_plugin_state();
        auto result = run_session_script(fresh, work, std::string(open_part1) + line + "close confirm\n");
        ASSERT_TRUE(result.ok) << result.error;
        // Comparing whole sequences also catches an extra or reordered call, not just a changed
        // count.
        EXPECT_EQ(service_calls(fresh), baseline);
    }
}

TEST_F(Callback, ShownEventOfItemTwelveRefreshesAndBothWorkedEventsAct) {
    // Event 1 on item 12 shows all twelve items again (24 displays) without drawing the box (still
    // 12 stores).
    run_dialog("event 12 1\n");
    EXPECT_EQ(host.displays().size(), 24u);
    EXPECT_EQ(stores(), 12u);

    // Events 16 and 256 on item 12 each draw the box and show all twelve items. That gives 12
    // opening plus 2 × 12 = 36 displays and 36 stores, and one screen redraw each on top of the
    // opening's gives 3.
    Host worked;
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(worked, work, std::string(open_part1) +
                                                     "event 12 16\nevent 12 256\nclose confirm\n")
                    .ok);
    EXPECT_EQ(worked.displays().size(), 36u);
    EXPECT_EQ(trace_of(worked, "host_store_entity").size(), 36u);
    EXPECT_EQ(trace_of(worked, "host_redraw_screen").size(), 3u);
}

TEST_F(Callback, StockSizeResizesAboutTheCentreAndClearsThatAxisMargins) {
    // MARGINS.NCI: the box of PART1.NCI with a margin of 1 on every side.
    work.write_file("MARGINS.NCI", "1013\n0 2. 0. 0 0 0 0 0 1\n1\n0 0. 0. 5. 10.\n1\n0 100. 10. -20. 10.\n");
    struct Case {
        const char* file;
        // The size item typed into: 4 is X, 5 is Y and 6 is Z, the same order as the shown sizes.
        int item;
        double x_min, x_max, y_min, y_max, z_top, z_bottom;
        double margin_x, margin_y, margin_z;  // each axis's two margins afterwards
        double shown[3];                      // items 4 to 6 afterwards
    };
    // Worked rows: Y size 40 on PART1 keeps Y's centre at 5, giving -15..25 with no Y margin. X
    // size 40 on MARGINS keeps the centre at 50, giving 30..70. Z size 40 keeps the centre at
    // -7.5, giving 12.5..-27.5. Only the typed axis loses its margins, so an untouched MARGINS Z
    // still shows 25 + 2 = 27.
    const Case cases[] = {
        {"PART1", 5, 0, 100, -15, 25, 5, -20, 1, 0, 0, {102, 40, 25}},
        {"MARGINS", 4, 30, 70, 0, 10, 5, -20, 0, 1, 1, {40, 12, 27}},
        {"MARGINS", 5, 0, 100, -15, 25, 5, -20, 1, 0, 1, {102, 40, 27}},
        {"MARGINS", 6, 0, 100, 0, 10, 12.5, -27.5, 1, 1, 0, {102, 12, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " item " + std::to_string(c.item));
        Host fresh;
        reset_plugin_state();
        // The file is named per row, so PART1 and MARGINS rows share one loop.
        const std::string script = std::string("nci-directory {work}\nchoose-file {work}") + c.file +
                                   ".NCI\ndialog zorb\nevent " + std::to_string(c.item) +
                                   " 16 real 40\nclose confirm\n";
        auto result = run_session_script(fresh, work, script);
        ASSERT_TRUE(result.ok) << result.error;
        const job_settings& r = zorb::settings();
        EXPECT_EQ(r.x_min, c.x_min);
        EXPECT_EQ(r.x_max, c.x_max);
        EXPECT_EQ(r.y_min, c.y_min);
        EXPECT_EQ(r.y_max, c.y_max);
        EXPECT_EQ(r.z_top, c.z_top);
        EXPECT_EQ(r.z_bottom, c.z_bottom);
        EXPECT_EQ(r.margin_x_min, c.margin_x);
        EXPECT_EQ(r.margin_x_max, c.margin_x);
        EXPECT_EQ(r.margin_y_min, c.margin_y);
        EXPECT_EQ(r.margin_y_max, c.margin_y);
        EXPECT_EQ(r.margin_z_top, c.margin_z);
        EXPECT_EQ(r.margin_z_bottom, c.margin_z);
        // A typed size sets box_source to 1; measuring from the toolpath sets it back to 0, as
        // BoxFromToolpathAfterATypedSize checks.
        EXPECT_EQ(r.box_source, 1);
        for (int item = 4; item <= 6; ++item) {
            // Each size item has exactly two displays, the opening and one after the typed value,
            // so all three sizes are shown again whichever axis was typed.
            ASSERT_EQ(fresh.displays_of(item).size(), 2u);
            EXPECT_EQ(fresh.displays_of(item)[1].real, c.shown[item - 4]) << item;
        }
        // Item 11 takes 0x20 and item 10 takes 0x40, the same pair a pick leaves; measuring from
        // the toolpath gives item 10 0x20 again.
        EXPECT_EQ(fresh.item_state(10), 0x40);
        EXPECT_EQ(fresh.item_state(11), 0x20);
        EXPECT_EQ(trace_of(fresh, "host_store_entity").size(), 12u);  // not redrawn
    }
}

TEST_F(Callback, StockSizeThatIsNoPositiveLengthIsIgnored) {
    // Zero, negative, infinite and NaN sizes, each sent as event 16 on item 4 and as event 256 on
    // item 6, so both event codes are checked to refuse them.
    for (const char* value : {"0", "-5", "inf", "-inf", "nan"}) {
        SCOPED_TRACE(value);
        Host fresh;
        reset_plugin_state();
        ASSERT_TRUE(run_session_script(fresh, work,
                                       std::string(open_part1) + "event 4 16 real " + value +
                                           "\nevent 6 256 real " + value + "\nclose confirm\n")
                        .ok);
        const job_settings& r = zorb::settings();
        EXPECT_EQ(r.x_min, 0.0);
        EXPECT_EQ(r.x_max, 100.0);
        EXPECT_EQ(r.z_bottom, -20.0);
        EXPECT_EQ(r.margin_x_min, 1.0);
        EXPECT_EQ(r.box_source, 0);
        // The item shows the box's size again, not the value it ignored;
        // nothing else is shown again.
        ASSERT_EQ(fresh.displays().size(), 14u);
        // The 12 opening displays plus one per refused value: item 4 back at 102 and item 6 at 25,
        // the box's sizes with margins.
        EXPECT_EQ(fresh.displays()[12].item, 4);
        EXPECT_EQ(fresh.displays()[12].real, 102.0);
        EXPECT_EQ(fresh.displays()[13].item, 6);
        EXPECT_EQ(fresh.displays()[13].real, 25.0);
        EXPECT_EQ(trace_of(fresh, "host_store_entity").size(), 12u);  // not redrawn
    }
}

// A toolpath without a feed move leaves the box unmeasured: its sizes show
// 0, and the three sizes typed make a box at part zero.
TEST_F(Callback, SizesTypedOnAnUnmeasuredBoxMakeABoxAtPartZero) {
    // Only records of code 0 follow the tool definition, so no feed move is measured.
    work.write_file("RAPIDS.NCI", "1013\n0 6. 0. 0 0 0 0 0 1\n0\n0 0. 0. 10.\n0\n0 40. 30. 10.\n");
    auto result = run_session_script(host, work,
                                     "nci-directory {work}\nchoose-file {work}RAPIDS.NCI\ndialog zorb\n"
                                     "event 4 16 real 50\nevent 5 16 real 40\nevent 6 16 real 20\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    // The opening shows 0 for every size of an unmeasured box.
    for (int item = 4; item <= 6; ++item) EXPECT_EQ(host.displays_of(item).front().real, 0.0) << item;
    // After X alone, Y and Z are still unset.
    EXPECT_EQ(host.displays_of(4)[1].real, 50.0);
    EXPECT_EQ(host.displays_of(5)[1].real, 0.0);
    const job_settings& r = zorb::settings();
    // X and Y sizes are centred on part zero (50 gives -25..25, 40 gives -20..20), while Z hangs
    // below zero: 20 gives top 0 and bottom -20.
    EXPECT_EQ(r.x_min, -25.0);
    EXPECT_EQ(r.x_max, 25.0);
    EXPECT_EQ(r.y_min, -20.0);
    EXPECT_EQ(r.y_max, 20.0);
    EXPECT_EQ(r.z_top, 0.0);
    EXPECT_EQ(r.z_bottom, -20.0);
    EXPECT_EQ(host.displays_of(4).back().real, 50.0);
    EXPECT_EQ(host.displays_of(5).back().real, 40.0);
    EXPECT_EQ(host.displays_of(6).back().real, 20.0);
}

TEST_F(Callback, AllowancesTakeAnyValueWithoutRedrawOrRefresh) {
    // Negative and fractional allowances are taken through both event codes, and none of them
    // changes a display or a drawing: still 12 of each.
    run_dialog("event 7 16 real 2\nevent 8 16 real -1\nevent 9 256 real 0.5\n");
    const job_settings& r = zorb::settings();
    EXPECT_EQ(r.allowance_x, 2.0);
    EXPECT_EQ(r.allowance_y, -1.0);
    EXPECT_EQ(r.allowance_z, 0.5);
    EXPECT_EQ(host.displays().size(), 12u);
    EXPECT_EQ(stores(), 12u);

    // A value that is no length is ignored; the next good one is taken.
    Host fresh;
    reset_plugin_state();
    // inf after 2 leaves 2; nan leaves Y at 0 until 3 comes; -inf and 1e300 both leave Z at 0. The
    // closing event 12 16 shows every item again, so the finiteness check covers all of them.
    ASSERT_TRUE(run_session_script(fresh, work,
                                   std::string(open_part1) +
                                       "event 7 16 real 2\nevent 7 16 real inf\nevent 8 16 real nan\n"
                                       "event 9 16 real -inf\nevent 9 16 real 1e300\nevent 8 16 real 3\n"
                                       "event 12 16\nclose confirm\n")
                    .ok);
    // r was bound before this session; these expectations read the second session's values through
    // it.
    EXPECT_EQ(r.allowance_x, 2.0);
    EXPECT_EQ(r.allowance_y, 3.0);
    EXPECT_EQ(r.allowance_z, 0.0);
    for (const auto& d : fresh.displays()) EXPECT_TRUE(std::isfinite(d.real)) << d.item;
}

TEST_F(Callback, APickSetsTheBoxClearsTheAllowancesAndChoosesItemEleven) {
    // Allowance X is set to 1 first, so its clearing by the pick can be seen. The corners
    // (10,20,0) and (0,5,-3) give X 0..10, Y 5..20, Z top 0 and bottom -3, with no margins, so
    // item 4 shows 10.
    run_dialog("event 7 16 real 1\nevent 11 16\npick 10 20 0\npick 0 5 -3\n");
    const job_settings& r = zorb::settings();
    EXPECT_EQ(r.x_min, 0.0);
    EXPECT_EQ(r.x_max, 10.0);
    EXPECT_EQ(r.y_min, 5.0);
    EXPECT_EQ(r.y_max, 20.0);
    EXPECT_EQ(r.z_top, 0.0);
    EXPECT_EQ(r.z_bottom, -3.0);
    EXPECT_EQ(r.box_source, 1);
    EXPECT_EQ(r.allowance_x, 0.0);
    for (int item = 7; item <= 9; ++item) EXPECT_EQ(host.displays_of(item).back().real, 0.0);
    EXPECT_EQ(host.displays_of(4).back().real, 10.0);
    EXPECT_EQ(host.item_state(11), 0x20);
    EXPECT_EQ(host.item_state(10), 0x40);
    EXPECT_EQ(stores(), 24u);  // the picked box, without an inner one

    // A cancelled pick changes nothing but still refreshes.
    Host cancelled;
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(cancelled, work, std::string(open_part1) +
                                                        "event 11 16\npick cancel\nclose confirm\n")
                    .ok);
    EXPECT_EQ(zorb::settings().x_max, 100.0);
    EXPECT_EQ(zorb::settings().box_source, 0);
    // A refresh of all twelve items (24 displays) without a drawing (12 stores).
    EXPECT_EQ(cancelled.displays().size(), 24u);
    EXPECT_EQ(trace_of(cancelled, "host_store_entity").size(), 12u);
}

TEST_F(Callback, BoxFromToolpathAfterATypedSize) {
    // The typed X size sets box_source to 1 and drops the X margins; event 10 16 measures the
    // toolpath again and undoes both. X is back to 0..100 with margin 1, item 4 shows 102, and
    // there is one drawing more (24 stores).
    run_dialog("event 4 16 real 4\nevent 10 16\n");
    const job_settings& r = zorb::settings();
    EXPECT_EQ(r.x_min, 0.0);
    EXPECT_EQ(r.x_max, 100.0);
    EXPECT_EQ(r.margin_x_max, 1.0);
    EXPECT_EQ(r.box_source, 0);
    EXPECT_EQ(host.item_state(10), 0x20);
    EXPECT_EQ(host.displays_of(4).back().real, 102.0);
    EXPECT_EQ(stores(), 24u);
}

TEST_F(Callback, AFailedMeasurementNeitherDrawsNorRefreshes) {
    // Every X of this toolpath is 0: the box it gives is not valid.
    work.write_file("ZEROX.NCI", "1\n0 0. 5. -1. 10.\n1\n0 0. 8. -2. 10.\n");
    auto result = run_session_script(host, work,
                                     "nci-directory {work}\nchoose-file {work}ZEROX.NCI\ndialog zorb\n"
                                     "event 10 16\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    EXPECT_EQ(stores(), 12u);  // the session's own box only
    EXPECT_EQ(host.displays().size(), 12u);
    const auto calls = service_calls(host);
    // Counting from the hide onward leaves out everything before it; after it come exactly one
    // prompt and one reshowing of the dialog.
    const auto hide = std::find(calls.begin(), calls.end(), "host_show_dialog(10801, 0)");
    ASSERT_NE(hide, calls.end());
    EXPECT_EQ(std::count(hide, calls.end(), "host_show_prompt_id(10006)"), 1);
    EXPECT_EQ(std::count(hide, calls.end(), "host_show_dialog(10801, 1)"), 1);
}

TEST_F(Callback, TypedFileNames) {
    // An existing file: measured, drawn, shown, and the host's job follows.
    run_dialog("event 4 16 real 4\nevent 1 16 text OTHER\n");
    // Typed without an extension, OTHER becomes OTHER.NCI in the work directory.
    const std::string other = work.windows() + "OTHER.NCI";
    EXPECT_STREQ(zorb::settings().nci_path, other.c_str());
    EXPECT_STREQ(host.variables().nci_name, other.c_str());
    EXPECT_EQ(zorb::settings().box_source, 0);
    // OTHER's box starts at X -10, so measuring replaced the typed size, as box_source 0 confirms.
    EXPECT_EQ(zorb::settings().x_min, -10.0);
    EXPECT_EQ(host.displays_of(1).back().text, "OTHER.NCI");
    EXPECT_EQ(host.toolpath().size(), 4u + 2u);  // the box is drawn: added to the picture

    // A missing one: message with the last accepted path, its name shown again.
    Host missing;
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(missing, work, std::string(open_part1) +
                                                      "event 1 16 text NOPE\nclose confirm\n")
                    .ok);
    // With NOPE missing, the message carries the full path still in use, dlg_string gets the shown
    // name back, and one refresh_dialog shows item 1 alone: 12 + 1 displays.
    const std::string part1 = work.windows() + "PART1.NCI";
    EXPECT_EQ(transcript_count(missing, "message 10000: File not found; the dialog keeps " + part1), 1);
    EXPECT_STREQ(dlg_string, "PART1.NCI");
    EXPECT_EQ(trace_of(missing, "host_refresh_dialog(").size(), 1u);
    EXPECT_STREQ(zorb::settings().nci_path, part1.c_str());
    // Item 1 alone is shown again, with the last accepted file.
    ASSERT_EQ(missing.displays().size(), 13u);
    EXPECT_EQ(missing.displays().back().item, 1);
    EXPECT_EQ(missing.displays().back().text, "PART1.NCI");
    EXPECT_EQ(transcript_count(missing, "dialog redisplayed: [1 PART1.NCI]"), 1);
}

// Item 1 shows the name part the host's split leaves (15 characters at
// most). Confirmed with that text unchanged, it names the job it shows, even
// where a file of the cut name lies beside it.
TEST_F(Callback, ItemOneConfirmedUnchangedKeepsTheJob) {
    // 19 letters before .NCI; item 1 shows only the first 15, as ABCDEFGHIJKLMNO.NCI.
    const std::string long_name = "ABCDEFGHIJKLMNOPQRS.NCI";
    work.write_file(long_name, work.read_file("PART1.NCI"));
    const std::string chosen = work.windows() + long_name;
    // false runs first. The true pass writes ABCDEFGHIJKLMNO.NCI with OTHER's content and leaves
    // it there, and the typed case after the loop needs that file.
    for (const bool beside : {false, true}) {
        SCOPED_TRACE(beside ? "a file of the cut name beside it" : "no file of the cut name");
        if (beside) work.write_file("ABCDEFGHIJKLMNO.NCI", work.read_file("OTHER.NCI"));
        Host fresh;
        reset_plugin_state();
        // Item 1's shown text is sent back unchanged through both event codes, so the chosen long
        // path stays the job.
        auto result = run_session_script(fresh, work,
                                         "nci-directory {work}\nchoose-file {work}" + long_name +
                                             "\ndialog zorb\nevent 1 16 text ABCDEFGHIJKLMNO.NCI\n"
                                             "event 1 256 text ABCDEFGHIJKLMNO.NCI\nclose confirm\n");
        ASSERT_TRUE(result.ok) << result.error << "\n" << fresh.transcript_text();
        EXPECT_EQ(fresh.displays_of(1).front().text, "ABCDEFGHIJKLMNO.NCI");
        EXPECT_EQ(std::string(zorb::settings().nci_path), chosen);
        EXPECT_EQ(std::string(fresh.variables().nci_name), chosen);
        EXPECT_EQ(zorb::settings().x_min, 0.0);  // PART1's box, not OTHER's
        EXPECT_EQ(transcript_count(fresh, "message 10000"), 0);
        EXPECT_EQ(fresh.displays().size(), 12u);  // nothing measured, drawn or shown again
        EXPECT_EQ(trace_of(fresh, "host_store_entity").size(), 12u);
    }
    // Another text is a new name: the file of the cut name, typed in full.
    Host typed;
    // A text that differs from the shown one, here the cut name without its extension, is a new
    // name and gets .NCI added.
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(typed, work,
                                   "nci-directory {work}\nchoose-file {work}" + long_name +
                                       "\ndialog zorb\nevent 1 16 text ABCDEFGHIJKLMNO\nclose confirm\n")
                    .ok);
    EXPECT_EQ(std::string(zorb::settings().nci_path), work.windows() + "ABCDEFGHIJKLMNO.NCI");
}

// A name typed with a folder but no drive is the file in the CAM system's
// current directory, where the host found it, and is kept by its full path:
// the run works in WQIRO, where the same name is another file or none.
TEST_F(Callback, TypedNamesWithARelativeFolderAreKeptByTheirFullPath) {
    work.make_directory("SUB");
    work.write_file("SUB/THIRD.NCI", work.read_file("OTHER.NCI"));
    struct Case {
        const char* typed;
        std::string full;
    };
    // Both slash kinds give backslashes, a missing extension gets .NCI, and . and .. parts are
    // removed, so .\SUB\..\OTHER.NCI ends at OTHER.NCI in the work directory.
    const Case cases[] = {
        {"SUB\\THIRD.NCI", work.windows() + "SUB\\THIRD.NCI"},
        {"SUB/THIRD", work.windows() + "SUB\\THIRD.NCI"},
        {".\\SUB\\..\\OTHER.NCI", work.windows() + "OTHER.NCI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Host fresh;
        reset_plugin_state();
        ASSERT_TRUE(run_session_script(fresh, work,
                                       std::string(open_part1) + "event 1 16 text " + c.typed + "\nclose confirm\n")
                        .ok)
            << fresh.transcript_text();
        EXPECT_EQ(std::string(zorb::settings().nci_path), c.full);
        EXPECT_EQ(std::string(fresh.variables().nci_name), c.full);
        EXPECT_EQ(zorb::settings().x_min, -10.0);  // measured
    }

    // One whose full path is over 79 characters is refused, however short
    // the typed name.
    std::string folder = "D";
    while (work.windows().size() + folder.size() + 10 < 85) folder += "D";
    // The loop above stops once the work path plus the folder reach 75 characters, so the full
    // path with \LONG.NCI is 84 while the typed text stays short; the ASSERT checks the typed
    // side.
    work.make_directory(folder);
    work.write_file(folder + "/LONG.NCI", work.read_file("OTHER.NCI"));
    const std::string typed = folder + "\\LONG.NCI";
    ASSERT_LT(typed.size(), 79u);
    // The key line answers the key wait that follows the refusal's prompt.
    run_dialog("event 1 16 text " + typed + "\nkey\n");
    EXPECT_EQ(transcript_count(host, "prompt: NCI file path longer than 79 characters!"), 1);
    EXPECT_EQ(std::string(zorb::settings().nci_path), work.windows() + "PART1.NCI");
    EXPECT_EQ(host.displays_of(1).back().text, "PART1.NCI");
}

// A chooser that answers with a relative path (a host whose NCI folder is
// relative) gives the full path too.
TEST_F(Callback, ARelativeChoiceIsKeptByItsFullPath) {
    // The host's NCI folder is the relative SUB\, so the first answer means SUB\THIRD.NCI; item
    // 2's chooser then answers ..\OTHER.NCI, which from SUB is OTHER.NCI in the work directory.
    work.make_directory("SUB");
    work.write_file("SUB/THIRD.NCI", work.read_file("PART1.NCI"));
    auto result = run_session_script(host, work,
                                     "nci-directory SUB\\\nchoose-file THIRD.NCI\ndialog zorb\nevent 2 16\n"
                                     "choose-file ..\\OTHER.NCI\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    // The chooser opens at THIRD.NCI's full path, not at the relative one.
    EXPECT_EQ(transcript_count(host, "file chooser opens at " + work.windows() + "SUB\\THIRD.NCI "), 1);
    EXPECT_EQ(std::string(zorb::settings().nci_path), work.windows() + "OTHER.NCI");
    EXPECT_EQ(std::string(host.variables().nci_name), work.windows() + "OTHER.NCI");
}

TEST_F(Callback, ATypedPathOverSeventyNineCharactersIsRefusedAndTheLastFileKept) {
    std::string name = "LONG";
    while (work.windows().size() + name.size() + 4 < 100) name += "X";
    // The loop stops once the work path, the name and .NCI reach 100 characters; the ASSERT below
    // checks the only thing relied on, a full path over 79.
    name += ".NCI";
    work.write_file(name, "1\n0 1. 2. 3. 10.\n");
    const std::string full = work.windows() + name;
    ASSERT_GT(full.size(), 79u);
    // The key line ends the wait, and the later event 4 shows the dialog still answers.
    run_dialog("event 1 16 text " + full + "\nkey\nevent 4 16 real 50\n");
    const std::string part1 = work.windows() + "PART1.NCI";
    EXPECT_STREQ(zorb::settings().nci_path, part1.c_str());
    EXPECT_STREQ(host.variables().nci_name, part1.c_str());
    EXPECT_EQ(transcript_count(host, "prompt: NCI file path longer than 79 characters!"), 1);
    // An overlong path is reported by a prompt and a key wait, not by message 10000.
    EXPECT_EQ(transcript_count(host, "message 10000"), 0);
    EXPECT_EQ(trace_of(host, "host_refresh_dialog(").size(), 1u);
    // Not measured nor drawn; the dialog came back and still works.
    EXPECT_EQ(zorb::settings().y_max, 10.0);
    EXPECT_EQ(stores(), 12u);
    EXPECT_EQ(host.displays_of(4).back().real, 50.0);
    EXPECT_EQ(host.displays_of(1).back().text, "PART1.NCI");
    const auto calls = screen_calls(host);
    const auto hide = std::find(calls.begin(), calls.end(), "host_show_dialog(10801, 0)");
    ASSERT_NE(hide, calls.end());
    // The six calls from the hide onward, in order: the dialog stays hidden until the key is
    // pressed and the prompt is cleared.
    const std::vector<std::string> report(hide, hide + 6);
    EXPECT_EQ(report, (std::vector<std::string>{"host_show_dialog(10801, 0)", "host_clear_prompt()",
                                                "host_show_prompt(\"NCI file path longer than 79 characters!\")",
                                                "host_wait_key()", "host_clear_prompt()",
                                                "host_show_dialog(10801, 1)"}));

    // Exactly 79 characters is taken.
    std::string fits = "FIT";
    while (work.windows().size() + fits.size() + 4 < 79) fits += "X";
    // fits grows until the work path, the name and .NCI total 79, the longest length taken.
    fits += ".NCI";
    work.write_file(fits, "1\n0 1. 2. 3. 10.\n");
    Host second;
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(second, work, std::string(open_part1) + "event 1 16 text " + fits +
                                                     "\nclose confirm\n")
                    .ok);
    EXPECT_EQ(std::string(zorb::settings().nci_path), work.windows() + fits);
    EXPECT_EQ(std::strlen(zorb::settings().nci_path), 79u);
}

TEST_F(Callback, ChoosingAFileAndCancellingTheChooser) {
    // Item 2 opens the chooser, and the next choose-file answers it.
    run_dialog("event 2 16\nchoose-file {work}OTHER.NCI\n");
    const std::string other = work.windows() + "OTHER.NCI";
    // Two openings at PART1.NCI's full path, one for each choose-file answer in this script: the
    // one before the dialog and the one item 2 made.
    EXPECT_EQ(transcript_count(host, "file chooser opens at " + work.windows() + "PART1.NCI "), 2);
    EXPECT_STREQ(zorb::settings().nci_path, other.c_str());
    EXPECT_STREQ(host.variables().nci_name, other.c_str());
    EXPECT_EQ(host.variables().nci_open, 0);
    // OTHER's box has X max 10, so the chosen file was measured and drawn: 24 stores.
    EXPECT_EQ(zorb::settings().x_max, 10.0);
    EXPECT_EQ(host.displays_of(1).back().text, "OTHER.NCI");
    EXPECT_EQ(stores(), 24u);

    Host cancelled;
    reset_plugin_state();
    ASSERT_TRUE(run_session_script(cancelled, work, std::string(open_part1) +
                                                        "event 2 16\nchoose-file cancel\nclose confirm\n")
                    .ok);
    // Cancelling keeps PART1's box and shows nothing again.
    EXPECT_EQ(zorb::settings().x_max, 100.0);
    EXPECT_EQ(cancelled.displays().size(), 12u);
}

TEST_F(Callback, ShowingTheToolpathHidesTheDialogMeanwhile) {
    run_dialog("event 3 16\n");
    const auto calls = service_calls(host);
    const auto hide = std::find(calls.begin(), calls.end(), "host_show_dialog(10801, 0)");
    ASSERT_NE(hide, calls.end());
    // This guard makes hide[1] valid to read and leaves room for the exists check, the plot and
    // the reshowing.
    ASSERT_LT(hide + 4, calls.end());
    EXPECT_EQ(hide[1].rfind("host_file_exists(", 0), 0u) << hide[1];
    EXPECT_EQ(std::count_if(hide, calls.end(),
                            [](const std::string& c) { return c.rfind("host_plot_nci(", 0) == 0; }),
              1);
    EXPECT_EQ(std::count(hide, calls.end(), "host_show_dialog(10801, 1)"), 1);
}

TEST_F(Callback, MovingTheBoxHidesTheDialogUntilTheLoopEnds) {
    // Menu choice 1 moves the box one step, from X min 0 to 0.1, and menu done ends the loop.
    // There are only two show_dialog calls (the hide and the reshowing), so the dialog stays
    // hidden across choices; one more drawing gives 24 stores.
    run_dialog("event 16 16\nmenu 1\nmenu done\n");
    EXPECT_EQ(zorb::settings().x_min, 0.1);
    EXPECT_EQ(trace_of(host, "host_show_dialog(").size(), 2u);
    EXPECT_EQ(stores(), 24u);
}

// Paths in Windows' own namespaces are kept in their plain form, which
// Qiro and CONFIG.INI can take; one that has none is refused, naming it.
TEST(NciPath, NamespacePathsAreMadePlainOrRefused) {
    // make_nci_path writes into the buffer only when it takes the path; a refusal leaves
    // Z:\LAST.NCI, which the refused rows check.
    struct Case {
        const char* typed;
        const char* kept;  // nullptr: refused
    };
    const Case cases[] = {
        {R"(\\?\Z:\tmp\A.NCI)", R"(Z:\tmp\A.NCI)"},
        {R"(\\.\Z:\tmp\A.NCI)", R"(Z:\tmp\A.NCI)"},
        {R"(\\?\Z:\tmp\SUB\..\A.NCI)", R"(Z:\tmp\A.NCI)"},
        {R"(\\?\UNC\server\share\A.NCI)", R"(\\server\share\A.NCI)"},
        {R"(\\.\unc\server\share\A.NCI)", R"(\\server\share\A.NCI)"},
        {R"(\\.\COM1)", nullptr},
        {R"(\\?\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\A.NCI)", nullptr},
        {R"(\\?\UNC\)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char path[zorb::contract::path_size] = "Z:\\LAST.NCI";
        const zorb::outcome<> made = zorb::make_nci_path(c.typed, path);
        if (c.kept) {
            ASSERT_TRUE(made) << made.why().text->text;
            EXPECT_STREQ(path, c.kept);
        } else {
            ASSERT_FALSE(made);
            // The refusal text keeps its %s, and the typed path is carried separately in
            // why().path.
            EXPECT_STREQ(made.why().text->text, "%s is no plain path: choose the file by its drive letter!");
            EXPECT_STREQ(made.why().path, c.typed);
            EXPECT_STREQ(path, "Z:\\LAST.NCI");
        }
    }
}

}  // namespace
