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
        // Alpha is 180 minus the point angle: the job build stores half the
        // point angle from the axis (57 for a 114-degree point) and writes
        // 180 - 2 x 57 = 66. Without an Alpha, or with 0 or 180, it cuts flat.
        cutter.shape = Cutter::drill;
        cutter.point_angle = tool.has_alpha ? 180 - tool.alpha : 180;
    } else {
        return false;
    }
    return true;
}

double Cutter::rise(double d) const {
    d = std::clamp(d, 0.0, radius);
    switch (shape) {
        case flat:
            return 0;
        case ball:
            return radius - std::sqrt(std::max(radius * radius - d * d, 0.0));
        case bull: {
            const double off = d - (radius - corner_radius);
            return off <= 0 ? 0.0 : corner_radius - std::sqrt(std::max(corner_radius * corner_radius - off * off, 0.0));
        }
        case drill:
            if (point_angle >= 180 || point_angle <= 0) return 0;
            return d / std::tan(point_angle * std::numbers::pi / 360);
    }
    return 0;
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
            // The band along the arc as far as it sweeps, not a full circle.
            const double cx = move.centre[0], cy = move.centre[1];
            const double r = std::max(std::hypot(move.from[0] - cx, move.from[1] - cy),
                                      std::hypot(move.to[0] - cx, move.to[1] - cy));
            const double a0 = std::atan2(move.from[1] - cy, move.from[0] - cx);
            const double a1 = std::atan2(move.to[1] - cy, move.to[0] - cx);
            double sweep = move.kind == Move::arc_ccw ? a1 - a0 : a0 - a1;
            while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
            while (sweep > 2 * std::numbers::pi + 1e-12) sweep -= 2 * std::numbers::pi;
            return disc + 2 * radius * sweep * r;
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
    depth_.assign(cells, 0.0f);
    cut_by_.assign(cells, uncut);
    std::size_t inside = cells;
    cylinder_ = stock.shape == "CYLINDER";
    if (cylinder_) {
        const double r = sx / 2, cx = x0_ + r, cy = y0_ + sy / 2;
        for (int row = 0; row < rows_; ++row)
            for (int column = 0; column < columns_; ++column) {
                const double dx = x_of(column) - cx, dy = y_of(row) - cy;
                if (dx * dx + dy * dy > r * r) {
                    cut_by_[index(column, row)] = outside;
                    depth_[index(column, row)] = static_cast<float>(top_ - bottom_);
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
    // Heights from here on are relative to the top.
    const std::array<double, 3> ra{a[0], a[1], a[2] - top_}, rb{b[0], b[1], b[2] - top_};
    Cut cut = cut_relative(cutter, ra, rb, tool);
    cut.below_bottom = reaches_under(cutter, a, b);
    return cut;
}

Height_field::Cut Height_field::cut_relative(const Cutter& cutter, const std::array<double, 3>& a,
                                             const std::array<double, 3>& b, std::uint8_t tool) {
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
    // Z relative to the top. Cells under the stock's bottom are not stock.
    const double bottom = bottom_ - top_;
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
        float* depth = &depth_[index(column_from, row)];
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
                if (za + profile.floor(across2, lo, hi, m) >= -depth[k] - tolerance) continue;
                h += profile.lowest(across2, along, lo, hi, m);
            }
            if (h < bottom) h = bottom;  // cells beyond a cylinder stay at the bottom
            const double was = -static_cast<double>(depth[k]);
            if (h < was - tolerance) {
                removed += was - h;
                depth[k] = static_cast<float>(-h);
                by_tool[k] = tool;
            }
        }
    }
    cut.removed = removed * cell_x_ * cell_y_;
    return cut;
}

namespace {

// The stretch t0..t1 (of 0..1) of the segment a-b within the rectangle;
// false when it misses it (Liang-Barsky).
bool clip(const std::array<double, 3>& a, const std::array<double, 3>& b, double x0, double x1, double y0, double y1,
          double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (a[axis] < lo[axis] || a[axis] > hi[axis]) return false;
            continue;
        }
        double u = (lo[axis] - a[axis]) / d[axis], v = (hi[axis] - a[axis]) / d[axis];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u), t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

double point_to_segment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The distance in plan from the segment a-b to the rectangle x0..x1 by
// y0..y1 (0 when they meet).
double segment_to_rectangle(const std::array<double, 3>& a, const std::array<double, 3>& b, double x0, double x1,
                            double y0, double y1) {
    double t0, t1;
    if (clip(a, b, x0, x1, y0, y1, t0, t1)) return 0;
    const auto to_rectangle = [&](double px, double py) {
        return std::hypot(std::max({x0 - px, 0.0, px - x1}), std::max({y0 - py, 0.0, py - y1}));
    };
    double d = std::min(to_rectangle(a[0], a[1]), to_rectangle(b[0], b[1]));
    for (const auto& [px, py] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
        d = std::min(d, point_to_segment(px, py, a[0], a[1], b[0], b[1]));
    return d;
}

}  // namespace

bool Height_field::meets(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b) const {
    // Material is never above the top, and the tool rises from its tip.
    if (std::min(a[2], b[2]) >= top_ - tolerance) return false;
    const double r = cutter.radius;
    // The tool is at a already: straight up or down to no lower than a it
    // reaches nothing new.
    const bool straight = std::hypot(b[0] - a[0], b[1] - a[1]) < tolerance;
    if (straight && b[2] >= a[2] - tolerance) return false;
    const double reach = r - tolerance;  // a footprint touching a cell's edge stays clear
    if (!(reach > 0)) return false;
    const int row_from = first_cell((std::min(a[1], b[1]) - reach - y0_) / cell_y_ - 1, rows_);
    const int row_to = last_cell((std::max(a[1], b[1]) + reach - y0_) / cell_y_, rows_);
    for (int row = row_from; row <= row_to; ++row) {
        const double cy0 = y0_ + row * cell_y_, cy1 = cy0 + cell_y_;
        // The columns the move comes within `reach` of along this row: the
        // stretch of it in the row's band widened by the reach.
        double t0, t1;
        if (!clip(a, b, -1e300, 1e300, cy0 - reach, cy1 + reach, t0, t1)) continue;
        const double xa = a[0] + (b[0] - a[0]) * t0, xb = a[0] + (b[0] - a[0]) * t1;
        const int column_from = first_cell((std::min(xa, xb) - reach - x0_) / cell_x_ - 1, columns_);
        const int column_to = last_cell((std::max(xa, xb) + reach - x0_) / cell_x_, columns_);
        for (int column = column_from; column <= column_to; ++column) {
            const std::size_t i = index(column, row);
            if (cut_by_[i] == outside) continue;
            const double cx0 = x0_ + column * cell_x_, cx1 = cx0 + cell_x_;
            const double to_cell = segment_to_rectangle(a, b, cx0, cx1, cy0, cy1);
            if (to_cell >= reach) continue;
            // Stock untouched around the cell is the box itself: met over
            // the cell's extent. By a cut, the cut knows the surface at the
            // cells' centres only: an uncut cell there is met by its centre,
            // a cut one over its extent, its height compared with the
            // underside at its centre, as the cut lowered it.
            double d = to_cell;
            if (cut_by_[i] != uncut || next_to_cut(column, row)) {
                d = std::min(point_to_segment(x_of(column), y_of(row), a[0], a[1], b[0], b[1]), r);
                if (cut_by_[i] == uncut && d >= reach) continue;
            }
            // The lowest tip over the stretch of the move that reaches the
            // cell: within the cell widened by the radius.
            double s0, s1;
            if (!clip(a, b, cx0 - r, cx1 + r, cy0 - r, cy1 + r, s0, s1)) continue;
            const double tip = std::min(a[2] + (b[2] - a[2]) * s0, a[2] + (b[2] - a[2]) * s1) - top_;
            // A cell wholly under the tool at a, which the move takes no
            // lower, holds nothing new.
            if (tip >= a[2] - top_ - tolerance) {
                bool under_start = true;
                for (const double x : {cx0, cx1})
                    for (const double y : {cy0, cy1}) under_start = under_start && std::hypot(x - a[0], y - a[1]) <= r;
                if (under_start) continue;
            }
            if (tip + cutter.rise(d) < -static_cast<double>(depth_[i]) - tolerance) {
                return true;
            }
        }
    }
    return false;
}

bool Height_field::next_to_cut(int column, int row) const {
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows_ - 1); ++r)
        for (int c = std::max(column - 1, 0); c <= std::min(column + 1, columns_ - 1); ++c) {
            const std::uint8_t by = cut_by_[index(c, r)];
            if (by != uncut && by != outside) return true;
        }
    return false;
}

bool Height_field::reaches_under(const Cutter& cutter, const std::array<double, 3>& a,
                                 const std::array<double, 3>& b) const {
    const double bottom = bottom_ - tolerance;
    if (!(std::min(a[2], b[2]) < bottom)) return false;
    // The stretch of the move with its tip under the bottom.
    std::array<double, 3> p = a, q = b;
    if (a[2] != b[2]) {
        const double t = (bottom - a[2]) / (b[2] - a[2]);  // where it crosses
        if (t > 0 && t < 1) {
            std::array<double, 3> cross{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, bottom};
            (a[2] < bottom ? q : p) = cross;
        }
    }
    const double reach = cutter.radius - tolerance;
    const double sx = columns_ * cell_x_, sy = rows_ * cell_y_;
    if (cylinder_) {
        const double rr = sx / 2;
        return point_to_segment(x0_ + rr, y0_ + sy / 2, p[0], p[1], q[0], q[1]) < rr + std::max(reach, 0.0);
    }
    const double d = segment_to_rectangle(p, q, x0_, x0_ + sx, y0_, y0_ + sy);
    return d == 0 || d < reach;
}

}  // namespace zorb::verifier
