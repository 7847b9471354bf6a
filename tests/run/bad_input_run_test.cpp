// Files as users leave them, through whole sessions that run the
// verification: CONFIG.INI edited by hand or by other programs, and NCI
// toolpaths cut short or marked by an editor. Each row gives what the job
// files hold afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/plugin_session.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zorb_test;
using zorb::cam_host::Host;

// Each test gets WQIRO/SYSTEM, WQIRO/TEMP and a WQIRO.EXE copied from the program that
// ZORB_MARK_STARTED names, so the run finds a program to start.
class BadInputRun : public ::testing::Test {
protected:
    void SetUp() override {
        reset_plugin_state();
        work.make_directory("WQIRO/SYSTEM");
        work.make_directory("WQIRO/TEMP");
        fs::copy_file(ZORB_MARK_STARTED, work.native_file("WQIRO/WQIRO.EXE"));
    }

    // A session that chooses JOB.NCI and runs the verification; answers are
    // what the run asks beyond that (a key for a message).
    void run(const std::string& answers = "") {
        Host host;
        // The answers go before "close confirm", so a message raised by the run is dismissed
        // before the dialog closes.
        const auto result = run_session_script(host, work,
                                               "nci-directory {work}\nchoose-file JOB.NCI\ndialog zorb\n"
                                               "event 15 16\n" + answers + "close confirm\n");
        // On failure the host transcript is printed as well, since it shows the prompts the run
        // gave.
        ASSERT_TRUE(result.ok) << result.error << "\n" << host.transcript_text();
        // Kept for the tests to search for prompts after the host is gone.
        transcript = host.transcript_text();
    }

    std::string config() const { return work.read_text("WQIRO/SYSTEM/CONFIG.INI"); }

    // Returns the first line that starts with the key followed by " =", so "SysStepX =" is not
    // taken for SysStep. A missing key gives "(no key)", which fails any comparison with a
    // readable value.
    static std::string line_of(const std::string& text, const std::string& key) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(key + " =", 0) == 0) return line;
        return "(no " + key + ")";
    }

    work_directory work;
    std::string transcript;
};

TEST_F(BadInputRun, ConfigIniAsUsersLeaveIt) {
    const std::string header = ";Config File v2.0, April 1994\n\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* key;
        std::string expected;
    };
    // Traced outcomes: values come back in capitals ("fine" becomes "FINE"), tabs become "key =
    // value", a 300-character value is cut to 84 letters, a too-long QiroPath is replaced by the
    // job directory, the later of two lines wins, lower-case keys are ignored, and missing keys
    // get defaults such as SysStep 5 and VideoMode AUTO.
    const Case cases[] = {
        {"CR LF line ends", with_crlf(header + "QiroRes = fine\nSysStep = 7\n"), "QiroRes", "QiroRes = FINE"},
        {"tabs", header + "\tSysStep\t=\t7\n", "SysStep", "SysStep = 7"},
        {"a byte-order mark", "\xEF\xBB\xBFSysStep = 7\n", "SysStep", "SysStep = 7"},
        {"300-character values: cut to the field", header + "AlbFilename = " + std::string(300, 'a') + "\n",
         "AlbFilename", "AlbFilename = " + std::string(84, 'A')},
        {"300-character job values: replaced by the job's", header + "QiroPath = " + std::string(300, 'q') + "\n",
         "QiroPath", "QiroPath = " + work.windows()},
        {"a key twice: the later line", header + "SysStep = 7\nSysStep = 9\n", "SysStep", "SysStep = 9"},
        {"lower-case keys are none", header + "SysStep = 7\nsysstep = 9\nqiropath = x\n", "SysStep", "SysStep = 7"},
        {"empty: the defaults", "", "SysStep", "SysStep = 5"},
        {"one key: that key, the defaults for the rest", header + "SysStep = 7\n", "VideoMode", "VideoMode = AUTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, because every case runs a whole session inside one fixture.
        reset_plugin_state();
        work.write_file("JOB.NCI", fixture("bad_input/part.nci"));
        work.write_file("WQIRO/SYSTEM/CONFIG.INI", c.bytes);
        run();
        const std::string text = config();
        EXPECT_EQ(line_of(text, c.key), c.expected);
        // Whatever the file held, the job's own values are in place.
        EXPECT_EQ(line_of(text, "RVP_Filename"), "RVP_Filename = " + work.windows() + "WQIRO\\TEMP\\JOB.RVP");
        EXPECT_EQ(line_of(text, "QiroInputExt"), "QiroInputExt = NCI");
        // The header begins the file even when the input had none, as in the byte-order-mark and
        // empty cases.
        EXPECT_EQ(text.rfind(";Config File v2.0, April 1994\n", 0), 0u);
        // No CONFIG.TMP is left behind after the run.
        EXPECT_FALSE(work.has_file("WQIRO/SYSTEM/CONFIG.TMP"));
    }
}

TEST_F(BadInputRun, NciFilesGiveTheirToolsOrRefuseTheRun) {
    const std::string part = fixture("bad_input/part.nci");
    std::string many;
    // Each block adds one tool change, 150 in all, past the limit of 100 that the refusal prompt
    // names.
    for (int i = 1; i <= 150; ++i)
        many += "1013\n0 1. 0. 1 0 0 0 0 1\n1001\nT 0 0 " + std::to_string(i) + " 1\n1\n0 1. 1. -1. 10.\n1\n0 2. 2. 0. 10.\n";
    struct Case {
        const char* what;
        std::string nci;
        // The expected text includes its trailing space, so it must match up to the next field.
        const char* tool_line;  // the setup file's tool line; null: the run is refused
    };
    const Case cases[] = {
        {"CR LF line ends", with_crlf(part), "Tool=T1 Type=FLAT D=2.0000 "},
        {"a byte-order mark", fixture("bad_input/bom.nci"), "Tool=T1 Type=FLAT D=2.0000 "},
        {"cut short", fixture("bad_input/truncated.nci"), "Tool=T1 Type=FLAT D=2.0000 "},
        {"150 tools: more than the setup file holds", many, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_plugin_state();
        std::error_code ignored;
        // The setup file from the previous case is removed, so a refused run can be shown to write
        // none; the error_code keeps an absent file from throwing.
        fs::remove(work.native_file("WQIRO/TEMP/JOB.STP"), ignored);
        work.write_file("WQIRO/SYSTEM/CONFIG.INI", ";Config File v2.0, April 1994\nSysStep = 7\n");
        work.write_file("JOB.NCI", c.nci);
        // A refused run shows a message, which needs a key before the dialog can close.
        run(c.tool_line ? "" : "key\n");
        if (c.tool_line) {
            EXPECT_NE(work.read_text("WQIRO/TEMP/JOB.STP").find(c.tool_line), std::string::npos)
                << work.read_text("WQIRO/TEMP/JOB.STP");
            EXPECT_EQ(line_of(config(), "SysStep"), "SysStep = 7");
        } else {
            EXPECT_NE(transcript.find("prompt: more than 100 tool changes"), std::string::npos) << transcript;
            EXPECT_FALSE(work.has_file("WQIRO/TEMP/JOB.STP"));
            // A refused run leaves CONFIG.INI byte for byte as written, with no header rewrite and
            // no job values.
            EXPECT_EQ(config(), ";Config File v2.0, April 1994\nSysStep = 7\n");
        }
    }
}

}  // namespace
