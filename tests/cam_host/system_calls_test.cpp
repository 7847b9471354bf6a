// The plug-in's own directory calls, made to fail by a script's fault lines
// as the host makes its moves fail; and the work directory as the script
// names it. The fake plug-in calls the plug-in's platform layer, which makes
// Windows' calls under Wine and the path map's natively.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.hpp"
#include "host_fixture.hpp"
#include "platform/platform.hpp"

namespace {

namespace fs = std::filesystem;
namespace platform = zorb::platform;

struct CallCase {
    const char* fault;              // the script's fault line
    const char* said;               // what the transcript tells when it fires
    std::vector<bool> answers;      // each of three calls: succeeded
};

// One call of the kind the fault names, from the host's work directory.
bool call(const std::string& fault) {
    char buffer[1024];
    if (fault.find("full-path") != std::string::npos)
        return static_cast<bool>(platform::full_path("JOBS\\PART.NCI", buffer, sizeof buffer));
    if (fault.find("current-directory") != std::string::npos)
        return static_cast<bool>(platform::current_directory(buffer, sizeof buffer));
    if (fault.find("enter-directory") != std::string::npos) return static_cast<bool>(platform::change_directory("."));
    return platform::short_path(".", buffer, sizeof buffer);
}

class SystemCallFaults : public HostTest {};

TEST_F(SystemCallFaults, FailTheNamedCallOfThePluginOnlyAndSayIt) {
    const CallCase cases[] = {
        {"fail full-path", "(fault, line 1) making the full path of JOBS\\PART.NCI fails", {false, false, false}},
        {"fail full-path 2", "(fault, line 1) making the full path of JOBS\\PART.NCI fails", {true, false, true}},
        {"fail current-directory", "(fault, line 1) asking for the current directory fails", {false, false, false}},
        {"fail current-directory 3", "(fault, line 1) asking for the current directory fails", {true, true, false}},
        {"fail enter-directory", "(fault, line 1) entering ", {false, false, false}},
        {"fail enter-directory 1", "(fault, line 1) entering ", {false, true, true}},
#if defined(_WIN32)
        {"fail short-name 2", "(fault, line 1) asking for the short name of .", {true, false, true}},
#endif
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.fault);
        std::vector<bool> answers;
        fake::session = [&] {
            for (int i = 0; i < 3; ++i) answers.push_back(call(c.fault));
        };
        const auto result = run(std::string(c.fault) + "\n");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(answers, c.answers);
        EXPECT_TRUE(transcript_has(c.said)) << host_.transcript_text();
        // Outside a session every call passes.
        EXPECT_TRUE(call(c.fault));
    }
}

// The host's own full paths (of the file a move puts in place, for the
// transcript) are not the plug-in's calls and count for no fault.
TEST_F(SystemCallFaults, LeaveTheHostsOwnCallsAlone) {
    write_file("A.TMP", "new");
    bool moved = false, made = true;
    fake::session = [&] {
        moved = static_cast<bool>(platform::replace_file("A.TMP", "A.TXT"));
        char full[1024];
        made = static_cast<bool>(platform::full_path("PART.NCI", full, sizeof full));
    };
    const auto result = run("fail full-path 1\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(moved);
    EXPECT_FALSE(made);
    EXPECT_TRUE(transcript_has("file put in place: " + zorb::cam_host::windows_directory(dir_) + "A.TXT (from A.TMP)"))
        << host_.transcript_text();
    EXPECT_TRUE(transcript_has("(fault, line 1) making the full path of PART.NCI fails"));
}

TEST_F(SystemCallFaults, AreScriptLinesWithAnOptionalCount) {
    struct Case {
        const char* line;
        bool taken;
    };
    const Case cases[] = {
        {"fail short-name", true},          {"fail enter-directory 2", true},
        {"fail full-path PART.NCI", false}, {"fail current-directory 0", false},
        {"fail enter-directory 1 2", false}, {"fail directory", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_.load_script_text(std::string(c.line) + "\n"), c.taken) << c.line << ": " << host_.error();
}

// {work} names the work directory as the CAM system would be given it: below
// a Cyrillic folder on a Western Windows, in its short form, never with "?"
// or letters the code page made up.
TEST_F(SystemCallFaults, WorkDirectoryOutsideTheCodePageStillNamesIt) {
    const fs::path home = dir_ / fs::path(u8"\u0418\u0432\u0430\u043d");  // Иван
    fs::create_directories(home);
    std::ofstream(home / "PART.NCI") << "1\n0 1. 2. 3. 10.\n";
    // Entered as zorb-host is started in it: a narrow copy of its name
    // would already have lost the letters.
    const fs::path saved = fs::current_path();
    fs::current_path(home);
    host_.set_work_directory(".");
    const auto result = run("nci-directory {work}\n");
    fs::current_path(saved);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string directory = host_.variables().nci_directory;
    EXPECT_EQ(directory.find('?'), std::string::npos) << directory;
    EXPECT_EQ(platform::state_of((directory + "PART.NCI").c_str()), platform::path_state::present) << directory;
}

}  // namespace

namespace {

// A file the user moves outside the CAM system between two answers: moved
// before the host takes the next one, or the session stops at that line.
TEST_F(SystemCallFaults, MoveFileMovesBeforeTheNextAnswer) {
    write_file("JOB.NCI", "1\n");
    bool there_before = false, there_after = true;
    fake::session = [&] {
        there_before = platform::state_of("JOB.NCI") == platform::path_state::present;
        fake::wait_key();
        there_after = platform::state_of("JOB.NCI") == platform::path_state::present;
    };
    auto result = run("move-file JOB.NCI JOB.GONE\nkey\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(there_before);
    EXPECT_FALSE(there_after);
    EXPECT_EQ(read_file("JOB.GONE"), "1\n");
    EXPECT_TRUE(transcript_has("user: moves JOB.NCI to JOB.GONE, outside the CAM system"));

    result = run("move-file JOB.NCI JOB.GONE\nkey\n");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("test.session:1: move-file: JOB.NCI cannot be moved to JOB.GONE"), std::string::npos)
        << result.error;
}

}  // namespace
