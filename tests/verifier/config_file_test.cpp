// CONFIG.INI: the file the plug-in writes passes; each small fault in it is
// a problem that names the line and what is wrong.
#include <gtest/gtest.h>

#include "job_directory.hpp"

namespace {

using namespace verifier_test;

TEST(VerifierConfigFile, TypicalJobPassesWithEitherLineEnd) {
    // Each pass builds a fresh Job_directory, so the CR LF conversion of one pass never carries
    // into the next. In the CR LF pass all three files are converted, so every file the verifier
    // reads ends its lines the same way.
    for (const bool crlf : {false, true}) {
        Job_directory job;
        if (crlf) {
            job.config = with_crlf(job.config);
            job.setup = with_crlf(job.setup);
            job.toolpath = with_crlf(job.toolpath);
        }
        const auto verdict = job.verify();
        // Status 0 is the passing verdict; status 1 goes with problems in the tests below. The
        // report is streamed only when the check fails, to show what was found.
        EXPECT_EQ(verdict.status, 0) << verdict.report;
        EXPECT_TRUE(verdict.findings.problems.empty()) << verdict.report;
        EXPECT_TRUE(verdict.findings.warnings.empty()) << verdict.report;
        // The verdict names the job: PART1 for this fixture, whose config names a PART1.RVP file.
        EXPECT_EQ(verdict.job, "PART1");
    }
}

// The file the plug-in's own tests expect from its defaults: every line in
// its form; only the job values, which the defaults leave empty, are wrong.
TEST(VerifierConfigFile, PluginDefaultsFileHasOnlyItsJobValuesMissing) {
    zorb::verifier::Findings findings;
    // check_config is called on the fixture's bytes directly, with no job directory. The second
    // argument is the directory the expected paths are built from: C:\QIRO\WQIRO plus
    // \TEMP\NCI.PRJ gives the first expected value below.
    const auto config = zorb::verifier::check_config(read_bytes(fs::path(ZORB_FIXTURES) / "config" / "defaults.INI"),
                                                     {"C:\\QIRO\\WQIRO"}, findings);
    // The defaults leave RVP_Filename empty, so no job name can be taken from it.
    EXPECT_TRUE(config.job.empty());
    EXPECT_EQ(findings.problems,
              (std::vector<std::string>{
                  "CONFIG.INI line 11: Project_Name = : expected C:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ",
                  "CONFIG.INI line 24: ControlFilename = : expected C:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF",
                  "CONFIG.INI line 12: RVP_Filename = : expected C:\\QIRO\\WQIRO\\TEMP\\<job>.RVP",
                  "CONFIG.INI line 14: QiroPath = : expected the toolpath's directory with its separator",
              }));
    EXPECT_TRUE(findings.warnings.empty());
}

// One edit to a job file: the first text is replaced with the second. problem is a fragment that
// must occur in one of the reported problems; has_text matches it as a part, not the whole.
struct Case {
    const char* what;
    const char* find;
    const char* replace;
    const char* problem;  // a part of the expected problem; none when the edit is fine
};

// Values the plug-in may well write: none of them is a problem.
const Case accepted[] = {
    {"feed level padded to five", "FeedLevel = 10000.0",
     "FeedLevel = "
     "  0.0",
     nullptr},
    {"negative view angle", "SysPsi = -90.0", "SysPsi = -45.5", nullptr},
    {"stop bits set", "StopMode = ________________", "StopMode = X__X____________", nullptr},
    {"millimetres", "DefaultUnits = INCHES", "DefaultUnits = MILLIMETERS", nullptr},
    {"light at its limit", "SysLightPsi = 30.0", "SysLightPsi = -120.0", nullptr},
    {"negative line number", "AlbLastNCLine = -1", "AlbLastNCLine = 1234", nullptr},
    {"upper end of a range", "QiroRes = MEDIUM", "QiroRes = SUPERFINE", nullptr},
};

// Each accepted edit is applied alone to a fresh default job. The verdict must still pass, but
// warnings are not checked here.
TEST(VerifierConfigFile, ValuesInTheirFormsPass) {
    for (const Case& c : accepted) {
        Job_directory job;
        job.apply({File::config, c.find, c.replace});
        const auto verdict = job.verify();
        EXPECT_EQ(verdict.status, 0) << c.what << "\n" << verdict.report;
    }
}

const Case broken[] = {
    {"header changed", "HIPERFINE", "HYPERFINE", "CONFIG.INI line 3: header line differs"},
    {"header blank line lost", "OFF\n                    ;Default", "OFF\n;Default",
     "CONFIG.INI line 6: header line differs"},
    {"missing key", "TurboStep = 1000\n", "", "CONFIG.INI line 28: TurboStep is missing"},
    {"keys swapped", "TurboStep = 1000\nSysStep = 5\n", "SysStep = 5\nTurboStep = 1000\n", "TurboStep is out of order"},
    {"key repeated", "SysStep = 5\n", "SysStep = 5\nSysStep = 6\n", "SysStep is out of order or repeated"},
    {"key in lower case", "SysStep = 5\n", "sysstep = 5\n", "unexpected line \"sysstep = 5\""},
    {"ignored key written", "MillTime = OFF\n", "AutoDisplay = ON\nMillTime = OFF\n",
     "unexpected line \"AutoDisplay = ON\""},
    {"comment carried over", "StopMode = ________________\n", "StopMode = ________________\n; kept\n",
     "unexpected line after StopMode \"; kept\""},
    {"no blank after the key", "QiroPath = C:\\JOBS\\\n\n", "QiroPath = C:\\JOBS\\\n",
     "an empty line must follow QiroPath"},
    {"blank where none belongs", "SysDrive = D:\n", "SysDrive = D:\n\n", "unexpected empty line"},
    // Qiro's reader ends a value at its first blank.
    {"blank in a path", "QiroPath = C:\\JOBS\\", "QiroPath = C:\\MY JOBS\\", "Qiro reads only \"C:\\MY\""},
    {"no screen mode", "VideoMode = AUTO", "VideoMode = ", "VideoMode is empty"},
    {"no blanks around =", "SysStep = 5", "SysStep=5", "SysStep: key and value are not separated by \" = \""},
    {"real with two decimals", "FeedLevel = 10000.0", "FeedLevel = 10000.00",
     "FeedLevel = 10000.00: not a number written \"%5.1f\""},
    {"real without decimals", "SysFita = 60.0", "SysFita = 60", "SysFita = 60: not a number written \"%3.1f\""},
    {"integer with a point", "TurboStep = 1000", "TurboStep = 1000.0", "TurboStep = 1000.0: not an integer"},
    {"integer below its range", "SysStep = 5", "SysStep = 0", "SysStep = 0: outside 1..999999"},
    {"real beyond its range", "SysLightPsi = 30.0", "SysLightPsi = 130.0", "SysLightPsi = 130.0: outside -120..120"},
    {"word misspelt", "PrevRes = MEDIUM", "PrevRes = MEDUIM", "PrevRes = MEDUIM: not one of COARSE"},
    {"word not repaired", "QiroRes = MEDIUM", "QiroRes = HYPERFINE", "QiroRes = HYPERFINE: outside COARSE..SUPERFINE"},
    {"word in lower case", "VolRemoved = OFF", "VolRemoved = off", "VolRemoved = off: not one of OFF, ON"},
    {"switch as a number", "ParsedFlag = OFF", "ParsedFlag = -1", "ParsedFlag = -1: not one of OFF, ON"},
    {"bit string too short", "StopMode = ________________", "StopMode = _______________", "not 16 characters"},
    {"bit string as a number", "StopMode = ________________", "StopMode = 5", "not 16 characters"},
    {"axis code letter", "ControlABCcodes = +A+B+C", "ControlABCcodes = +A+B+X", "not three pairs"},
    {"axis codes too long", "ControlABCcodes = +A+B+C", "ControlABCcodes = +A+B+C+A", "not three pairs"},
    {"drive in lower case", "SysDrive = D:", "SysDrive = d:", "SysDrive = d:: not a drive"},
    {"drive not repaired", "NextDrive = D:", "NextDrive = Q:", "NextDrive = Q:: expected the current drive D:"},
    {"extension too long", "QiroInputExt = NCI", "QiroInputExt = NCIXY", "5 characters, more than the 4"},
    {"extension with its point", "QiroInputExt = NCI", "QiroInputExt = .NCI",
     "expected an extension without its point"},
    {"path without separator", "QiroPath = C:\\JOBS\\", "QiroPath = C:\\JOBS", "expected the toolpath's directory"},
    {"wrong project", "TEMP\\NCI.PRJ", "TEMP\\JOB.PRJ", "expected D:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ"},
    {"wrong control file", "ControlFilename = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF",
     "ControlFilename = C:\\OLD\\OTHER.MCF", "expected D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF"},
    {"job file outside TEMP", "RVP_Filename = D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP",
     "RVP_Filename = D:\\QIRO\\TEMP\\PART1.RVP", "expected D:\\QIRO\\WQIRO\\TEMP\\<job>.RVP"},
    {"mixed line ends", "SysStep = 5\n", "SysStep = 5\r\n", "CONFIG.INI line 29: mixed line ends"},
    {"last line without its end", "StopMode = ________________\n", "StopMode = ________________",
     "the file ends without a line end"},
};

TEST(VerifierConfigFile, EachFaultIsAProblem) {
    for (const Case& c : broken) {
        Job_directory job;
        // The job is rebuilt for every case, so an edit never stacks on the edit of an earlier
        // case.
        job.apply({File::config, c.find, c.replace});
        const auto verdict = job.verify();
        EXPECT_EQ(verdict.status, 1) << c.what << "\n" << verdict.report;
        // Only a fragment is matched, so the reports may carry more than the expected text. A
        // status of 1 alone would not show which check fired.
        EXPECT_TRUE(has_text(verdict.findings.problems, c.problem)) << c.what;
    }
}

// A CR LF file with one line ending in LF alone: the odd line is named.
TEST(VerifierConfigFile, MixedLineEndsNameTheOddLine) {
    Job_directory job;
    // The whole config is converted to CR LF first, so that restoring a single LF ending leaves
    // exactly one odd line.
    job.config = with_crlf(job.config);
    // After the conversion the line ends in "\r\n", so the text to find must include the CR.
    job.apply({File::config, "SysStep = 5\r\n", "SysStep = 5\n"});
    const auto verdict = job.verify();
    EXPECT_EQ(verdict.status, 1);
    // The count of 44 CR LF lines and 1 LF-only line means the fixture config has 45 line ends.
    // The odd line is named by its number, 29, where SysStep sits.
    EXPECT_TRUE(has_text(verdict.findings.problems,
                         "CONFIG.INI line 29: mixed line ends (44 lines end with CR LF, 1 with LF alone)"));
}

}  // namespace
