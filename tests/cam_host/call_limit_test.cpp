// The runaway guard: a session is stopped after a run of service calls that
// read nothing, however long a session that keeps reading runs.
#include "host_fixture.hpp"

namespace {

using namespace zorb;

class CallLimit : public HostTest {};

TEST_F(CallLimit, CallsThatReadNothingStopTheSession) {
    static int calls;
    calls = 0;
    write_file("BUSY", "");
    fake::session = [] {
        // Stuck: waits for a file that nothing removes. The refused answer
        // after the stop (no such file) lets it return.
        while (fake::file_exists("BUSY")) ++calls;
    };
    host_.set_call_limit(1000);
    const auto result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.returned);
    EXPECT_NE(result.error.find("more than 1000 service calls without reading anything"), std::string::npos)
        << result.error;
    EXPECT_EQ(calls, 1000);
}

TEST_F(CallLimit, ASessionThatKeepsReadingIsNotStopped) {
    // Far more calls than the limit, but every few of them read a line.
    std::string toolpath;
    for (int i = 0; i < 3000; ++i) toolpath += "1\n0 1.5 2.5 -3.5 10.\n";
    write_file("BIG.NCI", toolpath);
    static int records;
    records = 0;
    fake::session = [] {
        std::FILE* f = fake::fopen("BIG.NCI", "r");
        char line[132];
        double x = 0, y = 0, z = 0;
        while (fake::fgets(line, sizeof line, f) && fake::fgets(line, sizeof line, f)) {
            fake::sscanf(line, "%*d%lf%lf%lf", &x, &y, &z);
            fake::sscanf(line, "%*d%lf%lf%lf", &x, &y, &z);
            ++records;
        }
        // A read at the end of the file is no progress; these few are fine.
        for (int i = 0; i < 50; ++i) fake::feof(f);
        fake::fclose(f);
    };
    host_.set_call_limit(100);
    const auto result = run("");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(records, 3000);
}

}  // namespace
