// Files as users really leave them: NCI toolpaths and zorb.prm that were
// edited by hand, cut short or written by another program, each taken through
// a whole session of the stand-in host. The session must run to its end with
// every value the user sees a number, and give the outcome of each row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dialog/dialog_harness.hpp"
#include "job/job_settings.hpp"
#include "toolpath/toolpath_scan.hpp"

namespace {

using namespace zorb_test;
using zorb::cam_host::Host;
using zorb::job_settings;

constexpr double big = zorb::empty_box_limit;

// Every number the dialog showed is one, and no text the user saw says nan.
void expect_only_numbers_shown(const Host& host) {
    for (const auto& d : host.displays()) EXPECT_TRUE(std::isfinite(d.real)) << "item " << d.item;
    for (const std::string& line : host.transcript()) {
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    }
}

std::string tool_changes(int count) {
    std::string nci;
    for (int i = 1; i <= count; ++i) {
        nci += "1013\n0 " + std::to_string(i) + ". 0. 1 0 0 0 0 1\n";
        nci += "1001\nT" + std::to_string(i) + " 0 0 " + std::to_string(i) + " " + std::to_string(i) + "\n";
        nci += "1\n0 " + std::to_string(i) + ". 1. -1. 10.\n";
    }
    return nci;
}

class BadInput : public ::testing::Test {
protected:
    void SetUp() override { reset_plugin_state(); }
    work_directory work;
};

TEST_F(BadInput, NciFilesMeasuredShownAndScanned) {
    // The scan before each row fills the tool table with another job's tool.
    work.write_file("OTHER.NCI", "1013\n0 9. 0. 1 0 0 0 0 2\n1001\nT7 0 0 7 7\n");
    const std::string part = fixture("bad_input/part.nci");
    // A tool definition with a 10,000-character parameter line: its numbers
    // are taken and the rest of the line is dropped, so later records still
    // pair up.
    std::string long_line = part;
    long_line.insert(0, "1013\n0 2. 0. 1 0 0 0 0 1 " + std::string(9976, 'X') + "\n");
    struct Case {
        const char* what;
        std::string nci;
        double x_min, x_max, y_min, y_max, z_top, z_bottom;
        double margin_x_max, margin_y_min;
        int scan;         // scan_toolpath's result
        int tools;
        float first_diameter;
    };
    const Case cases[] = {
        {"as the host writes it", part, 0, 100, 0, 10, 5, -20, 1, 1, zorb_test::scan_read, 1, 2},
        {"CR LF line ends", with_crlf(part), 0, 100, 0, 10, 5, -20, 1, 1, zorb_test::scan_read, 1, 2},
        {"a UTF-8 byte-order mark", fixture("bad_input/bom.nci"), 0, 100, 0, 10, 5, -20, 1, 1, zorb_test::scan_read, 1,
         2},
        {"cut short in its last record", fixture("bad_input/truncated.nci"), 0, 100, 0, 10, 0, -20, 1, 1,
         zorb_test::scan_read, 1, 2},
        {"binary garbage", fixture("bad_input/garbage.nci"), big, -big, big, -big, -big, big, 0, 0,
         zorb_test::scan_read, 0, 0},
        {"a 10,000-character line", long_line, 0, 100, 0, 10, 5, -20, 1, 1, zorb_test::scan_read, 1, 2},
        {"150 tool changes: too many for the setup file", tool_changes(150), 1, 150, 1, 1, -1, -1, 75, 0.5,
         zorb_test::scan_too_many_tools, 100, 1},
        {"empty", "", big, -big, big, -big, -big, big, 0, 0, zorb_test::scan_read, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_plugin_state();
        work.write_file("JOB.NCI", c.nci);
        Host host;
        const auto result = run_session_script(host, work,
                                               "nci-directory {work}\nchoose-file {work}JOB.NCI\n"
                                               "dialog zorb\nevent 3 16\nevent 12 16\nevent 10 16\n"
                                               "close confirm\n");
        ASSERT_TRUE(result.ok) << result.error;
        const job_settings& r = zorb::settings();
        EXPECT_EQ(r.x_min, c.x_min);
        EXPECT_EQ(r.x_max, c.x_max);
        EXPECT_EQ(r.y_min, c.y_min);
        EXPECT_EQ(r.y_max, c.y_max);
        EXPECT_EQ(r.z_top, c.z_top);
        EXPECT_EQ(r.z_bottom, c.z_bottom);
        EXPECT_EQ(r.margin_x_max, c.margin_x_max);
        EXPECT_EQ(r.margin_y_min, c.margin_y_min);
        expect_only_numbers_shown(host);

        // The job build's scan of the same file, from a table another job filled.
        const std::string path = work.windows() + "JOB.NCI";
        int scanned = -1;
        in_session(work, [&] {
            zorb::reset_toolpath_scan(1);
            zorb_test::scan_code(zorb::scan_toolpath((work.windows() + "OTHER.NCI").c_str()));
            zorb::reset_toolpath_scan(1);
            scanned = zorb_test::scan_code(zorb::scan_toolpath(path.c_str()));
        });
        EXPECT_EQ(scanned, c.scan);
        const auto& s = zorb::scan_results();
        EXPECT_EQ(s.tool_count, c.tools);
        if (c.tools > 0) {
            EXPECT_EQ(s.tools[0].diameter, c.first_diameter);
            EXPECT_EQ(s.tools[0].tool_number, 1);
            EXPECT_EQ(s.tools[0].shape, zorb::shape_flat);
        }
    }
}

// zorb.prm naming JOB.NCI with allowance X 2, Y 0.25 and a step of 0.5.
std::string parameter_bytes(const work_directory& work) {
    job_settings r{};
    std::snprintf(r.nci_path, sizeof r.nci_path, "%sJOB.NCI", work.windows().c_str());
    r.allowance_x = 2;
    r.allowance_y = 0.25;
    r.nudge_step = 0.5;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

TEST_F(BadInput, ParameterFilesOfAnySizeAndContent) {
    work.write_file("JOB.NCI", fixture("bad_input/part.nci"));
    const std::string good = parameter_bytes(work);
    auto with_double = [&](std::size_t offset, double value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + offset, &value, sizeof value);
        return bytes;
    };
    std::string noise(236, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 151 + 89) % 256);
    constexpr std::size_t allowance_x = 128, allowance_y = 136, step = 200;
    // What a file's double at offset gives: itself when a dialog could have
    // stored it, else the default.
    auto value_in = [](const std::string& bytes, std::size_t offset, double fallback) {
        double v = 0;
        std::memcpy(&v, bytes.data() + offset, sizeof v);
        return zorb::is_usable_length(v) ? v : fallback;
    };
    const double noise_step = value_in(noise, step, 0.1);
    const std::string pattern = "*.NCI";
    struct Case {
        const char* what;
        std::string bytes;
        const char* proposal;  // the chooser's proposal after the work directory: "JOB.NCI" or the pattern
        double allowance_x, allowance_y, step;
    };
    const Case cases[] = {
        {"0 bytes", "", "*.NCI", 0, 0, 0.1},
        {"100 bytes: the path only", good.substr(0, 100), "JOB.NCI", 0, 0, 0.1},
        {"236 bytes", good, "JOB.NCI", 2, 0.25, 0.5},
        {"5000 bytes: the first 236 count", good + std::string(5000 - 236, '\x7F'), "JOB.NCI", 2, 0.25, 0.5},
        {"random bytes", noise, "*.NCI", value_in(noise, allowance_x, 0), value_in(noise, allowance_y, 0),
         std::fabs(noise_step) > 0.0001 ? noise_step : 0.1},
        {"NaN allowance", with_double(allowance_x, std::nan("")), "JOB.NCI", 0, 0.25, 0.5},
        {"infinite allowance", with_double(allowance_y, -HUGE_VAL), "JOB.NCI", 2, 0, 0.5},
        {"1e308 allowance", with_double(allowance_x, 1e308), "JOB.NCI", 0, 0.25, 0.5},
        {"NaN step", with_double(step, std::nan("")), "JOB.NCI", 2, 0.25, 0.1},
        {"infinite step", with_double(step, HUGE_VAL), "JOB.NCI", 2, 0.25, 0.1},
        {"1e308 step", with_double(step, 1e308), "JOB.NCI", 2, 0.25, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_plugin_state();
        work.write_file("zorb.prm", c.bytes);
        Host host;
        const auto result = run_session_script(host, work,
                                               "nci-directory {work}\nnci-extension .NCI\n"
                                               "choose-file {work}JOB.NCI\ndialog zorb\n"
                                               "event 16 16\nmenu 1\nmenu done\nclose confirm\n");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(transcript_count(host, "file chooser opens at " + work.windows() + c.proposal + " "), 1);
        EXPECT_EQ(host.displays_of(7).back().real, c.allowance_x);
        EXPECT_EQ(host.displays_of(8).back().real, c.allowance_y);
        const job_settings& r = zorb::settings();
        EXPECT_EQ(r.nudge_step, c.step);
        EXPECT_EQ(r.x_min, c.step);  // measured from 0, moved one step
        expect_only_numbers_shown(host);
    }
}

}  // namespace
