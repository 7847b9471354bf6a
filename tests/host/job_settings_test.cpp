// The job settings reset, run in sessions of the stand-in host, which holds
// the unit flag.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "job/job_settings.hpp"
#include "support/plugin_session.hpp"

namespace {

// reset_job_settings in a session with the host in millimetres (metric) or inches.
void reset_in_session(zorb::job_settings& record, bool fresh_step, bool metric) {
    // A new work directory per call, so no session sees files left by an earlier one.
    zorb_test::work_directory work;
    // The option string picks the host's unit flag for this session only; the reset runs inside
    // the session so it reads that flag.
    zorb_test::in_session(work, [&] { zorb::reset_job_settings(record, fresh_step); },
                          metric ? "metric on" : "metric off");
}

TEST(JobSettings, ResetEmptiesTheBoxWithTheExactCrossedLimits) {
    zorb::job_settings record;
    // Filling every byte with 0x5A makes any field the reset leaves alone show the fill rather
    // than a zero that could pass by chance.
    std::memset(&record, 0x5A, sizeof record);
    // Nonzero totals, so the two zero checks at the end prove the reset cleared them.
    zorb::box_move_totals() = {1, 2, 3};
    reset_in_session(record, true, false);
    std::uint64_t bits;
    // Comparing raw bits, not doubles, demands the exact value; the pattern for x_max differs from
    // x_min only in the top bit, the sign of a double.
    std::memcpy(&bits, &record.x_min, sizeof bits);
    EXPECT_EQ(bits, 0x47D2CED32A16A1B0u);
    std::memcpy(&bits, &record.x_max, sizeof bits);
    EXPECT_EQ(bits, 0xC7D2CED32A16A1B0u);
    EXPECT_EQ(record.y_min, record.x_min);
    EXPECT_EQ(record.z_bottom, record.x_min);
    EXPECT_EQ(record.y_max, record.x_max);
    EXPECT_EQ(record.z_top, record.x_max);
    EXPECT_EQ(record.nci_path[0], '\0');
    // Index 79 is checked as well as index 0: the fill would leave 0x5A there if only a terminator
    // were written.
    EXPECT_EQ(record.nci_path[79], '\0');
    EXPECT_EQ(record.allowance_x, 0.0);
    EXPECT_EQ(record.box_source, 0);
    EXPECT_EQ(record.nudge_step, 0.1);
    EXPECT_EQ(zorb::box_move_totals().x, 0.0);
    EXPECT_EQ(zorb::box_move_totals().z, 0.0);
}

TEST(JobSettings, NudgeStepIsSetAfreshOrKeptUnlessTiny) {
    struct Case {
        bool metric;
        bool fresh;
        double before;
        double after;
    };
    // A fresh step always gives the default, 0.1 in inches or 2.54 in millimetres (the same
    // length). A kept step survives unless it is tiny: 0.0, 0.0001 and -0.00005 are replaced,
    // 0.00011 and -3.0 stay, so the limit lies between 0.0001 and 0.00011 in size.
    const Case cases[] = {
        {0, true, 5.0, 0.1},      {1, true, 5.0, 2.54},    {0, false, 5.0, 5.0},
        {1, false, -3.0, -3.0},   {0, false, 0.0, 0.1},    {1, false, 0.0001, 2.54},
        {1, false, -0.00005, 2.54}, {0, false, 0.00011, 0.00011},
    };
    for (const auto& c : cases) {
        zorb::job_settings record{};
        record.nudge_step = c.before;
        reset_in_session(record, c.fresh, c.metric);
        EXPECT_EQ(record.nudge_step, c.after) << c.before << (c.fresh ? " fresh" : " kept");
    }
}

}  // namespace
