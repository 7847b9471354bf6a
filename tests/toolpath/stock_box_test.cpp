// The stock box: validity and centre, the two-point pick, the resize.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog/job_settings.hpp"
#include "toolpath/fake_host.hpp"
#include "toolpath/stock_box.hpp"

namespace {

using toolpath_test::bind_fake_host;
using toolpath_test::pick_answer;
using zorb::job_settings;

constexpr double big = zorb::empty_box_limit;

struct limits {
    double x_min, y_min, z_top, x_max, y_max, z_bottom;
};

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
    r.margin_x_min = r.margin_x_max = r.margin_y_min = r.margin_y_max = m;
    r.margin_z_top = r.margin_z_bottom = m;
}

void expect_limits(const job_settings& r, const limits& l) {
    EXPECT_EQ(r.x_min, l.x_min);
    EXPECT_EQ(r.y_min, l.y_min);
    EXPECT_EQ(r.z_top, l.z_top);
    EXPECT_EQ(r.x_max, l.x_max);
    EXPECT_EQ(r.y_max, l.y_max);
    EXPECT_EQ(r.z_bottom, l.z_bottom);
}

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
        r.centre_x = r.centre_y = r.centre_z = 99;
        EXPECT_EQ(zorb::check_stock_box(r), c.valid);
        EXPECT_EQ(r.centre_x, c.cx);
        EXPECT_EQ(r.centre_y, c.cy);
        EXPECT_EQ(r.centre_z, c.cz);
    }
}

TEST(StockBoxPick, TwoPointsSetTheOrderedBoxAndClearTheChangedMargins) {
    struct Case {
        const char* what;
        limits before;
        pick_answer p, q;
        bool result;
        limits after;
        bool x_margins_cleared, y_margins_cleared, z_margins_cleared;
    };
    const Case cases[] = {
        {"corners in any order", {1, 1, 1, 2, 2, 0}, {10, 20, 0, true}, {0, 5, -3, true},
         true, {0, 5, 0, 10, 20, -3}, true, true, true},
        {"level points keep the Z range and clear its margins",
         {1, 1, 4, 2, 2, -6}, {0, 0, 0, true}, {3, 3, 0.00005, true},
         true, {0, 0, 4, 3, 3, -6}, true, true, true},
        {"level points on a box without depth keep the Z margins",
         {1, 1, 4, 2, 2, 4}, {0, 0, 0, true}, {3, 3, 0, true},
         true, {0, 0, 4, 3, 3, 4}, true, true, false},
        {"the same X changes Y and Z only", {1, 1, 1, 2, 2, 0}, {5, 0, 0, true},
         {5.00005, 8, -2, true}, true, {1, 0, 0, 2, 8, -2}, false, true, true},
        {"a box left without X is not valid", {0, 1, 1, 0, 2, 0}, {5, 0, 0, true},
         {5, 8, -2, true}, false, {0, 0, 0, 0, 8, -2}, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& fake = bind_fake_host();
        fake.picks = {c.p, c.q};
        job_settings r = box(c.before);
        set_margins(r, 0.7);
        EXPECT_EQ(zorb::pick_stock_box(r), c.result);
        expect_limits(r, c.after);
        EXPECT_EQ(r.margin_x_min, c.x_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_x_max, c.x_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_y_min, c.y_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_y_max, c.y_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_z_top, c.z_margins_cleared ? 0.0 : 0.7);
        EXPECT_EQ(r.margin_z_bottom, c.z_margins_cleared ? 0.0 : 0.7);
        const std::vector<std::string> calls = {"reset_menu", "clear_prompt", "prompt 10002", "pick",
                                                "prompt 10003", "pick", "clear_prompt"};
        EXPECT_EQ(fake.calls, calls);
    }
}

TEST(StockBoxPick, FirstCornerPickAnswersWithTheCentre) {
    auto& fake = bind_fake_host();
    fake.picks = {{10, 20, 0, true}, {0, 5, -3, true}};
    job_settings r = box({1, 1, 1, 2, 2, 0});
    ASSERT_TRUE(zorb::pick_stock_box(r));
    EXPECT_EQ(r.centre_x, 5);
    EXPECT_EQ(r.centre_y, 12.5);
    EXPECT_EQ(r.centre_z, -1.5);
}

TEST(StockBoxPick, ACancelledPickLeavesTheBoxAndClearsThePrompt) {
    struct Case {
        const char* what;
        std::deque<pick_answer> picks;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"first point cancelled", {{9, 9, 9, false}},
         {"reset_menu", "clear_prompt", "prompt 10002", "pick", "clear_prompt"}},
        {"second point cancelled", {{9, 9, 9, true}, {0, 0, 0, false}},
         {"reset_menu", "clear_prompt", "prompt 10002", "pick", "prompt 10003", "pick",
          "clear_prompt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& fake = bind_fake_host();
        fake.picks = c.picks;
        job_settings r = box({1, 1, 1, 2, 2, 0});
        set_margins(r, 0.7);
        const job_settings before = r;
        EXPECT_FALSE(zorb::pick_stock_box(r));
        EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
        EXPECT_EQ(fake.calls, c.calls);
    }
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bind_fake_host();
        job_settings r = box(c.before);
        set_margins(r, 0.7);
        r.allowance_x = 1.5;
        zorb::resize_stock_box(r, c.lx, c.ly, c.lz);
        expect_limits(r, c.after);
        EXPECT_EQ(r.margin_x_min, 0.7);
        EXPECT_EQ(r.margin_z_bottom, 0.7);
        EXPECT_EQ(r.allowance_x, 1.5);
    }
}

}  // namespace
