/*
 * Checks two number helpers. decimal_value reads only a leading plain decimal and gives 0 when
 * there is none. to_float narrows a double to a float and clamps values beyond the float range to
 * plus or minus FLT_MAX, so they never become infinity.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "util/numbers.hpp"

namespace {

TEST(Numbers, DecimalValueReadsOnlyDecimalText) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent letter with no digits after it is left unread, so "1e" and "1e+" give 1. Hex,
    // nan and infinity spellings give 0. Reading stops at the first character that cannot continue
    // the number, so "\t7 8" gives 7.
    const Case cases[] = {
        {"  -1.5e2x", -150.0}, {"+3", 3.0},     {".5", 0.5},   {"-.5", -0.5}, {"5.", 5.0},
        {"1e", 1.0},           {"1e+", 1.0},    {"2E-1", 0.2}, {"0x10", 0.0}, {"nan", 0.0},
        {"-inf", 0.0},         {"INFINITY", 0.0}, {".", 0.0},  {"", 0.0},     {"x1", 0.0},
        {"\t7 8", 7.0},
    };
    for (const auto& c : cases) EXPECT_EQ(zorb::numbers::decimal_value(c.text), c.value) << c.text;
}

TEST(Numbers, NarrowingSaturatesToTheLargestFloat) {
    EXPECT_EQ(zorb::numbers::to_float(1.5), 1.5f);
    EXPECT_EQ(zorb::numbers::to_float(3.5e38), FLT_MAX);
    EXPECT_EQ(zorb::numbers::to_float(-3.5e38), -FLT_MAX);
    EXPECT_EQ(zorb::numbers::to_float(zorb::numbers::decimal_value("1e39")), FLT_MAX);
    // HUGE_VAL overflows every float, so it is clamped just as 3.5e38 is.
    EXPECT_EQ(zorb::numbers::to_float(HUGE_VAL), FLT_MAX);
    EXPECT_EQ(zorb::numbers::to_float(3.4028234e38), 3.4028234e38f);
}

}  // namespace
