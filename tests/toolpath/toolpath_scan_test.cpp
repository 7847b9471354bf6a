// The toolpath scan: code lines by length, fields by position, tools and the
// first position. Text cases are read as written and with CR LF line ends.
// Scans run in a session of the stand-in host, which checks that the file is
// closed again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/plugin_session.hpp"
#include "toolpath/toolpath_scan.hpp"

namespace {

using zorb_test::with_crlf;

// Scans the file `name` of the work directory in a session.
int scan_in(const zorb_test::work_directory& work, const std::string& name) {
    // The scan gets the work directory's windows() form followed by the bare file name.
    const std::string path = work.windows() + name;
    int result = -1;
    zorb_test::in_session(work, [&] { result = zorb_test::scan_code(zorb::scan_toolpath(path.c_str())); });
    return result;
}

// Scans `nci` from a fresh start.
int scan(const std::string& nci) {
    // The argument to the reset becomes job_inch_flag: the tool-change test reads it back as 1.
    // The reset runs before each scan because scan_results keeps its state from one scan to the
    // next.
    zorb::reset_toolpath_scan(1);
    zorb_test::work_directory work;
    work.write_file("JOB.NCI", nci);
    return scan_in(work, "JOB.NCI");
}

// Whether a line is a code line depends on its length before its value: "1000" is one, but " 1001"
// and "10000" are not. After an unknown code such as 11 or 1005, the next line is examined as a
// possible code line, so a short "1" becomes the move code. A 131-character piece is examined
// apart from the "1001" that follows it, and that 1001 still commits one entry. A 1013 whose
// parameter line never comes adds nothing.
TEST(ToolpathScan, CodeLinesAreFoundByLength) {
    struct Case {
        const char* what;
        std::string nci;
        int tool_count;
        bool first_set;
        float first_x, first_y;
    };
    const Case cases[] = {
        {"1000 is a code line and takes its parameter line", "1000\n81\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"a line of six characters is none, whatever it holds", " 1001\n0 0 0 7 2\n", 0, false, 0, 0},
        {"10000 is none either", "10000\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"blanks and a sign are allowed", " +1\n0 4 5\n", 0, true, 4, 5},
        {"record 11 is unknown: its parameter line is skipped by length",
         "11\n1 2 3\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"a short line after an unknown code is a code line", "11\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"each piece of a long line is examined as a line",
         std::string(131, 'x') + "1001\n0 0 0 7 2\n", 1, false, 0, 0},
        {"1004 takes its parameter line and drops it", "1004\n1\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"an unknown 1005 leaves its next line to be examined", "1005\n1\n0 4 5 0\n", 0, true, 4, 5},
        {"a code line that ends the file ends the scan", "1013\n0 1 0 0 0 0 0 0 1\n1001\n", 0, false,
         0, 0},
    };
    for (const auto& c : cases) {
        // Each case runs twice, once as written and once with CR LF line ends, and must give the
        // same results both times.
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CR LF)" : ""));
            EXPECT_EQ(scan(crlf ? with_crlf(c.nci) : c.nci), zorb_test::scan_read);
            const auto& s = zorb::scan_results();
            EXPECT_EQ(s.tool_count, c.tool_count);
            EXPECT_EQ(s.first_position_set, c.first_set);
            EXPECT_EQ(s.first_x, c.first_x);
            EXPECT_EQ(s.first_y, c.first_y);
        }
    }
}

// Only the first move sets first_x and first_y; every move updates current_x and current_y. For an
// arc the position is taken from fields 3 and 4 ("0 0 7 8 …" gives 7, 8). Record 1003 is never a
// move.
TEST(ToolpathScan, TheFirstMoveGivesTheFirstPosition) {
    struct Case {
        const char* what;
        const char* nci;
        bool first_set;
        float first_x, first_y, current_x, current_y;
    };
    const Case cases[] = {
        {"positioning move", "0\n0 4 5 6\n", true, 4, 5, 4, 5},
        {"linear move", "1\n0 4 5 6 0\n", true, 4, 5, 4, 5},
        {"arc, its end point", "2\n0 0 7 8 1 1 0 0\n", true, 7, 8, 7, 8},
        {"arc the other way", "3\n0 0 7 8 1 1 0 0\n", true, 7, 8, 7, 8},
        {"cycle point", "81\n0 4 5 6 0 0 0 0 0 0 0 0\n", true, 4, 5, 4, 5},
        {"point with second depth", "100\n0 4 5 -1 -5\n", true, 4, 5, 4, 5},
        {"never record 1003", "1003\n9 9 9\n1\n0 4 5 6 0\n", true, 4, 5, 4, 5},
        {"later moves move only the current position", "1\n0 4 5 6 0\n1\n0 -8 .5 6 0\n", true, 4,
         5, -8, 0.5},
        {"no move", "1013\n0 1 0 0 0 0 0 0 1\n", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        for (bool crlf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crlf ? " (CR LF)" : ""));
            EXPECT_EQ(scan(crlf ? with_crlf(c.nci) : std::string(c.nci)), zorb_test::scan_read);
            const auto& s = zorb::scan_results();
            EXPECT_EQ(s.first_position_set, c.first_set);
            EXPECT_EQ(s.first_x, c.first_x);
            EXPECT_EQ(s.first_y, c.first_y);
            // When no move was read, the current position is not checked.
            if (c.first_set) {
                EXPECT_EQ(s.current_x, c.current_x);
                EXPECT_EQ(s.current_y, c.current_y);
            }
        }
    }
}

// The definition's fields 2, 3 and 9 give the diameter, the corner radius and the type. Type 3 is
// always a drill. Otherwise a zero radius is flat, a radius of half the diameter is a ball, and
// any other radius is a bull. A zero size counts as a ball, since 0 is half of 0. Letters start no
// field, so "A B C D" leaves no ninth field: the type reads 0 and the radii give bull.
TEST(ToolpathScan, TheToolDefinitionGivesTheShape) {
    struct Case {
        const char* what;
        const char* definition;  // parameter line of 1013
        float diameter, corner_radius;
        std::int32_t tool_type, shape;
    };
    // Shapes by their values, which the setup file's tool types are: 1 flat,
    // 2 ball, 3 bull, 4 drill.
    const Case cases[] = {
        {"flat", "0 0.5 0 0 0 0 0 0 1", 0.5f, 0.0f, 1, 1},
        {"ball", "0 0.5 0.25 0 0 0 0 0 1", 0.5f, 0.25f, 1, 2},
        {"no size at all is a ball", "0 0 0 0 0 0 0 0 1", 0.0f, 0.0f, 1, 2},
        {"bull", "0 0.5 0.1 0 0 0 0 0 1", 0.5f, 0.1f, 1, 3},
        {"type 3 is a drill whatever the radii", "0 0.5 0.25 0 0 0 0 0 3", 0.5f, 0.25f, 3, 4},
        {"the type is cut toward zero", "0 0.5 0.1 0 0 0 0 0 3.9", 0.5f, 0.1f, 3, 4},
        {"words in fields 5 to 8 hide the type", "0 0.5 0.1 0 A B C D 3", 0.5f, 0.1f, 0, 3},
        {"a diameter of 9 starts a field like any digit", "0 9 0 0 0 0 0 0 1", 9.0f, 0.0f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the change line "T 0 0 5 6", field 1 is the "T" and fields 4 and 5 give tool number 5
        // and D number 6.
        EXPECT_EQ(scan(std::string("1013\n") + c.definition + "\n1001\nT 0 0 5 6\n"), zorb_test::scan_read);
        const auto& s = zorb::scan_results();
        ASSERT_EQ(s.tool_count, 1);
        const zorb::scan_tool& t = s.tools[0];
        EXPECT_EQ(t.diameter, c.diameter);
        EXPECT_EQ(t.corner_radius, c.corner_radius);
        EXPECT_EQ(t.tool_type, c.tool_type);
        EXPECT_EQ(t.shape, c.shape);
        EXPECT_EQ(t.tool_number, 5);
        EXPECT_EQ(t.d_number, 6);
    }
}

// Only 1001 and 1002 commit an entry; 1000 with "T 0 0 9 9" adds none. Numbers are cut toward
// zero: 4.7 becomes 4 and −2.7 becomes −2. The second entry takes the nearest definition before
// it, 0.25 with 0.125, which is a ball.
TEST(ToolpathScan, EachToolChangeCommitsOneEntry) {
    // Two changes to tool 4, then a definition that no change follows.
    EXPECT_EQ(scan("1013\n0 0.5 0 0 0 0 0 0 1\n1001\nT 0 0 4 1\n"
                   "1000\nT 0 0 9 9\n"
                   "1013\n0 0.25 0.125 0 0 0 0 0 1\n1002\nT 0 0 4.7 -2.7\n"
                   "1013\n0 0.75 0 0 0 0 0 0 1\n"),
              zorb_test::scan_read);
    const auto& s = zorb::scan_results();
    ASSERT_EQ(s.tool_count, 2);
    EXPECT_EQ(s.tools[0].tool_number, 4);
    EXPECT_EQ(s.tools[0].d_number, 1);
    EXPECT_EQ(s.tools[0].shape, zorb::shape_flat);
    EXPECT_EQ(s.tools[1].tool_number, 4);
    EXPECT_EQ(s.tools[1].d_number, -2);
    EXPECT_EQ(s.tools[1].shape, zorb::shape_ball);
    EXPECT_EQ(s.job_inch_flag, 1);
}

// 1e30 becomes INT32_MAX and −1e30 becomes INT32_MIN.
TEST(ToolpathScan, NumbersOutOfIntRangeAreHeldAtItsLimits) {
    EXPECT_EQ(scan("1013\n0 1 0 0 0 0 0 0 1e30\n1001\nT 0 0 1e30 -1e30\n"), zorb_test::scan_read);
    const auto& s = zorb::scan_results();
    ASSERT_EQ(s.tool_count, 1);
    EXPECT_EQ(s.tools[0].tool_type, INT32_MAX);
    EXPECT_EQ(s.tools[0].tool_number, INT32_MAX);
    EXPECT_EQ(s.tools[0].d_number, INT32_MIN);
}

// Change i defines diameter i and sets tool number i and D number i, so the last entry kept shows
// how many were committed. A move ends the text.
std::string tool_changes(int count) {
    std::string nci;
    for (int i = 1; i <= count; ++i) {
        nci += "1013\n0 " + std::to_string(i) + " 0 0 0 0 0 0 1\n";
        nci += "1001\nT 0 0 " + std::to_string(i) + " " + std::to_string(i) + "\n";
    }
    return nci + "1\n0 4 5 6 0\n";
}

// At most 100 entries are kept. The 101st change fails the scan with scan_too_many_tools, and the
// first 100 entries remain.
TEST(ToolpathScan, MoreToolChangesThanTheSetupFileHoldsFailTheScan) {
    struct Case {
        int changes;
        int result;
        std::int32_t tool_count;
    };
    const Case cases[] = {
        {21, zorb_test::scan_read, 21},
        {100, zorb_test::scan_read, 100},
        {101, zorb_test::scan_too_many_tools, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changes);
        EXPECT_EQ(scan(tool_changes(c.changes)), c.result);
        const auto& s = zorb::scan_results();
        ASSERT_EQ(s.tool_count, c.tool_count);
        const zorb::scan_tool& last = s.tools[c.tool_count - 1];
        EXPECT_EQ(last.tool_number, c.tool_count);
        EXPECT_EQ(last.diameter, static_cast<float>(c.tool_count));
    }
}

// s is bound once and read again after the failed open, so scan_results must keep referring to the
// same state. A file that cannot be opened returns scan_not_opened and leaves the reset state
// untouched.
TEST(ToolpathScan, ResetAndAnUnopenableFile) {
    EXPECT_EQ(scan("1013\n0 1 0 0 0 0 0 0 1\n1001\nT 0 0 1 1\n1\n0 4 5 6 0\n"), zorb_test::scan_read);
    zorb::reset_toolpath_scan(0);
    const auto& s = zorb::scan_results();
    EXPECT_EQ(s.job_inch_flag, 0);
    EXPECT_EQ(s.tool_count, 0);
    EXPECT_FALSE(s.first_position_set);
    EXPECT_EQ(s.first_x, 0.0f);
    EXPECT_EQ(s.first_y, 0.0f);
    EXPECT_EQ(scan_in(zorb_test::work_directory(), "GONE.NCI"), zorb_test::scan_not_opened);
    EXPECT_EQ(s.tool_count, 0);
    EXPECT_FALSE(s.first_position_set);
}

// Fields are counted from 1. Field 0, a field beyond the last one, or any field of an empty line
// reads 0. A field starts where a blank is followed by a digit, minus or point, so "+5" and a
// tab-separated "5" do not start fields. With 128 ones, the blank and its 7 both fall within the
// 131 characters examined. With 130 ones, the 7 falls just past them, so the field reads 0.
TEST(NciField, FieldsStartAtABlankBeforeADigitMinusOrPoint) {
    struct Case {
        int n;
        std::string line;
        float value;
    };
    const Case cases[] = {
        {1, "5 6 7", 5},
        {3, "5 6 7", 7},
        {4, "5 6 7", 0},  // beyond the last field
        {0, "5 6 7", 0},
        {1, "", 0},
        {2, "", 0},
        {2, "1 +5 6", 6},     // a plus sign starts no field
        {2, "1\t5 6", 6},     // nor does a tab separate
        {2, "1 A 7", 7},      // nor does a letter
        {1, "A 7", 0},        // field 1 holds whatever the line starts with
        {1, " -2.5e1 3", -25},
        {2, "1 .5", 0.5f},
        {2, "1  -3", -3},
        {2, "1 0.1", 0.1f},   // single precision
        {2, "1 9.5 7", 9.5f},  // a field may start with any digit
        {3, "1 99 7", 7},
        {2, std::string(128, '1') + " 7", 7},
        {2, std::string(130, '1') + " 7", 0},  // past the 131 characters looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line + " #" + std::to_string(c.n));
        EXPECT_EQ(zorb::nci_field(c.n, c.line.c_str()), c.value);
    }
}

// Both line-end forms of the fixture must give the two listed tools, a flat and a drill, along
// with the same first and current positions.
TEST(ToolpathScan, FixtureGivesTheSameToolsWithEitherLineEnd) {
    const std::string nci = zorb_test::fixture("toolpath/two_tools.nci");
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        EXPECT_EQ(scan(crlf ? with_crlf(nci) : nci), zorb_test::scan_read);
        const auto& s = zorb::scan_results();
        ASSERT_EQ(s.tool_count, 2);
        const zorb::scan_tool expected[] = {
            {0.5f, 0.0f, 1, 1, 1, zorb::shape_flat},
            {0.25f, 0.0f, 3, 2, 2, zorb::shape_drill},
        };
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(s.tools[i].diameter, expected[i].diameter);
            EXPECT_EQ(s.tools[i].corner_radius, expected[i].corner_radius);
            EXPECT_EQ(s.tools[i].tool_type, expected[i].tool_type);
            EXPECT_EQ(s.tools[i].tool_number, expected[i].tool_number);
            EXPECT_EQ(s.tools[i].d_number, expected[i].d_number);
            EXPECT_EQ(s.tools[i].shape, expected[i].shape);
        }
        EXPECT_TRUE(s.first_position_set);
        EXPECT_EQ(s.first_x, -1.0f);
        EXPECT_EQ(s.first_y, -2.0f);
        EXPECT_EQ(s.current_x, 2.0f);
        EXPECT_EQ(s.current_y, 1.5f);
    }
}

}  // namespace
