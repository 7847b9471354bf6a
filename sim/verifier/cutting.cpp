// Tool shapes, the grid's cell size and the height field's cuts.
#include "cutting.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "keyed_lines.hpp"

namespace zorb::verifier {

bool cutter_of(const Setup_tool& tool, Cutter& cutter) {
    cutter = Cutter{};
    cutter.radius = tool.diameter / 2;
    if (!(cutter.radius > 0)) return false;
    if (tool.type == "FLAT") {
        cutter.shape = Cutter::flat;
    } else if (tool.type == "BALL") {
        cutter.shape = Cutter::ball;
    } else if (tool.type == "BULL") {
        // A corner radius of 0 cuts as a flat tool, one of the radius or
        // more as a ball.
        cutter.corner_radius = std::clamp(tool.corner_radius, 0.0, cutter.radius);
        cutter.shape = cutter.corner_radius <= 0 ? Cutter::flat : Cutter::bull;
        if (cutter.corner_radius >= cutter.radius) cutter.shape = Cutter::ball;
    } else if (tool.type == "DRILL") {
        cutter.shape = Cutter::drill;
        cutter.point_angle = tool.has_point_angle ? tool.point_angle : 180;
    } else {
        return false;
    }
    return true;
}

double cell_size_for(const std::string& resolution, double longer_side, double shorter_side, std::size_t cap,
                     double swept_area) {
    constexpr const char* words[] = {"COARSE", "MEDIUM", "FINE", "SUPERFINE"};
    const int level = word_index(words, resolution);
    const double cells_along = 100.0 * std::pow(2.0, level < 0 ? 1 : level);
    double cell = std::max(longer_side / cells_along, std::sqrt(swept_area / max_visits));
    // Within the cap: cells of the area over the cap, a little more for the
    // rounding of each side to whole cells.
    const double fill = std::ceil(longer_side / cell) * std::ceil(shorter_side / cell);
    if (fill > static_cast<double>(cap)) cell = std::sqrt(longer_side * shorter_side / static_cast<double>(cap)) * 1.01;
    while (std::ceil(longer_side / cell) * std::ceil(shorter_side / cell) > static_cast<double>(cap)) cell *= 1.01;
    return cell;
}

double swept_area(const Move& move, double radius) {
    const double disc = std::numbers::pi * radius * radius;
    switch (move.kind) {
        case Move::point:
            return disc;
        case Move::rapid:
        case Move::feed:
            if (!move.has_from) return 0;
            return disc + 2 * radius * std::hypot(move.to[0] - move.from[0], move.to[1] - move.from[1]);
        case Move::arc_cw:
        case Move::arc_ccw: {
            if (!move.has_from) return 0;
            // A disc a chord of about a quarter turn, and the band along it.
            const double r = std::max(std::hypot(move.from[0] - move.centre[0], move.from[1] - move.centre[1]),
                                      std::hypot(move.to[0] - move.centre[0], move.to[1] - move.centre[1]));
            return disc * 5 + 2 * radius * 2 * std::numbers::pi * r;
        }
    }
    return 0;
}

Height_field::Height_field(const Stock& stock, double cell) {
    const double sx = stock.size[0], sy = stock.size[1];
    // The cell size keeps the grid within max_cells.
    columns_ = static_cast<int>(std::clamp(std::round(sx / cell), 1.0, static_cast<double>(max_cells)));
    rows_ = static_cast<int>(std::clamp(std::round(sy / cell), 1.0, static_cast<double>(max_cells)));
    cell_x_ = sx / columns_;
    cell_y_ = sy / rows_;
    x0_ = stock.lower[0];
    y0_ = stock.lower[1];
    bottom_ = stock.lower[2];
    top_ = stock.lower[2] + stock.size[2];
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    height_.assign(cells, static_cast<float>(top_));
    cut_by_.assign(cells, uncut);
    std::size_t inside = cells;
    if (stock.shape == "CYLINDER") {
        const double r = sx / 2, cx = x0_ + r, cy = y0_ + sy / 2;
        for (int row = 0; row < rows_; ++row)
            for (int column = 0; column < columns_; ++column) {
                const double dx = x_of(column) - cx, dy = y_of(row) - cy;
                if (dx * dx + dy * dy > r * r) {
                    cut_by_[index(column, row)] = outside;
                    height_[index(column, row)] = static_cast<float>(bottom_);
                    --inside;
                }
            }
    }
    stock_volume_ = static_cast<double>(inside) * cell_x_ * cell_y_ * (top_ - bottom_);
}

namespace {

// The first and last cell index of a span given in cells (from any double,
// however far off the grid; none from a NaN of coordinates that overflowed),
// within 0..count-1; first > last when none.
int first_cell(double at, int count) {
    if (std::isnan(at)) return count;
    return static_cast<int>(std::clamp(std::ceil(at), 0.0, static_cast<double>(count)));
}
int last_cell(double at, int count) {
    if (std::isnan(at)) return -1;
    return static_cast<int>(std::clamp(std::floor(at), -1.0, static_cast<double>(count - 1)));
}

// The x where c0 + slope * x lies within [lo, hi]; false when nowhere.
bool interval_of(double slope, double c0, double lo, double hi, double& from, double& to) {
    if (std::fabs(slope) < 1e-12) {
        from = -1e300, to = 1e300;
        return c0 >= lo && c0 <= hi;
    }
    from = (lo - c0) / slope;
    to = (hi - c0) / slope;
    if (from > to) std::swap(from, to);
    return true;
}

}  // namespace

// The x span at height y of the points within r of segment a-b (a capsule,
// so the span is one interval).
struct Height_field::Capsule {
    double ax, ay, bx, by, r, length = 0, ux = 0, uy = 0;
    Capsule(double ax_, double ay_, double bx_, double by_, double r_) : ax(ax_), ay(ay_), bx(bx_), by(by_), r(r_) {
        length = std::hypot(bx - ax, by - ay);
        if (length > 0) ux = (bx - ax) / length, uy = (by - ay) / length;
    }
    // False when the line misses it.
    bool span(double y, double& from, double& to) const {
        from = 1e300, to = -1e300;
        const auto take = [&](double lo, double hi) {
            from = std::min(from, lo);
            to = std::max(to, hi);
        };
        for (const auto& [cx, cy] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            const double dy = y - cy;
            if (std::fabs(dy) <= r) {
                const double w = std::sqrt(r * r - dy * dy);
                take(cx - w, cx + w);
            }
        }
        if (length > 0) {
            // Along the segment 0..length and across it -r..r, both linear in x.
            double a0, a1, c0, c1;
            if (interval_of(ux, uy * (y - ay) - ux * ax, 0, length, a0, a1) &&
                interval_of(-uy, ux * (y - ay) + uy * ax, -r, r, c0, c1)) {
                const double lo = std::max(a0, c0), hi = std::min(a1, c1);
                if (lo <= hi) take(lo, hi);
            }
        }
        return from <= to;
    }
};

namespace {

// The profiles of the shapes for a move from a to b, its tip rising by
// `m` a unit of length along it (falling when negative). lowest() is the
// lowest the underside reaches over a cell, relative to the tip at a: the
// least of m s + rise(distance) over the stretch lo..hi of the path that
// covers the cell, the cell lying `across2` (squared) from the path's line
// and level with s = along. Each rise is convex in s, so the least is at
// the stationary point clamped to the stretch. floor() is a bound under
// lowest() that costs little: the least of m s, and the rise right across.
struct Flat_profile {
    double lowest(double, double, double lo, double hi, double m) const { return m >= 0 ? m * lo : m * hi; }
    double floor(double, double lo, double hi, double m) const { return m >= 0 ? m * lo : m * hi; }
};

struct Ball_profile {
    double r;
    double floor(double across2, double lo, double hi, double m) const {
        return (m >= 0 ? m * lo : m * hi) + r - std::sqrt(std::max(r * r - across2, 0.0));
    }
    double lowest(double across2, double along, double lo, double hi, double m) const {
        const double q = r * r - across2;
        const double s = std::clamp(along - m * std::sqrt(std::max(q, 0.0) / (1 + m * m)), lo, hi);
        const double u = s - along;
        return m * s + r - std::sqrt(std::max(q - u * u, 0.0));
    }
};

struct Drill_profile {
    double k;  // rise a unit of distance from the axis
    double floor(double across2, double lo, double hi, double m) const {
        return (m >= 0 ? m * lo : m * hi) + k * std::sqrt(across2);
    }
    double lowest(double across2, double along, double lo, double hi, double m) const {
        double s = m >= 0 ? lo : hi;
        if (std::fabs(m) < k) s = std::clamp(along - m * std::sqrt(across2) / std::sqrt(k * k - m * m), lo, hi);
        const double u = s - along;
        return m * s + k * std::sqrt(across2 + u * u);
    }
};

struct Bull_profile {
    double corner, core;
    double floor(double across2, double lo, double hi, double m) const {
        return (m >= 0 ? m * lo : m * hi) + rise(across2);
    }
    double rise(double d2) const {
        const double off = std::sqrt(d2) - core;
        return off <= 0 ? 0.0 : corner - std::sqrt(std::max(corner * corner - off * off, 0.0));
    }
    double lowest(double across2, double along, double lo, double hi, double m) const {
        const auto f = [&](double s) { return m * s + rise(across2 + (s - along) * (s - along)); };
        if (m == 0) return f(std::clamp(along, lo, hi));
        // Over the flat core f only falls toward lower Z, so the least lies
        // beyond it, within the corner's band: a golden-section search there
        // (f is convex, and flat at its least, so a few steps give it).
        const double past_core = std::sqrt(std::max(core * core - across2, 0.0));
        double a = lo, b = hi;
        if (m > 0)
            b = std::clamp(along - past_core, lo, hi);
        else
            a = std::clamp(along + past_core, lo, hi);
        constexpr double g = 0.6180339887498949;
        double c = b - g * (b - a), d = a + g * (b - a);
        double fc = f(c), fd = f(d);
        for (int i = 0; i < 8; ++i) {
            if (fc <= fd) {
                b = d, d = c, fd = fc;
                c = b - g * (b - a), fc = f(c);
            } else {
                a = c, c = d, fc = fd;
                d = a + g * (b - a), fd = f(d);
            }
        }
        return std::min({f(lo), f(hi), fc, fd});
    }
};

}  // namespace

Height_field::Cut Height_field::cut_level(const Cutter& cutter, double ax, double ay, double bx, double by, double z,
                                          std::uint8_t tool) {
    return cut_line(cutter, {ax, ay, z}, {bx, by, z}, tool);
}

Height_field::Cut Height_field::cut_line(const Cutter& cutter, const std::array<double, 3>& a,
                                         const std::array<double, 3>& b, std::uint8_t tool) {
    // The tip clears the stock, and the tool rises from it.
    if (std::min(a[2], b[2]) >= top_ - tolerance) return {};
    // One loop for each shape: the profile's branches stay out of the cells.
    const double r = cutter.radius;
    switch (cutter.shape) {
        case Cutter::flat:
            return sweep(a, b, r, tool, Flat_profile{});
        case Cutter::ball:
            return sweep(a, b, r, tool, Ball_profile{r});
        case Cutter::bull:
            return sweep(a, b, r, tool, Bull_profile{cutter.corner_radius, r - cutter.corner_radius});
        case Cutter::drill: {
            const double angle = cutter.point_angle;
            if (angle >= 180 || angle <= 0) return sweep(a, b, r, tool, Flat_profile{});
            return sweep(a, b, r, tool, Drill_profile{1 / std::tan(angle * std::numbers::pi / 360)});
        }
    }
    return {};
}

template <typename Profile>
Height_field::Cut Height_field::sweep(const std::array<double, 3>& a, const std::array<double, 3>& b, double r,
                                      std::uint8_t tool, Profile profile) {
    Cut cut;
    const double ax = a[0], ay = a[1];
    // A cell whose centre lies on the tool's edge is under it, whatever the
    // rounding (x87 and SSE differ in the last bits).
    r += r * 1e-9 + 1e-12;
    const Capsule capsule(ax, ay, b[0], b[1], r);
    const double r2 = r * r;
    const double length = capsule.length, ux = capsule.ux, uy = capsule.uy;
    // A plunge is cut at its lowest; along a move the tip rises by m a unit.
    const double za = length > 0 ? a[2] : std::min(a[2], b[2]);
    const double m = length > 0 ? (b[2] - a[2]) / length : 0;
    const bool level_flat = std::is_same_v<Profile, Flat_profile> && m == 0;
    // Cells under the stock's bottom are not stock: the tool's tip under the
    // bottom is told when it is over a cell of the stock.
    const bool under = std::min(a[2], b[2]) < bottom_ - tolerance;
    const int row_from = first_cell((std::min(ay, b[1]) - r - y0_) / cell_y_ - 0.5, rows_);
    const int row_to = last_cell((std::max(ay, b[1]) + r - y0_) / cell_y_ - 0.5, rows_);
    double removed = 0;  // in cells times depth
    for (int row = row_from; row <= row_to; ++row) {
        const double y = y_of(row);
        double from, to;
        if (!capsule.span(y, from, to)) continue;
        const int column_from = first_cell((from - x0_) / cell_x_ - 0.5, columns_);
        const int column_to = last_cell((to - x0_) / cell_x_ - 0.5, columns_);
        if (column_from > column_to) continue;
        float* height = &height_[index(column_from, row)];
        std::uint8_t* by_tool = &cut_by_[index(column_from, row)];
        const double ey = y - ay;
        for (int k = 0; k <= column_to - column_from; ++k) {
            double h = za;
            if (!level_flat) {  // a level flat tool is level over the whole span
                const double ex = x_of(column_from + k) - ax;
                double along = 0, across2 = ex * ex + ey * ey, lo = 0, hi = 0;
                if (length > 0) {
                    along = ex * ux + ey * uy;
                    const double across = ey * ux - ex * uy;
                    across2 = across * across;
                    if (across2 > r2) continue;
                    const double w = std::sqrt(r2 - across2);
                    lo = std::max(0.0, along - w);
                    hi = std::min(length, along + w);
                    if (lo > hi) continue;
                } else if (across2 > r2) {
                    continue;
                }
                // Most cells of a pass over cut stock are lower already.
                if (!under && za + profile.floor(across2, lo, hi, m) >= height[k] - tolerance) continue;
                h += profile.lowest(across2, along, lo, hi, m);
            }
            if (under && h < bottom_ - tolerance && by_tool[k] != outside) cut.below_bottom = true;
            if (h < bottom_) h = bottom_;  // cells beyond a cylinder stay at the bottom
            const double was = height[k];
            if (h < was - tolerance) {
                removed += was - h;
                height[k] = static_cast<float>(h);
                by_tool[k] = tool;
            }
        }
    }
    cut.removed = removed * cell_x_ * cell_y_;
    return cut;
}

}  // namespace zorb::verifier
