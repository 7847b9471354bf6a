// The stock box lines in the host's drawing and the moving loop, run inside a
// session of the stand-in host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/dialog_harness.hpp"
#include "job/job_settings.hpp"
#include "dialog/nci_choice.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/services.hpp"

namespace {

using namespace zorb_test;
using namespace dialog_test;
using zorb::cam_host::Host;
using zorb::job_settings;

// Each test draws into its own host inside a session, so the host's entity list and call trace
// show what the plug-in stored.
class StockDrawing : public ::testing::Test {
protected:
    void SetUp() override { reset_plugin_state(); }

    // A box X 0..10, Y 0..20, Z top 5, bottom -5 with margins 1..6.
    static job_settings sample_box() {
        // Margins grow the box outward: x 0-1 to 10+2, y 0-3 to 20+4, z top 5+5 and bottom -5-6,
        // so the full stock is x -1..12, y -3..24, z -11..10.
        job_settings r{};
        r.x_min = 0;
        r.x_max = 10;
        r.y_min = 0;
        r.y_max = 20;
        r.z_top = 5;
        r.z_bottom = -5;
        r.margin_x_min = 1;
        r.margin_x_max = 2;
        r.margin_y_min = 3;
        r.margin_y_max = 4;
        r.margin_z_top = 5;
        r.margin_z_bottom = 6;
        r.nudge_step = 0.1;
        return r;
    }

    void draw(const job_settings& r, const std::string& script = "") {
        // Draws without a dialog and with a screen redraw; the optional script, such as "level 7",
        // sets up the host for the drawing.
        auto result = run_in_session(host, work, script, [&] { zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::yes); });
        ASSERT_TRUE(result.ok) << result.error;
    }

    dialog_work work;
    Host host;
};

TEST_F(StockDrawing, TwelveEdgesInOrderWithTheirEntityFields) {
    job_settings r = sample_box();
    draw(r, "level 7\n");
    const auto lines = box_lines(host);
    ASSERT_EQ(lines.size(), 12u);
    // Full stock: x -1..12, y -3..24, z -11..10. Top P0..P3, bottom P4..P7.
    const std::vector<std::string> expected = {
        "(-1, 24, 10)-(12, 24, 10)",   "(12, 24, 10)-(12, -3, 10)",   "(12, -3, 10)-(-1, -3, 10)",
        "(-1, -3, 10)-(-1, 24, 10)",   "(-1, 24, -11)-(12, 24, -11)", "(12, 24, -11)-(12, -3, -11)",
        "(12, -3, -11)-(-1, -3, -11)", "(-1, -3, -11)-(-1, 24, -11)", "(-1, 24, 10)-(-1, 24, -11)",
        "(12, 24, 10)-(12, 24, -11)",  "(12, -3, 10)-(12, -3, -11)",  "(-1, -3, 10)-(-1, -3, -11)",
    };
    // The top rectangle runs from (x min, y max) through (x max, y max), (x max, y min) and (x
    // min, y min) back to the start, the bottom repeats it at z -11, and the last four lines join
    // each top corner to the one below it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& l = lines[i].line;
        EXPECT_EQ(line_text(lines[i]), expected[i]);
        EXPECT_EQ(l.type, 2);
        EXPECT_EQ(l.attribute, 1);
        EXPECT_EQ(l.colour, 10);
        EXPECT_EQ(l.line_style, 1);
        // The level is the host's current level, set to 7 by the script.
        EXPECT_EQ(l.level, 7);
        EXPECT_EQ(l.attribute_20, 0);
        EXPECT_EQ(l.attribute_28, 0);
    }
    // Each store: 1, colour, level, 0, 0, style | tag << 16, 0.
    const auto stores = trace_of(host, "host_store_entity(");
    ASSERT_EQ(stores.size(), 12u);
    // rfind(..., 0) == 0 checks only the start of the first store, which carries the plug-in's tag
    // 999 beside style 1.
    EXPECT_EQ(stores[0].rfind("host_store_entity(1, colour 10, level 7, 0, 0, style 1 tag 999, 0)", 0), 0u)
        << stores[0];
    // screen_redraw::yes asks the host for one redraw after all twelve lines.
    EXPECT_EQ(trace_of(host, "host_redraw_screen").size(), 1u);
}

TEST_F(StockDrawing, InnerBoxOnlyWhenTheAllowancesDoNotSumToZero) {
    struct Case {
        double ax, ay, az;
        std::size_t lines;
    };
    // The case {1, -1, 0} has two non-zero allowances yet sums to zero, so it draws the full box
    // alone.
    const Case cases[] = {{0, 0, 0, 12}, {1, 0, 0, 24}, {1, -1, 0, 12}, {0, 0, 0.5, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ax);
        SCOPED_TRACE(c.az);
        Host fresh;
        job_settings r = sample_box();
        r.allowance_x = c.ax;
        r.allowance_y = c.ay;
        r.allowance_z = c.az;
        auto result = run_in_session(fresh, work, "", [&] { zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::no); });
        ASSERT_TRUE(result.ok) << result.error;
        const auto lines = box_lines(fresh);
        ASSERT_EQ(lines.size(), c.lines);
        // In every case the first twelve lines are the full box in colour 10; the inner box, when
        // drawn, follows in colour 15 and line style 2.
        for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(lines[i].line.colour, 10);
        if (c.lines == 24) {
            for (std::size_t i = 12; i < 24; ++i) {
                EXPECT_EQ(lines[i].line.colour, 15);
                EXPECT_EQ(lines[i].line.line_style, 2);
            }
        }
        // With screen_redraw::no the host is never asked to redraw.
        EXPECT_TRUE(trace_of(fresh, "host_redraw_screen").empty());
    }
    // The inner box is the stock without allowances, inside the full one.
    Host host2;
    job_settings r = sample_box();
    r.allowance_x = 1;
    ASSERT_TRUE(run_in_session(host2, work, "", [&] { zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::no); }).ok);
    const auto lines = box_lines(host2);
    // With allowance X 1 the full box takes the allowance on top of the margin, x 0-1-1 = -2 to
    // 10+2+1 = 13, while the inner box at lines[12] keeps -1..12.
    EXPECT_EQ(line_text(lines[0]), "(-2, 24, 10)-(13, 24, 10)");
    EXPECT_EQ(line_text(lines[12]), "(-1, 24, 10)-(12, 24, 10)");
}

TEST_F(StockDrawing, RedrawingReplacesTheLinesAndErasesEveryTaggedEntity) {
    job_settings r = sample_box();
    r.allowance_z = 1;
    // One line of the user's own that carries the tag, one that does not.
    const std::string script =
        "entity 0 0 0 1 1 1 tag 999\n"
        "entity 0 0 0 2 2 2 tag 5\n";
    // Each flag starts opposite to its expected value, so a lambda that never assigns it fails the
    // test.
    bool present_before = true, present_between = false, present_after = true;
    auto result = run_in_session(host, work, script, [&] {
        present_before = zorb::stock_box_present();
        zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::no);
        // The second drawing replaces the first one's lines instead of adding to them.
        zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::no);
        present_between = zorb::stock_box_present();
    });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(present_before);  // the user's tagged line counts
    EXPECT_TRUE(present_between);
    EXPECT_EQ(box_lines(host).size(), 24u);
    // The 25 entities are the 24 box lines and the user's tag 5 line; the user's own tag 999 line
    // was erased with the box.
    EXPECT_EQ(host.entities().size(), 25u);

    Host second;
    result = run_in_session(second, work, script, [&] {
        // Erasing in a fresh host removes the user's tagged line as well, leaving only the tag 5
        // line.
        zorb::erase_stock_box();
        present_after = zorb::stock_box_present();
    });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(present_after);
    ASSERT_EQ(second.entities().size(), 1u);
    EXPECT_EQ(second.entities()[0].line.tag, 5);
}

TEST_F(StockDrawing, MovingXThreeTimesAddsUpTheTotalsAndKeepsTheMargins) {
    job_settings& r = zorb::settings();
    r = sample_box();
    // Menu 1 moves X up by the step; 0, -1, 7 and 9 move nothing and only show the prompt again,
    // and 11 ends the loop.
    const std::string script =
        "menu 1\nmenu 1\nmenu 1\n"
        "menu 0\nmenu -1\nmenu 7\nmenu 9\n"
        "menu 11\n";
    auto result = run_in_session(host, work, script, [&] { zorb::move_stock_box(r, 0); });
    ASSERT_TRUE(result.ok) << result.error;
    // Three steps of 0.1 move both X edges by 0.3 while the margins stay as they were.
    EXPECT_NEAR(r.x_min, 0.3, 1e-12);
    EXPECT_NEAR(r.x_max, 10.3, 1e-12);
    EXPECT_EQ(r.y_min, 0);
    EXPECT_EQ(r.z_top, 5);
    EXPECT_EQ(r.margin_x_min, 1);
    EXPECT_EQ(r.margin_x_max, 2);
    EXPECT_EQ(transcript_count(host, "prompt: Move step: 0.1000   X 0.0000  Y 0.0000  Z 0.0000"), 1);
    EXPECT_EQ(transcript_count(host, "prompt: Move step: 0.1000   X 0.3000  Y 0.0000  Z 0.0000"), 5);
    // One redraw per move; the loop ends on 11 and no dialog was touched.
    EXPECT_EQ(box_lines(host).size(), 12u);
    // The 36 stores are twelve lines for each of the three moves, yet only the last twelve remain.
    EXPECT_EQ(trace_of(host, "host_store_entity").size(), 36u);
    EXPECT_TRUE(trace_of(host, "host_show_dialog").empty());

    // The totals carry over to the next loop; only the reset clears them.
    Host again;
    // Menus 2, 4 and 6 step X, Y and Z down: the X total falls from 0.3 to 0.2, and y_max and
    // z_bottom each lose 0.1.
    result = run_in_session(again, work, "menu 2\nmenu 4\nmenu 6\nmenu 11\n",
                            [&] { zorb::move_stock_box(r, 0); });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(transcript_count(again, "X 0.2000  Y -0.1000  Z -0.1000"), 1);
    EXPECT_NEAR(r.y_max, 19.9, 1e-12);
    EXPECT_NEAR(r.z_bottom, -5.1, 1e-12);
    // reset_job_settings with true clears the move totals that carry between loops.
    zorb::reset_job_settings(r, true);
    EXPECT_EQ(zorb::box_move_totals().x, 0.0);
}

TEST_F(StockDrawing, NewStepIsAskedWithItsBoundsAndHugeNumbersStayInThePrompt) {
    job_settings& r = zorb::settings();
    r = sample_box();
    // Menu 10 asks for a new step, first 0.25 and then 9e37; menu 3 moves once with 0.25, menu 5
    // twice with 9e37, and 11 ends the loop.
    const std::string script = "menu 10\ninput 0.25\nmenu 3\nmenu 10\ninput 9e37\nmenu 5\nmenu 5\nmenu 11\n";
    auto result = run_in_session(host, work, script, [&] { zorb::move_stock_box(r, 0); });
    ASSERT_TRUE(result.ok) << result.error;
    const auto asks = trace_of(host, "host_input_real(");
    ASSERT_EQ(asks.size(), 2u);
    // The request carries text 10005, the bounds 0.0001 and just under 1e38, and the current step
    // 0.1 as its default.
    EXPECT_EQ(asks[0], "host_input_real(10005, 0.0001, 9.9999999999999979e+37, 0.10000000000000001)");
    EXPECT_EQ(transcript_count(host, "prompt: Move step: 0.2500"), 3);  // after the input, then twice in the loop
    // 9e37 lies inside the bounds, so it is kept as the step.
    EXPECT_EQ(r.nudge_step, 9e37);
    // Two steps of 9e37 along Z: the whole number is in the prompt.
    char expected[200];
    // The expected text is formatted the same way, %.4f of 1.8e38, so the prompt must print the
    // total in full.
    std::snprintf(expected, sizeof expected, "Z %.4f", 1.8e38);
    EXPECT_EQ(transcript_count(host, expected), 1);
}

TEST_F(StockDrawing, ShowingTheToolpathFromTheLoopAndAMissingFile) {
    job_settings& r = zorb::settings();
    r = sample_box();
    std::snprintf(r.nci_path, sizeof r.nci_path, "%sPART1.NCI", work.windows().c_str());
    // Menu 8 plots the toolpath of nci_path from inside the loop; PART1.NCI gives four toolpath
    // entries.
    auto result = run_in_session(host, work, "menu 8\nmenu 11\n", [&] { zorb::move_stock_box(r, 0); });
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(trace_of(host, "host_plot_nci(").size(), 1u);
    EXPECT_EQ(host.toolpath().size(), 4u);

    Host missing;
    std::snprintf(r.nci_path, sizeof r.nci_path, "%sGONE.NCI", work.windows().c_str());
    result = run_in_session(missing, work, "", [&] { zorb::show_toolpath(r.nci_path); });
    ASSERT_TRUE(result.ok) << result.error;
    // The file that has gone is named, by its full path.
    EXPECT_EQ(transcript_count(missing, "message 10001: File not found: " + work.windows() + "GONE.NCI"), 1);
    // Only message 10001 appears, not 10000, and no plot is asked for a missing file.
    EXPECT_EQ(transcript_count(missing, "message 10000"), 0);
    EXPECT_TRUE(trace_of(missing, "host_plot_nci(").empty());
}

TEST_F(StockDrawing, ToolpathIsAFreshPictureOnlyWithoutTheBox) {
    job_settings r = sample_box();
    std::snprintf(r.nci_path, sizeof r.nci_path, "%sPART1.NCI", work.windows().c_str());
    auto result = run_in_session(host, work, "", [&] {
        zorb::show_toolpath(r.nci_path);
        zorb::draw_stock_box(r, zorb::no_dialog, zorb::screen_redraw::no);
        zorb::show_toolpath(r.nci_path);
    });
    ASSERT_TRUE(result.ok) << result.error;
    const auto plots = trace_of(host, "host_plot_nci(");
    ASSERT_EQ(plots.size(), 2u);
    // The plot's flag before ", 0, 0, 1, 0)" is 1 while no box is drawn and 0 once the box lines
    // exist.
    EXPECT_NE(plots[0].find(", 1, 0, 0, 1, 0)"), std::string::npos) << plots[0];
    EXPECT_NE(plots[1].find(", 0, 0, 0, 1, 0)"), std::string::npos) << plots[1];
}

}  // namespace
