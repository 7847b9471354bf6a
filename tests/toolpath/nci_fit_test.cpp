// The toolpath measurement: each case is a tiny NCI text, read as written and
// again with CR LF line ends, which must give the same box. The fits run in a
// session of the stand-in host, which also checks that every stream is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "job/job_settings.hpp"
#include "support/plugin_session.hpp"
#include "toolpath/nci_fit.hpp"
#include "util/text.hpp"

namespace {

using zorb::job_settings;
using zorb_test::in_session;
using zorb_test::with_crlf;
using zorb_test::work_directory;

// The fit's answer as the dialog takes it: read, and the box valid.
bool fitted(job_settings& r, const char* path) {
    const auto fit = zorb::fit_stock_to_toolpath(r, path);
    return fit && *fit;
}

constexpr double big = zorb::empty_box_limit;

struct box_and_margins {
    double x_min, y_min, z_top, x_max, y_max, z_bottom;
    double margin_x_min, margin_x_max, margin_y_min, margin_y_max, margin_z_top, margin_z_bottom;
};

box_and_margins of(const job_settings& r) {
    return {r.x_min,        r.y_min,        r.z_top,        r.x_max,
            r.y_max,        r.z_bottom,     r.margin_x_min, r.margin_x_max,
            r.margin_y_min, r.margin_y_max, r.margin_z_top, r.margin_z_bottom};
}

void expect_box(const job_settings& r, const box_and_margins& e) {
    const box_and_margins a = of(r);
    EXPECT_EQ(a.x_min, e.x_min);
    EXPECT_EQ(a.y_min, e.y_min);
    EXPECT_EQ(a.z_top, e.z_top);
    EXPECT_EQ(a.x_max, e.x_max);
    EXPECT_EQ(a.y_max, e.y_max);
    EXPECT_EQ(a.z_bottom, e.z_bottom);
    EXPECT_EQ(a.margin_x_min, e.margin_x_min);
    EXPECT_EQ(a.margin_x_max, e.margin_x_max);
    EXPECT_EQ(a.margin_y_min, e.margin_y_min);
    EXPECT_EQ(a.margin_y_max, e.margin_y_max);
    EXPECT_EQ(a.margin_z_top, e.margin_z_top);
    EXPECT_EQ(a.margin_z_bottom, e.margin_z_bottom);
}

// A fit of `nci`, stored as JOB.NCI, from a fresh reader (no tool yet); the
// record after it.
job_settings fit(const std::string& nci, bool* result = nullptr) {
    zorb::nci_fit_reader() = {};
    work_directory work;
    work.write_file("JOB.NCI", nci);
    const std::string path = work.windows() + "JOB.NCI";
    job_settings r{};
    bool valid = false;
    in_session(work, [&] {
        zorb::reset_job_settings(r, true);
        valid = fitted(r, path.c_str());
    });
    if (result != nullptr) *result = valid;
    return r;
}

// Tool definitions: diameter 0.5, corner radius 0, then depth flag and type.
#define FLAT_05 "1013\n0 0.5 0 0 0 0 0 0 1\n"
#define MOVE_123 "1\n0 1 2 3 0\n"
#define EMPTY_BOX big, big, -big, -big, -big, big

TEST(NciFit, RecordsWidenTheBoxAndSetTheMargins) {
    struct Case {
        const char* what;
        const char* nci;
        box_and_margins expected;
    };
    const double q = 0.25;
    const Case cases[] = {
        {"a tool definition then a linear move", FLAT_05 MOVE_123, {1, 2, 3, 1, 2, 3, q, q, q, q, q, q}},
        {"a drill has no depth margin", "1013\n0 0.5 0 0 0 0 0 0 3\n" MOVE_123,
         {1, 2, 3, 1, 2, 3, q, q, q, q, 0, 0}},
        {"nor has a tool with the depth flag; fields 5 to 8 may be words",
         "1013\n0 0.5 0 1 FLAT END MILL X 1\n" MOVE_123, {1, 2, 3, 1, 2, 3, q, q, q, q, 0, 0}},
        {"record 100 widens to its second depth", FLAT_05 "100\n0 1 2 -1 -5\n",
         {1, 2, -1, 1, 2, -5, q, q, q, q, q, q}},
        {"record 100 without a second depth widens with its point alone", FLAT_05 "100\n0 1 2 -1\n",
         {1, 2, -1, 1, 2, -1, q, q, q, q, q, q}},
        {"record 11 has no leading integer", FLAT_05 "11\n-1 2 3\n",
         {-1, 2, 3, -1, 2, 3, q, q, q, q, q, q}},
        {"an arc widens with its end point", FLAT_05 "2\n0 0 7 8 0 0 -2 0\n",
         {7, 8, -2, 7, 8, -2, q, q, q, q, q, q}},
        {"record 81 moves without widening; a bad move then widens with its point",
         FLAT_05 MOVE_123 "81\n0 5 6 7 0 0 0 0 0 0 0 0\n" "1\n0 x\n",
         {1, 2, 7, 5, 6, 3, q, q, q, q, q, q}},
        {"records 0 and 80 change nothing", FLAT_05 MOVE_123 "0\n0 50 60 70\n80\n1 2 3\n1\n0 x\n",
         {1, 2, 3, 1, 2, 3, q, q, q, q, q, q}},
        {"an equal coordinate keeps its margin after a tool change",
         FLAT_05 MOVE_123 "1013\n0 2 0 0 0 0 0 0 1\n1\n0 1 5 3 0\n",
         {1, 2, 3, 1, 5, 3, q, q, q, 1.0, q, q}},
        {"a code line without its parameter line is dropped",
         FLAT_05 MOVE_123 "81\n0 9 9 9 0 0 0 0 0 0 0 0\n1\n", {1, 2, 3, 1, 2, 3, q, q, q, q, q, q}},
        {"a malformed number stops its line only", FLAT_05 MOVE_123 "1\n0 4 x 6 0\n11\n-1 2 3\n",
         {-1, 2, 3, 4, 2, 3, q, q, q, q, q, q}},
        {"tool changes keep nothing",
         FLAT_05 "1001\nT9 1 2 3 4 5 6 7.5 8.5 9 1. 2. 3. 4. 5. 6. 7 8.\n" MOVE_123,
         {1, 2, 3, 1, 2, 3, q, q, q, q, q, q}},
        {"lines pair strictly: an unknown code takes the next line with it",
         FLAT_05 "999\n1\n0 1 2 3 0\n", {EMPTY_BOX, 0, 0, 0, 0, 0, 0}},
        {"no widening record leaves the box empty", "0\n0 1 2 3\n", {EMPTY_BOX, 0, 0, 0, 0, 0, 0}},
        // Found by fuzzing: such values made a box of infinite size.
        {"a point beyond the box's limits widens nothing", FLAT_05 MOVE_123 "1\n0 1e308 2 3 0\n1\n0 1 -1e39 3 0\n",
         {1, 2, 3, 1, 2, 3, q, q, q, q, q, q}},
        {"a tool of no usable size leaves no margin", "1013\n0 1e999 0 0 0 0 0 0 1\n" MOVE_123,
         {1, 2, 3, 1, 2, 3, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CR LF)" : ""));
            bool valid = false;
            const job_settings r = fit(crlf ? with_crlf(c.nci) : std::string(c.nci), &valid);
            EXPECT_TRUE(valid);
            expect_box(r, c.expected);
        }
    }
}

TEST(NciFit, TheResetKeepsPathAllowancesAndStepAndClearsTheRest) {
    work_directory work;
    work.write_file("JOB.NCI", FLAT_05 "1\n0 0 0 0 0\n1\n0 4 6 -2 0\n");
    const std::string path = work.windows() + "JOB.NCI";
    ASSERT_LT(path.size(), sizeof(job_settings{}.nci_path));
    zorb::nci_fit_reader() = {};
    job_settings r;
    std::memset(&r, 0x3C, sizeof r);
    zorb::text::copy(r.nci_path, path.c_str());  // the record's own path is read
    r.allowance_x = 1;
    r.allowance_y = 2;
    r.allowance_z = 3;
    r.nudge_step = 0.5;
    r.box_source = zorb::job_settings::box_set_by_hand;
    zorb::box_move_totals() = {7, 8, 9};
    bool valid = false;
    in_session(work, [&] { valid = fitted(r, r.nci_path); });
    ASSERT_TRUE(valid);
    EXPECT_EQ(r.nci_path, path);
    EXPECT_EQ(r.allowance_x, 1);
    EXPECT_EQ(r.allowance_y, 2);
    EXPECT_EQ(r.allowance_z, 3);
    EXPECT_EQ(r.nudge_step, 0.5);
    EXPECT_EQ(r.box_source, 0);
    EXPECT_EQ(zorb::box_move_totals().x, 0);
    expect_box(r, {0, 0, 0, 4, 6, -2, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25});
    EXPECT_EQ(r.centre_x, 2);
    EXPECT_EQ(r.centre_y, 3);
    EXPECT_EQ(r.centre_z, -1);
}

// The script of a session whose dialog's first event runs the fit.
constexpr const char* fit_in_dialog = "dialog zorb\nevent 13 16\nclose confirm\n";

// The read shows its prompt meanwhile; hiding a dialog around it is the
// dialog's own work, so a fit in a dialog leaves it alone.
TEST(NciFit, ThePromptIsShownDuringTheRead) {
    for (bool in_dialog : {false, true}) {
        SCOPED_TRACE(in_dialog ? "in a dialog" : "no dialog");
        work_directory work;
        work.write_file("JOB.NCI", FLAT_05 MOVE_123);
        const std::string path = work.windows() + "JOB.NCI";
        job_settings r{};
        bool valid = false;
        auto fit = [&] {
            zorb::reset_job_settings(r, true);
            valid = fitted(r, path.c_str());
        };
        zorb::cam_host::Host host;
        const auto run = in_dialog ? zorb_test::run_in_dialog(host, work, fit_in_dialog, [&](auto) { fit(); })
                                   : zorb_test::run_in_session(host, work, "", fit);
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_TRUE(valid);
        EXPECT_EQ(zorb_test::screen_calls(host),
                  (std::vector<std::string>{"host_clear_prompt()", "host_show_prompt_id(10006)", "host_clear_prompt()"}));
    }
}

TEST(NciFit, AMissingOrUnopenableFileChangesAndShowsNothing) {
    for (bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "open refused" : "missing");
        work_directory work;
        work.write_file("JOB.NCI", FLAT_05 MOVE_123);
        const std::string path = work.windows() + (exists ? "JOB.NCI" : "JOB.NCI.gone");
        job_settings r{};
        job_settings before{};
        bool read = true;
        std::string failed_path;
        zorb::cam_host::Host host;
        const std::string script = std::string(exists ? "fail open JOB.NCI\n" : "") + fit_in_dialog;
        const auto run = zorb_test::run_in_dialog(host, work, script, [&](zorb::contract::dialog_handle) {
            zorb::reset_job_settings(r, true);
            r.allowance_x = 4;
            before = r;
            const auto fit = zorb::fit_stock_to_toolpath(r, path.c_str());
            read = static_cast<bool>(fit);
            if (!fit) failed_path = fit.why().path;
        });
        ASSERT_TRUE(run.ok) << run.error;
        EXPECT_FALSE(read);
        EXPECT_EQ(failed_path, path);
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
        EXPECT_TRUE(zorb_test::screen_calls(host).empty());
        EXPECT_EQ(zorb_test::transcript_count(host, "(fault, line 1) opening"), exists ? 1 : 0);
    }
}

TEST(NciFit, TheToolAndPositionOutliveAFit) {
    zorb::nci_fit_reader() = {};
    work_directory work;
    work.write_file("FIRST.NCI", "1013\n0 1 0 1 0 0 0 0 3\n1\n0 9 9 9 0\n");
    work.write_file("SECOND.NCI", "1\n0 1 2 3 0\n81\n0 5 6 7 0 0 0 0 0 0 0 0\n");
    const std::string first = work.windows() + "FIRST.NCI";
    const std::string second = work.windows() + "SECOND.NCI";
    job_settings r{};
    in_session(work, [&] {
        zorb::reset_job_settings(r, true);
        ASSERT_TRUE(fitted(r, first.c_str()));
        ASSERT_TRUE(fitted(r, second.c_str()));
    });
    // The second file has no tool: its move takes the first file's drill.
    expect_box(r, {1, 2, 3, 1, 2, 3, 0.5, 0.5, 0.5, 0.5, 0, 0});
    const zorb::nci_fit_state& s = zorb::nci_fit_reader();
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 6);
    EXPECT_EQ(s.z, 7);
    EXPECT_EQ(s.diameter, 1);
    EXPECT_EQ(s.depth_flag, 1);
    EXPECT_EQ(s.tool_type, 3);
}

TEST(NciFit, LongTokensAndLinesStayInsideTheBuffers) {
    // A tool change whose text token fills most of the line, read in one piece.
    const std::string long_token = "1001\n" + std::string(1000, 'T') + " 1 2 3 4 5 6\n";
    job_settings r = fit(long_token + FLAT_05 MOVE_123);
    expect_box(r, {1, 2, 3, 1, 2, 3, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25});
    // Lines beyond the buffer come in pieces; whatever they pair up to, the
    // read ends cleanly, its stream closed (checked by the session).
    const std::string overlong = "1001\n" + std::string(5000, 'T') + "\n1\n0 " + std::string(3000, '7') + "\n";
    fit(overlong + FLAT_05 MOVE_123);
}

TEST(NciFit, ACrAtTheBufferEndIsJudgedByTheCharacterAfterIt) {
    // 1022 characters and the line end: LF fills the 1024-byte buffer
    // exactly, CR LF leaves the LF for the next read. A lone CR there stays
    // in the line and the character after it starts the next line.
    std::string padded = "0 1 2 3 0";
    padded.resize(1022, ' ');
    const std::string split_line_end = FLAT_05 "1\n" + padded + "\n11\n-1 2 3\n";
    const std::string lone_cr = FLAT_05 "1\n" + padded + "\r11\n-1 2 3\n";
    const std::string cases[] = {split_line_end, with_crlf(split_line_end), lone_cr};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const job_settings r = fit(cases[i]);
        expect_box(r, {-1, 2, 3, 1, 2, 3, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25});
    }
}

TEST(NciFit, FixtureGivesTheSameRecordWithEitherLineEnd) {
    const std::string nci = zorb_test::fixture("toolpath/two_tools.nci");
    const job_settings lf = fit(nci);
    expect_box(lf, {0, 0, -0.25, 4, 3, -1, 0.25, 0.25, 0.25, 0.25, 0.25, 0});
    const job_settings crlf = fit(with_crlf(nci));
    EXPECT_EQ(std::memcmp(&crlf.x_min, &lf.x_min, sizeof lf - sizeof lf.nci_path), 0);
}

}  // namespace
