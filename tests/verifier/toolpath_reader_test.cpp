// Toolpath records the reader cannot take: each kind is a problem naming
// the first such record's line, and the record is not handed on.
#include <gtest/gtest.h>

#include "job_directory.hpp"

namespace {

using namespace verifier_test;

// Two good moves around the record under test, so that line numbers are
// worked by hand: the record's code line is line 5; around("") is six lines,
// so a record after it starts at line 7.
std::string around(const std::string& record) {
    // The first two lines are a tool change (code 1001 with its parameter line). Then comes a
    // rapid to 1, 2, 3, the record under test, and a feed to 4, 5, 6. A clean read therefore hands
    // on 2 moves, and one more good move makes 3.
    return "1001\nFLAT 0 0 1 1 0 0 2000. 10. 0 0. 0. 0. 0. 0. 0. 0 0.\n0\n0 1. 2. 3.\n" + record + "1\n0 4. 5. 6. 10.\n";
}

// One toolpath text fed straight to read_toolpath, without a job.
struct Case {
    const char* what;
    std::string bytes;
    // The distance from 0 on any axis past which a move is not cut; it comes from the unit word,
    // as mm and inch show.
    double range;
    const char* problem;  // none: read clean
    // The move count expected. It stays 2 when the bad record is dropped and becomes 3 when the
    // record is read.
    long moves;           // handed on
};

// Defined before cases, so they are set when the table below is built. The problem texts show
// 10000 for millimetres and 393.701 for inches.
const double mm = zorb::verifier::machine_range("MILLIMETERS");
const double inch = zorb::verifier::machine_range("INCHES");

const Case cases[] = {
    {"clean", around(""), mm, nullptr, 2},
    {"feed move without its Z", around("1\n0 80.0000 30.0\n"), mm,
     "T.NCI line 5: 1 record(s) cut short, with fewer fields than their code takes: the first, code 1 takes 4, "
     "\"0 80.0000 30.0\" holds 3",
     2},
    {"arc without its Z", around("3\n0 0 3.5 2.5 2.5 1.5\n"), mm, "T.NCI line 5: 1 record(s) cut short", 2},
    {"tool change without its d-number", around("1002\nDRILL 0 0 2\n"), mm, "T.NCI line 5: 1 record(s) cut short",
     2},
    {"cut short at the end", around("") + "1\n0 80.0000 30.0\n", mm, "T.NCI line 7: 1 record(s) cut short", 2},
    {"code line without its parameter line", around("") + "1\n", mm,
     "T.NCI line 7: the file ends after a record's code line, without its parameter line", 2},
    {"number that does not parse", around("1\n0 4. O.5 6. 10.\n"), mm,
     "T.NCI line 5: 1 record(s) whose numbers do not parse, the first at field 3 \"O.5\"", 2},
    {"number with a tail", around("0\n0 4. 5.5x 6.\n"), mm, "line 5: 1 record(s) whose numbers do not parse", 2},
    {"number past the doubles", around("0\n0 1e999 5 6\n"), mm, "line 5: 1 record(s) whose numbers do not parse", 2},
    {"code line without a number", around("X\n0 4. 5. 6.\n"), mm,
     "T.NCI line 5: 1 record code line(s) hold no number, the first \"X\"", 2},
    {"NUL inside a line", around(std::string("0\n0 7. 8. 9.\0 junk\n", 19)), mm,
     "T.NCI line 6: 1 line(s) hold a NUL character, read up to it", 3},
    {"NUL cutting the fields short", around(std::string("0\n0 7.\0 8. 9.\n", 14)), mm,
     "T.NCI line 5: 1 record(s) cut short", 2},
    {"empty file", "", mm, "T.NCI: no move: the toolpath holds no record of a move", 0},
    {"line ends CR alone: one line", "0\r0 1. 2. 3.\r1\r0 4. 5. 6. 10.\r", mm,
     "the file ends after a record's code line", 0},
    {"only tool changes", "1001\nFLAT 0 0 1 1\n", mm, "T.NCI: no move", 0},
    // +-10 m: 10000 in millimetres, 393.7 in inches.
    {"rapid beyond the range", around("0\n0 1e9 5. 6.\n"), mm,
     "T.NCI line 5: 1 move(s) beyond any machine's range (10000 from 0 on an axis): not cut, the first to 1e+09, 5, 6",
     2},
    {"rapid at 1e300", around("0\n0 0 0 -1e300\n"), mm, "line 5: 1 move(s) beyond any machine's range", 2},
    {"rapid within the range", around("0\n0 9999. -9999. 9999.\n"), mm, nullptr, 3},
    {"inches beyond", around("0\n0 400. 0 0\n"), inch, "line 5: 1 move(s) beyond any machine's range (393.701", 2},
    {"inches within", around("0\n0 390. 0 0\n"), inch, nullptr, 3},
    {"arc centre beyond", around("3\n0 0 1. 2. 1e6 2. 3. 10.\n"), mm, "line 5: 1 move(s) beyond", 2},
    {"second depth beyond", around("100\n0 1. 2. 3. -20000.\n"), mm, "line 5: 1 move(s) beyond", 2},
};

// Reads each text with the file name T.NCI, which every expected problem begins with.
TEST(VerifierToolpath, UnreadableRecordsAreProblemsNamingTheirLine) {
    for (const Case& c : cases) {
        zorb::verifier::Findings findings;
        const auto path = zorb::verifier::read_toolpath(c.bytes, "T.NCI", findings, c.range);
        EXPECT_EQ(path.moves, c.moves) << c.what;
        // A null problem means a clean read: no problem at all may be raised.
        if (c.problem) {
            EXPECT_TRUE(has_text(findings.problems, c.problem)) << c.what;
        } else {
            // gtest streams the message only when the check fails, and then problems is not empty,
            // so front() is safe to reach.
            EXPECT_TRUE(findings.problems.empty()) << c.what << ": " << findings.problems.front();
        }
    }
}

// Many bad records are one problem with their count, naming the first.
TEST(VerifierToolpath, ManyBadRecordsAreCountedOnce) {
    std::string bytes = around("");
    for (int k = 0; k < 1000; ++k) bytes += "1\n0 1. 2.\n";
    zorb::verifier::Findings findings;
    zorb::verifier::read_toolpath(bytes, "T.NCI", findings);
    // The 1000 faults have to fold into one problem, so this counts problems rather than searching
    // for the text.
    ASSERT_EQ(findings.problem_count, 1) << findings.problems.front();
    // rfind from position 0 returning 0 is a prefix test: the problem must start with the line of
    // the first bad record and the total count.
    EXPECT_EQ(findings.problems[0].rfind("T.NCI line 7: 1000 record(s) cut short", 0), 0u) << findings.problems[0];
}

// The whole job: a toolpath cut short is no clean job, and the setup
// file's units set the range.
TEST(VerifierToolpath, JobWithABadRecordIsMalformed) {
    // The same faults planted in a whole job's toolpath, PART1.NCI. There the range comes from the
    // setup file's units, INCHES, so a rapid to z 400 exceeds 393.701.
    const struct {
        const char* what;
        Edit edit;
        const char* problem;
    } jobs[] = {
        {"cut short at the end", {File::toolpath, "0 2. 1.5 -0.5 -1.\n", "0 2. 1.5 -0.5 -1.\n1\n0 80.0000 30.0\n"},
         "PART1.NCI line 27: 1 record(s) cut short"},
        {"cut short in the middle", {File::toolpath, "0 3.5 0.5 -0.25 10.", "0 3.5 0.5"},
         "PART1.NCI line 9: 1 record(s) cut short"},
        {"a rapid beyond 393.7 inches", {File::toolpath, "0 0.5 2.5 0.5", "0 0.5 2.5 400."},
         "PART1.NCI line 15: 1 move(s) beyond any machine's range"},
    };
    for (const auto& c : jobs) {
        Job_directory job;
        job.apply(c.edit);
        const auto verdict = job.verify();
        // One bad record is enough to make the whole job malformed (status 1), even though the
        // reader drops it and carries on.
        EXPECT_EQ(verdict.status, 1) << c.what;
        EXPECT_TRUE(has_text(verdict.findings.problems, c.problem)) << c.what;
    }
}

}  // namespace
