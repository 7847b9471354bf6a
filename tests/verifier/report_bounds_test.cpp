// Every job gets its report, however hostile its files: findings are kept to
// a bound and go by kind into the picture's legend, so the report and the
// picture keep their size; a picture that cannot be made is a problem.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "job_directory.hpp"
#include "text_lines.hpp"

namespace {

using namespace verifier_test;
using zorb::verifier::Findings;

// A PNG's height, from its header chunk.
long png_height(const std::string& png) {
    if (png.size() < 24) return -1;
    long height = 0;
    for (int i = 20; i < 24; ++i) height = height * 256 + static_cast<unsigned char>(png[i]);
    return height;
}

long last_problems(const std::string& report) {
    const std::size_t at = report.rfind("problems: ");
    if (at == std::string::npos || report.back() != '\n') return -1;
    return std::stol(report.substr(at + 10));
}

// `count` more changes to tool T1 after the last move: each finds no tool
// line left for it, a problem of one kind.
std::string tool_changes(int count) {
    std::string more;
    for (int k = 0; k < count; ++k) more += "1001\nFLAT 0 0 1 1 0 0 2000. 10. 0 0. 0. 0. 0. 0. 0. 0 0.\n";
    return more;
}

constexpr long bounded_height = 20 + 520 + 20 + 24 * static_cast<long>(zorb::verifier::max_legend_lines) + 20;

TEST(VerifierBounds, HostileFilesGetAReportWithBoundedMemory) {
    struct Case {
        const char* what;
        Edit edit;
        long at_least;  // problems
    };
    const Case cases[] = {
        {"a tool line of 92,000 blanks", {File::setup, "Tool=T1 ", "Tool=T1" + std::string(92000, ' ')}, 1},
        {"20,000 tool changes", {File::toolpath, "100\n", tool_changes(20000) + "100\n"}, 20000},
        {"46,000 tool changes", {File::toolpath, "100\n", tool_changes(46000) + "100\n"}, 46000},
    };
    long picture_height = 0;
    for (const Case& c : cases) {
        Job_directory job;
        job.apply(c.edit);
        const auto verdict = job.verify();
        const Findings& f = verdict.findings;
        EXPECT_EQ(verdict.status, 1) << c.what;
        EXPECT_GE(f.problem_count, c.at_least) << c.what;
        EXPECT_EQ(last_problems(verdict.report), f.problem_count) << c.what;
        // What is held is bounded, however many findings there are.
        EXPECT_LE(f.problems.size(), Findings::max_listed) << c.what;
        EXPECT_LE(f.problem_groups.size(), Findings::max_groups) << c.what;
        EXPECT_LT(verdict.report.size(), 600000u) << c.what;
        ASSERT_FALSE(verdict.png.empty()) << c.what << "\n" << verdict.report.substr(verdict.report.size() - 2000);
        EXPECT_LE(png_height(verdict.png), bounded_height) << c.what;
        if (c.at_least > 1) {
            if (picture_height == 0) picture_height = png_height(verdict.png);
            EXPECT_EQ(png_height(verdict.png), picture_height) << c.what << ": the legend keeps its size";
        }
    }
}

// The legend names each kind once, with its count and its first finding.
TEST(VerifierBounds, LegendGroupsFindingsByKind) {
    Findings findings;
    for (int k = 1; k <= 3000; ++k)
        findings.problem("T.STP: tool T" + std::to_string(k) + " of the toolpath (T.NCI line " + std::to_string(2 * k) +
                         ") is missing");
    findings.problem("T.STP line 4: Units = INCH: not one of INCHES, MILLIMETERS");
    ASSERT_EQ(findings.problem_groups.size(), 2u);
    EXPECT_EQ(findings.problem_groups[0].count, 3000);
    EXPECT_EQ(findings.problem_groups[0].first, "T.STP: tool T1 of the toolpath (T.NCI line 2) is missing");
    EXPECT_EQ(findings.problem_groups[1].count, 1);
    EXPECT_EQ(findings.problem_count, 3001);
    EXPECT_EQ(findings.problems.size(), Findings::max_listed);

    // The report lists the first ones and says how many more there are.
    const std::string lines = zorb::verifier::findings_lines(findings);
    EXPECT_NE(lines.find("\nnot listed: 2501 more problem(s) and 0 more warning(s)"), std::string::npos);
    EXPECT_EQ(lines.substr(lines.size() - 15), "problems: 3001\n");
}

// A picture that cannot be made is told as a problem, never left out in
// silence.
TEST(VerifierBounds, PictureThatCannotBeMadeIsAProblem) {
    Job_directory job;
    zorb::verifier::Directory dir = job.directory();
    dir.max_picture_bytes = 100000;
    job.write();
    const auto verdict = zorb::verifier::verify_directory(dir);
    EXPECT_EQ(verdict.status, 1);
    EXPECT_TRUE(verdict.png.empty());
    EXPECT_TRUE(has_text(verdict.findings.problems, "the picture PART1.png cannot be made: it would take "));
    EXPECT_EQ(verdict.report.find("\npicture: "), std::string::npos) << verdict.report;
    EXPECT_EQ(last_problems(verdict.report), 1) << verdict.report;
}

// A picture made but not written (its temporary name taken by a directory
// here) is a problem of the report written after it.
TEST(VerifierBounds, PictureThatCannotBeWrittenIsAProblem) {
    Job_directory job;
    const auto verdict = job.verify();
    ASSERT_EQ(verdict.status, 0) << verdict.report;
    const fs::path temp = job.verifier() / "TEMP";
    fs::create_directories(temp / "PART1.png.tmp");
    EXPECT_FALSE(zorb::verifier::write_reports(job.directory(), verdict));
    std::string report = read_bytes(temp / "PART1.txt");
    std::erase(report, '\r');
    EXPECT_EQ(report.find("\npicture: "), std::string::npos) << report;
    const std::string end = "problem: the picture PART1.png cannot be written in TEMP\nproblems: 1\n";
    ASSERT_GE(report.size(), end.size());
    EXPECT_EQ(report.substr(report.size() - end.size()), end) << report;
    EXPECT_FALSE(fs::exists(temp / "PART1.png"));
}

// Volumes tell 0.01% of the stock, in either unit, and keep the files' four
// decimals at least.
TEST(VerifierBounds, VolumesShowAHundredthOfAPercentOfTheStock) {
    const struct {
        double volume, stock;
        const char* text;
    } rows[] = {
        {1.11064, 12.0, "1.1106"},                // 4 x 3 x 1 in
        {0.0412346, 0.04, "0.041235"},            // a small part in inches: 0.000004 in3
        {23034.03261, 64000.0, "23034.0326"},     // millimetres
        {0.00000123456, 0.00001, "0.000001235"},  // a tiny one
    };
    for (const auto& r : rows) EXPECT_EQ(zorb::verifier::volume_text(r.volume, r.stock), r.text) << r.stock;
}

// CIELAB, worked apart from the code's own OKLab: neighbouring tools' colours
// stay apart for the eye.
std::array<double, 3> cielab(const std::array<std::uint8_t, 3>& rgb) {
    double c[3];
    for (int i = 0; i < 3; ++i) {
        const double v = rgb[i] / 255.0;
        c[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

TEST(VerifierBounds, ToolColoursStayApart) {
    const struct {
        int tools;
        double least;  // CIELAB distance; about 2.3 is the least one notices
    } rows[] = {{30, 12}, {100, 8}};
    for (const auto& r : rows) {
        double least = 1e9;
        for (int a = 1; a <= r.tools; ++a)
            for (int b = 1; b < a; ++b) {
                const auto p = cielab(zorb::verifier::tool_rgb(a)), q = cielab(zorb::verifier::tool_rgb(b));
                least = std::min(least, std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
            }
        EXPECT_GE(least, r.least) << r.tools << " tools";
    }
    for (int tool = 1; tool <= 100; ++tool) EXPECT_EQ(zorb::verifier::near_earlier_colour(tool), 0) << tool;
    int near = 0;
    for (int tool = 101; tool <= 254 && near == 0; ++tool)
        if (zorb::verifier::near_earlier_colour(tool) != 0) near = tool;
    ASSERT_GT(near, 0) << "past a hundred, some colours must be near: the pictures mark them";
    // The legend tells the two apart.
    const std::vector<std::pair<int, std::string>> legend = {
        {zorb::verifier::near_earlier_colour(near), "T7 FLAT D=2.0000"}, {near, "T130 BALL D=3.0000"}};
    EXPECT_EQ(zorb::verifier::near_colour_note(near, legend, "striped"), " (striped: its colour is near T7's)");
    EXPECT_EQ(zorb::verifier::near_colour_note(near, {legend[1]}, "dashed"), " (dashed)");
    EXPECT_EQ(zorb::verifier::near_colour_note(7, legend, "striped"), "");
}

}  // namespace
