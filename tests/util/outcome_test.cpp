// The outcome of a step: its value, or its failure with the text, file and
// system code kept whole; asking a failure for its value (or a value for its
// failure) is a fault of the caller that ends the program at once.
#include <gtest/gtest.h>

#include <string>

#include "run/run_texts.hpp"
#include "util/outcome.hpp"

namespace {

zorb::outcome<std::string> named(bool ok) {
    if (!ok) return zorb::fail(zorb::text_cannot_read, "C:\\CAM\\JOB.NCI", 32);
    return std::string("JOB");
}

TEST(Outcome, KeepsTheValueOrTheWholeFailure) {
    const auto value = named(true);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, "JOB");
    EXPECT_EQ(value->size(), 3u);

    const auto failed = named(false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.why().text, &zorb::text_cannot_read);
    EXPECT_STREQ(failed.why().path, "C:\\CAM\\JOB.NCI");
    EXPECT_EQ(failed.why().os_error, 32u);

    // A copy, and an assignment over a value, keep what they were given.
    auto copy = failed;
    ASSERT_FALSE(copy);
    copy = value;
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "JOB");
}

TEST(Outcome, APathTooLongForTheFailureIsCutNotOverrun) {
    const std::string long_path(2 * zorb::failure_path_size, 'A');
    const zorb::failure why = zorb::fail(zorb::text_cannot_write, long_path.c_str());
    EXPECT_EQ(std::string(why.path), long_path.substr(0, zorb::failure_path_size - 1));
}

#if !defined(_WIN32)
// Death tests fork; the Windows build's run under Wine does not.
TEST(OutcomeDeathTest, AFailureHasNoValueAndAValueNoFailure) {
    EXPECT_DEATH((void)*named(false), "");
    EXPECT_DEATH((void)named(true).why(), "");
}
#endif

}  // namespace
