// zorb.prm: the record's 236 bytes, written and read through the host's file
// services.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "dialog/dialog_harness.hpp"
#include "job/job_settings.hpp"
#include "job/parameter_file.hpp"

namespace {

using namespace zorb_test;
using namespace dialog_test;
using zorb::cam_host::Host;
using zorb::job_settings;

// The file the last failure named ("" after a success).
std::string failed_path;

// The read or the write with its answer as the ok flag; the failure tells
// nobody (the run tells it, as message 10004) and names the file.
void parameter_file(std::int32_t direction, job_settings& record, std::uint8_t* ok) {
    const auto done = zorb::parameter_file(direction, record);
    *ok = done ? 1 : 0;
    failed_path = done ? "" : done.why().path;
}

class ParameterFile : public ::testing::Test {
protected:
    void SetUp() override { reset_plugin_state(); }
    dialog_work work;
    Host host;
};

std::string bytes_of(const job_settings& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The record's doubles, in file order.
double* doubles_of(job_settings& r) { return &r.x_min; }
constexpr int double_count = 19;

// Every byte set, the path's bytes after its NUL included; every double a
// different length a dialog could have stored.
job_settings patterned_record() {
    job_settings r;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    std::memcpy(r.nci_path, "C:\\JOBS\\PART1.NCI", 18);  // the rest of the 80 bytes keeps the pattern
    for (int i = 0; i < double_count; ++i) doubles_of(r)[i] = -40.25 + 3.5 * i;
    r.nudge_step = 0.5;
    return r;
}

TEST_F(ParameterFile, WrittenAndReadBackByteForByte) {
    const job_settings written = patterned_record();
    job_settings record = written;
    job_settings read_back{};
    std::uint8_t write_ok = 0, read_ok = 0;
    auto result = run_in_session(host, work, "", [&] {
        parameter_file(zorb::parameter_write, record, &write_ok);
        read_back.nudge_step = 0.5;
        parameter_file(zorb::parameter_read, read_back, &read_ok);
    });
    ASSERT_TRUE(result.ok) << result.error;  // and no stream left open
    EXPECT_EQ(write_ok, 1);
    EXPECT_EQ(read_ok, 1);
    EXPECT_EQ(work.read_file("zorb.prm"), bytes_of(written));
    EXPECT_EQ(bytes_of(read_back), bytes_of(written));
    EXPECT_EQ(bytes_of(record), bytes_of(written));  // the write leaves the record alone
}

TEST_F(ParameterFile, AShortFileFillsOnlyItsOwnBytes) {
    job_settings stored = patterned_record();
    work.write_file("zorb.prm", bytes_of(stored).substr(0, 100));
    job_settings record{};
    record.nudge_step = 0.3;
    record.allowance_x = 7;
    std::uint8_t ok = 0;
    ASSERT_TRUE(run_in_session(host, work, "", [&] { parameter_file(0, record, &ok); }).ok);
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(record.nci_path, "C:\\JOBS\\PART1.NCI");
    EXPECT_EQ(std::memcmp(&record, &stored, 100), 0);
    // Past byte 100 the defaults of the reset: allowance 0, the step kept.
    EXPECT_EQ(record.allowance_x, 0.0);
    EXPECT_EQ(record.z_bottom, zorb::empty_box_limit);
    EXPECT_EQ(record.nudge_step, 0.3);
    EXPECT_EQ(record.box_source, 0);
}

TEST_F(ParameterFile, APathFillingAllEightyBytesIsCutToSeventyNine) {
    job_settings stored = patterned_record();
    std::memset(stored.nci_path, 'A', sizeof stored.nci_path);
    work.write_file("zorb.prm", bytes_of(stored));
    job_settings record{};
    std::uint8_t ok = 0;
    ASSERT_TRUE(run_in_session(host, work, "", [&] { parameter_file(0, record, &ok); }).ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(std::string(record.nci_path), std::string(79, 'A'));
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&record) + 80,
                          reinterpret_cast<const char*>(&stored) + 80, sizeof record - 80),
              0);
}

TEST_F(ParameterFile, ValuesNoDialogCouldStoreTakeTheDefaults) {
    const double defaults[double_count] = {
        zorb::empty_box_limit, zorb::empty_box_limit, -zorb::empty_box_limit,   // x_min, y_min, z_top
        -zorb::empty_box_limit, -zorb::empty_box_limit, zorb::empty_box_limit,  // x_max, y_max, z_bottom
        0, 0, 0, 0, 0, 0, 0, 0, 0,  // allowances, margins
        0.3,                        // nudge_step: the step kept by the reset
        0, 0, 0,                    // centre
    };
    const double bad[] = {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL, 1e308, -1e308, 1.5e38};
    for (double value : bad) {
        SCOPED_TRACE(value);
        // Every field bad at once, and each one alone among good ones.
        for (int only = -1; only < double_count; ++only) {
            job_settings stored = patterned_record();
            for (int i = 0; i < double_count; ++i)
                if (only < 0 || i == only) doubles_of(stored)[i] = value;
            work.write_file("zorb.prm", bytes_of(stored));
            job_settings record{};
            record.nudge_step = 0.3;
            std::uint8_t ok = 0;
            Host fresh;
            ASSERT_TRUE(run_in_session(fresh, work, "", [&] { parameter_file(0, record, &ok); }).ok);
            EXPECT_EQ(ok, 1);
            for (int i = 0; i < double_count; ++i) {
                const bool replaced = only < 0 || i == only;
                EXPECT_EQ(doubles_of(record)[i], replaced ? defaults[i] : doubles_of(stored)[i])
                    << "field " << i << " of " << only;
            }
            EXPECT_STREQ(record.nci_path, stored.nci_path);
            EXPECT_EQ(record.box_source, stored.box_source);
        }
    }
    // The empty box's own limits are values a dialog stores.
    job_settings empty{};
    empty.nudge_step = 0.3;
    std::uint8_t ok = 0;
    in_session(work, [&] { zorb::reset_job_settings(empty, false); });
    work.write_file("zorb.prm", bytes_of(empty));
    job_settings record{};
    record.nudge_step = 0.3;
    in_session(work, [&] { parameter_file(0, record, &ok); });
    EXPECT_EQ(bytes_of(record), bytes_of(empty));
}

TEST_F(ParameterFile, FailuresToOpen) {
    // Unreadable: the defaults stand, the previous step kept.
    work.write_file("zorb.prm", bytes_of(patterned_record()));
    job_settings record{};
    record.nudge_step = 0.3;
    std::uint8_t ok = 1;
    ASSERT_TRUE(run_in_session(host, work, "fail open-read zorb.prm\n",
                               [&] { parameter_file(0, record, &ok); })
                    .ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(record.nci_path[0], '\0');
    EXPECT_EQ(record.x_min, zorb::empty_box_limit);
    EXPECT_EQ(record.nudge_step, 0.3);

    // Not writable: a failure naming the file, nothing written, nothing told.
    Host second;
    job_settings other = patterned_record();
    ok = 1;
    ASSERT_TRUE(run_in_session(second, work, "fail open-write zorb.prm\n",
                               [&] { parameter_file(1, other, &ok); })
                    .ok);
    EXPECT_EQ(ok, 0);
    // By its full path: it is in the CAM system's current directory.
    EXPECT_EQ(failed_path, work.windows() + "zorb.prm");
    EXPECT_TRUE(trace_of(second, "host_show_message").empty())
        << second.transcript_text();
}

TEST_F(ParameterFile, AWriteThatCannotBeCompletedIsReportedAndNotOk) {
    for (const auto& fault : write_faults("zorb.prm")) {
        SCOPED_TRACE(fault.what);
        if (fault.device_full && !work.link_to_full_device("zorb.prm")) continue;
        Host fresh;
        job_settings record = patterned_record();
        std::uint8_t ok = 1;
        ASSERT_TRUE(run_in_session(fresh, work, fault.script, [&] { parameter_file(1, record, &ok); }).ok);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(failed_path, work.windows() + "zorb.prm");
        EXPECT_TRUE(trace_of(fresh, "host_show_message").empty());
        std::error_code ignored;
        std::filesystem::remove(work.native_file("zorb.prm"), ignored);
    }
}

TEST_F(ParameterFile, OtherDirectionsDoNothingAtAll) {
    for (std::int32_t direction : {2, -1, 256}) {
        SCOPED_TRACE(direction);
        Host fresh;
        job_settings record = patterned_record();
        const std::string before = bytes_of(record);
        bool done = false;
        const auto other = [&] { done = static_cast<bool>(zorb::parameter_file(direction, record)); };
        ASSERT_TRUE(run_in_session(fresh, work, "", other).ok);
        EXPECT_TRUE(done);
        EXPECT_EQ(bytes_of(record), before);
        // Only the harness's own hand-back call reached the host.
        EXPECT_EQ(fresh.trace(), std::vector<std::string>{"host_end_plugin()"});
    }
    EXPECT_FALSE(work.has_file("zorb.prm"));
}

}  // namespace
