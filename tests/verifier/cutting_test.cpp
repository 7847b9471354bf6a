// Material removal: tool profiles against values worked out by hand, removed
// volumes against their formulas, the grid's cell sizes, and the checks of
// a cut job (crashes, cuts under the stock, a box away from the toolpath,
// the demo job's volume).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>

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

// Helices cut exactly (one sweep: the lowest of the underside over each
// point found among the ends of the stretch that covers it and where the
// underside is stationary along it) against a brute force at each cell's
// centre: the least over 720 angles of the tip's height plus the rise at
// that distance, refined by a golden-section search about the best. For
// flat, ball and drill ends, helices narrower and wider than the tool,
// falling and rising.
TEST(VerifierCutting, HelicesCutExactly) {
    struct Helix {
        const char* what;
        Cutter cutter;
        double radius, z0, z1, sweep;
    };
    const double pi = std::numbers::pi;
    const Helix helices[] = {
        {"flat, inside the tool", cutter(Cutter::flat, 3), 1, -1, -3, 2 * pi},
        {"ball, inside the tool", cutter(Cutter::ball, 3), 2, -1, -3, 2 * pi},
        {"ball, wider than the tool", cutter(Cutter::ball, 2), 6, -1, -4, 2 * pi},
        {"ball, rising, half a turn", cutter(Cutter::ball, 2), 5, -4, -1, pi},
        {"drill, 90-degree point", cutter(Cutter::drill, 2, 0, 90), 3, -1, -3, 1.5 * pi},
        {"drill, 118-degree point, steep", cutter(Cutter::drill, 1.5, 0, 118), 0.5, -1, -5, 2 * pi},
    };
    for (const Helix& h : helices) {
        Height_field field(box({-10, -10, -8}, {20, 20, 8}), 0.25);
        Height_field::Arc arc;
        arc.cx = 0.013, arc.cy = -0.021, arc.radius = h.radius, arc.start = 0.3, arc.sweep = h.sweep;
        arc.z = h.z0, arc.z_end = h.z1;
        field.cut_arc(h.cutter, arc, 1);
        const double r = h.cutter.radius;
        double worst = 0;
        int cut = 0;
        for (int row = 0; row < field.rows(); row += 2)
            for (int column = 0; column < field.columns(); column += 2) {
                const double x = field.x_of(column), y = field.y_of(row);
                if (std::hypot(x - arc.cx, y - arc.cy) > h.radius + r + 0.5) continue;
                const auto g = [&](double t) {
                    const double px = arc.cx + h.radius * std::cos(arc.start + t);
                    const double py = arc.cy + h.radius * std::sin(arc.start + t);
                    const double d = std::hypot(x - px, y - py);
                    return d > r ? 1e9 : h.z0 + (h.z1 - h.z0) * t / h.sweep + h.cutter.rise(d);
                };
                const int n = 720;
                int best = 0;
                for (int k = 1; k <= n; ++k)
                    if (g(h.sweep * k / n) < g(h.sweep * best / n)) best = k;
                double a = h.sweep * std::max(best - 1, 0) / n, b = h.sweep * std::min(best + 1, n) / n;
                double low = g(h.sweep * best / n);
                for (int i = 0; i < 60; ++i) {
                    const double c = b - 0.618034 * (b - a), d = a + 0.618034 * (b - a);
                    if (g(c) < g(d)) b = d; else a = c;
                    low = std::min({low, g(c), g(d)});
                }
                if (low > 0) low = 0;  // the top
                if (low < 0) ++cut;
                worst = std::max(worst, std::fabs(field.height(column, row) - low));
            }
        EXPECT_GT(cut, 30) << h.what;
        EXPECT_LT(worst, 1e-4) << h.what;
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

// The crash test to its stated tolerance: small jobs with hand-worked
// answers, each run as written in millimetres and scaled to inches (a
// length L mm written as L / 25.4 in). Stock 100 x 50 x 20 (cells of 1,
// 0.5, 0.25 and 0.125 from COARSE to SUPERFINE) unless a row says else;
// the tool a flat D10 unless it says else.
struct Path_writer {
    double scale;  // 1 millimetres, 1 / 25.4 inches
    std::string text;
    std::string at(double v) const {
        char number[64];
        std::snprintf(number, sizeof number, "%.6f", v * scale);
        return number;
    }
    Path_writer& change(int number, double diameter, int type = 1, double corner = 0) {
        text += "1013\n0 " + at(diameter) + " " + at(corner) + " " + std::to_string(number) + " 0 0 0 0 " +
                std::to_string(type) + "\n1001\nT" + std::to_string(number) + " 0 0 " + std::to_string(number) + " " +
                std::to_string(number) + " 0 0 0. 0. 0 0. 0. 0. 0. 0. 0. 0 0.\n";
        return *this;
    }
    Path_writer& rapid(double x, double y, double z) {
        text += "0\n0 " + at(x) + " " + at(y) + " " + at(z) + "\n";
        return *this;
    }
    Path_writer& feed(double x, double y, double z) {
        text += "1\n0 " + at(x) + " " + at(y) + " " + at(z) + " 100.\n";
        return *this;
    }
    // Counterclockwise to (x, y) about (cx, cy); a full circle when it ends
    // where it starts.
    Path_writer& arc(double x, double y, double cx, double cy, double z) {
        text += "3\n0 0 " + at(x) + " " + at(y) + " " + at(cx) + " " + at(cy) + " " + at(z) + " 100.\n";
        return *this;
    }
    Path_writer& drill(double x, double y, double z) {
        text += "81\n0 " + at(x) + " " + at(y) + " " + at(z) + " " + at(2) + " 0 0 0 0 0 0 0\n";
        return *this;
    }
    Path_writer& drill_twice(double x, double y, double z, double second) {
        text += "100\n0 " + at(x) + " " + at(y) + " " + at(z) + " " + at(second) + "\n";
        return *this;
    }
};

struct Crash_case {
    std::string what;
    const char* resolution;
    std::string stock;  // "BOX" or "CYLINDER"
    std::array<double, 3> lower, size;
    std::string tool;  // FLAT, BALL or DRILL, D10
    std::function<void(Path_writer&)> moves;
    long crashes;
};

std::string four_of(double v) {
    char number[64];
    std::snprintf(number, sizeof number, "%.4f", v);
    return number;
}

// The crash tolerance the report states for cells of `cell`: the samples
// (16 a side) lie cell / 16 apart.
double stated_tolerance(double cell) {
    const double h = cell / 16, rho = h / std::sqrt(2.0);
    return std::ceil(2 * std::sqrt(rho * rho + 1e-8) * 1e4) / 1e4;
}

std::vector<Crash_case> crash_cases() {
    std::vector<Crash_case> cases;
    const std::array<double, 3> lower{0, 0, -20}, size{100, 50, 20};
    struct Level {
        const char* word;
        double cell;
    };
    const Level levels[] = {{"COARSE", 1}, {"MEDIUM", 0.5}, {"FINE", 0.25}, {"SUPERFINE", 0.125}};
    for (const Level& level : levels) {
        const std::string at = std::string(" at ") + level.word;
        const double cell = level.cell;
        // A slot through the stock, Y 20..30, its walls full height; a rapid
        // down beside the stock and along the slot at Z -10, its edge 0.98 of
        // a cell into the wall at Y 30: a crash the old check missed.
        const auto through_slot = [](Path_writer& w) {
            w.change(1, 10).rapid(-10, 25, 5).feed(-10, 25, -20).feed(110, 25, -20).rapid(110, 25, 5);
        };
        cases.push_back({"a rapid 0.98 of a cell into the wall beside a through-slot" + at, level.word, "BOX", lower,
                         size, "FLAT", [=](Path_writer& w) {
                             through_slot(w);
                             const double y = 25 + 0.98 * cell;
                             w.rapid(-10, y, 5).rapid(-10, y, -10).rapid(110, y, -10).rapid(110, y, 5);
                         },
                         1});
        // Half as deep again as the stated tolerance into the wall, and as
        // far clear of it inside a slot widened to Y 20..32.
        const double tolerance = stated_tolerance(cell);
        cases.push_back({"a rapid 1.5 times the stated tolerance into the wall" + at, level.word, "BOX", lower, size,
                         "FLAT", [=](Path_writer& w) {
                             through_slot(w);
                             const double y = 25 + 1.5 * tolerance;
                             w.rapid(-10, y, 5).rapid(-10, y, -10).rapid(110, y, -10).rapid(110, y, 5);
                         },
                         1});
        const auto wide_slot = [](Path_writer& w) {
            w.change(1, 10).rapid(-10, 25, 5).feed(-10, 25, -20).feed(110, 25, -20).feed(110, 27, -20);
            w.feed(-10, 27, -20).rapid(-10, 27, 5);
        };
        cases.push_back({"a rapid 1.5 times the stated tolerance clear of the wall inside a slot" + at, level.word,
                         "BOX", lower, size, "FLAT", [=](Path_writer& w) {
                             wide_slot(w);
                             const double y = 27 - 1.5 * tolerance;
                             w.rapid(-10, y, 5).rapid(-10, y, -10).rapid(110, y, -10).rapid(110, y, 5);
                         },
                         0});
        cases.push_back({"a rapid 0.3 mm inside a slot beside its wall" + at, level.word, "BOX", lower, size, "FLAT",
                         [=](Path_writer& w) {
                             wide_slot(w);
                             w.rapid(-10, 26.7, 5).rapid(-10, 26.7, -10).rapid(110, 26.7, -10).rapid(110, 26.7, 5);
                         },
                         0});
        // Retraces along a slot's floor at Z -5, both ways, by the tool
        // that cut it: flat and ball.
        for (const char* tool : {"FLAT", "BALL"}) {
            cases.push_back({std::string("a retrace along a slot's floor, ") + tool + at, level.word, "BOX", lower,
                             size, tool, [=](Path_writer& w) {
                                 w.change(1, 10, 1, std::string(tool) == "BALL" ? 5 : 0);
                                 w.rapid(20, 25, 5).feed(20, 25, -5).feed(80, 25, -5).rapid(20, 25, -5);
                                 w.rapid(80, 25, -5).rapid(80, 25, 5);
                             },
                             0});
        }
        // A round pocket of radius 15 about (50, 25), 10 deep: a plunge
        // and two full circles. A rapid from its floor rising 1.05 a unit
        // along X passes the wall's top edge (X 65, Z 0) 0.5 over it; at
        // 0.95 a unit, 0.5 under it.
        const auto pocket = [](Path_writer& w) {
            w.change(1, 10).rapid(50, 25, 5).feed(50, 25, -10).feed(55, 25, -10).arc(55, 25, 50, 25, -10);
            w.feed(60, 25, -10).arc(60, 25, 50, 25, -10).feed(50, 25, -10);
        };
        cases.push_back({"a rapid rising out of a round pocket clear of its wall by 0.5 mm" + at, level.word, "BOX",
                         lower, size, "FLAT", [=](Path_writer& w) {
                             pocket(w);
                             w.rapid(80, 25, 21.5);
                         },
                         0});
        cases.push_back({"a rapid rising out of a round pocket 0.5 mm under its wall's edge" + at, level.word, "BOX",
                         lower, size, "FLAT", [=](Path_writer& w) {
                             pocket(w);
                             w.rapid(80, 25, 18.5);
                         },
                         1});
    }
    // COARSE, cells of 1: a wall 0.9 thick between two slots (Y 15..25 and
    // 25.9..35.9, 10 deep), crossed by a rapid at Z -5; above the top, no
    // crash.
    const auto two_slots = [](Path_writer& w) {
        w.change(1, 10).rapid(-10, 20, 5).feed(-10, 20, -10).feed(110, 20, -10).rapid(110, 20, 5);
        w.rapid(-10, 30.9, 5).feed(-10, 30.9, -10).feed(110, 30.9, -10).rapid(110, 30.9, 5);
    };
    cases.push_back({"a rapid across a 0.9 mm wall at COARSE", "COARSE", "BOX", lower, size, "FLAT",
                     [=](Path_writer& w) {
                         two_slots(w);
                         w.rapid(50, 20, 5).rapid(50, 20, -5).rapid(50, 30.9, -5).rapid(50, 30.9, 5);
                     },
                     1});
    cases.push_back({"a rapid over a 0.9 mm wall at COARSE", "COARSE", "BOX", lower, size, "FLAT",
                     [=](Path_writer& w) {
                         two_slots(w);
                         w.rapid(50, 20, 5).rapid(50, 20, 0.5).rapid(50, 30.9, 0.5).rapid(50, 30.9, 5);
                     },
                     0});
    // An island 0.6 across: a groove about (50, 25), 10 deep, cut by full
    // circles of radius 5.3 and 5.8, leaves radius 0.3 standing and its
    // outer wall at 10.8. A rapid down inside the groove with its edge 0.25
    // into the island; one 0.3 clear of it (and 0.2 of the outer wall).
    const auto groove = [](Path_writer& w) {
        w.change(1, 10).rapid(55.3, 25, 5).feed(55.3, 25, -10).arc(55.3, 25, 50, 25, -10);
        w.feed(55.8, 25, -10).arc(55.8, 25, 50, 25, -10).rapid(55.8, 25, 5);
    };
    cases.push_back({"a rapid 0.25 mm into a 0.6 mm island at COARSE", "COARSE", "BOX", lower, size, "FLAT",
                     [=](Path_writer& w) {
                         groove(w);
                         w.rapid(50, 30.05, 5).rapid(50, 30.05, -5).rapid(50, 30.05, 5);
                     },
                     1});
    cases.push_back({"a rapid 0.3 mm clear of a 0.6 mm island at COARSE", "COARSE", "BOX", lower, size, "FLAT",
                     [=](Path_writer& w) {
                         groove(w);
                         w.rapid(50, 30.6, 5).rapid(50, 30.6, -5).rapid(50, 30.6, 5);
                     },
                     0});
    // 500 x 300 at COARSE: cells of 5. A slot along Y 150 at Z -20.
    const std::array<double, 3> large{500, 300, 20};
    const auto large_slot = [](Path_writer& w) {
        w.change(1, 10).rapid(-10, 150, 5).feed(-10, 150, -20).feed(510, 150, -20).rapid(510, 150, 5);
    };
    cases.push_back({"a rapid 4.89 mm into the wall beside a slot at COARSE on 500 x 300", "COARSE", "BOX", lower,
                     large, "FLAT", [=](Path_writer& w) {
                         large_slot(w);
                         w.rapid(-10, 154.89, 5).rapid(-10, 154.89, -10).rapid(510, 154.89, -10).rapid(510, 154.89, 5);
                     },
                     1});
    cases.push_back({"a rapid 0.5 mm inside a slot beside its wall at COARSE on 500 x 300", "COARSE", "BOX", lower,
                     large, "FLAT", [=](Path_writer& w) {
                         large_slot(w);
                         w.feed(510, 152, -20).feed(-10, 152, -20).rapid(-10, 152, 5);
                         w.rapid(-10, 151.5, 5).rapid(-10, 151.5, -10).rapid(510, 151.5, -10).rapid(510, 151.5, 5);
                     },
                     0});
    // A far rapid above the part does not enlarge the cells (FINE stays at
    // 0.25): the real crash after it is told.
    cases.push_back({"a far rapid above the part, then a rapid down into the stock at FINE", "FINE", "BOX", lower,
                     size, "FLAT", [=](Path_writer& w) {
                         w.change(1, 10).rapid(50, 25, 50).rapid(1e9, 25, 50).rapid(50, 25, 5).rapid(50, 25, -5);
                         w.rapid(50, 25, 5);
                     },
                     1});
    // Cycle points return the tool to the height it came from: the rapids
    // at Z 5 between them meet nothing. After a feed down instead, the
    // same rapid rises out through the stock.
    cases.push_back({"cycle points joined by rapids at Z 5", "FINE", "BOX", lower, size, "DRILL", [=](Path_writer& w) {
                         w.change(1, 10, 3).rapid(20, 20, 5).drill(20, 20, -10).rapid(40, 20, 5).drill(40, 20, -10);
                         w.rapid(60, 20, 5).drill_twice(60, 20, -10, -12).rapid(80, 20, 5).rapid(80, 20, 50);
                     },
                     0});
    cases.push_back({"a feed down, then a rapid to Z 5 beside it", "FINE", "BOX", lower, size, "DRILL",
                     [=](Path_writer& w) { w.change(1, 10, 3).rapid(20, 20, 5).feed(20, 20, -10).rapid(40, 20, 5); },
                     1});
    // A cylinder D100 about (50, 50): rapids at Z -5 past its side, 0.5
    // clear along Y 105.5 and along its 45-degree tangent 55.5 from the
    // axis; 0.5 into it along Y 104.5.
    const std::array<double, 3> cylinder{100, 100, 20};
    const double diagonal = 55.5 / std::sqrt(2.0), along = 40 / std::sqrt(2.0);
    cases.push_back({"rapids 0.5 mm clear of a cylinder stock at COARSE", "COARSE", "CYLINDER", lower, cylinder, "FLAT",
                     [=](Path_writer& w) {
                         w.change(1, 10).rapid(0, 105.5, 5).rapid(0, 105.5, -5);
                         w.rapid(100, 105.5, -5).rapid(100, 105.5, 5);
                         w.rapid(50 + diagonal - along, 50 + diagonal + along, 5);
                         w.rapid(50 + diagonal - along, 50 + diagonal + along, -5);
                         w.rapid(50 + diagonal + along, 50 + diagonal - along, -5);
                         w.rapid(50 + diagonal + along, 50 + diagonal - along, 5);
                     },
                     0});
    cases.push_back({"a rapid 0.5 mm into a cylinder stock at COARSE", "COARSE", "CYLINDER", lower, cylinder, "FLAT",
                     [=](Path_writer& w) {
                         w.change(1, 10).rapid(0, 104.5, 5).rapid(0, 104.5, -5);
                         w.rapid(100, 104.5, -5).rapid(100, 104.5, 5);
                     },
                     1});
    return cases;
}

// A job given as its QiroRes, setup file and toolpath, cut as the stand-in
// cuts it (both passes), without the pictures: the report's lines of the
// cut (and the cut's warnings), and the work the first pass counted.
struct Cut_run {
    std::string lines;
    zorb::verifier::Sweep_work work;
    double cell = 0, visits = 0, fine_work = 0;
};
Cut_run run_cut(const std::string& resolution, const std::string& setup_text, const std::string& toolpath) {
    namespace zv = zorb::verifier;
    zv::Findings findings;
    const zv::Setup setup = zv::check_setup(setup_text, "PART1.STP", findings);
    zv::Config config;
    config.values["QiroRes"] = resolution;
    zv::Sweep_measure sweep(setup);
    const auto pass = [&](auto&& tool_change, auto&& move) {
        std::istringstream in(toolpath);
        zv::Toolpath_reader reader(in, "PART1.NCI");
        zv::Toolpath_reader::Record record;
        while (reader.next(record)) {
            if (record.kind == zv::Toolpath_reader::Record::tool_change_record)
                tool_change(record.change);
            else
                move(record.move);
        }
    };
    pass([&](const zv::Tool_change& c) { sweep.tool_change(c); }, [&](const zv::Move& m) { sweep.take(m); });
    zv::Job_cut cut(config, setup, sweep.swept);
    pass([&](const zv::Tool_change& c) { cut.tool_change(c); }, [&](const zv::Move& m) { cut.take(m); });
    cut.finish("PART1.NCI", findings);
    Cut_run run;
    run.lines = zv::cut_report_lines(cut.cut(), cut.summary(), "");
    for (const std::string& w : findings.warnings) run.lines += "warning: " + w + "\n";
    run.work = sweep.swept;
    const Height_field& field = cut.cut().field();
    run.cell = std::min(field.cell_x(), field.cell_y());
    run.visits = field.visits();
    run.fine_work = field.fine_work();
    return run;
}
std::string cut_lines(const std::string& resolution, const std::string& setup_text, const std::string& toolpath) {
    return run_cut(resolution, setup_text, toolpath).lines;
}

std::string millimetre_setup(const std::string& stock, const std::string& tools) {
    return ";*SETUP FILE  (v2.0, April 1994)\n\n[SETUP]\nControl = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF\n"
           "Units = MILLIMETERS\n\n[STOCK]\nSTOCK=BOX " +
           stock + " \n\n[TOOLS]\n" + tools;
}

TEST(VerifierCutting, CrashesToTheStatedToleranceInBothUnits) {
    for (const Crash_case& c : crash_cases()) {
        for (const bool inches : {false, true}) {
            const double scale = inches ? 1 / 25.4 : 1;
            const std::string what = c.what + (inches ? ", in inches" : ", in millimetres");
            Path_writer w{scale, {}};
            c.moves(w);
            const auto l = [&](int a) { return four_of(c.lower[a] * scale); };
            const auto s = [&](int a) { return four_of(c.size[a] * scale); };
            const std::string stock =
                c.stock == "BOX" ? "BOX xyz0=[" + l(0) + "," + l(1) + "," + l(2) + "] Lengths=[" + s(0) + "," + s(1) +
                                       "," + s(2) + "]"
                                 : "CYLINDER xyz0=[" + l(0) + "," + l(1) + "," + l(2) + "] Diameter=" + s(0) +
                                       " Height=" + s(2);
            const std::string d = four_of(10 * scale), h = four_of(30 * scale);
            std::string tool = "Tool=T1 Type=" + c.tool + " D=" + d;
            if (c.tool == "DRILL") tool += " Alpha=66.0000";
            tool += " H=" + h + " Shank_D=" + d + " Shank_H=" + four_of(20 * scale) + " \n";
            const std::string setup =
                ";*SETUP FILE  (v2.0, April 1994)\n\n[SETUP]\nControl = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF\nUnits = " +
                std::string(inches ? "INCHES" : "MILLIMETERS") + "\n\n[STOCK]\nSTOCK=" + stock +
                " \n\n[TOOLS]\n" + tool;
            const std::string report = cut_lines(c.resolution, setup, w.text);
            EXPECT_EQ(report_number(report, "; crash: "), c.crashes) << what << "\n" << report;
            // The crash line states the tolerance, in the job's units: at
            // most a tenth of a cell.
            const std::string unit = inches ? " in\n" : " mm\n";
            const double cell = std::stod(four_of(std::max(c.size[0], c.size[1]) * scale)) /
                                (std::string(c.resolution) == "COARSE" ? 100
                                 : std::string(c.resolution) == "MEDIUM" ? 200
                                 : std::string(c.resolution) == "FINE"   ? 400
                                                                         : 800);
            const std::string stated = four_of(stated_tolerance(cell));
            EXPECT_NE(report.find(" rapid move(s) through the stock, checked to " + stated + unit), std::string::npos)
                << what << "\n" << report;
            EXPECT_LE(stated_tolerance(cell), cell / 10 + 1e-4) << what;
            EXPECT_NE(report.find(" cells of " + four_of(cell) + " x "), std::string::npos)
                << what << ": the resolution's cells\n" << report;
        }
    }
}

// Random 2.5D jobs against exact geometry. Flat end mills cut level lines
// and level arcs (some full circles) at whole depths into a stock 100 x 100
// x 10 at COARSE (cells of 1, the crash test stated to 0.0884), then level
// rapids with flat end mills probe it half-way between the depths. There
// the material is the stock less the footprints of the cuts that went
// deeper, standing at least 0.5 over the probe: the probe must be told a
// crash when its footprint holds a disc of the tolerance's diameter in
// material, and must not be when it clears material by more than the
// tolerance (every point within it of the footprint is clearly cut or off
// the stock). Decided on a grid of a third of the tolerance, from the
// distances to the paths alone.
TEST(VerifierCutting, RandomLevelJobsAgainstExactGeometry) {
    struct Path {
        bool arc;
        double ax, ay, bx, by;           // a line
        double cx, cy, radius, a0, sweep;  // an arc, counterclockwise from a0
        double r, z;
        double distance(double x, double y) const {
            if (!arc) {
                const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
                const double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
                return std::hypot(x - ax - t * dx, y - ay - t * dy);
            }
            double angle = std::atan2(y - cy, x - cx) - a0;
            while (angle < 0) angle += 2 * pi;
            while (angle >= 2 * pi) angle -= 2 * pi;
            if (angle <= sweep) return std::fabs(std::hypot(x - cx, y - cy) - radius);
            const double e0 = std::hypot(x - cx - radius * std::cos(a0), y - cy - radius * std::sin(a0));
            const double e1 =
                std::hypot(x - cx - radius * std::cos(a0 + sweep), y - cy - radius * std::sin(a0 + sweep));
            return std::min(e0, e1);
        }
    };
    std::mt19937_64 random(27);
    const auto uniform = [&](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(random() >> 11) * 0x1.0p-53;
    };
    const double tolerance = stated_tolerance(1), grid = tolerance / 3, reach_slack = Height_field::tolerance;
    int told = 0, clear = 0, either = 0;
    for (int job = 0; job < 5; ++job) {
        Height_field field(box({0, 0, -10}, {100, 100, 10}), 1);
        std::vector<Path> cuts;
        for (int k = 0; k < 14; ++k) {
            Path c{};
            c.r = uniform(1, 5);
            c.z = -std::floor(uniform(1, 4));
            const Cutter tool = cutter(Cutter::flat, c.r);
            if (k % 3 == 2) {
                c.arc = true;
                c.cx = uniform(20, 80), c.cy = uniform(20, 80), c.radius = uniform(2, 15);
                c.a0 = uniform(0, 2 * pi), c.sweep = k % 2 ? 2 * pi : uniform(0.5, 5);
                Height_field::Arc arc;
                arc.cx = c.cx, arc.cy = c.cy, arc.radius = c.radius, arc.start = c.a0, arc.sweep = c.sweep;
                arc.z = arc.z_end = c.z;
                field.cut_arc(tool, arc, 1);
            } else {
                c.ax = uniform(10, 90), c.ay = uniform(10, 90);
                c.bx = std::clamp(c.ax + uniform(-30, 30), 0.0, 100.0);
                c.by = std::clamp(c.ay + uniform(-30, 30), 0.0, 100.0);
                field.cut_level(tool, c.ax, c.ay, c.bx, c.by, c.z, 1);
            }
            cuts.push_back(c);
        }
        for (int k = 0; k < 20; ++k) {
            // Probes near the cuts: from a point of a cut's path.
            const Path& near = cuts[random() % cuts.size()];
            Path probe{};
            probe.r = uniform(0.5, 5);
            probe.z = -std::floor(uniform(0, 3)) - 0.5;
            probe.ax = near.arc ? near.cx + near.radius * std::cos(near.a0) : near.ax;
            probe.ay = near.arc ? near.cy + near.radius * std::sin(near.a0) : near.ay;
            probe.ax += uniform(-4, 4), probe.ay += uniform(-4, 4);
            probe.bx = probe.ax + uniform(-6, 6), probe.by = probe.ay + uniform(-6, 6);
            if (k % 2 == 1 && !near.arc && near.z < -1) {
                // Along a cut line, over its floor, as wide as its cut or a
                // little narrower, offset within that: at or inside its walls.
                probe.r = near.r - uniform(0, 0.5);
                const double slack = near.r - probe.r, along = uniform(0, 1);
                const double length = std::hypot(near.bx - near.ax, near.by - near.ay);
                const double nx = length > 0 ? -(near.by - near.ay) / length : 0;
                const double ny = length > 0 ? (near.bx - near.ax) / length : 0;
                const double off = uniform(-slack, slack);
                probe.ax = near.ax + nx * off, probe.ay = near.ay + ny * off;
                probe.bx = near.ax + (near.bx - near.ax) * along + nx * off;
                probe.by = near.ay + (near.by - near.ay) * along + ny * off;
                probe.z = near.z + 0.5;
            }
            const bool met = field.meets(cutter(Cutter::flat, probe.r), {probe.ax, probe.ay, probe.z},
                                         {probe.bx, probe.by, probe.z});
            const double reach = probe.r - reach_slack;
            // Whether (x, y) is cut at the probe's height with `margin` to
            // spare (negative: uncut with that margin), or off the stock.
            const auto cut_by = [&](double x, double y, double margin) {
                if (x < -margin || x > 100 + margin || y < -margin || y > 100 + margin) return true;
                for (const Path& c : cuts)
                    if (c.z < probe.z - reach_slack && c.distance(x, y) < c.r - margin) return true;
                return false;
            };
            bool disc_inside = false, all_clear = true;
            const double x0 = std::min(probe.ax, probe.bx) - reach - tolerance;
            const double x1 = std::max(probe.ax, probe.bx) + reach + tolerance;
            const double y0 = std::min(probe.ay, probe.by) - reach - tolerance;
            const double y1 = std::max(probe.ay, probe.by) + reach + tolerance;
            for (double x = x0; x <= x1; x += grid)
                for (double y = y0; y <= y1; y += grid) {
                    const double d = probe.distance(x, y);
                    if (d >= reach + tolerance) continue;
                    // A disc of radius tolerance / 2 about (x, y) within the
                    // footprint, the stock, and clear of every cut.
                    if (d < reach - tolerance / 2 && x > tolerance / 2 && x < 100 - tolerance / 2 &&
                        y > tolerance / 2 && y < 100 - tolerance / 2 && !cut_by(x, y, -tolerance / 2))
                        disc_inside = true;
                    if (!cut_by(x, y, grid)) all_clear = false;
                }
            const std::string what = "job " + std::to_string(job) + " probe " + std::to_string(k);
            if (disc_inside) {
                ++told;
                EXPECT_TRUE(met) << what << ": its footprint holds material to the tolerance";
            } else if (all_clear) {
                ++clear;
                EXPECT_FALSE(met) << what << ": it clears the material by more than the tolerance";
            } else {
                ++either;
            }
        }
    }
    // Both answers are put to the test.
    EXPECT_GE(told, 20);
    EXPECT_GE(clear, 10);
    RecordProperty("told", told);
    RecordProperty("clear", clear);
    RecordProperty("either", either);
}

// The first pass counts the work the cut does: the cells the cut and the
// crash test look at stay within what it counted (area, perimeter and
// pieces of each sweep, each chord of a helix with its disc), whatever the
// moves. Small full circles are swept once each (exactly), rapids through
// the stock are crash-tested cell by cell, a ball's helices are cut as
// chords, and a far rapid costs only what lies over the stock.
TEST(VerifierCutting, WorkStaysWithinWhatTheFirstPassCounts) {
    const char* const stock = "xyz0=[0.0000,0.0000,-20.0000] Lengths=[100.0000,50.0000,20.0000]";
    const std::string tools = std::string(flat_d10) +
                              "Tool=T2 Type=BALL D=6.0000 H=30.0000 Shank_D=6.0000 Shank_H=20.0000 \n"
                              "Tool=T3 Type=BULL D=8.0000 Corner_r=1.0000 H=30.0000 Shank_D=8.0000 Shank_H=20.0000 \n";
    struct Work_case {
        const char* what;
        std::function<void(Path_writer&)> moves;
    };
    const Work_case cases[] = {
        {"200 small full circles",
         [](Path_writer& w) {
             w.change(1, 10);
             for (int k = 0; k < 200; ++k) {
                 const double x = 10 + (k % 20) * 4, y = 10 + (k / 20) * 3;
                 w.rapid(x + 1, y, 5).feed(x + 1, y, -1).arc(x + 1, y, x, y, -1).rapid(x + 1, y, 5);
             }
         }},
        {"300 rapids through the stock",
         [](Path_writer& w) {
             w.change(1, 10);
             for (int k = 0; k < 300; ++k) w.rapid(k % 2 ? 110 : -10, 5 + (k % 40), -5);
         }},
        {"helices of a ball end and a bull end, and spirals",
         [](Path_writer& w) {
             w.change(2, 6, 1, 3).rapid(52, 25, 5);
             for (int k = 0; k < 6; ++k) w.arc(52, 25, 50, 25, -k);
             w.rapid(52, 25, 5).change(3, 8, 1, 1).rapid(32, 25, 5);
             for (int k = 0; k < 3; ++k) w.arc(32, 25, 30, 25, -k);
             w.rapid(70, 25, 5).feed(73, 25, -2).arc(70, 28, 70, 24, -2).arc(66, 24, 70, 24, -3);
         }},
        // Far, yet within the machine's range (beyond it a move is a
        // problem and is not cut).
        {"a far rapid through the stock, and far rapids above it",
         [](Path_writer& w) {
             w.change(1, 10).rapid(-9000, 25, 50).rapid(9000, 30, 50).rapid(9000, 25, -5).rapid(-9000, 25, -5);
         }},
    };
    for (const char* resolution : {"COARSE", "FINE"}) {
        for (const Work_case& c : cases) {
            Path_writer w{1, {}};
            c.moves(w);
            const Cut_run run = run_cut(resolution, millimetre_setup(stock, tools), w.text);
            const std::string what = std::string(c.what) + " at " + resolution;
            EXPECT_GT(run.visits, 0) << what << "\n" << run.lines;
            EXPECT_LE(run.visits, run.work.visits(run.cell)) << what << "\n" << run.lines;
            // No far move enlarges the cells, nor anything here.
            EXPECT_EQ(run.lines.find("enlarged"), std::string::npos) << what << "\n" << run.lines;
        }
    }
}

// The finer model thinned: a ball end's raster leaves every cell of a 100 x
// 100 stock uneven (cells of 0.35: 81,796 of them), more than the model
// holds at 16 samples a side; at 8 it holds them, and the crash test is
// stated to twice the tolerance. Passes 5 apart at Z -2 leave cusps to Z
// -1.3305.
TEST(VerifierCutting, ThinnedModelKeepsItsStatedTolerance) {
    Height_field field(box({0, 0, -10}, {100, 100, 10}), 100.0 / 286);
    const Cutter ball = cutter(Cutter::ball, 5);
    for (int k = 0; k <= 20; ++k) field.cut_level(ball, -6, 5 * k, 106, 5 * k, -2, 1);
    field.settle();
    EXPECT_EQ(field.samples_per_side(), 8);
    const double cell = 100.0 / 286;
    EXPECT_NEAR(field.crash_tolerance(), 2 * std::sqrt(std::pow(cell / 8 / std::sqrt(2.0), 2) + 1e-8), 1e-9);
    // Along a pass's floor, its own retrace; 0.4 over the cusps; 1 under
    // the floor.
    EXPECT_FALSE(field.meets(ball, {-6, 40, -2}, {106, 40, -2}));
    EXPECT_FALSE(field.meets(ball, {50, -6, -0.93}, {50, 106, -0.93}));
    EXPECT_TRUE(field.meets(ball, {50, -6, -3}, {50, 106, -3}));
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
