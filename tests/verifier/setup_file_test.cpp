// The setup file: each small fault in a line, a record or the section layout
// is a problem; the values the writer settles from the stock are checked
// within the four decimals the file gives.
#include <gtest/gtest.h>

#include "job_directory.hpp"

namespace {

using namespace verifier_test;

// One fault to plant: the setup file's text `find` is replaced by `replace`, and `problem` must
// then be among the problems found. `what` only labels a failing case.
struct Case {
    const char* what;
    const char* find;
    const char* replace;
    const char* problem;
};

// The one stock record of the job's setup file, with the blank that ends every record line. "nine
// stocks" swaps it for nine copies by literal concatenation, one more than the eight allowed.
#define BOX_LINE "STOCK=BOX xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,1.0000] \n"

const Case broken[] = {
    {"header changed", ";*SETUP FILE  (v2.0", ";*SETUP FILE (v2.0", "PART1.STP line 1: header differs"},
    {"missing key", "Machine_Travels = [0.0000,0.0000,0.0000]\n", "", "Machine_Travels is missing"},
    {"keys swapped", "Bottom_Z = BOTTOM\nToolHolder = ON\n", "ToolHolder = ON\nBottom_Z = BOTTOM\n",
     "Bottom_Z is out of order"},
    {"real with three decimals", "Stock_Table_Z = 0.0000", "Stock_Table_Z = 0.000",
     "Stock_Table_Z = 0.000: not a number written \"%.4f\""},
    {"triple with blanks", "4-AxisOrigin = [0.0000,0.0000,0.0000]", "4-AxisOrigin = [0.0000, 0.0000, 0.0000]",
     "not written \"[%.4f,%.4f,%.4f]\""},
    {"triple of two", "ToolChange_position = [0.0000,0.0000,0.0000]", "ToolChange_position = [0.0000,0.0000]",
     "not written \"[%.4f,%.4f,%.4f]\""},
    {"integer as a real", "Default_Tool = -1", "Default_Tool = -1.0000", "Default_Tool = -1.0000: not an integer"},
    {"word misspelt", "Units = INCHES", "Units = INCH", "Units = INCH: not one of INCHES, MILLIMETERS"},
    {"empty text", "ToolLibrary = <none>", "ToolLibrary = ", "an empty value is written \"<none>\""},
    {"axis codes padded", "ABC_modes = +A+B+C", "ABC_modes =   +A+B", "not three pairs"},
    {"no empty line before a section", "\n[TOOLS]", "[TOOLS]", "an empty line must come before [TOOLS]"},
    {"section missing", "\n[WORK_COORDINATES]\n", "", "section [WORK_COORDINATES] is missing"},
    {"blank line inside a section", "Units = INCHES\n", "Units = INCHES\n\n", "unexpected empty line"},
    {"stock field of a cylinder", "Lengths=[4.0000,3.0000,1.0000] ", "Lengths=[4.0000,3.0000,1.0000] Height=1.0000 ",
     "field Height is not taken by a BOX stock"},
    {"stock without its trailing blank", "Lengths=[4.0000,3.0000,1.0000] \n", "Lengths=[4.0000,3.0000,1.0000]\n",
     "PART1.STP line 16: a record line ends with a blank"},
    {"stock shape unknown", "STOCK=BOX", "STOCK=CUBE", "STOCK=CUBE: not one of STOCK, BOX, CYLINDER"},
    {"stock size negative", "Lengths=[4.0000,", "Lengths=[-4.0000,", "the stock has a side of zero or less"},
    {"stock flat", "Lengths=[4.0000,3.0000,", "Lengths=[4.0000,0.0000,", "the stock has a side of zero or less"},
    {"nine stocks", BOX_LINE, BOX_LINE BOX_LINE BOX_LINE BOX_LINE BOX_LINE BOX_LINE BOX_LINE BOX_LINE BOX_LINE,
     "PART1.STP: 9 stock lines, more than 8"},
    {"stock field missing", " Lengths=[4.0000,3.0000,1.0000] ", " ", "field Lengths is missing"},
    {"no tool", "Tool=T1 Type=FLAT D=0.5000 H=1.5000 Shank_D=0.5000 Shank_H=1.0000 \nTool=T2 Type=DRILL D=0.2500 "
     "Alpha=66.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 \n", "", "PART1.STP: no tool to cut with"},
    {"tool field its type does not take",
     "Type=FLAT D=0.5000 H=", "Type=FLAT D=0.5000 Corner_r=0.0000 H=", "field Corner_r is not taken by a FLAT tool"},
    {"tool fields out of order", "D=0.2500 Alpha=66.0000", "Alpha=66.0000 D=0.2500", "field D is out of order"},
    {"drill without its angle", " Alpha=66.0000", "", "field Alpha is missing"},
    {"tool without its trailing blank", "Shank_H=1.0000 \n", "Shank_H=1.0000\n",
     "PART1.STP line 23: a record line ends with a blank"},
    {"two blanks in a tool line", "Tool=T1 Type", "Tool=T1  Type", "PART1.STP line 23: two blanks in a row"},
    {"tool number without T", "Tool=T1 ", "Tool=1 ", "Tool=1: not a tool number"},
    {"tool type unknown", "Type=FLAT", "Type=ENDMILL", "Type=ENDMILL: not a tool type"},
    {"tool real with two decimals", "H=1.5000", "H=1.50", "H=1.50: not written \"%.4f\""},
    {"negative height written", "H=1.5000", "H=-1.5000", "H=-1.5000: written only when above 0"},
    {"offset numbered from 0", "D1 = 0.2500", "D0 = 0.2500", "D0: numbered outside 1..100"},
    {"offsets out of order", "D1 = 0.2500\nD2 = 0.1250\n", "D2 = 0.1250\nD1 = 0.2500\n",
     "D1: out of order or repeated"},
    {"offset with two decimals", "D1 = 0.2500", "D1 = 0.25", "D1 = 0.25: not written \"%.4f\""},
    {"work offset of two numbers", "[WORK_COORDINATES]\n", "[WORK_COORDINATES]\nG1 = [1.0000,2.0000]\n",
     "G1 = [1.0000,2.0000]: not written"},
    {"line after the length offsets", "[LENGTH_OFFSET]\n", "[LENGTH_OFFSET]\nH1 = 0.5000\nend\n",
     "unexpected line \"end\""},
    {"default height off", "Default_Height = 1.8612", "Default_Height = 1.8700",
     "Default_Height = 1.8700: the stock gives 1.8612"},
    {"spindle height off", "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,31.0000]",
     "SpindleOrigin z 31.0000: the stock gives 32.0000"},
    {"mixed line ends", "[TOOLS]\n", "[TOOLS]\r\n", "PART1.STP line 18: mixed line ends"},
    // The plug-in's field holds 79 characters.
    {"tool library longer than its field", "ToolLibrary = <none>",
     "ToolLibrary = C:\\LIBRARIES\\MILLING\\" "01234567890123456789012345678901234567890123456789012345678",
     "PART1.STP line 19: ToolLibrary = C:\\LIBRARIES\\MILLING\\01234567890123456789012345678901234567890123456789012345678: "
     "80 characters, more than the 79 the value may hold"},
    // The plug-in writes an unmeasured box as +-1e38, in single precision.
    {"stock never measured in Y", "xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,",
     "xyz0=[0.0000,-99999996802856924650656260769173209088.0000,-1.0000] Lengths=[4.0000,"
     "199999993605713849301312521538346418176.0000,",
     "PART1.STP line 16: the stock box was never measured"},
    {"stock beyond 393.7 inches", "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,-400.0000,-1.0000]",
     "PART1.STP line 16: the stock lies beyond any machine's range (393.701 from 0 on an axis)"},
    {"no line end at the end", "[LENGTH_OFFSET]\n", "[LENGTH_OFFSET]", "the file ends without a line end"},
};

#undef BOX_LINE

// Every case starts from a new job directory. Each fault is tested alone, and a problem raised by
// one case cannot satisfy a later one.
TEST(VerifierSetupFile, EachFaultIsAProblem) {
    for (const Case& c : broken) {
        Job_directory job;
        // Applies one edit to the setup file's text; the other job files stay as they are.
        job.apply({File::setup, c.find, c.replace});
        const auto verdict = job.verify();
        // A status of 1 is the verdict for a malformed job. The full report goes with the failure
        // so the wrong or missing problem can be seen.
        EXPECT_EQ(verdict.status, 1) << c.what << "\n" << verdict.report;
        // The status alone would pass for any fault, so this checks that the planted fault is the
        // one reported.
        EXPECT_TRUE(has_text(verdict.findings.problems, c.problem)) << c.what;
    }
}

// What else the format allows: a tool holder line, a cylinder, offsets, a
// stock thinner than the 0.001 floor of the settled values.
TEST(VerifierSetupFile, OtherWellFormedLinesPass) {
    // Each case is a set of edits applied together. The thin-stock case has to move Default_Height
    // and the SpindleOrigin z with the stock, since the first test shows that values off from the
    // stock are problems. A stock of 0.0004 is below the 0.001 floor and still passes.
    const std::vector<std::vector<Edit>> cases = {
        {{File::setup, "Tool=T1 ", "Tool=THOLDER Type=THOLDER \nTool=T1 "}},
        {{File::setup, "[WORK_COORDINATES]\n",
          "[WORK_COORDINATES]\nG0 = [1.0000,0.0000,0.0000]\nG33 = [-1.0000,2.0000,3.0000]\n"},
         {File::setup, "[LENGTH_OFFSET]\n", "[LENGTH_OFFSET]\nH1 = 0.5000\nH100 = 1.0000\n"}},
        {{File::setup, "Lengths=[4.0000,3.0000,1.0000]", "Lengths=[4.0000,3.0000,0.0004]"},
         {File::setup, "Default_Height = 1.8612", "Default_Height = 0.0589"},
         {File::setup, "[0.5000,0.5000,32.0000]", "[0.5000,0.5000,27.0044]"},
         // the drill goes through the thin stock, so that the box and the toolpath meet
         {File::toolpath, "0 2. 1.5 -0.5 -1.", "0 2. 1.5 -0.5 -1.1"}},
        {{File::setup, "STOCK=BOX xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,1.0000] ",
          "STOCK=CYLINDER xyz0=[0.0000,0.0000,-1.0000] Diameter=4.0000 Height=1.0000 "}},
        {{File::setup, "Tool=T2 Type=DRILL D=0.2500 Alpha=66.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 ",
          "Tool=T2 Type=DRILL D=0.2500 Alpha=66.0000 "}},
    };
    // A fresh job per case keeps one case's edits out of the next.
    for (const auto& edits : cases) {
        Job_directory job;
        job.apply(edits);
        const auto verdict = job.verify();
        // No problems at all are allowed, not just a status other than 1. The first edit's
        // replacement names the failing case.
        EXPECT_TRUE(verdict.findings.problems.empty()) << edits[0].replace << "\n" << verdict.report;
    }
}

}  // namespace
