// The verification run: the job files it writes into Qiro's directory, the
// values it fills in, and every way it can fail, with the current directory
// and the dialog as they must be afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/verifier_config.hpp"
#include "dialog/dialog_state.hpp"
#include "dialog/report.hpp"
#include "job/job_settings.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/job_build.hpp"
#include "run/verification_run.hpp"
#include "setup/setup_record.hpp"
#include "support/held_file.hpp"
#include "support/plugin_session.hpp"
#include "util/text.hpp"
#include "verifier.hpp"

#if !defined(_WIN32)
#include "path_map.hpp"
#endif

namespace {

// The run from the dialog, its failures told; as a result code.
constexpr std::uint8_t run_succeeded = 0;
constexpr std::uint8_t run_failed = 1;
std::uint8_t run_and_report() { return zorb::run_and_report() ? run_succeeded : run_failed; }

namespace fs = std::filesystem;
using namespace zorb_test;
using zorb::cam_host::Host;

// One tool block: the definition (1013) and the tool change (1001).
std::string tool_block(double diameter, double corner, int type, int number, int d_number) {
    char text[200];
    std::snprintf(text, sizeof text, "1013\n0 %.4f %.4f 0 1 0 0 0 %d\n1001\nT 0 0 %d %d 0 0 2000. 10.\n", diameter,
                  corner, type, number, d_number);
    return text;
}

std::string move(double x, double y, double z) {
    char text[100];
    std::snprintf(text, sizeof text, "1\n0 %.4f %.4f %.4f 10.\n", x, y, z);
    return text;
}

// A flat 0.5 and a drill 0.25, each with its own diameter-offset number; the
// toolpath starts at (0.5, 0.5).
const std::string part1 = tool_block(0.5, 0, 1, 1, 1) + move(0.5, 0.5, 0.1) + move(3.5, 0.5, -0.25) +
                          tool_block(0.25, 0, 3, 2, 2) + move(2, 1.5, -1);

const std::string config_of_other_job =
    ";Config File v2.0, April 1994\n"
    "ControlFilename = X:\\OTHER\\CONTROLS\\OTHER.MCF\n"
    "QiroRes = FINE\n"
    "SysPsi = 12.5\n";

class Run : public ::testing::Test {
protected:
    void SetUp() override {
        reset_plugin_state();
        work.make_directory("WQIRO/SYSTEM");
        work.make_directory("WQIRO/TEMP");
        work.make_directory("WQIRO/CONTROLS");
        fs::copy_file(ZORB_MARK_STARTED, work.native_file("WQIRO/WQIRO.EXE"));
        work.write_file("PART1.NCI", part1);
        work.write_text("WQIRO/SYSTEM/CONFIG.INI", config_of_other_job);
        nci_path = work.windows() + "PART1.NCI";
        qiro = work.windows() + "WQIRO";
        // The job settings the dialog would hold: a 4 x 3 x 1 box from
        // (0, 0, -1).
        auto& r = zorb::settings();
        r = {};
        r.x_min = 0, r.y_min = 0, r.z_bottom = -1;
        r.x_max = 4, r.y_max = 3, r.z_top = 0;
    }

    // Runs the verification from dialog "zorb" (the dialog's item 15) in a
    // session of h with this script, the host's NCI file set to nci_path and
    // the current directory start_in (the work directory when empty); the
    // current directory afterwards goes into directory_after.
    std::uint8_t run_with(Host& h, const std::string& script) {
        std::uint8_t result = 99;
        const auto outcome = run_in_dialog(h, work, script, [&](zorb::contract::dialog_handle handle) {
            ASSERT_TRUE(start_in.empty() || zorb::platform::change_directory(start_in.c_str())) << start_in;
            zorb::current_dialog() = handle;
            zorb::text::copy(zorb::host::nci_name(), zorb::contract::path_size, nci_path.c_str());
            result = run_and_report();
            char here[256];
            directory_after = zorb::platform::current_directory(here, sizeof here) ? here : "?";
            zorb::current_dialog() = 0;
        });
        EXPECT_TRUE(outcome.ok) << outcome.error << "\n" << h.transcript_text();
        return result;
    }

    std::uint8_t run(const std::string& script_state = "", const std::string& answers = "") {
        return run_with(host, script_state + "dialog zorb\nevent 15 16\n" + answers + "close confirm\n");
    }

    // An empty work directory laid out anew, as for a test of its own.
    void start_over() {
        fs::remove_all(work.native());
        fs::create_directories(work.native());
        SetUp();
    }

    // The session's home directory as the plug-in sees it.
    std::string home() const { return work.windows().substr(0, work.windows().size() - 1); }

    std::string setup_file() const { return work.read_text("WQIRO/TEMP/PART1.STP"); }
    std::string config_file() const { return work.read_text("WQIRO/SYSTEM/CONFIG.INI"); }

    // WQIRO.EXE leaves STARTED once it runs; it runs on its own, so give it
    // time to appear, and as long to show that it does not.
    bool started(std::chrono::milliseconds wait) const {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!work.has_file("WQIRO/STARTED") && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return work.has_file("WQIRO/STARTED");
    }

    // The mark of a started WQIRO.EXE removed; the program may still be
    // closing it, and Windows removes no file another program holds.
    void remove_started() const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::error_code error;
        while (!fs::remove(work.native_file("WQIRO/STARTED"), error) && error &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(work.has_file("WQIRO/STARTED")) << error.message();
    }

    // What the stand-in Qiro finds in the job left in the verifier directory
    // (qiro_native; Windows name qiro_windows).
    static zorb::verifier::Verdict qiro_verdict(const std::string& qiro_native, const std::string& qiro_windows) {
        zorb::verifier::Directory dir;
        dir.native = qiro_native;
        dir.windows = qiro_windows;
#if defined(_WIN32)
        dir.native_of = [](const std::string& path) { return fs::path(path); };
#else
        dir.native_of = [](const std::string& path) { return fs::path(zorb::path_map::to_native(path)); };
#endif
        return zorb::verifier::verify_directory(dir);
    }

    // Qiro finds no problem in the job in WQIRO.
    void expect_clean_job() const {
        const auto verdict = qiro_verdict(work.native_file("WQIRO"), qiro);
        EXPECT_EQ(verdict.status, 0) << verdict.report;
    }

    static bool has_line(const std::string& text, const std::string& line) {
        return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
    }

public:  // the failure table's cases arrange through a Run&
    work_directory work;
    Host host;
    std::string nci_path;
    std::string qiro;
    std::string start_in;
    std::string directory_after;
};

TEST_F(Run, WritesTheJobWithTheVerifierDirectorysPathsAndStartsQiro) {
    ASSERT_EQ(run(), run_succeeded);
    EXPECT_EQ(directory_after, home());
    const std::string stp = setup_file();
    EXPECT_TRUE(has_line(stp, "Control = " + qiro + "\\CONTROLS\\NCI.MCF")) << stp;
    EXPECT_TRUE(has_line(stp, "Units = INCHES"));
    EXPECT_TRUE(has_line(stp, "SpindleOrigin = [0.5000,0.5000,32.0000]")) << stp;
    EXPECT_TRUE(has_line(stp, "STOCK=BOX xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,1.0000] "));
    EXPECT_TRUE(has_line(stp, "Tool=T1 Type=FLAT D=0.5000 H=1.5000 Shank_D=0.5000 Shank_H=1.0000 "));
    EXPECT_TRUE(has_line(stp, "Tool=T2 Type=DRILL D=0.2500 Alpha=66.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 "));
    EXPECT_TRUE(has_line(stp, "D1 = 0.2500"));
    EXPECT_TRUE(has_line(stp, "D2 = 0.1250"));

    const std::string ini = config_file();
    for (const std::string& line :
         {"Project_Name = " + qiro + "\\TEMP\\NCI.PRJ", "RVP_Filename = " + qiro + "\\TEMP\\PART1.RVP",
          std::string("QiroInputExt = NCI"), "QiroPath = " + work.windows(),
          "ControlFilename = " + qiro + "\\CONTROLS\\NCI.MCF", std::string("QiroRes = FINE"),
          // The top view: both vectors point along +x.
          std::string("SysPsi = -90.0"), std::string("SysFita = 0.0")})
        EXPECT_TRUE(has_line(ini, line)) << line << "\n" << ini;
    expect_clean_job();
    EXPECT_TRUE(started(std::chrono::seconds(20)));
    // No message: the dialog stayed as it was.
    EXPECT_TRUE(screen_calls(host).empty()) << host.transcript_text();
}

#if !defined(_WIN32)
// The job on C:, Qiro on D: (drives mapped to directories of the test).
TEST_F(Run, PathsOnOtherDrivesAreTheDrivesPaths) {
    work.make_directory("c/JOBS");
    work.make_directory("d/QIRO");
    fs::rename(work.native_file("WQIRO"), work.native_file("d/QIRO/WQIRO"));
    fs::rename(work.native_file("PART1.NCI"), work.native_file("c/JOBS/PART1.NCI"));
    ::setenv("ZORB_DRIVE_C", work.native_file("c").c_str(), 1);
    ::setenv("ZORB_DRIVE_D", work.native_file("d").c_str(), 1);
    nci_path = "C:\\JOBS\\PART1.NCI";
    start_in = "D:\\QIRO";
    const std::uint8_t result = run();
    ::unsetenv("ZORB_DRIVE_C");
    ::unsetenv("ZORB_DRIVE_D");
    ASSERT_EQ(result, run_succeeded) << host.transcript_text();
    EXPECT_EQ(directory_after, "D:\\QIRO");
    EXPECT_TRUE(work.has_file("d/QIRO/WQIRO/TEMP/PART1.STP"));
    const std::string ini = work.read_text("d/QIRO/WQIRO/SYSTEM/CONFIG.INI");
    for (const char* line : {"SysDrive = D:", "Project_Name = D:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ",
                             "RVP_Filename = D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP", "QiroInputExt = NCI",
                             "QiroPath = C:\\JOBS\\", "ControlFilename = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF"})
        EXPECT_TRUE(has_line(ini, line)) << line << "\n" << ini;
    EXPECT_TRUE(has_line(work.read_text("d/QIRO/WQIRO/TEMP/PART1.STP"),
                         "Control = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF"));
    ::setenv("ZORB_DRIVE_C", work.native_file("c").c_str(), 1);
    const auto verdict = qiro_verdict(work.native_file("d/QIRO/WQIRO"), "D:\\QIRO\\WQIRO");
    ::unsetenv("ZORB_DRIVE_C");
    EXPECT_EQ(verdict.status, 0) << verdict.report;
}
#endif

TEST_F(Run, AFileWithoutExtensionGivesAnEmptyInputExtension) {
    fs::rename(work.native_file("PART1.NCI"), work.native_file("PART1"));
    nci_path = work.windows() + "PART1";
    ASSERT_EQ(run(), run_succeeded) << host.transcript_text();
    EXPECT_TRUE(has_line(config_file(), "QiroInputExt = ")) << config_file();
    expect_clean_job();
}

TEST_F(Run, ViewAnglesComeFromTheCurrentView) {
    // View 5 turned 90 degrees about Z: (m0, m1) points along +y, (m8, m5)
    // along -x.
    ASSERT_EQ(run("view-matrix 5 0 1 0  0 0 0  0 0 -1\nview 5\n"), run_succeeded) << host.transcript_text();
    EXPECT_TRUE(has_line(config_file(), "SysPsi = 0.0")) << config_file();
    EXPECT_TRUE(has_line(config_file(), "SysFita = 180.0")) << config_file();
}

// The setup record filled from the box and the scan's tools.
TEST_F(Run, FillsToolsOffsetsAndUnitsFromTheScan) {
    // A flat 10 with its own offset number, a drill 8 with its own, a ball 6
    // whose offset number is not its position.
    // It starts at (5, 6) above the stock and then cuts into it.
    work.write_file("PART1.NCI", tool_block(10, 0, 1, 1, 1) + move(5, 6, 1) + tool_block(8, 0, 3, 2, 2) +
                                     move(2, 1, -0.5) + tool_block(6, 3, 1, 3, 5) + move(3, 2, -0.5));
    struct Case {
        double stock_height;
        const char* metric;
        float tool1_h;
        std::int16_t units;
    };
    const Case cases[] = {{40, "metric on\n", 40.8f, 1}, {20, "metric off\n", 30.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stock_height);
        Host fresh;
        zorb::settings().z_bottom = -c.stock_height;
        ASSERT_EQ(run_with(fresh, std::string(c.metric) + "dialog zorb\nevent 15 16\nclose confirm\n"),
                  run_succeeded)
            << fresh.transcript_text();
        const zorb::setup_record& s = zorb::setup();
        EXPECT_EQ(s.Units, c.units);
        EXPECT_EQ(s.n_Tools, 4);
        EXPECT_FLOAT_EQ(s.tools[1].H, c.tool1_h);
        EXPECT_FLOAT_EQ(s.tools[1].Shank_D, 10);
        EXPECT_FLOAT_EQ(s.tools[1].Shank_H, 20);
        EXPECT_EQ(s.tools[1].Type, zorb::type_flat);
        EXPECT_EQ(s.tools[2].Type, zorb::type_drill);
        EXPECT_EQ(s.tools[3].Type, zorb::type_ball);
        EXPECT_FLOAT_EQ(s.tools[1].Alpha, 0);
        EXPECT_FLOAT_EQ(s.tools[2].Alpha, 57);
        EXPECT_FLOAT_EQ(s.tools[3].Alpha, 0);
        EXPECT_FLOAT_EQ(s.diameter_offsets[0], 5);
        EXPECT_FLOAT_EQ(s.diameter_offsets[1], 4);
        EXPECT_FLOAT_EQ(s.diameter_offsets[2], 0);  // offset number 5 is not position 3
        EXPECT_FLOAT_EQ(s.SpindleOrigin.x, 5);
        EXPECT_FLOAT_EQ(s.SpindleOrigin.y, 6);
        EXPECT_TRUE(has_line(setup_file(), c.units ? "Units = MILLIMETERS" : "Units = INCHES"));
        expect_clean_job();
    }
}

TEST_F(Run, AllowancesAndMarginsWidenTheStock) {
    auto& r = zorb::settings();
    r.allowance_x = 1, r.allowance_y = 2, r.allowance_z = 0.5;
    r.margin_x_min = 0.25, r.margin_x_max = 0.5, r.margin_y_min = 0, r.margin_y_max = 1;
    r.margin_z_top = 0.125, r.margin_z_bottom = 0;
    ASSERT_EQ(run(), run_succeeded) << host.transcript_text();
    const zorb::stock_entry& stock = zorb::setup().stocks[0];
    EXPECT_FLOAT_EQ(stock.lower.x, -1.25f);
    EXPECT_FLOAT_EQ(stock.lower.y, -2.0f);
    EXPECT_FLOAT_EQ(stock.lower.z, -1.5f);
    EXPECT_FLOAT_EQ(stock.upper.x, 5.5f);
    EXPECT_FLOAT_EQ(stock.upper.y, 6.0f);
    EXPECT_FLOAT_EQ(stock.upper.z, 0.625f);
}

// A stock with no length along an axis is refused before anything is
// written, with the message that names what helps: a box to type or pick,
// or allowances to raise (a new measurement keeps them).
TEST_F(Run, AStockWithoutLengthIsRefusedNamingWhatHelps) {
    constexpr double big = zorb::empty_box_limit;
    const char* const no_box = "no stock box: measure the toolpath or type its size!";
    const char* const allowances = "no stock left: the negative allowances take it all!";
    struct Case {
        const char* what;
        std::function<void(zorb::job_settings&)> arrange;  // on the 4 x 3 x 1 box
        const char* message;                               // nullptr: the job is written
    };
    const Case cases[] = {
        {"the empty box of a toolpath without a feed move",
         [&](zorb::job_settings& r) {
             r.x_min = r.y_min = r.z_bottom = big;
             r.x_max = r.y_max = r.z_top = -big;
         },
         no_box},
        {"a box flat in Z", [](zorb::job_settings& r) { r.z_bottom = 0; }, no_box},
        {"a flat Z that an allowance gives a height", [](zorb::job_settings& r) { r.z_bottom = 0, r.allowance_z = 0.5; },
         nullptr},
        {"allowances that take all of X", [](zorb::job_settings& r) { r.allowance_x = -2; }, allowances},
        {"allowances that leave some of X", [](zorb::job_settings& r) { r.allowance_x = -1.9; }, nullptr},
        {"margins that allowances take", [](zorb::job_settings& r) { r.margin_z_top = 1, r.allowance_z = -1; },
         allowances},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The work directory stays: a Qiro started by an earlier case may
        // still hold its program open (Windows).
        fs::remove(work.native_file("WQIRO/TEMP/PART1.STP"));
        auto& r = zorb::settings();
        r = {};
        r.x_min = 0, r.y_min = 0, r.z_bottom = -1;
        r.x_max = 4, r.y_max = 3, r.z_top = 0;
        c.arrange(r);
        Host fresh;
        const std::string answers = c.message ? "key\n" : "";
        const std::uint8_t result = run_with(fresh, "dialog zorb\nevent 15 16\n" + answers + "close confirm\n");
        if (c.message) {
            EXPECT_EQ(result, run_failed);
            EXPECT_EQ(transcript_count(fresh, std::string("prompt: ") + c.message), 1) << fresh.transcript_text();
            EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.STP"));
        } else {
            EXPECT_EQ(result, run_succeeded) << fresh.transcript_text();
            EXPECT_TRUE(work.has_file("WQIRO/TEMP/PART1.STP"));
            EXPECT_TRUE(started(std::chrono::seconds(20)));
            remove_started();
        }
    }
}

TEST_F(Run, TwoRunsWriteTheSameFiles) {
    std::string first_stp, first_ini;
    std::uint8_t first = 99, second = 99;
    const auto outcome = run_in_dialog(host, work, "dialog zorb\nevent 15 16\nclose confirm\n", [&](auto) {
        zorb::text::copy(zorb::host::nci_name(), zorb::contract::path_size, nci_path.c_str());
        first = run_and_report();
        first_stp = setup_file();
        first_ini = config_file();
        second = run_and_report();
    });
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(first, run_succeeded);
    EXPECT_EQ(second, run_succeeded);
    EXPECT_FALSE(first_stp.empty());
    EXPECT_EQ(setup_file(), first_stp);
    EXPECT_EQ(config_file(), first_ini);
}

// Every failure: one message (through the prompt, with the dialog hidden
// meanwhile), the home directory afterwards, Qiro not started, and what is
// left of the job.
TEST_F(Run, FailuresAreToldOnceAndStartNothing) {
    struct Case {
        const char* what;
        std::function<void(Run&)> arrange;
        std::string script;  // host state and faults
        std::string message;  // on the prompt line; empty: none of the run's own
        bool setup_written;
        bool config_rewritten;
    };
    const std::string untouched_config = on_disk(config_of_other_job);
    // Files are named by their full paths.
    const std::string cannot_write_setup = "can't write " + qiro + "\\TEMP\\PART1.STP!";
    const std::string cannot_write_config = "can't write " + qiro + "\\SYSTEM\\CONFIG.INI!";
    const Case cases[] = {
        {"no Qiro directory", [](Run& t) { fs::remove_all(t.work.native_file("WQIRO")); }, "",
         "can't find Qiro directory \"WQIRO\" !", false, false},
        {"the toolpath cannot be opened", [](Run& t) { fs::remove(t.work.native_file("PART1.NCI")); }, "",
         "setup failed!", false, false},
        {"more tools than the setup file holds",
         [](Run& t) {
             std::string many;
             for (int k = 1; k <= 101; ++k) many += tool_block(1, 0, 1, k, k) + move(k, 0, 0);
             t.work.write_file("PART1.NCI", many);
         },
         "", "more than 100 tool changes: Qiro takes at most 100!", false, false},
        {"the setup file cannot be created", [](Run& t) { fs::remove_all(t.work.native_file("WQIRO/TEMP")); }, "",
         cannot_write_setup, false, false},
        // Both job files are written beside their places (PART1.TMP,
        // CONFIG.TMP) and put there only when both are complete.
        {"a write of the setup file fails", [](Run&) {}, "fail write PART1.TMP\n", cannot_write_setup, false, false},
        {"CONFIG.INI cannot be written", [](Run&) {}, "fail open-write CONFIG.TMP\n", cannot_write_config, false,
         false},
        {"a write of CONFIG.INI fails", [](Run&) {}, "fail write CONFIG.TMP\n", cannot_write_config, false, false},
        {"closing CONFIG.INI fails", [](Run&) {}, "fail close CONFIG.TMP\n", cannot_write_config, false, false},
        {"CONFIG.INI cannot be read", [](Run&) {}, "fail open CONFIG.INI\n",
         "can't read " + qiro + "\\SYSTEM\\CONFIG.INI!", false, false},
        {"CONFIG.INI is read-only",
         [](Run& t) {
             fs::permissions(t.work.native_file("WQIRO/SYSTEM/CONFIG.INI"), fs::perms::all, fs::perm_options::remove);
             fs::permissions(t.work.native_file("WQIRO/SYSTEM/CONFIG.INI"), fs::perms::owner_read,
                             fs::perm_options::add);
         },
         "", cannot_write_config, false, false},
        // Windows refuses to replace a read-only file; so does the run,
        // everywhere.
        {"the last setup file is read-only",
         [](Run& t) {
             t.work.write_text("WQIRO/TEMP/PART1.STP", "kept\n");
             fs::permissions(t.work.native_file("WQIRO/TEMP/PART1.STP"), fs::perms::all, fs::perm_options::remove);
             fs::permissions(t.work.native_file("WQIRO/TEMP/PART1.STP"), fs::perms::owner_read, fs::perm_options::add);
         },
         "", cannot_write_setup, true, false},
        // Found missing with the other refusals: nothing is written.
        {"WQIRO.EXE is missing", [](Run& t) { fs::remove(t.work.native_file("WQIRO/WQIRO.EXE")); }, "",
         "can't find WQIRO.EXE in Qiro directory!", false, false},
        {"WQIRO.EXE is a directory",
         [](Run& t) {
             fs::remove(t.work.native_file("WQIRO/WQIRO.EXE"));
             t.work.make_directory("WQIRO/WQIRO.EXE");
         },
         "", "can't find WQIRO.EXE in Qiro directory!", false, false},
        // Qiro, started in WQIRO, would read WQIRO\PART1.NCI by the name
        // it is given, not the file chosen in the home directory.
        {"the name leads Qiro to another file",
         [](Run& t) {
             t.work.write_file("WQIRO/PART1.NCI", part1);
             t.nci_path = "PART1.NCI";
         },
         "", "Qiro would not read PART1.NCI: its name there leads elsewhere!", false, false},
#ifndef _WIN32
        // Windows gives such a file a short name, which fits (the users'
        // files table runs it).
        {"the NCI extension does not fit Qiro's field",
         [](Run& t) {
             fs::rename(t.work.native_file("PART1.NCI"), t.work.native_file("PART1.NCIXY"));
             t.nci_path = t.work.windows() + "PART1.NCIXY";
         },
         "", "NCI file extension too long for Qiro!", false, false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run& t = *this;
        for (const char* file : {"WQIRO/TEMP/PART1.STP", "WQIRO/SYSTEM/CONFIG.INI"})
            if (work.has_file(file)) fs::permissions(work.native_file(file), fs::perms::owner_write, fs::perm_options::add);
        start_over();
        c.arrange(t);
        Host fresh;
        const std::uint8_t result = run_with(fresh, c.script + "dialog zorb\nevent 15 16\nkey\nclose confirm\n");
        EXPECT_EQ(result, run_failed);
        EXPECT_EQ(directory_after, home());
        const auto screen = screen_calls(fresh);
        ASSERT_EQ(screen.size(), 6u) << fresh.transcript_text();
        EXPECT_TRUE(screen[0].starts_with("host_show_dialog(") && screen[0].ends_with(", 0)")) << screen[0];
        EXPECT_EQ(screen[1], "host_clear_prompt()");
        EXPECT_TRUE(screen[2].starts_with("host_show_prompt(")) << screen[2];
        EXPECT_EQ(transcript_count(fresh, c.message), 1) << fresh.transcript_text();
        EXPECT_EQ(screen[3], "host_wait_key()");
        EXPECT_EQ(screen[4], "host_clear_prompt()");
        EXPECT_TRUE(screen[5].starts_with("host_show_dialog(") && screen[5].ends_with(", 1)")) << screen[5];
        // The settings were saved before anything else.
        EXPECT_EQ(work.read_file("zorb.prm").size(), sizeof(zorb::job_settings));
        if (work.has_file("WQIRO/SYSTEM/CONFIG.INI") && !c.config_rewritten) {
            EXPECT_EQ(work.read_file("WQIRO/SYSTEM/CONFIG.INI"), untouched_config);
        }
        if (!c.setup_written) {
            EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.STP"));
        } else if (!c.config_rewritten) {
            EXPECT_EQ(work.read_text("WQIRO/TEMP/PART1.STP"), "kept\n");
        }
        EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.TMP"));
        EXPECT_FALSE(work.has_file("WQIRO/SYSTEM/CONFIG.TMP"));
        if (work.has_file("WQIRO")) {
            EXPECT_FALSE(started(std::chrono::milliseconds(500)));
        }
    }
}

TEST_F(Run, AnUnwritableParameterFileEndsTheRunWithItsOwnMessage) {
    ASSERT_EQ(run("fail open-write zorb.prm\n"), run_failed);
    EXPECT_EQ(directory_after, home());
    EXPECT_EQ(calls_to(host, {"host_show_message", "host_show_prompt"}).size(), 1u);
    EXPECT_EQ(transcript_count(host, "Cannot write the file"), 1) << host.transcript_text();
    EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.STP"));
    EXPECT_EQ(config_file(), config_of_other_job);
}

// Directories too deep for the run's buffers or for CONFIG.INI's fields:
// refused before anything is written, instead of naming cut paths. Windows
// gives a deep Qiro directory its short form, which fits.
TEST_F(Run, DirectoriesTooLongForTheJobsPathsAreRefused) {
#ifdef _WIN32
    const char* const too_long_for_qiro = nullptr;
#else
    const char* const too_long_for_qiro = "Qiro directory path too long!";
#endif
    const std::pair<std::size_t, const char*> cases[] = {
        {85, "current directory path too long!"},  // the home directory itself
        {76, too_long_for_qiro},                   // WQIRO below it
        {70, too_long_for_qiro},                   // WQIRO\CONTROLS\NCI.MCF
    };
    for (const auto& [home_length, message] : cases) {
        SCOPED_TRACE(home_length);
        const std::string deep = "D" + std::string(home_length - work.windows().size() - 1, 'x');
        work.make_directory(deep + "/WQIRO/SYSTEM");
        work.make_directory(deep + "/WQIRO/TEMP");
        work.write_text(deep + "/WQIRO/SYSTEM/CONFIG.INI", config_of_other_job);
        fs::copy_file(ZORB_MARK_STARTED, work.native_file(deep + "/WQIRO/WQIRO.EXE"),
                      fs::copy_options::overwrite_existing);
        start_in = deep;
        Host fresh;
        const std::uint8_t result = run_with(fresh, message ? "dialog zorb\nevent 15 16\nkey\nclose confirm\n"
                                                            : "dialog zorb\nevent 15 16\nclose confirm\n");
        EXPECT_EQ(directory_after, work.windows() + deep);
        if (!message) {
            EXPECT_EQ(result, run_succeeded) << fresh.transcript_text();
            const std::string text = work.read_text(deep + "/WQIRO/SYSTEM/CONFIG.INI");
            const std::string key = "RVP_Filename = ";
            const std::size_t at = text.find(key) + key.size();
            const std::string rvp = text.substr(at, text.find('\n', at) - at);
            EXPECT_LT(rvp.size(), 80u) << rvp;
            EXPECT_NE(rvp.find('~'), std::string::npos) << rvp;
            continue;
        }
        EXPECT_EQ(result, run_failed);
        EXPECT_EQ(transcript_count(fresh, message), 1) << fresh.transcript_text();
        EXPECT_FALSE(work.has_file(deep + "/WQIRO/TEMP/PART1.STP"));
        EXPECT_EQ(work.read_text(deep + "/WQIRO/SYSTEM/CONFIG.INI"), config_of_other_job);
    }
}

// The whole session: the user works item 15 in the dialog.
TEST_F(Run, TheDialogsRunItemRunsTheVerification) {
    const auto result = run_session_script(host, work,
                                           "nci-directory {work}\nnci-name PART1\nchoose-file PART1.NCI\n"
                                           "dialog zorb\nevent 15 16\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
    EXPECT_TRUE(work.has_file("WQIRO/TEMP/PART1.STP"));
    EXPECT_TRUE(has_line(config_file(), "RVP_Filename = " + qiro + "\\TEMP\\PART1.RVP"));
    EXPECT_TRUE(started(std::chrono::seconds(20)));
}

// CONFIG.INI cannot be put in place: the setup file put in place just
// before is undone, the last one put back (or, with none before, the new one
// removed). When putting it back fails too, the message says where it is.
TEST_F(Run, AFailedRunUndoesTheSetupFileOrSaysWhereTheLastOneIs) {
    struct Case {
        const char* what;
        bool last_setup_file;  // one from an earlier job is there
        std::string faults;
        std::string message;
        const char* stp;  // PART1.STP afterwards; nullptr: none
        const char* old;  // PART1.OLD afterwards; nullptr: none
    };
    const std::string cannot_write_config = "can't write " + qiro + "\\SYSTEM\\CONFIG.INI!";
    const Case cases[] = {
        {"the last setup file put back", true, "fail rename CONFIG.INI\n", cannot_write_config, "kept\n", nullptr},
        {"no setup file before: none after", false, "fail rename CONFIG.INI\n", cannot_write_config, nullptr,
         nullptr},
        // The second move onto PART1.STP is the one that puts it back.
        {"the last setup file cannot be put back", true, "fail rename CONFIG.INI\nfail rename PART1.STP 2\n",
         "run failed; the last setup file is left as " + qiro + "\\TEMP\\PART1.OLD!", nullptr, "kept\n"},
    };
    const std::string untouched_config = on_disk(config_of_other_job);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        if (c.last_setup_file) work.write_text("WQIRO/TEMP/PART1.STP", "kept\n");
        Host fresh;
        EXPECT_EQ(run_with(fresh, c.faults + "dialog zorb\nevent 15 16\nkey\nclose confirm\n"), run_failed);
        EXPECT_EQ(transcript_count(fresh, "prompt: " + c.message), 1) << fresh.transcript_text();
        EXPECT_EQ(calls_to(fresh, {"host_show_message", "host_show_prompt"}).size(), 1u);
        EXPECT_EQ(work.read_file("WQIRO/SYSTEM/CONFIG.INI"), untouched_config);
        if (c.stp) {
            EXPECT_EQ(work.read_text("WQIRO/TEMP/PART1.STP"), c.stp);
        } else if (c.old) {
            // The new job's setup file, with the last one beside it.
            EXPECT_NE(work.read_text("WQIRO/TEMP/PART1.STP"), "kept\n");
        } else {
            EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.STP"));
        }
        if (c.old) {
            EXPECT_EQ(work.read_text("WQIRO/TEMP/PART1.OLD"), c.old);
        } else {
            EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.OLD"));
        }
        EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.TMP"));
        EXPECT_FALSE(work.has_file("WQIRO/SYSTEM/CONFIG.TMP"));
        EXPECT_FALSE(started(std::chrono::milliseconds(500)));
    }
}

// A file of the job held open by another program (Qiro still running on the
// last job): tried again for about a second, then told as in use, naming the
// file, with both files as they were. Held only briefly, it is waited for.
// Windows only: POSIX has no sharing modes.
#if defined(_WIN32)
TEST_F(Run, AFileInUseIsTriedAgainThenToldAsInUse) {
    using sharing = zorb_test::held_file::sharing;
    struct Case {
        const char* what;
        const char* held;
        sharing shared;
        std::string message;
    };
    const std::string config_in_use = qiro + "\\SYSTEM\\CONFIG.INI is in use: close Qiro, or wait and run again!";
    const std::string setup_in_use = qiro + "\\TEMP\\PART1.STP is in use: close Qiro, or wait and run again!";
    const Case cases[] = {
        {"CONFIG.INI", "WQIRO/SYSTEM/CONFIG.INI", sharing::none, config_in_use},
        {"the last setup file", "WQIRO/TEMP/PART1.STP", sharing::none, setup_in_use},
        // As an editor or a virus scanner holds it: read, write and delete
        // shared. Only the move onto it is refused. (The last setup file,
        // held so, is moved aside as Windows lets it: the run goes on.)
        {"CONFIG.INI shared", "WQIRO/SYSTEM/CONFIG.INI", sharing::all, config_in_use},
    };
    const std::string untouched_config = on_disk(config_of_other_job);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_over();
        work.write_text("WQIRO/TEMP/PART1.STP", "kept\n");
        zorb_test::held_file held(work.native_file(c.held).c_str(), c.shared);
        ASSERT_TRUE(held.held());
        Host fresh;
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(run_with(fresh, "dialog zorb\nevent 15 16\nkey\nclose confirm\n"), run_failed);
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(800));
        held.release();
        EXPECT_EQ(transcript_count(fresh, c.message), 1) << fresh.transcript_text();
        EXPECT_EQ(calls_to(fresh, {"host_show_message", "host_show_prompt"}).size(), 1u);
        EXPECT_EQ(directory_after, home());
        EXPECT_EQ(work.read_file("WQIRO/SYSTEM/CONFIG.INI"), untouched_config);
        EXPECT_EQ(work.read_text("WQIRO/TEMP/PART1.STP"), "kept\n");
        EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.TMP"));
        EXPECT_FALSE(work.has_file("WQIRO/TEMP/PART1.OLD"));
        EXPECT_FALSE(work.has_file("WQIRO/SYSTEM/CONFIG.TMP"));
        EXPECT_FALSE(started(std::chrono::milliseconds(500)));
    }

    // Let go of within the retries: the run goes on as if it had been free.
    for (const sharing shared : {sharing::none, sharing::all}) {
        SCOPED_TRACE(shared == sharing::all ? "let go of, shared" : "let go of");
        start_over();
        auto held =
            std::make_unique<zorb_test::held_file>(work.native_file("WQIRO/SYSTEM/CONFIG.INI").c_str(), shared);
        ASSERT_TRUE(held->held());
        std::thread let_go([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            held->release();
        });
        Host fresh;
        const std::uint8_t result = run_with(fresh, "dialog zorb\nevent 15 16\nclose confirm\n");
        let_go.join();
        EXPECT_EQ(result, run_succeeded) << fresh.transcript_text();
        EXPECT_EQ(calls_to(fresh, {"host_show_message", "host_show_prompt"}).size(), 0u) << fresh.transcript_text();
        EXPECT_TRUE(started(std::chrono::seconds(10)));
        expect_clean_job();
    }
}
#endif

}  // namespace
