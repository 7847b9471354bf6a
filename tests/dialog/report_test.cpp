// Telling a failure: the words come from the text table, the file by its
// path, and the operating system's code only in the trace.
#include <gtest/gtest.h>

#include <string>

#include "dialog/dialog_harness.hpp"
#include "dialog/report.hpp"
#include "run/run_texts.hpp"

namespace {

using namespace zorb_test;

TEST(Report, TheMessageNamesTheFileAndTheSystemsCodeGoesToTheTraceOnly) {
    struct Case {
        const zorb::message* text;
        const char* path;
        std::uint32_t os_error;
        const char* shown;  // in the transcript
        const char* trace;  // on standard error; "" for none
        const char* script;  // the user's answer
    };
    const Case cases[] = {
        {&zorb::text_cannot_write, "D:\\QIRO\\WQIRO\\SYSTEM\\CONFIG.INI", 5,
         "prompt: can't write D:\\QIRO\\WQIRO\\SYSTEM\\CONFIG.INI!",
         "zorb: D:\\QIRO\\WQIRO\\SYSTEM\\CONFIG.INI: system error 5\n", "key\n"},
        {&zorb::text_no_stock, "", 0, "prompt: no stock box: measure the toolpath or type its size!", "", "key\n"},
        {&zorb::text_settings_not_saved, "C:\\CAM\\zorb.prm", 0,
         "message 10004: Cannot write the file C:\\CAM\\zorb.prm", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        reset_plugin_state();
        zorb::cam_host::Host host;
        dialog_test::dialog_work work;
        std::string trace;
        const auto result = run_in_session(host, work, c.script, [&] {
            testing::internal::CaptureStderr();
            zorb::report_failure(zorb::fail(*c.text, c.path, c.os_error));
            trace = testing::internal::GetCapturedStderr();
        });
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(transcript_count(host, c.shown), 1) << host.transcript_text();
        EXPECT_EQ(transcript_count(host, "system error"), 0);
        EXPECT_EQ(trace, c.trace);
    }
}

}  // namespace
