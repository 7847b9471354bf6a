// Tool shapes, the grid's cell size and the height field's cuts.
#include "cutting.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "keyed_lines.hpp"

namespace zorb::verifier {

double Cutter::rise_at(double r) const {
    switch (shape) {
        case flat:
            return 0;
        case ball: {
            const double under = radius * radius - r * r;
            return radius - std::sqrt(under > 0 ? under : 0);
        }
        case bull: {
            const double core = radius - corner_radius;  // the flat middle
            if (r <= core) return 0;
            const double off = r - core;
            const double under = corner_radius * corner_radius - off * off;
            return corner_radius - std::sqrt(under > 0 ? under : 0);
        }
        case drill:
            if (point_angle >= 180 || point_angle <= 0) return 0;
            return r / std::tan(point_angle * std::numbers::pi / 360);
    }
    return 0;
}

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

double cell_size_for(const std::string& resolution, double longer_side, double shorter_side, std::size_t cap) {
    constexpr const char* words[] = {"COARSE", "MEDIUM", "FINE", "SUPERFINE"};
    const int level = word_index(words, resolution);
    const double cells_along = 100.0 * std::pow(2.0, level < 0 ? 1 : level);
    double cell = longer_side / cells_along;
    // Within the cap: cells of the area over the cap, a little more for the
    // rounding of each side to whole cells.
    const double fill = std::ceil(longer_side / cell) * std::ceil(shorter_side / cell);
    if (fill > static_cast<double>(cap)) cell = std::sqrt(longer_side * shorter_side / static_cast<double>(cap)) * 1.01;
    while (std::ceil(longer_side / cell) * std::ceil(shorter_side / cell) > static_cast<double>(cap)) cell *= 1.01;
    return cell;
}

Height_field::Height_field(const Stock& stock, double cell) {
    const double sx = stock.size[0], sy = stock.size[1];
    columns_ = std::max(1, static_cast<int>(std::lround(sx / cell)));
    rows_ = std::max(1, static_cast<int>(std::lround(sy / cell)));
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

// The x span at height y of the points within r of segment a-b (a capsule,
// so the span is one interval): false when the line misses it.
bool capsule_span(double y, double ax, double ay, double bx, double by, double r, double& from, double& to) {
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
    const double length = std::hypot(bx - ax, by - ay);
    if (length > 0) {
        // Along the segment 0..length and across it -r..r, both linear in x.
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        double a0, a1, c0, c1;
        if (interval_of(ux, uy * (y - ay) - ux * ax, 0, length, a0, a1) &&
            interval_of(-uy, ux * (y - ay) + uy * ax, -r, r, c0, c1)) {
            const double lo = std::max(a0, c0), hi = std::min(a1, c1);
            if (lo <= hi) take(lo, hi);
        }
    }
    return from <= to;
}

}  // namespace

Height_field::Cut Height_field::cut_level(const Cutter& cutter, double ax, double ay, double bx, double by, double z,
                                          std::uint8_t tool) {
    Cut cut;
    const double r = cutter.radius;
    const double r2 = r * r;
    if (z >= top_ - tolerance) return cut;  // the tip clears the stock; the tool rises from it
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    const int row_from = std::max(0, static_cast<int>(std::ceil((std::min(ay, by) - r - y0_) / cell_y_ - 0.5)));
    const int row_to = std::min(rows_ - 1, static_cast<int>(std::floor((std::max(ay, by) + r - y0_) / cell_y_ - 0.5)));
    double removed = 0;  // in cells times depth
    for (int row = row_from; row <= row_to; ++row) {
        const double y = y_of(row);
        double from, to;
        if (!capsule_span(y, ax, ay, bx, by, r, from, to)) continue;
        const int column_from = std::max(0, static_cast<int>(std::ceil((from - x0_) / cell_x_ - 0.5)));
        const int column_to = std::min(columns_ - 1, static_cast<int>(std::floor((to - x0_) / cell_x_ - 0.5)));
        for (int column = column_from; column <= column_to; ++column) {
            const double x = x_of(column);
            // Distance from the cell's centre to the segment.
            double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
            const double d2 = ex * ex + ey * ey;
            if (d2 > r2) continue;
            const std::size_t at = index(column, row);
            if (cut_by_[at] == outside) continue;
            double h = cutter.shape == Cutter::flat ? z : z + cutter.rise_at(std::sqrt(d2));
            if (h < bottom_ - tolerance) cut.below_bottom = true;
            if (h < bottom_) h = bottom_;
            const double was = height_[at];
            if (h < was - tolerance) {
                removed += was - h;
                height_[at] = static_cast<float>(h);
                cut_by_[at] = tool;
            }
        }
    }
    cut.removed = removed * cell_x_ * cell_y_;
    return cut;
}

Height_field::Cut Height_field::cut_line(const Cutter& cutter, const std::array<double, 3>& a,
                                         const std::array<double, 3>& b, std::uint8_t tool) {
    const double fall = std::fabs(b[2] - a[2]);
    const double step = std::min(cell_x_, cell_y_) / 2;
    const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
    // A plunge is one cut at its lowest; a ramp one level piece per half cell of Z.
    const long pieces = length <= 0 ? 1 : std::clamp(static_cast<long>(std::ceil(fall / step)), 1L, 100000L);
    Cut cut;
    if (length <= 0) return cut_level(cutter, a[0], a[1], a[0], a[1], std::min(a[2], b[2]), tool);
    for (long k = 0; k < pieces; ++k) {
        const double t0 = static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = static_cast<double>(k + 1) / static_cast<double>(pieces);
        const double z = std::min(a[2] + t0 * (b[2] - a[2]), a[2] + t1 * (b[2] - a[2]));
        const Cut piece = cut_level(cutter, a[0] + t0 * (b[0] - a[0]), a[1] + t0 * (b[1] - a[1]),
                                    a[0] + t1 * (b[0] - a[0]), a[1] + t1 * (b[1] - a[1]), z, tool);
        cut.removed += piece.removed;
        cut.below_bottom = cut.below_bottom || piece.below_bottom;
    }
    return cut;
}

}  // namespace zorb::verifier
