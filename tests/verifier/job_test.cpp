// The job as a whole: the setup file against the toolpath and CONFIG.INI,
// the exit status, and the report and picture in TEMP.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <new>
#include <set>

#include "job_directory.hpp"

namespace {

using namespace verifier_test;

// One row of the table below: the edits go onto the fixtures in order, `problem` is a part of some
// problem's text and makes the expected status 1, and a null `problem` means status 0. A null
// `warning` means the warnings list must be empty, not merely unchecked.
struct Case {
    const char* what;
    std::vector<Edit> edits;
    const char* problem;  // none: the job passes
    const char* warning;  // none: no warning
};

// Each edit replaces only the first match of its `find` text, and Job_directory::apply asserts
// that the text is there. If a fixture changes so that a `find` no longer occurs, the row fails at
// apply, before any verdict. Rows with both fields null, such as the rapid move to 9, 9, 9, claim
// the edit draws no finding at all.
const Case cases[] = {
    {"toolpath tool missing from the setup file",
     {{File::toolpath, "DRILL 0 0 2 2", "DRILL 0 0 3 3"}},
     "PART1.STP: tool T3 of the toolpath (PART1.NCI line 19) is missing",
     "tool T2 is not used by the toolpath"},
    {"setup file short of a tool",
     {{File::setup, "Tool=T2 Type=DRILL D=0.2500 Alpha=66.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 \n", ""}},
     "tool T2 of the toolpath (PART1.NCI line 19) is missing",
     "PART1.NCI line 21: 3 move(s) of tools the cut has no shape for are not cut, the first of T2 (not in the setup "
     "file)"},
    {"wrong diameter",
     {{File::setup, "Type=FLAT D=0.5000", "Type=FLAT D=0.5100"}},
     "PART1.STP line 23: tool T1: D=0.5100 but the toolpath gives the diameter 0.5000",
     nullptr},
    {"wrong diameter offset",
     {{File::setup, "D2 = 0.1250", "D2 = 0.2500"}},
     "D2 = 0.2500 but half the diameter of tool T2 is 0.1250",
     nullptr},
    {"diameter offset missing",
     {{File::setup, "D2 = 0.1250\n", ""}},
     "D2 is missing: tool T2 takes diameter offset 2",
     nullptr},
    {"offset where the d-number is not the position",
     {{File::toolpath, "DRILL 0 0 2 2", "DRILL 0 0 2 5"}},
     "D2 = 0.1250 but tool T2 (PART1.NCI line 19) takes diameter offset 5, so D2 stays 0",
     "tool T2 takes diameter offset 5, which the setup file does not set"},
    {"no offset where the d-number is not the position",
     {{File::toolpath, "DRILL 0 0 2 2", "DRILL 0 0 2 5"}, {File::setup, "D2 = 0.1250\n", ""}},
     nullptr,
     "tool T2 takes diameter offset 5"},
    {"offset beyond the tools",
     {{File::setup, "D2 = 0.1250\n", "D2 = 0.1250\nD3 = 0.5000\n"}},
     "D3 = 0.5000 but the toolpath has 2 tool change(s)",
     nullptr},
    {"drill written as a flat tool",
     {{File::toolpath, "0 0.25 0. 1 0 0 0 0 3", "0 0.25 0. 1 0 0 0 0 1"}},
     "tool T2: Type=DRILL but the toolpath's tool is FLAT",
     nullptr},
    {"ball tool written as a flat one",
     {{File::toolpath, "0 0.5 0. 0 1 0 0 0 1", "0 0.5 0.25 0 1 0 0 0 1"}},
     "tool T1: Type=FLAT but the toolpath's tool is BALL",
     nullptr},
    {"corner radius of a bull tool",
     {{File::toolpath, "0 0.5 0. 0 1 0 0 0 1", "0 0.5 0.1 0 1 0 0 0 1"},
      {File::setup, "Type=FLAT D=0.5000 H=", "Type=BULL D=0.5000 Corner_r=0.2000 H="}},
     "tool T1: Corner_r=0.2000 but the toolpath gives the corner radius 0.1000",
     nullptr},
    {"tool type that cannot be found by position",
     {{File::toolpath, "0 0.25 0. 1 0 0 0 0 3", "0 0.25 0. 1 DRILL x y z 3"}},
     nullptr,
     nullptr},
    {"tool change without a definition",
     {{File::toolpath, "1013\n0 0.25 0. 1 0 0 0 0 3\n", ""}},
     nullptr,
     "PART1.NCI line 17: the change to tool T2 has no tool definition before it"},
    {"control file of another directory",
     {{File::setup, "Control = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF", "Control = <none>"}},
     "PART1.STP: Control = <none> differs from CONFIG.INI's ControlFilename D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF",
     nullptr},
    {"spindle not at the first position",
     {{File::setup, "[0.5000,0.5000,32.0000]", "[0.6000,0.5000,32.0000]"}},
     "SpindleOrigin x, y = 0.6000, 0.5000 but the toolpath starts at 0.5000, 0.5000",
     nullptr},
    {"feed move outside the stock box",
     {{File::toolpath, "0 3.5 0.5 -0.25 10.", "0 4.5 0.5 -0.25 10."}},
     nullptr,
     "PART1.NCI line 9: 1 feed move(s) end outside the stock box, the first at 4.5000, 0.5000, -0.2500"},
    {"drilling below the stock",
     {{File::toolpath, "0 2. 1.5 -0.5 -1.", "0 2. 1.5 -0.5 -1.5"}},
     nullptr,
     "1 feed move(s) end outside the stock box, the first at 2.0000, 1.5000, -1.5000"},
    {"rapid moves may leave the box",
     {{File::toolpath, "0 0.5 2.5 0.5", "0 0.5 2.5 0.5\n0\n0 9. 9. 9."}},
     nullptr,
     nullptr},
    // Lines are read up to a bound: the fields before it still count.
    {"toolpath line longer than the reader takes",
     {{File::toolpath, "0 0.5 0.5 0.5\n", "0 0.5 0.5 0.5 " + std::string(5000, 'x') + "\n"}},
     nullptr,
     "PART1.NCI line 6: 1 line(s) longer than 4095 characters, read up to that length"},
    {"toolpath not there",
     {{File::config, "QiroInputExt = NCI", "QiroInputExt = NC"}},
     "the toolpath C:\\JOBS\\PART1.NC cannot be read",
     nullptr},
};

// Every row gets its own Job_directory, so a fresh temporary folder and fresh fixture texts; edits
// from one row never reach the next.
TEST(VerifierJob, ToolpathAgainstTheSetupFile) {
    for (const Case& c : cases) {
        Job_directory job;
        job.apply(c.edits);
        const auto verdict = job.verify();
        // The report is printed only on failure, to show every finding of that run.
        EXPECT_EQ(verdict.status, c.problem ? 1 : 0) << c.what << "\n" << verdict.report;
        if (c.problem) {
            EXPECT_TRUE(has_text(verdict.findings.problems, c.problem)) << c.what;
        }
        if (c.warning) {
            EXPECT_TRUE(has_text(verdict.findings.warnings, c.warning)) << c.what;
        } else {
            // With no expected warning, any warning at all fails the row, even in rows that expect
            // a problem.
            EXPECT_TRUE(verdict.findings.warnings.empty()) << c.what << "\n" << verdict.report;
        }
    }
}

// The unedited fixtures must give status 0 and this exact report, so any change to the report's
// wording, order or rounding breaks this test.
TEST(VerifierJob, ReportAndPictureOfACleanJob) {
    Job_directory job;
    const auto verdict = job.verify();
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), verdict));
    const fs::path temp = job.verifier() / "TEMP";
    std::string report = read_bytes(temp / "PART1.txt");
    std::erase(report, '\r');  // text mode on Windows
    // Worked numbers: 4 in / 0.0200 = 200 cells and 3 in / 0.0200 = 150 cells; the stock is 4 x 3
    // x 1 = 12 in3, so 1.1104 removed is 9.25%, shown as 9.3%.
    EXPECT_EQ(report,
              "job: PART1\n"
              "units: INCHES (the toolpath does not tell its units: not compared)\n"
              "stock: BOX xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,1.0000]\n"
              "tool: T1 FLAT D=0.5000\n"
              "tool: T2 DRILL D=0.2500\n"
              "offsets: D1=0.2500 D2=0.1250; H none; G none\n"
              "view: SysPsi -90.0 SysFita 60.0\n"
              "toolpath: PART1.NCI, 9 moves, 2 tool change(s)\n"
              "simulation: 200 x 150 cells of 0.0200 x 0.0200 (QiroRes MEDIUM), 6 feed and 3 rapid move(s) cut\n"
              "removed: 1.1104 cubic INCHES (9.3% of the stock)\n"
              "air: 0 of 6 feed move(s) cut nothing; crash: 0 rapid move(s) through the stock, checked to 0.0018 in\n"
              "picture: PART1.png\n"
              "problems: 0\n");
    const std::string svg = read_bytes(temp / "PART1.svg");
    // rfind with position 0 only looks for a match that starts at 0, so this checks that the text
    // starts with "<svg ".
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos) << "rapids dashed";
    // The drilled point at 2, 1.5: 150 pixels an inch from the stock's
    // corner at 20, 20 puts it at 320, 245; the D0.25 drill's circle has a
    // radius of 18.75 pixels.
    EXPECT_NE(svg.find("M301.2 245.0a18.8 18.8 0 1 0 37.6 0a18.8 18.8 0 1 0 -37.6 0"), std::string::npos)
        << "the drilled point, a circle of the tool's size around it";
    // The drill's point angle is 180 - Alpha: 180 - 66 = 114 degrees.
    EXPECT_NE(svg.find(">T2 DRILL D=0.2500 Alpha=66.0000 (point 114.0 deg)<"), std::string::npos)
        << "the legend of the tools that cut";
    EXPECT_NE(svg.find(">1 INCHES<"), std::string::npos) << "the scale";
    // Of the 9 moves, 1 falls within a pixel of what is already drawn and is counted as
    // simplified, not drawn apart.
    EXPECT_NE(svg.find(">simplified: 1 of 9 moves lie within a pixel of what is drawn<"), std::string::npos)
        << "the second depth's point on the cycle's point";
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    // Pictures are written under temporary .tmp names first; none may remain after a successful
    // write_reports.
    for (const auto& entry : fs::directory_iterator(temp)) EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The drilled point at 2, 1.5 is 320, 245 in the plan (150 pixels an inch
// from the stock's corner at 20, 20): its circle is centred there, the
// tool's radius across, 2 pixels at the least.
TEST(VerifierJob, PlanViewCirclesSitOnTheirPointsSizedByTheTool) {
    // Each diameter is written into T2's tool definition in the toolpath; the circle's radius in
    // pixels is half of it times 150.
    const struct {
        const char* diameter;
        const char* circle;
    } rows[] = {
        {"0.25", "M301.2 245.0a18.8 18.8 0 1 0 37.6 0a18.8 18.8 0 1 0 -37.6 0"},
        {"2.", "M170.0 245.0a150.0 150.0 0 1 0 300.0 0a150.0 150.0 0 1 0 -300.0 0"},
        {"0.001", "M318.0 245.0a2.0 2.0 0 1 0 4.0 0a2.0 2.0 0 1 0 -4.0 0"},
    };
    for (const auto& row : rows) {
        Job_directory job;
        job.apply({File::toolpath, "0 0.25 0. 1 0 0 0 0 3", std::string("0 ") + row.diameter + " 0. 1 0 0 0 0 3"});
        const auto verdict = job.verify();
        // verify() alone fills verdict.svg; no files need to be written to check it.
        EXPECT_NE(verdict.svg.find(row.circle), std::string::npos) << row.diameter;
    }
}

TEST(VerifierJob, ReportOfAMalformedJobReplacesTheLastOne) {
    Job_directory job;
    // A first, clean report is written so that the second write must replace it.
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), job.verify()));
    job.apply({File::setup, "D2 = 0.1250", "D2 = 0.2500"});
    job.apply({File::setup, "Units = INCHES", "Units = INCH"});
    const auto verdict = job.verify();
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), verdict));
    std::string report = read_bytes(job.verifier() / "TEMP" / "PART1.txt");
    std::erase(report, '\r');
    EXPECT_NE(report.find("\nproblem: PART1.STP line 6: Units = INCH: not one of INCHES, MILLIMETERS\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nproblem: PART1.STP: D2 = 0.2500 but half the diameter"), std::string::npos) << report;
    // The last 12 characters are the count line, so exactly the two edited lines are problems and
    // nothing else is added.
    EXPECT_EQ(report.substr(report.size() - 12), "problems: 2\n");
    EXPECT_EQ(verdict.status, 1);
}

// The legend lists the tools that cut; colours differ for a hundred tools.
TEST(VerifierJob, PicturesListTheToolsThatCutInDistinctColours) {
    Job_directory job;
    // The box under the flat tool's depth: only the drill cuts.
    job.apply({{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,0.0000,-1.2500]"},
               {File::setup, "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,31.7500]"}});
    const auto verdict = job.verify();
    EXPECT_NE(verdict.svg.find(">T2 DRILL D=0.2500"), std::string::npos) << verdict.svg;
    // The legend is built only from tools that cut, so T1 must be absent though it is in the setup
    // file.
    EXPECT_EQ(verdict.svg.find(">T1 FLAT"), std::string::npos) << verdict.svg;

    std::set<std::array<std::uint8_t, 3>> colours;
    for (int tool = 1; tool <= 100; ++tool) colours.insert(zorb::verifier::tool_rgb(tool));
    // A set keeps only distinct triples, so a size of 100 means tools 1 to 100 each get a colour
    // of their own.
    EXPECT_EQ(colours.size(), 100u);
}

// A check that cannot end, out of memory here (thrown where the toolpath's
// path is mapped), still reports: its last problem names the cause, and the
// last run's pictures go.
TEST(VerifierJob, CheckThatStopsStillReportsAndRemovesThePictures) {
    Job_directory job;
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), job.verify()));
    const fs::path temp = job.verifier() / "TEMP";
    // The clean run must leave both pictures behind, so their absence afterwards comes from the
    // failed run.
    ASSERT_TRUE(fs::exists(temp / "PART1.png"));
    ASSERT_TRUE(fs::exists(temp / "PART1.svg"));
    zorb::verifier::Directory dir = job.directory();
    // `dir` is a copy of the directory, so only this run maps the toolpath's path through the
    // throwing function; job.directory() is untouched.
    dir.native_of = [](const std::string&) -> fs::path { throw std::bad_alloc(); };
    const auto verdict = zorb::verifier::verify_directory(dir);
    EXPECT_EQ(verdict.status, 1);
    ASSERT_TRUE(zorb::verifier::write_reports(dir, verdict));
    std::string report = read_bytes(temp / "PART1.txt");
    std::erase(report, '\r');
    // Even a stopped check starts its report with the job's name.
    EXPECT_EQ(report.rfind("job: PART1\n", 0), 0u) << report;
    const std::string end = "problem: the check stopped: out of memory\nproblems: 1\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end) << report;
    EXPECT_FALSE(fs::exists(temp / "PART1.png"));
    EXPECT_FALSE(fs::exists(temp / "PART1.svg"));
}

// Without CONFIG.INI, a job name or the setup file there is no job: status
// 2, and the reason in TEMP\QIRO.txt.
TEST(VerifierJob, NoJobFound) {
    // `missing` names the file whose text is cleared, so write() leaves it out; an `edit` with an
    // empty `find` means no edit.
    struct No_job {
        const char* what;
        File missing;
        Edit edit;
        const char* reason;
    };
    const No_job no_jobs[] = {
        {"no CONFIG.INI", File::config, {}, "problem: no SYSTEM\\CONFIG.INI in D:\\QIRO\\WQIRO\n"},
        {"no job name",
         File::toolpath,
         {File::config, "RVP_Filename = D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP\n", ""},
         "problem: CONFIG.INI names no job: RVP_Filename is missing or empty\n"},
        {"empty job name",
         File::toolpath,
         {File::config, "D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP", ""},
         "problem: CONFIG.INI names no job"},
        {"no setup file", File::setup, {}, "problem: no setup file TEMP\\PART1.STP in D:\\QIRO\\WQIRO\n"},
    };
    for (const No_job& c : no_jobs) {
        Job_directory job;
        // An empty `find` would be found at position 0 and insert text at the start, so default
        // Edits are skipped rather than applied.
        if (!c.edit.find.empty()) job.apply(c.edit);
        (c.missing == File::config ? job.config : c.missing == File::setup ? job.setup : job.toolpath).clear();
        const auto verdict = job.verify();
        EXPECT_EQ(verdict.status, 2) << c.what;
        EXPECT_TRUE(verdict.job.empty()) << c.what;
        ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), verdict));
        std::string report = read_bytes(job.verifier() / "TEMP" / "QIRO.txt");
        std::erase(report, '\r');
        EXPECT_NE(report.find(c.reason), std::string::npos) << c.what << "\n" << report;
        EXPECT_NE(report.find("\nproblems: "), std::string::npos) << report;
        EXPECT_EQ(report.back(), '\n');
        EXPECT_FALSE(fs::exists(job.verifier() / "TEMP" / "PART1.txt")) << c.what;
    }
}

// With neither a job nor a TEMP folder, write_reports still succeeds and must not create TEMP to
// hold QIRO.txt.
TEST(VerifierJob, NoJobAndNoTempDirectoryWritesNothing) {
    Job_directory job;
    job.config.clear();
    fs::remove_all(job.verifier() / "TEMP");
    const auto verdict = job.verify();
    EXPECT_EQ(verdict.status, 2);
    EXPECT_TRUE(zorb::verifier::write_reports(job.directory(), verdict));
    EXPECT_FALSE(fs::exists(job.verifier() / "TEMP"));
}

}  // namespace
