// Whole sessions: the parameter file, the file choice, the measurement, the
// box and the toolpath, the dialog run and the cleaning up afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog/dialog_harness.hpp"
#include "dialog/dialog_state.hpp"
#include "job/job_settings.hpp"
#include "dialog/session.hpp"
#include "host/exports.hpp"

namespace {

using namespace zorb_test;
using namespace dialog_test;
using zorb::cam_host::Host;
using zorb::job_settings;

// Each test owns a work directory and a host; looped tests make a fresh Host per case so that
// traces, transcripts and entities of one case never reach the next.
class Session : public ::testing::Test {
protected:
    // Settings and the current dialog live in the plug-in beyond one test, so they are cleared
    // before each test and again before each looped case.
    void SetUp() override { reset_plugin_state(); }

    // A zorb.prm naming file, with the given allowance X and step.
    std::string parameter_bytes(const std::string& file, double allowance_x, double step) const {
        // The record goes out as its raw bytes, and a file cut to fewer bytes keeps only its
        // leading fields, the path among them.
        job_settings r{};
        // The path is the work directory in Windows form followed by the name, for example
        // work.windows() + "PART1.NCI"; snprintf cuts it to fit nci_path and terminates it.
        std::snprintf(r.nci_path, sizeof r.nci_path, "%s%s", work.windows().c_str(), file.c_str());
        // A box set by hand in an earlier session: replaced by the toolpath's.
        r.x_min = 1000;
        r.x_max = 2000;
        // The box 1000..2000 and margin 9 differ from the measured 0..100 and margin 1, so the
        // tests can see the stored box thrown away.
        r.margin_x_min = 9;
        r.allowance_x = allowance_x;
        r.allowance_y = 0.25;
        r.nudge_step = step;
        r.box_source = zorb::job_settings::box_set_by_hand;
        return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    }

    // Joins the last three host trace entries, each ended by ';', so a test can compare the calls
    // that close a session as one string.
    std::string hand_back() const {
        const auto& trace = host.trace();
        std::string last;
        // The start is clamped to 0 because size() - 3 on an unsigned size would wrap when fewer
        // than three calls were traced.
        for (std::size_t i = trace.size() >= 3 ? trace.size() - 3 : 0; i < trace.size(); ++i)
            last += trace[i] + ";";
        return last;
    }

    dialog_work work;
    Host host;
};

// Points the host's job at PART1 in the work directory, answers the file chooser with PART1.NCI,
// then opens the dialog, sends one event, picks done from the menu and closes the dialog
// confirmed.
const char* const chosen_part1 =
    "nci-directory {work}\n"
    "nci-name PART1\n"
    "choose-file {work}PART1.NCI\n"
    "dialog zorb\n"
    "event 16 16\n"
    "menu done\n"
    "close confirm\n";

TEST_F(Session, WithoutParameterFileTheHostsJobIsProposedAndTheStepFollowsTheUnits) {
    // The default step is 0.1 in inch units and 2.54, that is 0.1 times 25.4, in metric units.
    const std::pair<const char*, const char*> cases[] = {{"metric off\n", "Move step: 0.1000 "},
                                                         {"metric on\n", "Move step: 2.5400 "}};
    for (const auto& [units, prompt] : cases) {
        SCOPED_TRACE(units);
        Host fresh;
        reset_plugin_state();
        auto result = run_session_script(fresh, work, std::string(units) + chosen_part1);
        ASSERT_TRUE(result.ok) << result.error << "\n" << fresh.transcript_text();
        // Only the low byte of the main result is checked, and it must be above zero.
        EXPECT_GT(result.m_main_result & 0xFF, 0);
        const std::string part1 = work.windows() + "PART1.NCI";
        EXPECT_EQ(transcript_count(fresh, "file chooser opens at " + part1 + " "), 1);
        EXPECT_EQ(transcript_count(fresh, prompt), 1);
        EXPECT_STREQ(fresh.variables().nci_name, part1.c_str());
        EXPECT_EQ(fresh.variables().nci_open, 0);
        // Measured, drawn and shown before the dialog, erased after it.
        EXPECT_EQ(trace_of(fresh, "host_store_entity").size(), 12u);
        EXPECT_EQ(fresh.toolpath().size(), 4u);
        EXPECT_TRUE(box_lines(fresh).empty());
        EXPECT_EQ(fresh.displays_of(1).at(0).text, "PART1.NCI");
        EXPECT_EQ(fresh.displays_of(4).at(0).real, 102.0);
        EXPECT_EQ(fresh.item_state(10), 0x20);
        EXPECT_EQ(trace_of(fresh, "host_run_dialog(").at(0), "host_run_dialog(\"zorb\", 1, 1, 1, 256, 0, 0)");
        EXPECT_EQ(zorb::current_dialog(), 0);
        EXPECT_FALSE(work.has_file("zorb.prm"));  // only the verification run writes it
    }
}

TEST_F(Session, ParameterFileKeepsFileAllowancesAndStepButNotTheBox) {
    struct Case {
        const char* what;
        std::size_t bytes;     // of the file
        double stored_step;
        double step_before;    // in the record when the session starts
        const char* prompt;    // the moving loop's step
        double allowance_x;    // shown in item 7
    };
    // In the 100-byte case only the path survives, so the allowances read 0 and the step stays at
    // the record's 0.3; a stored step of 0 is ignored too, but then the step falls back to the
    // default 0.1.
    const Case cases[] = {
        {"whole record", 236, 0.2, 0.0, "Move step: 0.2000 ", 0.5},
        {"100 bytes: path only", 100, 0.2, 0.3, "Move step: 0.3000 ", 0.0},
        {"stored step 0", 236, 0.0, 0.3, "Move step: 0.1000 ", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host fresh;
        reset_plugin_state();
        // The record's step before the session starts, to tell whether the file's step replaces
        // it.
        zorb::settings().nudge_step = c.step_before;
        work.write_file("zorb.prm", parameter_bytes("PART1.NCI", 0.5, c.stored_step).substr(0, c.bytes));
        // The host's own job names another file: the stored one is proposed.
        auto result = run_session_script(fresh, work,
                                         "nci-directory {work}\nnci-name OTHER\n"
                                         "choose-file {work}PART1.NCI\n"
                                         "dialog zorb\nevent 16 16\nmenu done\nclose confirm\n");
        ASSERT_TRUE(result.ok) << result.error << "\n" << fresh.transcript_text();
        EXPECT_EQ(transcript_count(fresh, "file chooser opens at " + work.windows() + "PART1.NCI "), 1);
        EXPECT_EQ(transcript_count(fresh, c.prompt), 1);
        EXPECT_EQ(fresh.displays_of(7).at(0).real, c.allowance_x);
        // Allowance Y, 0.25 in the file, reaches item 8 only from the whole record.
        EXPECT_EQ(fresh.displays_of(8).at(0).real, c.bytes == 236 ? 0.25 : 0.0);
        const job_settings& r = zorb::settings();
        // Whatever the file held, the box, the margins and box_source come from the measured
        // toolpath: X 0..100, margin 1, source 0.
        EXPECT_EQ(r.x_min, 0.0);
        EXPECT_EQ(r.x_max, 100.0);
        EXPECT_EQ(r.margin_x_min, 1.0);
        EXPECT_EQ(r.box_source, 0);
        EXPECT_EQ(fresh.item_state(10), 0x20);
        EXPECT_EQ(fresh.item_state(11), 0x40);
    }
}

TEST_F(Session, ADeletedRememberedFileOffersThePatternAndCancelEndsWithoutDialog) {
    work.write_file("zorb.prm", parameter_bytes("GONE.NCI", 0, 0.1));
    auto result = run_session_script(host, work, "nci-directory {work}\nchoose-file cancel\n");
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    EXPECT_GT(result.m_main_result & 0xFF, 0);
    // The remembered GONE.NCI no longer exists, so the chooser opens on the pattern *.NCI in the
    // same directory instead.
    EXPECT_EQ(transcript_count(host, "file chooser opens at " + work.windows() + "*.NCI "), 1);
    EXPECT_TRUE(trace_of(host, "host_run_dialog").empty());
    EXPECT_TRUE(trace_of(host, "host_store_entity").empty());
    // Cancelling in the chooser still makes these three hand-back calls, in this order.
    EXPECT_EQ(hand_back(), "host_reset_menu();host_clear_prompt();host_end_plugin();");
}

TEST_F(Session, BoxLinesGoAfterTheDialogAndTheFlagTellsTheOutcome) {
    struct Case {
        const char* close;
        std::uint8_t confirmed;
    };
    // The flag is 1 for the closes "confirm" and "256" and 0 for "cancel", "-1" and "1".
    const Case cases[] = {{"close confirm", 1}, {"close cancel", 0}, {"close -1", 0},
                          {"close 1", 0},       {"close 256", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.close);
        Host fresh;
        reset_plugin_state();
        const std::string script = std::string("entity 0 0 0 5 5 5 tag 5\n") +
                                   "nci-directory {work}\nnci-name PART1\n"
                                   "choose-file {work}PART1.NCI\ndialog zorb\nevent 7 16 real 1\n"
                                   "event 12 16\n" + c.close + "\n";
        // 9 is neither outcome, so a flag that run_session never writes fails every case.
        std::uint8_t confirmed = 9;
        auto result = run_in_session(fresh, work, script, [&] { zorb::run_session(1, &confirmed); });
        ASSERT_TRUE(result.ok) << result.error << "\n" << fresh.transcript_text();
        EXPECT_EQ(confirmed, c.confirmed);
        // Twelve stores before the dialog and 24 more once item 7, allowance X, is set to 1, since
        // a non-zero allowance adds the inner box to the full one.
        EXPECT_EQ(trace_of(fresh, "host_store_entity").size(), 12u + 24u);
        // The user's tag 5 line survives while all box lines, full and inner, are erased.
        ASSERT_EQ(fresh.entities().size(), 1u);  // only the user's own line is left
        EXPECT_EQ(fresh.entities()[0].line.tag, 5);
        EXPECT_EQ(zorb::current_dialog(), 0);
    }
}

// Mode 2 never checks for a file or opens the chooser; it runs the dialog alone, passing the
// caller's current dialog 77 where the full session passed 256, and leaves that number in place.
TEST_F(Session, OtherModesOnlyRunTheDialog) {
    std::uint8_t confirmed = 9;
    zorb::current_dialog() = 77;  // a dialog of the caller's
    auto result = run_in_session(host, work, "entity 0 0 0 1 1 1 tag 999\ndialog zorb\nclose confirm\n",
                                 [&] { zorb::run_session(2, &confirmed); });
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(trace_of(host, "host_file_exists").empty());
    EXPECT_TRUE(trace_of(host, "host_pick_file").empty());
    EXPECT_EQ(trace_of(host, "host_run_dialog(").at(0), "host_run_dialog(\"zorb\", 2, 1, 1, 77, 0, 0)");
    // The entity tagged 999 counts among the box lines and stays, since this mode erases nothing.
    EXPECT_EQ(box_lines(host).size(), 1u);  // nothing erased
    EXPECT_EQ(zorb::current_dialog(), 77);
}

}  // namespace
