// Material removal: tool profiles against values worked out by hand, removed
// volumes against their formulas, the grid's cell sizes, and the checks of
// a cut job (crashes, cuts under the stock, a box away from the toolpath,
// the demo job's volume).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "cutting.hpp"
#include "job_directory.hpp"

namespace {

using namespace verifier_test;
using zorb::verifier::Cutter;
using zorb::verifier::Height_field;
using zorb::verifier::Stock;

Stock box(std::array<double, 3> lower, std::array<double, 3> size, const char* shape = "BOX") {
    Stock s;
    s.shape = shape;
    s.lower = lower;
    s.size = size;
    s.sized = true;
    return s;
}

Cutter cutter(Cutter::Shape shape, double radius, double corner = 0, double angle = 180) {
    Cutter c;
    c.shape = shape;
    c.radius = radius;
    c.corner_radius = corner;
    c.point_angle = angle;
    return c;
}

// Stock X, Y -5..5 and Z -6..0 in cells of 0.1: cell 50's centre is 0.05,
// so cells 50 + k lie 0.1 k from a tool at (0.05, 0.05).
struct Profile_case {
    const char* what;
    Cutter cutter;
    double tip;  // Z of the tip
    struct Point {
        int k;
        double z;  // the height left at 0.1 k from the axis; 0 uncut
    };
    std::vector<Point> points;
};

const Profile_case profiles[] = {
    {"flat, radius 2", cutter(Cutter::flat, 2), -1, {{0, -1}, {19, -1}, {21, 0}}},
    // 3 - sqrt(9 - r^2) above the tip: r 1.8 rises 0.6, r 2.4 rises 1.2,
    // r 2.9 rises 2.232, above the top.
    {"ball, radius 3", cutter(Cutter::ball, 3), -2, {{0, -2}, {18, -1.4}, {24, -0.8}, {29, 0}}},
    // Flat to r 2, then a corner of radius 1: r 2.6 rises 1 - 0.8, r 2.8
    // rises 1 - 0.6.
    {"bull, radius 3, corner 1", cutter(Cutter::bull, 3, 1), -2, {{0, -2}, {15, -2}, {26, -1.8}, {28, -1.6}, {31, 0}}},
    // A 90-degree point rises as far as it reaches out.
    {"drill, 90-degree point", cutter(Cutter::drill, 3, 0, 90), -4, {{0, -4}, {10, -3}, {25, -1.5}, {31, 0}}},
    // 60 degrees: r / tan 30 = 1.7321 r.
    {"drill, 60-degree point", cutter(Cutter::drill, 2, 0, 60), -4, {{0, -4}, {10, -2.2679}, {19, -0.7091}}},
    {"drill without a point angle cuts flat", cutter(Cutter::drill, 2, 0, 180), -1, {{0, -1}, {19, -1}, {21, 0}}},
};

TEST(VerifierCutting, ToolProfilesPlungedAndMovedOnce) {
    for (const Profile_case& c : profiles) {
        // Plunged at (0.05, 0.05): the profile along the row. Moved once
        // along X through (0.05, 0.05): the same profile across the slot.
        Height_field plunged(box({-5, -5, -6}, {10, 10, 6}), 0.1);
        plunged.cut_level(c.cutter, 0.05, 0.05, 0.05, 0.05, c.tip, 1);
        Height_field moved(box({-5, -5, -6}, {10, 10, 6}), 0.1);
        moved.cut_level(c.cutter, -2.05, 0.05, 2.15, 0.05, c.tip, 1);
        ASSERT_EQ(plunged.columns(), 100) << c.what;
        for (const auto& p : c.points) {
            EXPECT_NEAR(plunged.height(50 + p.k, 50), p.z, 1e-4) << c.what << ", plunged, r " << 0.1 * p.k;
            EXPECT_NEAR(plunged.height(50 - p.k, 50), p.z, 1e-4) << c.what << ", plunged, r " << -0.1 * p.k;
            EXPECT_NEAR(moved.height(50, 50 + p.k), p.z, 1e-4) << c.what << ", moved, across " << 0.1 * p.k;
            EXPECT_EQ(moved.cut_by(50, 50 + p.k) == Height_field::uncut, p.z == 0) << c.what << " " << p.k;
        }
    }
}

// A straight slot at constant depth: its length times the cross-section,
// plus the two ends that make one whole plunge.
TEST(VerifierCutting, SlotVolumeMatchesItsFormula) {
    struct Slot {
        const char* what;
        Cutter cutter;
        double tip;
        double volume;
    };
    const double pi = std::numbers::pi;
    // Ball of radius 3, tip 2 deep: a circle's segment 1 from the centre,
    // 9 acos(1/3) - sqrt 8, along 20; the ends a cap of height 2,
    // pi 4 (9 - 2) / 3.
    const double segment = 9 * std::acos(1.0 / 3) - std::sqrt(8.0);
    const Slot slots[] = {
        {"flat, radius 2, 3 deep", cutter(Cutter::flat, 2), -3, (20 * 4 + pi * 4) * 3},
        {"ball, radius 3, 2 deep", cutter(Cutter::ball, 3), -2, 20 * segment + pi * 4 * 7 / 3},
        // A 90-degree drill 2 deep: a triangle of area 4 along 20, the ends
        // a cone of radius and height 2.
        {"drill, 90-degree point, 2 deep", cutter(Cutter::drill, 3, 0, 90), -2, 20 * 4 + pi * 4 * 2 / 3},
    };
    for (const Slot& s : slots) {
        Height_field field(box({0, 0, -10}, {40, 20, 10}), 0.1);
        const Height_field::Cut cut = field.cut_level(s.cutter, 10, 10, 30, 10, s.tip, 1);
        EXPECT_NEAR(cut.removed, s.volume, 0.01 * s.volume) << s.what;
        EXPECT_FALSE(cut.below_bottom) << s.what;
        // Once cut, the same move takes nothing.
        EXPECT_EQ(field.cut_level(s.cutter, 10, 10, 30, 10, s.tip, 1).removed, 0) << s.what;
    }
}

TEST(VerifierCutting, RampsPlungesAndTheBottom) {
    const Cutter flat = cutter(Cutter::flat, 1);
    Height_field field(box({0, 0, -2}, {20, 10, 2}), 0.05);
    // A ramp from (5, 5, 0) to (15, 5, -1): over (x, 5.025) the lowest the
    // tool reaches is at the furthest centre covering it, X + 0.9997 (at
    // most 15), a tenth of its way from 5 deep.
    field.cut_line(flat, {5, 5, 0}, {15, 5, -1}, 1);
    EXPECT_NEAR(field.height(101, 100), -0.1075, 1e-4) << "X 5.075";
    EXPECT_NEAR(field.height(199, 100), -0.5975, 1e-4) << "X 9.975";
    EXPECT_NEAR(field.height(299, 100), -1, 1e-4) << "X 14.975";
    EXPECT_NEAR(field.height(319, 100), -1, 1e-4) << "X 15.975, under the tool at the end";
    // Straight down at the end to under the bottom: cut to the bottom and told.
    const auto plunge = field.cut_line(flat, {15, 5, 1}, {15, 5, -3}, 1);
    EXPECT_TRUE(plunge.below_bottom);
    EXPECT_NEAR(plunge.removed, std::numbers::pi * 1, 0.05) << "a disc one unit deeper, to the bottom";
    EXPECT_FLOAT_EQ(field.height(300, 100), -2);
    // Under the bottom beside the stock is not under the stock.
    EXPECT_FALSE(field.cut_line(flat, {30, 5, -3}, {40, 5, -3}, 1).below_bottom);
}

// A ramp falling 0.1 a unit, from (0.05, 0.05, 0) to (10.05, 0.05, -1):
// over the cell at 5 along it, `across` from it, each shape reaches lowest
// a little ahead of the cell, where its rise first outgrows the fall.
TEST(VerifierCutting, RampsReachTheLowestOfEachShape) {
    struct Ramp {
        const char* what;
        Cutter cutter;
        int across;  // cells of 0.1
        double z;
    };
    const Ramp ramps[] = {
        // Ahead by u: 0.1 sqrt(1 / 1.01), then -0.1 (5 + u) + 1 - sqrt(1 - u^2).
        {"ball, radius 1, over the path", cutter(Cutter::ball, 1), 0, -0.5050},
        // Past the core by v: v / sqrt(0.25 - v^2) = 0.1, v = 0.04975.
        {"bull, radius 1, corner 0.5, over the path", cutter(Cutter::bull, 1, 0.5), 0, -0.5525},
        // A 90-degree point 0.5 across: ahead by 0.05 / sqrt(0.99).
        {"drill, 90-degree point, 0.5 across", cutter(Cutter::drill, 1, 0, 90), 5, -0.0025},
        // A flat tool: its far edge, sqrt(1 - 0.25) ahead.
        {"flat, radius 1, 0.5 across", cutter(Cutter::flat, 1), 5, -0.5866},
    };
    for (const Ramp& r : ramps) {
        Height_field field(box({0, -5, -3}, {11, 10, 3}), 0.1);
        field.cut_line(r.cutter, {0.05, 0.05, 0}, {10.05, 0.05, -1}, 1);
        EXPECT_NEAR(field.height(50, 50 + r.across), r.z, 2e-4) << r.what;
    }
}

TEST(VerifierCutting, CylinderStockIsMaskedToItsCircle) {
    Height_field field(box({0, 0, 0}, {10, 10, 4}, "CYLINDER"), 0.05);
    EXPECT_NEAR(field.stock_volume(), std::numbers::pi * 25 * 4, 0.005 * std::numbers::pi * 25 * 4);
    EXPECT_EQ(field.cut_by(0, 0), Height_field::outside);
    const Cutter flat = cutter(Cutter::flat, 0.5);
    EXPECT_EQ(field.cut_level(flat, 0.5, 0.5, 0.5, 0.5, 1, 1).removed, 0) << "a corner of the box is not stock";
    EXPECT_GT(field.cut_level(flat, 5, 5, 5, 5, 1, 1).removed, 0);
}

TEST(VerifierCutting, CellSizeFollowsTheResolutionWithinTheCap) {
    struct Size {
        const char* resolution;
        double longer, shorter;
        std::size_t cap;
        double cell;  // 0: only checked against the cap
    };
    const Size sizes[] = {
        {"COARSE", 100, 50, zorb::verifier::max_cells, 1},
        {"MEDIUM", 100, 50, zorb::verifier::max_cells, 0.5},
        {"FINE", 100, 50, zorb::verifier::max_cells, 0.25},
        {"SUPERFINE", 100, 50, zorb::verifier::max_cells, 0.125},
        {"HIPERFINE", 100, 50, zorb::verifier::max_cells, 0.5},  // unknown: MEDIUM
        {"", 100, 50, zorb::verifier::max_cells, 0.5},
        {"SUPERFINE", 100, 100, 10000, 0},
        {"SUPERFINE", 1000, 1, 5000, 0},
    };
    for (const Size& s : sizes) {
        const double cell = zorb::verifier::cell_size_for(s.resolution, s.longer, s.shorter, s.cap);
        if (s.cell > 0) {
            EXPECT_DOUBLE_EQ(cell, s.cell) << s.resolution;
        }
        EXPECT_LE(std::ceil(s.longer / cell) * std::ceil(s.shorter / cell), static_cast<double>(s.cap))
            << s.resolution << " " << s.longer << " x " << s.shorter;
    }
    // The largest grid is the cap, whatever the stock.
    const double cell = zorb::verifier::cell_size_for("SUPERFINE", 5000, 5000);
    const Height_field field(box({0, 0, 0}, {5000, 5000, 1}), cell);
    EXPECT_LE(static_cast<std::size_t>(field.columns()) * field.rows(), zorb::verifier::max_cells);
}

// The typical job (inches; box 0..4 x 0..3, Z -1..0; the flat tool at
// -0.25, the drill to -1) with its stock box moved or its rapids changed.
struct Job_case {
    const char* what;
    std::vector<Edit> edits;
    const char* warning;  // none: no warning at all
    const char* problem;  // none: no problem
};

const Job_case job_cases[] = {
    {"the typical job: rapids above the stock, every feed move cuts", {}, nullptr, nullptr},
    // The next tool's first rapid starts above the stock: a tool change
    // retracts.
    {"a rapid down into the stock",
     {{File::toolpath, "0 0.5 2.5 0.5", "0 0.5 2.5 -0.5"}},
     "PART1.NCI line 15: 1 rapid move(s) run through the stock (a crash on the machine), the first from 0.5000, "
     "2.5000, -0.2500 to 0.5000, 2.5000, -0.5000",
     nullptr},
    // The first move comes from above the stock, and so does the drill's.
    {"a box set too high: the rapids down to Z 0.5 run into it",
     {{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,0.0000,0.0000]"},
      {File::setup, "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,33.0000]"}},
     "PART1.NCI line 5: 2 rapid move(s) run through the stock (a crash on the machine), the first from above the "
     "stock to 0.5000, 0.5000, 0.5000",
     nullptr},
    {"a box picked too low: the drill goes under it",
     {{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,0.0000,-0.7500]"},
      {File::setup, "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,32.2500]"}},
     "PART1.NCI line 25: 1 feed move(s) cut below the stock's bottom Z -0.7500, the first to Z -1.0000",
     nullptr},
    {"a box below the toolpath: the flat tool's moves cut air",
     {{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,0.0000,-1.2500]"},
      {File::setup, "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,31.7500]"}},
     "PART1.NCI line 7: 4 of 6 feed move(s) (66.7%) cut only air",
     nullptr},
    {"a box away from the toolpath",
     {{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[10.0000,10.0000,-1.0000]"}},
     "feed move(s) end outside the stock box",
     "PART1.NCI: every one of the 6 feed move(s) cuts air: the stock box and the toolpath do not meet"},
    {"a box far below the toolpath: every feed move cuts air",
     {{File::setup, "xyz0=[0.0000,0.0000,-1.0000]", "xyz0=[0.0000,0.0000,-5.0000]"},
      {File::setup, "SpindleOrigin = [0.5000,0.5000,32.0000]", "SpindleOrigin = [0.5000,0.5000,28.0000]"}},
     "PART1.NCI line 7: 6 of 6 feed move(s) (100.0%) cut only air",
     "PART1.NCI: every one of the 6 feed move(s) cuts air: the stock box and the toolpath do not meet"},
};

TEST(VerifierCutting, CutJobReportsCrashesCutsUnderTheStockAndAir) {
    for (const Job_case& c : job_cases) {
        Job_directory job;
        job.apply(c.edits);
        const auto verdict = job.verify();
        if (c.warning) {
            EXPECT_TRUE(has_text(verdict.findings.warnings, c.warning)) << c.what;
        } else {
            EXPECT_TRUE(verdict.findings.warnings.empty()) << c.what << "\n" << verdict.report;
        }
        if (c.problem) {
            EXPECT_TRUE(has_text(verdict.findings.problems, c.problem)) << c.what;
        } else {
            EXPECT_TRUE(verdict.findings.problems.empty()) << c.what << "\n" << verdict.report;
        }
        EXPECT_EQ(verdict.png.rfind("\x89PNG\r\n\x1a\n", 0), 0u) << c.what;
    }
}

// The demo job (examples/DEMO.NCI; its setup file as the plug-in writes it
// in the demo: box X, Y -12..72 x -12..52, Z -13..-1). How deep below the
// top its toolpath leaves the stock at (x, y), worked out from its moves.
double demo_depth(double x, double y) {
    double depth = 0;
    const auto reach = [&](double z) { depth = std::max(depth, -1 - z); };
    // Outside distance to a rectangle (negative inside: minus the distance
    // to its edge).
    const auto outside = [](double px, double py, double x0, double x1, double y0, double y1) {
        const double dx = std::max({x0 - px, 0.0, px - x1}), dy = std::max({y0 - py, 0.0, py - y1});
        if (dx > 0 || dy > 0) return std::hypot(dx, dy);
        return -std::min({px - x0, x1 - px, py - y0, y1 - py});
    };
    // 10 mm flat end mill: the outline 5 outside the part 0..60 x 0..40
    // (rounded corners) at -5; the last pass around -5..65 x -5..45 at -10.
    const double part = outside(x, y, 0, 60, 0, 40);
    if (part >= 0 && part <= 10) reach(-5);
    if (std::fabs(outside(x, y, -5, 65, -5, 45)) <= 5) reach(-10);
    // Into the outline: from (0, -15, 2) to (0, -5, -5); the lowest the tool
    // reaches over (x, y) is at the furthest centre that covers it.
    if (std::fabs(x) <= 5) {
        const double w = std::sqrt(25 - x * x);
        const double centre = std::min(-5.0, y + w);
        if (centre >= std::max(-15.0, y - w)) reach(2 - 0.7 * (centre + 15));
    }
    // 6 mm drill, Alpha 66: a 114-degree point, tip at -12, four holes.
    for (const auto& [hx, hy] : {std::pair{10.0, 10.0}, {50.0, 10.0}, {50.0, 30.0}, {10.0, 30.0}}) {
        const double r = std::hypot(x - hx, y - hy);
        if (r <= 3) reach(-12 + r / std::tan(57 * std::numbers::pi / 180));
    }
    // 6 mm ball mill, tip at -3: circles of radius 10 and 6 about (30, 20)
    // and the step between them along Y 20 from X 20 to 24.
    const double rho = std::hypot(x - 30, y - 20);
    const double along = std::clamp(x, 20.0, 24.0);
    const double d = std::min({std::fabs(rho - 10), std::fabs(rho - 6), std::hypot(x - along, y - 20)});
    if (d <= 3) reach(-3 + 3 - std::sqrt(9 - d * d));
    return depth;
}

TEST(VerifierCutting, DemoJobCutsCleanlyAndRemovesItsVolume) {
    Job_directory job;
    job.apply({File::config, "PART1.RVP", "DEMO.RVP"});
    // The finest grid: cells are cut or not by their centres, so each edge
    // of a cut may be off by up to half a cell, here 0.05 mm.
    job.apply({File::config, "QiroRes = MEDIUM", "QiroRes = SUPERFINE"});
    job.setup.clear();
    job.toolpath.clear();
    job.write();
    write_bytes(job.verifier() / "TEMP" / "DEMO.STP", fixture("DEMO.STP"));
    write_bytes(job.verifier().parent_path().parent_path() / "JOBS" / "DEMO.NCI",
                read_bytes(fs::path(ZORB_SOURCE_DIR) / "examples" / "DEMO.NCI"));
    const auto verdict = zorb::verifier::verify_directory(job.directory());
    EXPECT_EQ(verdict.status, 0) << verdict.report;
    EXPECT_TRUE(verdict.findings.warnings.empty()) << verdict.report;

    double expected = 0;
    const double step = 0.05;
    for (double x = -12 + step / 2; x < 72; x += step)
        for (double y = -12 + step / 2; y < 52; y += step) expected += demo_depth(x, y) * step * step;
    const std::string line = "\nremoved: ";
    const std::size_t at = verdict.report.find(line);
    ASSERT_NE(at, std::string::npos) << verdict.report;
    const double removed = std::stod(verdict.report.substr(at + line.size()));
    EXPECT_NEAR(removed, expected, 0.01 * expected) << verdict.report;
    EXPECT_NE(verdict.report.find("\nair: 0 of 24 feed move(s) cut nothing; crash: 0 rapid move(s)"),
              std::string::npos)
        << verdict.report;
    EXPECT_NE(verdict.report.find("\npicture: DEMO.png\n"), std::string::npos) << verdict.report;
}

TEST(VerifierCutting, PictureIsAPngOfThePartAndItsLegend) {
    Job_directory job;
    const auto verdict = job.verify();
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), verdict));
    const std::string png = read_bytes(job.verifier() / "TEMP" / "PART1.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The header's width and height, big-endian.
    const auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(word(16), 800u);
    EXPECT_GT(word(20), 300u) << "the part and its legend";
    EXPECT_NE(read_bytes(job.verifier() / "TEMP" / "PART1.txt").find("picture: PART1.png"), std::string::npos);

    // A job without a stock to cut leaves no picture of the last one.
    job.apply({File::setup, "STOCK=BOX xyz0=[0.0000,0.0000,-1.0000] Lengths=[4.0000,3.0000,1.0000] ", ""});
    const auto uncut = job.verify();
    ASSERT_TRUE(uncut.png.empty()) << uncut.report;
    ASSERT_TRUE(zorb::verifier::write_reports(job.directory(), uncut));
    EXPECT_FALSE(fs::exists(job.verifier() / "TEMP" / "PART1.png"));
    EXPECT_EQ(read_bytes(job.verifier() / "TEMP" / "PART1.txt").find("picture:"), std::string::npos);
}

// Small jobs in millimetres, each a row with an answer worked out by hand:
// crashes counted, the volume removed, the warnings of moves not cut.
std::string tool_change(int number, double diameter, int type = 1) {
    return "1013\n0 " + std::to_string(diameter) + " 0. " + std::to_string(number) + " 0 0 0 0 " +
           std::to_string(type) + "\n1001\nT" + std::to_string(number) + " 0 0 " + std::to_string(number) + " " +
           std::to_string(number) + " 0 0 0. 0. 0 0. 0. 0. 0. 0. 0. 0 0.\n";
}
std::string rapid(double x, double y, double z) {
    return "0\n0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
}
std::string feed(double x, double y, double z) {
    return "1\n0 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " 100.\n";
}

struct Cut_row {
    const char* what;
    const char* resolution;
    const char* stock;  // the STOCK line's box
    const char* tools;  // the setup file's tool lines
    std::string toolpath;
    long crashes;           // -1: not checked
    double removed;         // cubic mm; < 0: not checked
    const char* warning;    // a warning that must be told
    const char* not_there;  // a text the report must not hold
};

const double pi = std::numbers::pi;
const char* const flat_d10 = "Tool=T1 Type=FLAT D=10.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \n";
const char* const two_tools =
    "Tool=T1 Type=FLAT D=10.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \n"
    "Tool=T2 Type=DRILL D=10.0000 Alpha=66.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \n";
// A 114-degree point 5 in radius rises 5 / tan 57 = 3.2470 to its full
// width: a hole 10 deep holds a cone of that height and a cylinder above it.
const double point_height = 5 / std::tan(57 * pi / 180);

const Cut_row cut_rows[] = {
    // Cells of 5 mm: the rapid's edge 2 mm into the side covers no cell's
    // centre, but meets the box.
    {"a rapid whose edge runs 2 mm into the stock's side, COARSE", "COARSE",
     "xyz0=[0.0000,0.0000,-50.0000] Lengths=[500.0000,300.0000,50.0000]", flat_d10,
     tool_change(1, 10) + rapid(-3, -20, -5) + rapid(-3, 320, -5), 1, -1, nullptr, nullptr},
    {"a rapid along the side whose edge touches it", "COARSE",
     "xyz0=[0.0000,0.0000,-50.0000] Lengths=[500.0000,300.0000,50.0000]", flat_d10,
     tool_change(1, 10) + rapid(-5, -20, -5) + rapid(-5, 320, -5), 0, -1, nullptr, nullptr},
    {"rapids touching the top within four decimals", "MEDIUM",
     "xyz0=[0.0000,0.0000,-50.0000] Lengths=[200.0000,100.0000,50.0000]", flat_d10,
     tool_change(1, 10) + rapid(-20, 50, 0) + rapid(220, 50, 0) + rapid(220, 20, -0.0001) + rapid(-20, 20, -0.0001),
     0, 0, nullptr, nullptr},
    {"a rapid 0.0002 under the top", "MEDIUM", "xyz0=[0.0000,0.0000,-50.0000] Lengths=[200.0000,100.0000,50.0000]",
     flat_d10, tool_change(1, 10) + rapid(-20, 50, -0.0002) + rapid(220, 50, -0.0002), 1, -1, nullptr, nullptr},
    // The slot: a plunge, 100 along, a disc at each end: (100 x 10 + 25 pi) x 5.
    {"a tool change after a slot at Z -5: the drill starts above the stock", "FINE",
     "xyz0=[0.0000,0.0000,-20.0000] Lengths=[200.0000,100.0000,20.0000]", two_tools,
     tool_change(1, 10) + rapid(50, 50, 10) + feed(50, 50, -5) + feed(150, 50, -5) + tool_change(2, 10, 3) +
         rapid(180, 80, 10) + rapid(180, 80, 2),
     0, (100 * 10 + 25 * pi) * 5, nullptr, "crash: 1"},
    {"a first move that is a feed plunge is cut, and the rapid out is clear", "SUPERFINE",
     "xyz0=[0.0000,0.0000,-20.0000] Lengths=[100.0000,50.0000,20.0000]", flat_d10,
     tool_change(1, 10) + feed(50, 25, -10) + rapid(50, 25, 10), 0, 25 * pi * 10, nullptr, "cut only air"},
    // Four decimals 5000 from 0: single precision keeps only three.
    {"a slot 5 deep under a top at Z 5000.1234, rapids along its floor", "FINE",
     "xyz0=[0.0000,0.0000,4950.1234] Lengths=[200.0000,100.0000,50.0000]", flat_d10,
     tool_change(1, 10) + rapid(50, 50, 5010) + feed(50, 50, 4995.1234) + feed(150, 50, 4995.1234) +
         rapid(50, 50, 4995.1234) + rapid(150, 50, 4995.1234) + rapid(150, 50, 5010),
     0, (100 * 10 + 25 * pi) * 5, nullptr, nullptr},
    {"the plug-in's drill, Alpha 66: a 114-degree point, 10 deep", "SUPERFINE",
     "xyz0=[0.0000,0.0000,-20.0000] Lengths=[50.0000,50.0000,20.0000]",
     "Tool=T2 Type=DRILL D=10.0000 Alpha=66.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \n",
     tool_change(2, 10, 3) + rapid(25, 25, 5) + "81\n0 25. 25. -10. 2. 0 0 0 0 0 0 0\n",
     0, 25 * pi * (10 - point_height) + 25 * pi * point_height / 3, nullptr, nullptr},
    {"moves before the first tool change are told and not cut", "MEDIUM",
     "xyz0=[0.0000,0.0000,-20.0000] Lengths=[200.0000,100.0000,20.0000]", flat_d10,
     rapid(50, 50, 10) + feed(50, 50, -5) + feed(150, 50, -5) + tool_change(1, 10) + rapid(20, 20, 10) +
         feed(20, 20, -1),
     0, -1, "PART1.NCI line 1: 3 move(s) before the first tool change are not cut: no tool is known there",
     nullptr},
    {"moves of a tool without a simulated shape are told", "MEDIUM",
     "xyz0=[0.0000,0.0000,-20.0000] Lengths=[200.0000,100.0000,20.0000]",
     "Tool=T1 Type=FLAT D=10.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \nTool=T2 Type=SPHERE D=8.0000 \n",
     tool_change(1, 10) + rapid(20, 20, 10) + feed(20, 20, -1) + tool_change(2, 8) + rapid(50, 50, 10) +
         feed(50, 50, -5),
     0, -1,
     "PART1.NCI line 13: 2 move(s) of tools the cut has no shape for are not cut, the first of T2 SPHERE D=8.0000",
     nullptr},
    // A flat tool of diameter 0 is a point, not a ball.
    {"a flat tool of diameter 0", "MEDIUM", "xyz0=[0.0000,0.0000,-20.0000] Lengths=[200.0000,100.0000,20.0000]",
     "Tool=T1 Type=FLAT D=0.0000 H=30.0000 Shank_D=0.0000 Shank_H=20.0000 \n",
     tool_change(1, 0) + rapid(20, 20, 10) + feed(20, 20, -1), -1, -1,
     "PART1.NCI line 5: 2 move(s) of tools the cut has no shape for are not cut, the first of T1 FLAT D=0.0000",
     "the toolpath's tool is BALL"},
};

double report_number(const std::string& report, const std::string& key) {
    const std::size_t at = report.find(key);
    if (at == std::string::npos) return -1;
    return std::stod(report.substr(at + key.size()));
}

TEST(VerifierCutting, RowsWithWorkedAnswers) {
    for (const Cut_row& row : cut_rows) {
        Job_directory job;
        job.apply({File::config, "QiroRes = MEDIUM", std::string("QiroRes = ") + row.resolution});
        job.setup = ";*SETUP FILE  (v2.0, April 1994)\n\n[SETUP]\nControl = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF\n"
                    "Units = MILLIMETERS\n\n[STOCK]\nSTOCK=BOX " +
                    std::string(row.stock) + " \n\n[TOOLS]\n" + row.tools;
        job.toolpath = row.toolpath;
        const auto verdict = job.verify();
        const std::string& report = verdict.report;
        if (row.crashes >= 0) {
            EXPECT_EQ(report_number(report, "; crash: "), row.crashes) << row.what << "\n" << report;
        }
        if (row.removed >= 0) {
            EXPECT_NEAR(report_number(report, "\nremoved: "), row.removed, 0.01 * row.removed + 1e-4)
                << row.what << "\n" << report;
        }
        if (row.warning) {
            EXPECT_TRUE(has_text(verdict.findings.warnings, row.warning)) << row.what;
        }
        if (row.not_there) {
            EXPECT_EQ(report.find(row.not_there), std::string::npos) << row.what << "\n" << report;
        }
    }
}

// What a long raster sweeps sets the least cell size: written as lines or
// as arcs of 300 mm radius of the same length, it gets the same cells.
TEST(VerifierCutting, RasterAsLinesOrLargeArcsGetsTheSameCells) {
    using zorb::verifier::Move;
    Move line;
    line.kind = Move::feed;
    line.has_from = true;
    line.from = {0, 0, -1};
    line.to = {600, 0, -1};
    Move arc;  // two radians of a circle of radius 300 about (0, -300): 600 long
    arc.kind = Move::arc_cw;
    arc.has_from = true;
    arc.centre = {0, -300};
    arc.from = {-300 * std::sin(1.0), -300 + 300 * std::cos(1.0), -1};
    arc.to = {300 * std::sin(1.0), -300 + 300 * std::cos(1.0), -1};
    const double passes = 100000;
    const double by_lines = passes * zorb::verifier::swept_area(line, 5);
    const double by_arcs = passes * zorb::verifier::swept_area(arc, 5);
    EXPECT_NEAR(by_arcs, by_lines, 1e-9 * by_lines);
    const double lines_cell = zorb::verifier::cell_size_for("SUPERFINE", 600, 600, zorb::verifier::max_cells, by_lines);
    const double arcs_cell = zorb::verifier::cell_size_for("SUPERFINE", 600, 600, zorb::verifier::max_cells, by_arcs);
    EXPECT_GT(lines_cell, zorb::verifier::cell_size_for("SUPERFINE", 600, 600)) << "the raster enlarges the cells";
    EXPECT_NEAR(arcs_cell, lines_cell, 1e-6 * lines_cell);
}

}  // namespace
