// Choosing the NCI file and the name shown for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog/dialog_harness.hpp"
#include "job/job_settings.hpp"
#include "dialog/nci_choice.hpp"
#include "host/services.hpp"

namespace {

using namespace zorb_test;
using namespace dialog_test;
using zorb::cam_host::Host;

// The chooser's answer as a flag: 1 when a file was chosen.
std::uint8_t choose(char (&path)[zorb::contract::path_size]) {
    const zorb::outcome<bool> chosen = zorb::choose_nci_file(path);
    // A file counts as chosen only when the outcome succeeded and holds true; a failed outcome or
    // a cancel both give 0.
    return chosen && *chosen ? 1 : 0;
}

class NciChoice : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the plugin state that reset_plugin_state
    // leaves.
    void SetUp() override { reset_plugin_state(); }
    dialog_work work;
    Host host;
};

TEST_F(NciChoice, NamePartKeepsNameAndExtension) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\JOBS\\NC\\PART1.NCI", "PART1.NCI"},
        {"PART1.NCI", "PART1.NCI"},
        {"C:\\JOBS\\PART1", "PART1"},
        {"", ""},
    };
    char text[zorb::contract::path_size];
    // Six bytes hold exactly "A.NCI" and its NUL, so name_part is checked on a buffer with no
    // spare byte.
    char small[6];
    auto result = run_in_session(host, work, "", [&] {
        for (const Case& c : cases) {
            std::snprintf(text, sizeof text, "%s", c.path);
            zorb::name_part(text);
            EXPECT_STREQ(text, c.name) << c.path;
        }
        std::snprintf(small, sizeof small, "%s", "A.NCI");
        zorb::name_part(small);
        EXPECT_STREQ(small, "A.NCI");
        // "C:\X" is four characters; only the part after the last backslash, "X", should remain.
        std::snprintf(small, sizeof small, "%s", "C:\\X");
        zorb::name_part(small);
        EXPECT_STREQ(small, "X");
    });
    ASSERT_TRUE(result.ok) << result.error;
}

TEST_F(NciChoice, TheChoosersStreamIsHandedToTheHostAndClosedAtOnce) {
    // The chooser is expected to open at this wildcard pattern, as the transcript check below
    // confirms.
    char path[zorb::contract::path_size] = "C:\\SOMEWHERE\\*.NCI";
    std::uint8_t ok = 0;
    std::FILE* stream = nullptr;
    // 9 is neither 0 nor 1, so a 0 afterwards shows nci_open was really read.
    std::uint8_t open_after = 9;
    auto result = run_in_session(host, work, "nci-directory {work}\nchoose-file PART1.NCI\n", [&] {
        ok = choose(path);
        // Read inside the session, where the host's stream and open flag are still available.
        stream = *zorb::host::nci_stream();
        open_after = *zorb::host::nci_open();
    });
    ASSERT_TRUE(result.ok) << result.error;  // no stream left open
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(std::string(path), work.windows() + "PART1.NCI");
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(open_after, 0);
    EXPECT_EQ(transcript_count(host, "file chooser opens at C:\\SOMEWHERE\\*.NCI "), 1);
    // Exactly one fclose in the trace means the chooser's stream was closed once.
    EXPECT_EQ(trace_of(host, "fclose(").size(), 1u);
}

TEST_F(NciChoice, ACancelledChooserLeavesThePath) {
    char path[zorb::contract::path_size] = "C:\\JOBS\\PART1.NCI";
    // 7 is a starting value choose cannot return, so a 0 shows the call ran.
    std::uint8_t ok = 7;
    auto result = run_in_session(host, work, "choose-file cancel\n",
                                 [&] { ok = choose(path); });
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ok, 0);
    EXPECT_STREQ(path, "C:\\JOBS\\PART1.NCI");
    EXPECT_EQ(host.variables().nci_open, 0);
    // With no fclose traced, a cancel leaves no stream that needed closing.
    EXPECT_TRUE(trace_of(host, "fclose(").empty());
}

}  // namespace
