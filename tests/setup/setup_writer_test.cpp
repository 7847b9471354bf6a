// The setup file: the typical job byte for byte, and the lines that depend on
// tool types, stock shapes, offsets and the values the writer settles itself.
// The writes run in sessions of the stand-in host, in a work directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "config/verifier_config.hpp"
#include "setup/setup_record.hpp"
#include "setup/setup_writer.hpp"
#include "support/plugin_session.hpp"
#include "util/text.hpp"

namespace {

using zorb::setup;
using zorb::tool_record;

class SetupFile : public ::testing::Test {
protected:
    void SetUp() override {
        work.make_directory("TEMP");
        // The reset leaves fields a job build always sets (and work offsets
        // 6 to 33) as an earlier test left them: start each test from zero.
        auto& r = setup();
        const zorb::setup_record kept = r;
        r = zorb::setup_record{};
        r.tools = kept.tools;
        zorb::reset_setup_record();
        zorb::set_control_filename("D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF");
    }

    // What the fill leaves for the typical job: inches, a 4 x 3 x 1 box from
    // (0, 0, -1), the toolpath starting at (0.5, 0.5), seven work offsets.
    static void fill_typical_job() {
        auto& r = setup();
        r.Units = 0;
        r.stock_count = 1;
        r.stocks[0].lower = {0, 0, -1};
        r.stocks[0].upper = {4, 3, 0};
        r.SpindleOrigin.x = 0.5f;
        r.SpindleOrigin.y = 0.5f;
        for (int i = 0; i < 7; ++i) r.work_offsets[i] = {0, 0, 0};
        r.n_Tools = 3;
        r.tools[1] = tool_record{zorb::type_flat, 1, 0.5f, 0, 0, 0, 0, 0, 1.5f, 1.0f, 0.5f};
        r.tools[2] = tool_record{zorb::type_drill, 2, 0.25f, 0, 0, 0, 57.0f, 0, 1.02f, 0.5f, 0.25f};
        r.diameter_offsets[0] = 0.25f;
        r.diameter_offsets[1] = 0.125f;
    }

    // Writes the setup file in a session whose script is `script`; the
    // writer's outcome.
    bool write(const char* name, const std::string& script = "") {
        bool complete = false;
        zorb_test::in_session(work, [&] { complete = static_cast<bool>(zorb::write_setup_file(name)); }, script);
        return complete;
    }

    // Writes TEMP\JOB.STP and returns its text; fails the test when the
    // writer reports an incomplete file.
    std::string written() {
        EXPECT_TRUE(write("TEMP\\JOB.STP"));
        return work.read_text("TEMP/JOB.STP");
    }

    // The lines of the written file from the one starting with `first` up to
    // the next empty line or the end.
    std::vector<std::string> lines_from(const std::string& first) {
        std::vector<std::string> lines;
        std::istringstream in(written());
        std::string line;
        bool inside = false;
        while (std::getline(in, line)) {
            if (!inside && line.rfind(first, 0) == 0) inside = true;
            if (inside && line.empty()) break;
            if (inside) lines.push_back(line);
        }
        return lines;
    }

    zorb_test::work_directory work;
};

TEST_F(SetupFile, TypicalJobIsWrittenByteForByte) {
    fill_typical_job();
    ASSERT_TRUE(write("TEMP\\JOB.STP"));
    const std::string text = work.read_text("TEMP/JOB.STP");
    EXPECT_EQ(text, zorb_test::fixture("setup/typical_job.STP"));
    EXPECT_EQ(work.read_file("TEMP/JOB.STP"), zorb_test::on_disk(text));
}

TEST_F(SetupFile, UnitsAreWrittenAsTheirWord) {
    fill_typical_job();
    setup().Units = 1;
    EXPECT_EQ(lines_from("Units").front(), "Units = MILLIMETERS");
    setup().Units = 0;
    EXPECT_EQ(lines_from("Units").front(), "Units = INCHES");
}

TEST_F(SetupFile, WriterSettlesHeightSpindleZPlacementAndHolderFromStockZero) {
    struct Case {
        zorb::triple lower, upper;
        double height, spindle_z;
    };
    const Case cases[] = {
        {{0, 0, -1}, {4, 3, 0}, 1.8612097, 32.0},
        // 0.0004 thick: the settled values use 0.001, the line the true size.
        {{0, 0, 0}, {4, 3, 0.0004f}, 0.058856, 0.0004 + 4 * 7.001},
        {{1, 1, 1}, {1, 1, 1.001f}, 0.001, 1.001 + 4 * 0.003},
    };
    for (const Case& c : cases) {
        auto& r = setup();
        r.stock_count = 1;
        r.stocks[0].lower = c.lower;
        r.stocks[0].upper = c.upper;
        r.SpindleOrigin = {0.5f, 0.25f, 99};
        r.Bottom_Z = 0;
        r.ToolHolder = 0;
        written();
        EXPECT_NEAR(r.Default_Height, c.height, 1e-5);
        EXPECT_NEAR(r.SpindleOrigin.z, c.spindle_z, 1e-4);
        EXPECT_EQ(r.SpindleOrigin.x, 0.5f);
        EXPECT_EQ(r.SpindleOrigin.y, 0.25f);
        EXPECT_EQ(r.Bottom_Z, 1);
        EXPECT_EQ(r.ToolHolder, 1);
    }
}

TEST_F(SetupFile, StockLinesByShape) {
    auto& r = setup();
    r.stock_count = 4;
    r.stocks[0] = {zorb::shape_box, {0, 0, 0}, {4, 3, 0.0004f}};
    r.stocks[1] = {zorb::shape_stock, {0, 0, 0}, {1, 1, 1}};
    r.stocks[2] = {zorb::shape_cylinder, {-1, -1, -2}, {1, 1, 0.5f}};
    r.stocks[3] = {7, {0, 0, 0}, {1, 1, 1}};  // no such shape: no item
    const std::vector<std::string> expected = {
        "Stock_Table_Z = 0.0000",
        "STOCK=BOX xyz0=[0.0000,0.0000,0.0000] Lengths=[4.0000,3.0000,0.0004] ",
        "",
    };
    auto lines = lines_from("Stock_Table_Z");
    // lines_from stops at the first empty line: the STOCK shape's line.
    EXPECT_EQ(lines, std::vector<std::string>(expected.begin(), expected.end() - 1));
    const std::string text = written();
    EXPECT_NE(text.find("Lengths=[4.0000,3.0000,0.0004] \n\n"
                        "STOCK=CYLINDER xyz0=[-1.0000,-1.0000,-2.0000] Diameter=2.0000 Height=2.5000 \n"
                        "\n\n[TOOLS]\n"),
              std::string::npos)
        << text;
}

// Found by fuzzing: corners at the ends of the float range gave a size of
// "inf"; a size beyond the range is the largest float, as every value is.
TEST_F(SetupFile, StockSizesBeyondTheFloatRangeAreTheLargestFloat) {
    auto& r = setup();
    r.stock_count = 2;
    r.stocks[0] = {zorb::shape_box, {-3.3e38f, 0, -3.4e38f}, {3.3e38f, 1, 3.4e38f}};
    r.stocks[1] = {zorb::shape_cylinder, {-3.3e38f, 0, -3.4e38f}, {3.3e38f, 1, 3.4e38f}};
    const std::string text = written();
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    const std::string largest = "340282346638528859811704183484516925440.0000";
    EXPECT_NE(text.find("Lengths=[" + largest + ",1.0000," + largest + "]"), std::string::npos) << text;
    EXPECT_NE(text.find("Diameter=" + largest + " Height=" + largest + " "), std::string::npos) << text;
}

TEST_F(SetupFile, ToolLinesByType) {
    struct Case {
        const char* what;
        tool_record holder;
        tool_record tool;
        std::vector<std::string> lines;
    };
    const tool_record no_holder{zorb::type_tholder, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"sphere: D only", no_holder,
         {zorb::type_sphere, 3, 0.5f, 0.1f, 0.2f, 0.3f, 10, 0.4f, 1.5f, 1, 0.5f},
         {"Tool=T3 Type=SPHERE D=0.5000 "}},
        {"flat whose H is 0", no_holder,
         {zorb::type_flat, 1, 0.5f, 0, 0, 0, 0, 0, 0, 1, 0.5f},
         {"Tool=T1 Type=FLAT D=0.5000 Shank_D=0.5000 Shank_H=1.0000 "}},
        {"ball with a tiny shank", no_holder,
         {zorb::type_ball, 4, 0.5f, 0, 0, 0, 0, 0, 1.5f, 0.00001f, 0.5f},
         {"Tool=T4 Type=BALL D=0.5000 H=1.5000 Shank_D=0.5000 "}},
        {"bull and radius carry the corner", no_holder,
         {zorb::type_bull, 5, 0.5f, 0.125f, 0, 0, 0, 0, 1.5f, 1, 0.5f},
         {"Tool=T5 Type=BULL D=0.5000 Corner_r=0.1250 H=1.5000 Shank_D=0.5000 Shank_H=1.0000 "}},
        {"drill alpha 57", no_holder,
         {zorb::type_drill, 2, 0.25f, 0, 0, 0, 57, 0, 1.02f, 0.5f, 0.25f},
         {"Tool=T2 Type=DRILL D=0.2500 Alpha=66.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 "}},
        {"drill alpha 0", no_holder,
         {zorb::type_drill, 2, 0.25f, 0, 0, 0, 0, 0, 1.02f, 0.5f, 0.25f},
         {"Tool=T2 Type=DRILL D=0.2500 Alpha=180.0000 H=1.0200 Shank_D=0.2500 Shank_H=0.5000 "}},
        {"radius carries the corner like bull", no_holder,
         {zorb::type_radius, 7, 0.5f, 0.125f, 0.2f, 0, 30, 0, 1.5f, 1, 0.5f},
         {"Tool=T7 Type=RADIUS D=0.5000 Corner_r=0.1250 H=1.5000 Shank_D=0.5000 Shank_H=1.0000 "}},
        {"dove like chamfer", no_holder,
         {zorb::type_dove, 8, 1, 0.3f, 0.1f, 0, 45, 0, 2, 1, 1},
         {"Tool=T8 Type=DOVE D=1.0000 Tip_R=0.1000 Alpha=90.0000 H=2.0000 Shank_D=1.0000 "
          "Shank_H=1.0000 "}},
        {"chamfer with tip and half tool number", no_holder,
         {zorb::type_chamfer, 100000125, 1, 0, 0.1f, 0, 45, 0, 2, 1, 1},
         {"Tool=T12.5 Type=CHAMFER D=1.0000 Tip_R=0.1000 Alpha=90.0000 H=2.0000 Shank_D=1.0000 "
          "Shank_H=1.0000 "}},
        {"unknown type: number and type word only", no_holder,
         {42, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {"Tool=T6 Type=THOLDER "}},
        {"holder with a diameter", {zorb::type_tholder, -1, 2, 0, 0, 0, 0, 0, 3, 0, 0},
         {zorb::type_sphere, 3, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0},
         {"Tool=THOLDER Type=THOLDER ", "Tool=T3 Type=SPHERE D=0.5000 "}},
        {"holder of another type", {zorb::type_flat, -1, 2, 0, 0, 0, 0, 0, 3, 0, 0},
         {zorb::type_sphere, 3, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0},
         {"Tool=THOLDER Type=FLAT D=2.0000 H=3.0000 ", "Tool=T3 Type=SPHERE D=0.5000 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& r = setup();
        r.n_Tools = 2;
        r.tools[0] = c.holder;
        r.tools[1] = c.tool;
        auto lines = lines_from("Default_Height");
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines);
        // The record keeps its angle exactly.
        EXPECT_EQ(r.tools[1].Alpha, c.tool.Alpha);
    }
}

// F and Beta are kept in the record but written for no type, and every
// type's line carries its number and type word.
TEST_F(SetupFile, NoToolLineCarriesFOrBeta) {
    for (std::int32_t type = -1; type <= zorb::type_dove + 1; ++type) {
        SCOPED_TRACE(type);
        auto& r = setup();
        r.n_Tools = 2;
        r.tools[0] = tool_record{zorb::type_tholder, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // no holder line
        r.tools[1] = tool_record{type, 3, 1, 0.25f, 0.125f, 0.5f, 30, 15, 2, 1, 1};
        const auto lines = lines_from("Default_Height");
        ASSERT_EQ(lines.size(), 2u);
        const std::string& line = lines[1];
        EXPECT_EQ(line.rfind("Tool=T3 Type=", 0), 0u) << line;
        EXPECT_EQ(line.find(" F="), std::string::npos) << line;
        EXPECT_EQ(line.find("Beta="), std::string::npos) << line;
    }
}

TEST_F(SetupFile, AlphaOfTheRecordSurvivesTheWriteUnrounded) {
    auto& r = setup();
    r.n_Tools = 2;
    r.tools[1] = tool_record{zorb::type_drill, 1, 1, 0, 0, 0, 0.1f, 0, 3, 2, 1};
    written();
    EXPECT_EQ(r.tools[1].Alpha, 0.1f);
}

TEST_F(SetupFile, ToolNumberEncoding) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {12, "T12"},          {100000125, "T12.5"}, {200001234, "T12.34"}, {0, "T0"},
        {99999999, "T99999999"}, {100000005, "T0.5"}, {200000005, "T0.05"},
        {-1, "T-1"},
    };
    for (const Case& c : cases) {
        char buffer[32];
        zorb::format_tool_number(buffer, sizeof buffer, c.value);
        EXPECT_STREQ(buffer, c.text) << c.value;
    }
    char small[4];
    zorb::format_tool_number(small, sizeof small, 100000125);
    EXPECT_STREQ(small, "T12");
}

TEST_F(SetupFile, OffsetLines) {
    auto& r = setup();
    r.work_offsets[0] = {1, 2, 3};
    r.work_offsets[1] = {0, 5, 5};  // x = 0: not in use, whatever y and z hold
    r.work_offsets[33] = {-0.5f, 0, 0};
    r.diameter_offsets[0] = 0.25f;
    r.diameter_offsets[1] = -0.0f;
    r.diameter_offsets[99] = -1;
    r.length_offsets[0] = 2;
    r.length_offsets[99] = 0.00001f;
    const std::string text = written();
    const std::string expected_tail =
        "\n[WORK_COORDINATES]\n"
        "G0 = [1.0000,2.0000,3.0000]\n"
        "G33 = [-0.5000,0.0000,0.0000]\n"
        "\n[DIAMETER_OFFSET]\n"
        "D1 = 0.2500\n"
        "D100 = -1.0000\n"
        "\n[LENGTH_OFFSET]\n"
        "H1 = 2.0000\n"
        "H100 = 0.0000\n";
    ASSERT_GE(text.size(), expected_tail.size());
    EXPECT_EQ(text.substr(text.size() - expected_tail.size()), expected_tail);
}

// Control and ABC_modes are the machine control that CONFIG.INI is given
// and reads: empty texts are <none>, axis codes padded to six.
TEST_F(SetupFile, ControlAndAxisCodesAreTheMachineControls) {
    struct Case {
        const char* control;
        const char* abc;
        const char* control_line;
        const char* abc_line;
    };
    const Case cases[] = {
        {"", "+A", "Control = <none>", "ABC_modes =     +A"},
        {"D:\\QIRO\\OTHER.MCF", "-C-B-A", "Control = D:\\QIRO\\OTHER.MCF", "ABC_modes = -C-B-A"},
    };
    for (const Case& c : cases) {
        zorb::set_control_filename(c.control);
        zorb::text::copy(zorb::shared_control().ControlABCcodes, c.abc);
        const auto lines = lines_from("Control");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.control_line);
        EXPECT_EQ(lines[1], c.abc_line);
    }
    EXPECT_EQ(lines_from("ToolLibrary").at(0), "ToolLibrary = <none>");
    // A job build's reset gives both files "+A+B+C" again.
    zorb::reset_setup_record();
    EXPECT_EQ(lines_from("Control").at(1), "ABC_modes = +A+B+C");
}

TEST_F(SetupFile, ResetKeepsTheToolTableAndClearsIt) {
    auto& r = setup();
    tool_record* table = r.tools;
    ASSERT_NE(table, nullptr);
    r.n_Tools = 3;
    r.tools[349] = tool_record{zorb::type_flat, 7, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    r.diameter_offsets[99] = 4;
    zorb::reset_setup_record();
    EXPECT_EQ(r.tools, table);
    EXPECT_EQ(r.n_Tools, 0);
    EXPECT_EQ(r.tools[349].Tool, -1);
    EXPECT_EQ(r.tools[349].Type, zorb::type_tholder);
    EXPECT_EQ(r.tools[349].D, 0.0f);
    EXPECT_EQ(r.diameter_offsets[99], 0.0f);
    EXPECT_EQ(r.Default_Tool, -1);
    EXPECT_EQ(r.Four_AxisMode, -1);
    EXPECT_EQ(r.stocks[0].shape, zorb::shape_box);
    EXPECT_EQ(r.stock_count, 0);
}

TEST_F(SetupFile, OutcomeTellsWhetherTheFileWasWritten) {
    // No such directory, or no name: nothing opened.
    EXPECT_FALSE(write("NOWHERE\\JOB.STP"));
    EXPECT_FALSE(write(""));
}

TEST_F(SetupFile, AFileThatCannotBeCompletedIsReported) {
    for (const auto& fault : zorb_test::write_faults("JOB.STP")) {
        SCOPED_TRACE(fault.what);
        if (fault.device_full && !work.link_to_full_device("TEMP/JOB.STP")) GTEST_SKIP() << "no /dev/full";
        fill_typical_job();
        EXPECT_FALSE(write("TEMP\\JOB.STP", fault.script));
    }
}

}  // namespace
