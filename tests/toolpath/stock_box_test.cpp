// The stock box: validity and centre, the two-point pick, the resize. Picks
// are answered by the stand-in host from the session's script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "job/job_settings.hpp"
#include "support/plugin_session.hpp"
#include "toolpath/stock_box.hpp"

namespace {

using zorb::job_settings;

// In the empty box of these tests each minimum and Z bottom sit at big and each maximum and Z top
// at −big, so every axis is crossed.
constexpr double big = zorb::empty_box_limit;

// The field order follows the corners: the first three hold the low X and Y with the top Z, the
// last three the high X and Y with the bottom Z.
struct limits {
    double x_min, y_min, z_top, x_max, y_max, z_bottom;
};

// Value-initialising the settings leaves every field other than the six limits at zero.
job_settings box(const limits& l) {
    job_settings r{};
    r.x_min = l.x_min;
    r.y_min = l.y_min;
    r.z_top = l.z_top;
    r.x_max = l.x_max;
    r.y_max = l.y_max;
    r.z_bottom = l.z_bottom;
    return r;
}

// Every margin set, so that a test sees which ones a pick clears.
void set_margins(job_settings& r, double m) {
    // The tests use 0.7, so a cleared margin reads exactly 0.0 and one left alone reads 0.7.
    r.margin_x_min = r.margin_x_max = r.margin_y_min = r.margin_y_max = m;
    r.margin_z_top = r.margin_z_bottom = m;
}

// Picks the box in a session whose script answers the picks; the session
// must end with every answer used. The user's calls go to `calls`.
bool pick(job_settings& r, const std::string& picks, std::vector<std::string>& calls) {
    // Each pick gets its own work directory and host, so neither script answers nor recorded calls
    // carry over between cases.
    zorb_test::work_directory work;
    zorb::cam_host::Host host;
    bool result = false;
    // The lambda writes the result only if the session actually runs it; otherwise pick returns
    // false.
    const auto run = zorb_test::run_in_session(host, work, picks, [&] { result = zorb::pick_stock_box(r); });
    EXPECT_TRUE(run.ok) << run.error;
    // The calls are read after the session has ended, so they are the whole sequence the pick
    // made.
    calls = zorb_test::screen_calls(host);
    return result;
}

// Exact comparison is used on purpose: each expected limit is a picked coordinate or a sum that is
// exact in binary.
void expect_limits(const job_settings& r, const limits& l) {
    EXPECT_EQ(r.x_min, l.x_min);
    EXPECT_EQ(r.y_min, l.y_min);
    EXPECT_EQ(r.z_top, l.z_top);
    EXPECT_EQ(r.x_max, l.x_max);
    EXPECT_EQ(r.y_max, l.y_max);
    EXPECT_EQ(r.z_bottom, l.z_bottom);
}

// The centre each axis is expected to get is its maximum (Z's top) less half the distance between
// its limits, so crossed X 10..0 gives 0 − 5 = −5 and crossed Z top −4, bottom 2 gives −4 − 3 =
// −7. If any axis has both limits zero, counting −0.0, the box is invalid and all three centres
// become 0.
TEST(StockBoxCheck, AnAxisWithBothLimitsZeroIsInvalidAndCentresAtZero) {
    struct Case {
        const char* what;
        limits box;
        bool valid;
        double cx, cy, cz;
    };
    const Case cases[] = {
        {"ordered box", {0, 5, 0, 10, 20, -3}, true, 5, 12.5, -1.5},
        {"X both zero", {0, 5, 2, 0, 20, -3}, false, 0, 0, 0},
        {"Y both zero, negative zero", {1, -0.0, 2, 3, 0.0, -3}, false, 0, 0, 0},
        {"Z both zero", {1, 5, 0, 3, 20, -0.0}, false, 0, 0, 0},
        {"one limit zero is enough", {0, 0, 0, 4, 6, -2}, true, 2, 3, -1},
        {"crossed limits: the half length is taken from the maximum",
         {10, 20, -4, 0, 5, 2}, true, -5, -2.5, -7},
        {"empty box", {big, big, -big, -big, -big, big}, true, -2 * big, -2 * big, -2 * big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        job_settings r = box(c.box);
        // The centres start at 99 so the test can see that the check writes every centre, on an
        // invalid box as well as a valid one.
        r.centre_x = r.centre_y = r.centre_z = 99;
        EXPECT_EQ(zorb::check_stock_box(r), c.valid);
        EXPECT_EQ(r.centre_x, c.cx);
        EXPECT_EQ(r.centre_y, c.cy);
        EXPECT_EQ(r.centre_z, c.cz);
    }
}

// Two picks set each axis to their ordered range and clear that axis's margins. If the two values
// differ by at most 0.0001 (0.00005 or exactly 0.0001), the axis keeps its old limits. The result
// comes from the validity check, so a box left with X at 0..0 returns false even though Y and Z
// were still set.
TEST(StockBoxPick, TwoPointsSetTheOrderedBoxAndClearTheChangedMargins) {
    struct Case {
        const char* what;
        limits before;
        const char* picks;  // the script
        bool result;
        limits after;
        bool x_margins_cleared, y_margins_cleared, z_margins_cleared;
    };
    const Case cases[] = {
        {"corners in any order", {1, 1, 1, 2, 2, 0}, "pick 10 20 0\npick 0 5 -3",
         true, {0, 5, 0, 10, 20, -3}, true, true, true},
        {"level points keep the Z range and clear its margins",
         {1, 1, 4, 2, 2, -6}, "pick 0 0 0\npick 3 3 0.00005",
         true, {0, 0, 4, 3, 3, -6}, true, true, true},
        {"level points on a box without depth keep the Z margins",
         {1, 1, 4, 2, 2, 4}, "pick 0 0 0\npick 3 3 0",
         true, {0, 0, 4, 3, 3, 4}, true, true, false},
        {"the same X changes Y and Z only", {1, 1, 1, 2, 2, 0}, "pick 5 0 0\npick 5.00005 8 -2",
         true, {1, 0, 0, 2, 8, -2}, false, true, true},
        // Exactly the tolerance apart is still the same coordinate.
        {"X exactly 0.0001 apart is kept", {1, 1, 4, 2, 2, -6}, "pick 0 0 0\npick 0.0001 8 -2",
         true, {1, 0, 0, 2, 8, -2}, false, true, true},
        {"Y exactly 0.0001 apart is kept", {1, 1, 4, 2, 2, -6}, "pick 0 0 0\npick 8 0.0001 -2",
         true, {0, 1, 0, 8, 2, -2}, true, false, true},
        {"Z exactly 0.0001 apart is kept", {1, 1, 4, 2, 2, -6}, "pick 0 0 0\npick 8 8 0.0001",
         true, {0, 0, 4, 8, 8, -6}, true, true, false},
        {"a box left without X is not valid", {0, 1, 1, 0, 2, 0}, "pick 5 0 0\npick 5 8 -2",
         false, {0, 0, 0, 0, 8, -2}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        job_settings r = box(c.before);
        set_margins(r, 0.7);
        std::vector<std::string> calls;
        EXPECT_EQ(pick(r, c.picks, calls), c.result);
        expect_limits(r, c.after);
        EXPECT_EQ(r.margin_x_min, c.x_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_x_max, c.x_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_y_min, c.y_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_y_max, c.y_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_z_top, c.z_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_z_bottom, c.z_margins_cleared ? 0.0 : 0.7);
        // Every case expects the same host calls, whatever the pick returns.
        const std::vector<std::string> expected = {
            "host_reset_menu()",          "host_clear_prompt()", "host_show_prompt_id(10002)", "host_pick_point()",
            "host_show_prompt_id(10003)", "host_pick_point()",   "host_clear_prompt()"};
        EXPECT_EQ(calls, expected);
    }
}

// A successful pick also writes the centres, the same way the check does: the corners (10,20,0)
// and (0,5,−3) give 5, 12.5, −1.5.
TEST(StockBoxPick, FirstCornerPickAnswersWithTheCentre) {
    job_settings r = box({1, 1, 1, 2, 2, 0});
    std::vector<std::string> calls;
    ASSERT_TRUE(pick(r, "pick 10 20 0\npick 0 5 -3", calls));
    EXPECT_EQ(r.centre_x, 5);
    EXPECT_EQ(r.centre_y, 12.5);
    EXPECT_EQ(r.centre_z, -1.5);
}

TEST(StockBoxPick, ACancelledPickLeavesTheBoxAndClearsThePrompt) {
    struct Case {
        const char* what;
        const char* picks;  // the script
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"first point cancelled", "pick cancel",
         {"host_reset_menu()", "host_clear_prompt()", "host_show_prompt_id(10002)", "host_pick_point()",
          "host_clear_prompt()"}},
        {"second point cancelled", "pick 9 9 9\npick cancel",
         {"host_reset_menu()", "host_clear_prompt()", "host_show_prompt_id(10002)", "host_pick_point()",
          "host_show_prompt_id(10003)", "host_pick_point()", "host_clear_prompt()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        job_settings r = box({1, 1, 1, 2, 2, 0});
        set_margins(r, 0.7);
        // The copy is taken after the margins are set, so the comparison covers the margins too.
        const job_settings before = r;
        std::vector<std::string> calls;
        EXPECT_FALSE(pick(r, c.picks, calls));
        // A byte comparison of the whole struct shows that a cancelled pick writes no field at
        // all, not even the centres or the first corner.
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
        EXPECT_EQ(calls, c.calls);
    }
}

// A positive length sets that axis to the length, laid out about the axis's centre: X 0..10 with
// length 4 becomes 3..7, and Z 0..−2 with length 6 becomes 2..−4. On an invalid box every centre
// is 0, so X becomes −2..2 and Z becomes 4..−4.
TEST(StockBoxResize, PositiveLengthsResizeAboutTheCentre) {
    struct Case {
        const char* what;
        limits before;
        double lx, ly, lz;
        limits after;
    };
    const Case cases[] = {
        {"X to 4", {0, 0, 0, 10, 6, -2}, 4, 0, 0, {3, 0, 0, 7, 6, -2}},
        {"Y and Z", {0, 0, 0, 10, 6, -2}, 0, 2, 6, {0, 2, 2, 10, 4, -4}},
        {"zero and negative lengths change nothing", {0, 0, 0, 10, 6, -2}, 0, -1, 0,
         {0, 0, 0, 10, 6, -2}},
        {"an invalid box is placed about 0", {0, 0, 0, 0, 6, -2}, 4, 0, 8, {-2, 0, 4, 2, 6, -4}},
        {"a flat axis keeps its place", {5, 0, 0, 5, 6, -2}, 4, 0, 0, {3, 0, 0, 7, 6, -2}},
        // Axes the box does not have yet go to part zero: X and Y about 0,
        // Z down from 0; the others stay as they are.
        {"the empty box", {big, big, -big, -big, -big, big}, 50, 40, 20, {-25, -20, 0, 25, 20, -20}},
        {"one size on the empty box", {big, big, -big, -big, -big, big}, 0, 0, 20, {big, big, 0, -big, -big, -20}},
        {"an empty Z beside a set X and Y", {0, 0, -big, 10, 6, big}, 4, 0, 5, {3, 0, 0, 7, 6, -5}},
        {"crossed limits", {10, 0, 0, 0, 6, -2}, 4, 0, 0, {-2, 0, 0, 2, 6, -2}},
        // A Z of no height (holes drilled to one depth) has its top at part
        // zero when the level lies at or below it, else at the level.
        {"holes to Z -12", {0, 0, -12, 10, 6, -12}, 0, 0, 15, {0, 0, 0, 10, 6, -15}},
        {"a level at part zero", {0, 0, 0, 10, 6, 0}, 0, 0, 15, {0, 0, 0, 10, 6, -15}},
        {"a level above part zero", {0, 0, 3, 10, 6, 3}, 0, 0, 15, {0, 0, 3, 10, 6, -12}},
        {"a level within 0.0001", {0, 0, -11.99995, 10, 6, -12}, 0, 0, 15, {0, 0, 0, 10, 6, -15}},
        {"a Z with height is centred, below zero too", {0, 0, -11, 10, 6, -12}, 0, 0, 15, {0, 0, -4, 10, 6, -19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        job_settings r = box(c.before);
        set_margins(r, 0.7);
        // The allowance and the margins are set only to show that the resize leaves them as they
        // were.
        r.allowance_x = 1.5;
        // In a session that answers nothing: the resize asks the user nothing.
        zorb_test::work_directory work;
        zorb::cam_host::Host host;
        const auto run = zorb_test::run_in_session(host, work, "",
                                                   [&] { zorb::resize_stock_box(r, c.lx, c.ly, c.lz); });
        EXPECT_TRUE(run.ok) << run.error;
        // An empty call list proves that the resize neither prompts nor picks.
        EXPECT_TRUE(zorb_test::screen_calls(host).empty());
        expect_limits(r, c.after);
        EXPECT_EQ(r.margin_x_min, 0.7);
        EXPECT_EQ(r.margin_z_bottom, 0.7);
        EXPECT_EQ(r.allowance_x, 1.5);
    }
}

}  // namespace
