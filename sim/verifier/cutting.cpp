// Tool shapes, the grid's cell size and the height field's cuts.
#include "cutting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

namespace {

double resolution_cell(const std::string& resolution, double longer_side) {
    constexpr const char* words[] = {"COARSE", "MEDIUM", "FINE", "SUPERFINE"};
    const int level = word_index(words, resolution);
    const double cells_along = 100.0 * std::pow(2.0, level < 0 ? 1 : level);
    return longer_side / cells_along;
}

// Within the cap: cells of the area over the cap, a little more for the
// rounding of each side to whole cells.
double within_cap(double cell, double longer_side, double shorter_side, std::size_t cap) {
    const double fill = std::ceil(longer_side / cell) * std::ceil(shorter_side / cell);
    if (fill > static_cast<double>(cap)) cell = std::sqrt(longer_side * shorter_side / static_cast<double>(cap)) * 1.01;
    while (std::ceil(longer_side / cell) * std::ceil(shorter_side / cell) > static_cast<double>(cap)) cell *= 1.01;
    return cell;
}

}  // namespace

double cell_size_for(const std::string& resolution, double longer_side, double shorter_side, std::size_t cap,
                     double swept_area) {
    const double cell = std::max(resolution_cell(resolution, longer_side), std::sqrt(swept_area / max_visits));
    return within_cap(cell, longer_side, shorter_side, cap);
}

double cell_size_for(const std::string& resolution, double longer_side, double shorter_side, std::size_t cap,
                     const Sweep_work& work) {
    double cell = std::max(resolution_cell(resolution, longer_side), std::sqrt(work.area / max_visits));
    // The visits fall as the cells grow: grown a hundredth at a time.
    for (int i = 0; i < 10000 && work.visits(cell) > max_visits; ++i) cell *= 1.01;
    return within_cap(cell, longer_side, shorter_side, cap);
}

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The stretch t0..t1 (of 0..1) of the segment a-b within the rectangle;
// false when it misses it (Liang-Barsky).
bool clip(const std::array<double, 3>& a, const std::array<double, 3>& b, double x0, double x1, double y0, double y1,
          double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double d[2] = {b[0] - a[0], b[1] - a[1]};
    const double lo[2] = {x0, y0}, hi[2] = {x1, y1};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (!(a[axis] >= lo[axis] && a[axis] <= hi[axis])) return false;
            continue;
        }
        double u = (lo[axis] - a[axis]) / d[axis], v = (hi[axis] - a[axis]) / d[axis];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u), t1 = std::min(t1, v);
        if (!(t0 <= t1)) return false;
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

// An arc's sweep (0 < sweep <= 2 pi) and its two radii, as the cut takes
// it: from the move's start (its own, or where the cut starts it) to its
// end about the centre, the radius going evenly from one to the other.
struct Arc_shape {
    double cx, cy, r0, r1, a0, sweep;
    bool ccw;
};
Arc_shape arc_shape(const Move& move, const std::array<double, 3>& from) {
    Arc_shape s{};
    s.cx = move.centre[0], s.cy = move.centre[1];
    s.r0 = std::hypot(from[0] - s.cx, from[1] - s.cy);
    s.r1 = std::hypot(move.to[0] - s.cx, move.to[1] - s.cy);
    s.a0 = std::atan2(from[1] - s.cy, from[0] - s.cx);
    const double a1 = std::atan2(move.to[1] - s.cy, move.to[0] - s.cx);
    s.ccw = move.kind == Move::arc_ccw;
    const double pi = std::numbers::pi;
    double sweep = s.ccw ? a1 - s.a0 : s.a0 - a1;
    while (sweep <= 1e-12) sweep += 2 * pi;
    while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
    s.sweep = std::isfinite(sweep) ? sweep : 2 * pi;
    return s;
}

}  // namespace

int arc_chords(double sweep, double radius, double deviation, double& error) {
    const double pi = std::numbers::pi;
    const double chord_angle = deviation < radius ? 2 * std::acos(1 - deviation / radius) : pi / 2;
    const double wanted = std::ceil(sweep / chord_angle);
    const int chords = static_cast<int>(std::clamp(std::isfinite(wanted) ? wanted : 1.0, 1.0, 4096.0));
    error = radius * (1 - std::cos(std::min(sweep / chords, pi) / 2));
    return chords;
}

Sweep_work swept_work(const Move& move, double radius, const Stock* stock, bool exact_helix, bool start_moved) {
    Sweep_work work;
    if (!(radius > 0)) return work;
    const double pi = std::numbers::pi;
    // A disc and a band of length `length` along a path.
    const auto piece = [&](double length, double times = 1) {
        work.add({pi * radius * radius + 2 * radius * length, 2 * pi * radius + 2 * length, 1}, times);
    };
    // The stock's box in plan widened by the radius, and its top.
    double x0 = -infinity, x1 = infinity, y0 = -infinity, y1 = infinity, top = infinity;
    double finest = 0;  // the finest grid's cell over this stock
    if (stock) {
        x0 = stock->lower[0] - radius, x1 = stock->lower[0] + stock->size[0] + radius;
        y0 = stock->lower[1] - radius, y1 = stock->lower[1] + stock->size[1] + radius;
        top = stock->lower[2] + stock->size[2];
        finest = std::max(stock->size[0], stock->size[1]) / 800;
    }
    double t0, t1;
    const auto over = [&](const std::array<double, 3>& p, const std::array<double, 3>& q, double widen) {
        return clip(p, q, x0 - widen, x1 + widen, y0 - widen, y1 + widen, t0, t1);
    };
    // A move without a start is a plunge from above over its end.
    const std::array<double, 3> from = move.has_from ? move.from : move.to;
    double low = std::min(from[2], move.to[2]);
    if (move.kind == Move::point) {
        low = move.has_second_depth ? std::min(move.to[2], move.second_depth) : move.to[2];
        if (low < top && over(move.to, move.to, 0)) piece(0);
        return work;
    }
    if (!(low < top)) return work;  // above the stock: neither cut nor crash-tested
    if (!move.has_from || move.kind == Move::rapid || move.kind == Move::feed) {
        if (!over(from, move.to, 0)) return work;
        piece((t1 - t0) * std::hypot(move.to[0] - from[0], move.to[1] - from[1]), move.kind == Move::rapid ? 2 : 1);
        return work;
    }
    // An arc: in pieces of at most a sixteenth of a turn, each counted when
    // its chord, widened by the arc's bulge, comes over the stock.
    const Arc_shape s = arc_shape(move, from);
    const double r = std::max(s.r0, s.r1);
    const int pieces = static_cast<int>(std::clamp(std::ceil(s.sweep / (pi / 8)), 1.0, 64.0));
    const double bulge = r * (1 - std::cos(s.sweep / pieces / 2));
    int hits = 0;
    const auto at = [&](int k) {
        const double t = static_cast<double>(k) / pieces;
        const double angle = s.a0 + (s.ccw ? 1 : -1) * s.sweep * t;
        const double radius_t = s.r0 + (s.r1 - s.r0) * t;
        return std::array<double, 3>{s.cx + radius_t * std::cos(angle), s.cy + radius_t * std::sin(angle), 0};
    };
    for (int k = 0; k < pieces; ++k)
        if (over(at(k), at(k + 1), bulge)) ++hits;
    if (hits == 0) return work;
    const double share = static_cast<double>(hits) / pieces;
    const double length = s.sweep * r;
    // Cut as one when level, or a helix the cut takes as one (its radii
    // within a 256th of the finest cell, which a coarser grid takes as one
    // too); else as chords.
    if (std::fabs(s.r0 - s.r1) <= finest / 256 && ((from[2] == move.to[2] && !start_moved) || exact_helix)) {
        work.add({pi * radius * radius + 2 * radius * length * share,
                  2 * pi * radius + 2 * (length + s.sweep * radius) * share, 1});
        return work;
    }
    // Chords within c / 200 of an arc of radius r take angles of at least
    // 2 sqrt(2 (c / 200) / r) (acos(1 - y) >= sqrt(2 y), as cos x >= 1 -
    // x^2 / 2): at most sweep sqrt(25 r / c) + 1 chords, and at most 4096.
    // Their bands are the arc's; each has its disc.
    const double most = s.sweep * std::sqrt(25 * r);
    work.add({2 * radius * length * share, 2 * length * share, 0});
    const double disc = pi * radius * radius;
    if (most + 1 >= 4096 * std::sqrt(std::max(finest, 1e-300))) {
        work.add({disc, 2 * pi * radius, 1}, 4096 * share);
    } else {
        work.add({disc, 2 * pi * radius, 1}, share);
        Sweep_work chords;
        chords.chord_area = disc, chords.chord_perimeter = 2 * pi * radius, chords.chord_pieces = 1;
        work.add(chords, most * share);
    }
    return work;
}

double swept_area(const Move& move, double radius, const Stock* stock) {
    return swept_work(move, radius, stock).area;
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
    slot_.assign(cells, 0);
    slots_per_chunk_ = std::max<std::size_t>(1, (std::size_t{1} << 16) / slot_size());
    std::size_t inside = cells;
    cylinder_ = stock.shape == "CYLINDER";
    if (cylinder_) {
        // Cells whose centre lies beyond the circle are not stock to the
        // volume and the picture; to the crash test the cells the circle
        // crosses hold finer samples, those beyond it stock and those within
        // it none.
        const double r = sx / 2, cx = x0_ + r, cy = y0_ + sy / 2;
        const float full = static_cast<float>(top_ - bottom_);
        const auto in = [&](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
        for (int row = 0; row < rows_; ++row)
            for (int column = 0; column < columns_; ++column) {
                const std::size_t k = index(column, row);
                const double xc = x_of(column), yc = y_of(row);
                if (!in(xc, yc)) {
                    cut_by_[k] = outside;
                    depth_[k] = full;
                    --inside;
                }
                const double ex0 = xc - cell_x_ / 2, ex1 = xc + cell_x_ / 2, ey0 = yc - cell_y_ / 2,
                             ey1 = yc + cell_y_ / 2;
                const bool corners_in = in(ex0, ey0) && in(ex1, ey0) && in(ex0, ey1) && in(ex1, ey1);
                const double nx = std::clamp(cx, ex0, ex1), ny = std::clamp(cy, ey0, ey1);
                const bool meets_circle = (nx - cx) * (nx - cx) + (ny - cy) * (ny - cy) < r * r;
                if (corners_in || !meets_circle) continue;
                const std::uint32_t s = new_slot(0.0f);
                slot_[k] = s;
                float* v = slot(s) + 2;
                const double hx = cell_x_ / n_, hy = cell_y_ / n_;
                for (int j = 0; j < n_; ++j)
                    for (int i = 0; i < n_; ++i)
                        if (!in(xc + (i - n_ / 2) * hx, yc + (j - n_ / 2) * hy)) v[j * n_ + i] = full;
                settle_slot(slot(s), static_cast<std::size_t>(n_) * n_);
            }
    }
    stock_volume_ = static_cast<double>(inside) * cell_x_ * cell_y_ * (top_ - bottom_);
}

std::uint32_t Height_field::new_slot(float depth) {
    // Full: thin every cell's samples first.
    if (free_.empty() && (static_cast<std::size_t>(slots_used_) + 1) * slot_size() * sizeof(float) > max_fine_bytes &&
        n_ > 2)
        thin();
    return take_slot(depth);
}

std::uint32_t Height_field::take_slot(float depth) {
    std::uint32_t s;
    if (!free_.empty()) {
        s = free_.back();
        free_.pop_back();
    } else {
        if (slots_used_ % slots_per_chunk_ == 0)
            chunks_.push_back(std::make_unique<float[]>(slots_per_chunk_ * slot_size()));
        s = ++slots_used_;
    }
    float* v = slot(s);
    std::fill(v, v + slot_size(), depth);
    return s;
}

void Height_field::free_slot(std::size_t cell) {
    free_.push_back(slot_[cell]);
    slot_[cell] = 0;
}

void Height_field::settle_slot(float* s, std::size_t samples) {
    const auto [least, most] = std::minmax_element(s + 2, s + 2 + samples);
    s[0] = *least;
    s[1] = *most;
}

void Height_field::thin() {
    const int n = n_, m = n_ / 2;
    const std::size_t old_size = slot_size(), old_per_chunk = slots_per_chunk_;
    std::vector<std::unique_ptr<float[]>> old = std::move(chunks_);
    chunks_.clear();
    free_.clear();
    slots_used_ = 0;
    n_ = m;
    slots_per_chunk_ = std::max<std::size_t>(1, (std::size_t{1} << 16) / slot_size());
    std::vector<float> kept(static_cast<std::size_t>(m) * m);
    for (std::size_t k = 0; k < slot_.size(); ++k) {
        if (slot_[k] == 0) continue;
        const std::size_t s = slot_[k] - 1;
        const float* v = old[s / old_per_chunk].get() + (s % old_per_chunk) * old_size + 2;
        // Sample (i, j) lies where the old (2i, 2j) did.
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i) kept[static_cast<std::size_t>(j) * m + i] = v[(2 * j) * n + 2 * i];
        const auto [least, most] = std::minmax_element(kept.begin(), kept.end());
        if (*least == *most) {
            slot_[k] = 0;  // one level: the centre's, depth_
            continue;
        }
        slot_[k] = take_slot(0.0f);
        float* w = slot(slot_[k]);
        std::copy(kept.begin(), kept.end(), w + 2);
        w[0] = *least;
        w[1] = *most;
    }
}

void Height_field::settle() {
    if (fine_work_ > max_fine_work && n_ > 2) {
        thin();
        fine_work_ = 0;
    }
}

double Height_field::crash_tolerance() const {
    // The samples lie h apart: any point is within half their diagonal of
    // one. A ball of diameter t inside both the tool and the material has,
    // at that sample, material more than 2 x 0.0001 over the underside when
    // t / 2 exceeds sqrt(half diagonal^2 + 0.0001^2).
    const double hx = cell_x_ / n_, hy = cell_y_ / n_;
    const double rho = 0.5 * std::hypot(hx, hy);
    return 2 * std::sqrt(rho * rho + 1e-8) + 2 * path_error_;
}

namespace {

// The profiles of the shapes for a move from a to b, its tip rising by
// `m` a unit of length along it (falling when negative). lowest() is the
// lowest the underside reaches over a point, relative to the tip at a: the
// least of m s + rise(distance) over the stretch lo..hi of the path that
// covers the point, the point lying `across2` (squared) from the path's line
// and level with s = along. Each rise is convex in s, so the least is at
// the stationary point clamped to the stretch. floor() is a bound under
// lowest() that costs little: the least of m s, and the rise right across.
// rise2() is the rise at a distance whose square is given.
struct Flat_profile {
    double lowest(double, double, double lo, double hi, double m) const { return m >= 0 ? m * lo : m * hi; }
    double floor(double, double lo, double hi, double m) const { return m >= 0 ? m * lo : m * hi; }
    double rise2(double) const { return 0; }
    double radius_below(double) const { return infinity; }
    static constexpr bool helix = true;
    int helix_stationary(double, double, double, double*) const { return 0; }
};

struct Ball_profile {
    double r;
    double rise2(double d2) const { return r - std::sqrt(std::max(r * r - d2, 0.0)); }
    // The distance from the axis within which the rise stays under c > 0.
    double radius_below(double c) const { return c >= r ? infinity : std::sqrt(r * r - (r - c) * (r - c)); }
    // Along a helix, the distance d^2 = C - B cos(psi) and the tip rising
    // k a radian: the cosines where k psi + rise is stationary, k + B sin
    // psi / (2 sqrt(A + B cos psi)) = 0 with A = r^2 - C, squared: B^2 u^2 +
    // 4 k^2 B u + 4 k^2 A - B^2 = 0.
    static constexpr bool helix = true;
    int helix_stationary(double C, double B, double k, double* u) const {
        const double A = r * r - C, k2 = k * k;
        const double disc = 4 * k2 * k2 - 4 * k2 * A + B * B;
        if (disc < 0 || B == 0) return 0;
        u[0] = (-2 * k2 + std::sqrt(disc)) / B, u[1] = (-2 * k2 - std::sqrt(disc)) / B;
        return 2;
    }
    double floor(double across2, double lo, double hi, double m) const {
        return (m >= 0 ? m * lo : m * hi) + rise2(across2);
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
    double rise2(double d2) const { return k * std::sqrt(d2); }
    double radius_below(double c) const { return c / k; }
    // As the ball's: k_t + k B sin psi / (2 sqrt(C - B cos psi)) = 0,
    // squared: k^2 B^2 u^2 - 4 k_t^2 B u + 4 k_t^2 C - k^2 B^2 = 0.
    static constexpr bool helix = true;
    int helix_stationary(double C, double B, double kt, double* u) const {
        const double k2 = kt * kt, a = k * k * B * B;
        if (a == 0) return 0;
        const double disc = 16 * k2 * k2 * B * B - 4 * a * (4 * k2 * C - a);
        if (disc < 0) return 0;
        u[0] = (4 * k2 * B + std::sqrt(disc)) / (2 * a), u[1] = (4 * k2 * B - std::sqrt(disc)) / (2 * a);
        return 2;
    }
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
        return (m >= 0 ? m * lo : m * hi) + rise2(across2);
    }
    double rise2(double d2) const {
        const double off = std::sqrt(d2) - core;
        return off <= 0 ? 0.0 : corner - std::sqrt(std::max(corner * corner - off * off, 0.0));
    }
    double radius_below(double c) const {
        return c >= corner ? infinity : core + std::sqrt(corner * corner - (corner - c) * (corner - c));
    }
    static constexpr bool helix = false;  // cut as chords
    int helix_stationary(double, double, double, double*) const { return 0; }
    double lowest(double across2, double along, double lo, double hi, double m) const {
        const auto f = [&](double s) { return m * s + rise2(across2 + (s - along) * (s - along)); };
        if (m == 0) return f(std::clamp(along, lo, hi));
        // f is convex (the rise is convex and rising in the distance, the
        // distance convex in s). Over the flat core it only falls toward
        // lower Z, so its least lies beyond the core, within the corner's
        // band, where f' = m + (e / q)(u / d) is zero (u = s - along, d the
        // distance, e = d - core, q = sqrt(corner^2 - e^2)): Newton's steps
        // on f', kept within a bracket that halves when a step leaves it,
        // from the root for a point on the path's line (e / q = |m|).
        const double past_core = std::sqrt(std::max(core * core - across2, 0.0));
        double a = lo, b = hi;
        if (m > 0)
            b = std::clamp(along - past_core, lo, hi);
        else
            a = std::clamp(along + past_core, lo, hi);
        const double k2 = corner * corner;
        const auto slope = [&](double s, double& curvature) {
            const double u = s - along, d2 = across2 + u * u, d = std::sqrt(d2);
            const double e = d - core;
            if (e <= 0 || d == 0) {
                curvature = 0;
                return m;
            }
            const double q = std::sqrt(std::max(k2 - e * e, 1e-300));
            const double v = u / d;
            curvature = k2 / (q * q * q) * v * v + e / q * across2 / (d2 * d);
            return m + e / q * v;
        };
        double curvature;
        if (a < b && slope(a, curvature) < 0 && slope(b, curvature) > 0) {
            const double e0 = std::fabs(m) * corner / std::sqrt(1 + m * m), d0 = core + e0;
            const double u0 = std::sqrt(std::max(d0 * d0 - across2, 0.0));
            double s = std::clamp(along + (m < 0 ? u0 : -u0), a, b);
            for (int i = 0; i < 12; ++i) {
                const double g = slope(s, curvature);
                if (g == 0) break;
                (g < 0 ? a : b) = s;
                double next = curvature > 0 ? s - g / curvature : 0.5 * (a + b);
                if (!(next > a && next < b)) next = 0.5 * (a + b);
                if (std::fabs(next - s) <= 1e-12 * (1 + std::fabs(s))) {
                    s = next;
                    break;
                }
                s = next;
            }
            return std::min({f(lo), f(hi), f(s)});
        }
        // f' keeps one sign over a..b: its least is at an end.
        return std::min(f(lo), f(hi));
    }
};

// A straight move's footprint and underside, Z relative to the stock's
// top: the points within r of the segment in plan (a capsule), and over
// each the lowest the tool's underside reaches.
template <typename Profile>
struct Line_path {
    Profile profile;
    double ax, ay, bx, by;
    double za;      // the tip at a; a plunge's lowest
    double m;       // rise a unit of length
    double length, ux = 0, uy = 0, r, r2;
    double flat_r;  // the underside is flat to this distance from the axis
    bool level;     // the tip keeps its height
    bool flat_spans;  // level and flat across the footprint: the span at a row is all at the tip's height
    double ylo, yhi;

    Line_path(const std::array<double, 3>& a, const std::array<double, 3>& b, double radius, double flat,
              Profile p)
        : profile(p), ax(a[0]), ay(a[1]), bx(b[0]), by(b[1]), r(radius), r2(radius * radius), flat_r(flat) {
        length = std::hypot(bx - ax, by - ay);
        if (length > 0) ux = (bx - ax) / length, uy = (by - ay) / length;
        za = length > 0 ? a[2] : std::min(a[2], b[2]);
        m = length > 0 ? (b[2] - a[2]) / length : 0;
        level = m == 0;
        flat_spans = level && flat_r >= r * (1 - 1e-6);
        ylo = std::min(ay, by) - r, yhi = std::max(ay, by) + r;
    }
    double level_z() const { return za; }
    double rise(double d) const { return d >= r ? profile.rise2(r2) : profile.rise2(d * d); }
    // The lowest tip over the stretch of the path within `reach` of the band
    // y0..y1; infinity when none comes so near.
    double lowest_tip(double y0, double y1, double reach) const {
        if (!(y1 >= std::min(ay, by) - reach && y0 <= std::max(ay, by) + reach)) return infinity;
        if (level) return za;
        double t0, t1;
        const std::array<double, 3> a{ax, ay, 0}, b{bx, by, 0};
        if (!clip(a, b, -infinity, infinity, y0 - reach, y1 + reach, t0, t1)) return infinity;
        return za + m * length * (m >= 0 ? t0 : t1);
    }
    // The x span at height y of the points within `reach` of the segment.
    bool span(double y, double reach, double& from, double& to) const {
        from = infinity, to = -infinity;
        const auto take = [&](double lo, double hi) {
            from = std::min(from, lo);
            to = std::max(to, hi);
        };
        for (const auto& [cx, cy] : {std::pair{ax, ay}, std::pair{bx, by}}) {
            const double dy = y - cy;
            if (std::fabs(dy) <= reach) {
                const double w = std::sqrt(reach * reach - dy * dy);
                take(cx - w, cx + w);
            }
        }
        if (length > 0) {
            // Along the segment 0..length and across it -reach..reach, both linear in x.
            double a0, a1, c0, c1;
            if (interval_of(ux, uy * (y - ay) - ux * ax, 0, length, a0, a1) &&
                interval_of(-uy, ux * (y - ay) + uy * ax, -reach, reach, c0, c1)) {
                const double lo = std::max(a0, c0), hi = std::min(a1, c1);
                if (lo <= hi) take(lo, hi);
            }
        }
        return from <= to;
    }
    // The x spans (one here) of the footprint of radius `reach` over the
    // band y0..y1: its left edge is convex in y, its least at an end of the
    // band or level with the end of the segment furthest left, its right
    // edge likewise.
    int band_spans(double y0, double y1, double reach, double* spans) const {
        const double lo = std::min(ay, by) - reach, hi = std::max(ay, by) + reach;
        if (!(y1 >= lo && y0 <= hi)) return 0;
        double from = infinity, to = -infinity;
        const auto take = [&](double y) {
            double f, t;
            if (span(y, reach, f, t)) from = std::min(from, f), to = std::max(to, t);
        };
        take(std::clamp(y0, lo, hi));
        take(std::clamp(y1, lo, hi));
        for (const double y : {ay, by})
            if (y >= y0 && y <= y1) take(y);
        if (!(from <= to)) return 0;
        spans[0] = from, spans[1] = to;
        return 1;
    }
    int row_spans(double y, double reach, double* spans) const {
        double f, t;
        if (!span(y, reach, f, t)) return 0;
        spans[0] = f, spans[1] = t;
        return 1;
    }
    double distance(double x, double y) const {
        const double ex = x - ax, ey = y - ay;
        const double along = std::clamp(ex * ux + ey * uy, 0.0, length);
        const double dx = ex - along * ux, dy = ey - along * uy;
        return std::sqrt(dx * dx + dy * dy);
    }
    // The lowest underside over (x, y); false outside the footprint, or
    // where a cheap bound shows it at `limit` or above.
    bool at(double x, double y, double limit, double& h) const {
        const double ex = x - ax, ey = y - ay;
        double along = 0, across2 = ex * ex + ey * ey, lo = 0, hi = 0;
        if (length > 0) {
            along = ex * ux + ey * uy;
            const double across = ey * ux - ex * uy;
            across2 = across * across;
            if (across2 > r2) return false;
            const double w = std::sqrt(r2 - across2);
            lo = std::max(0.0, along - w);
            hi = std::min(length, along + w);
            if (lo > hi) return false;
        } else if (across2 > r2) {
            return false;
        }
        if (za + profile.floor(across2, lo, hi, m) >= limit) return false;
        h = za + profile.lowest(across2, along, lo, hi, m);
        return true;
    }
};

// An arc's footprint and underside: the points within r of the arc in
// plan. Level, the underside is the rise at that distance above the tip;
// a helix (its tip going evenly from z to z + dz; a flat underside only)
// is lowest over a point at the last (falling) or first (rising) angle
// whose position covers it.
template <typename Profile>
struct Arc_path {
    Profile profile;
    double cx, cy, R, z, dz, sweep, r, r2, flat_r;
    double u0x, u0y, u1x, u1y, e0x, e0y, e1x, e1y;
    bool full, wide;
    double bx0, bx1, ylo, yhi;  // the footprint's bounding box
    bool level;
    bool flat_spans;  // a full circle of a flat underside: its spans are the annulus, all at the tip's height

    Arc_path(const Height_field::Arc& arc, double z_rel, double radius, double flat, Profile p)
        : profile(p), cx(arc.cx), cy(arc.cy), R(arc.radius), z(z_rel), dz(arc.z_end - arc.z), sweep(arc.sweep),
          r(radius), r2(radius * radius), flat_r(flat) {
        const double pi = std::numbers::pi;
        full = arc.sweep >= 2 * pi - 1e-12;
        wide = arc.sweep > pi;
        level = dz == 0;
        flat_spans = level && full && flat_r >= r * (1 - 1e-6);
        u0x = std::cos(arc.start), u0y = std::sin(arc.start);
        u1x = std::cos(arc.start + arc.sweep), u1y = std::sin(arc.start + arc.sweep);
        e0x = cx + R * u0x, e0y = cy + R * u0y, e1x = cx + R * u1x, e1y = cy + R * u1y;
        double x0 = std::min(e0x, e1x), x1 = std::max(e0x, e1x), y0 = std::min(e0y, e1y), y1 = std::max(e0y, e1y);
        if (in_sector(1, 0)) x1 = cx + R;
        if (in_sector(-1, 0)) x0 = cx - R;
        if (in_sector(0, 1)) y1 = cy + R;
        if (in_sector(0, -1)) y0 = cy - R;
        bx0 = x0 - r, bx1 = x1 + r, ylo = y0 - r, yhi = y1 + r;
    }
    bool in_sector(double vx, double vy) const {
        if (full) return true;
        const double c0 = u0x * vy - u0y * vx, c1 = vx * u1y - vy * u1x;
        return wide ? !(c0 < 0 && c1 < 0) : c0 >= 0 && c1 >= 0;
    }
    double level_z() const { return z; }
    double rise(double d) const { return d >= r ? profile.rise2(r2) : profile.rise2(d * d); }
    double lowest_tip(double, double, double) const { return std::min(z, z + dz); }
    // The annulus about the circle over y0..y1, in up to two spans, within
    // the bounding box.
    int band_spans(double y0, double y1, double reach, double* spans) const {
        if (!(y1 >= ylo && y0 <= yhi)) return 0;
        const double outer = R + reach, inner = R - reach;
        const double near = cy < y0 ? y0 - cy : cy > y1 ? cy - y1 : 0;
        const double far = std::max(std::fabs(y0 - cy), std::fabs(y1 - cy));
        if (near > outer) return 0;
        const double w_out = std::sqrt(outer * outer - near * near);
        const double w_in = inner > 0 && far < inner ? std::sqrt(inner * inner - far * far) : 0;
        int count = 0;
        const auto add = [&](double f, double t) {
            f = std::max(f, bx0), t = std::min(t, bx1);
            if (f <= t) spans[2 * count] = f, spans[2 * count + 1] = t, ++count;
        };
        if (w_in > 0) {
            add(cx - w_out, cx - w_in);
            add(cx + w_in, cx + w_out);
        } else {
            add(cx - w_out, cx + w_out);
        }
        return count;
    }
    int row_spans(double y, double reach, double* spans) const { return band_spans(y, y, reach, spans); }
    double distance(double x, double y) const {
        const double vx = x - cx, vy = y - cy;
        if (in_sector(vx, vy)) return std::fabs(std::sqrt(vx * vx + vy * vy) - R);
        const double d0 = (x - e0x) * (x - e0x) + (y - e0y) * (y - e0y);
        const double d1 = (x - e1x) * (x - e1x) + (y - e1y) * (y - e1y);
        return std::sqrt(std::min(d0, d1));
    }
    bool at(double x, double y, double limit, double& h) const {
        if (std::min(z, z + dz) >= limit) return false;
        if (level) {
            const double d = distance(x, y);
            if (d > r) return false;
            h = z + profile.rise2(d * d);
            return true;
        }
        // The angles t from the start at which the tool covers (x, y): where
        // the point lies within r of the circle's point, cos(t - phi) >=
        // kappa, phi the point's own angle. Over each such stretch the
        // underside, z + dz t / sweep + rise(d(t)), is least at an end, or
        // where it is stationary (the profile's cosines), or right over the
        // point (a drill's tip).
        const double vx = x - cx, vy = y - cy, rho2 = vx * vx + vy * vy, rho = std::sqrt(rho2);
        const double pi = std::numbers::pi;
        const double C = rho2 + R * R, B = 2 * rho * R, slope = dz / sweep;
        const double phi = B == 0 ? 0 : phi_of(vx, vy);
        double best = infinity;
        const auto value = [&](double t) {
            return z + slope * t + profile.rise2(std::max(C - B * std::cos(t - phi), 0.0));
        };
        if (B == 0) {
            if (C > r2) return false;
            best = std::min(value(0), value(sweep));
        } else {
            const double kappa = (C - r2) / B;
            if (kappa > 1) return false;
            const double w = kappa <= -1 ? pi : std::acos(kappa);
            double u[2];
            const int stationary = profile.helix_stationary(C, B, slope, u);
            for (int m = -1; m <= 1; ++m) {
                const double from = std::max(phi - w + 2 * pi * m, 0.0), to = std::min(phi + w + 2 * pi * m, sweep);
                if (from > to) continue;
                best = std::min({best, value(from), value(to)});
                const auto inside = [&](double t) {
                    if (t > from && t < to) best = std::min(best, value(t));
                };
                inside(phi + 2 * pi * m);
                for (int i = 0; i < stationary; ++i) {
                    if (!(u[i] >= -1 && u[i] <= 1)) continue;
                    const double psi = std::acos(u[i]);
                    inside(phi + psi + 2 * pi * m);
                    inside(phi - psi + 2 * pi * m);
                }
            }
            if (!(best < infinity)) return false;
        }
        h = best;
        return true;
    }
    // A point's angle about the centre from the start, 0..2 pi.
    double phi_of(double vx, double vy) const {
        double phi = std::atan2(vy * u0x - vx * u0y, vx * u0x + vy * u0y);
        if (phi < 0) phi += 2 * std::numbers::pi;
        return phi;
    }
};

// The radius to which a cutter's underside is flat: a flat end, a bull's
// core, a drill without a point.
double flat_radius(const Cutter& cutter) {
    switch (cutter.shape) {
        case Cutter::flat:
            return cutter.radius;
        case Cutter::bull:
            return cutter.radius - cutter.corner_radius;
        case Cutter::drill:
            return cutter.point_angle >= 180 || cutter.point_angle <= 0 ? cutter.radius : 0;
        case Cutter::ball:
            return 0;
    }
    return 0;
}

// Calls `f` with the cutter's profile: one loop for each shape keeps the
// profile's branches out of the cells.
template <typename F>
auto with_profile(const Cutter& cutter, F f) {
    const double r = cutter.radius;
    switch (cutter.shape) {
        case Cutter::ball:
            return f(Ball_profile{r});
        case Cutter::bull:
            return f(Bull_profile{cutter.corner_radius, r - cutter.corner_radius});
        case Cutter::drill: {
            const double angle = cutter.point_angle;
            if (angle >= 180 || angle <= 0) return f(Flat_profile{});
            return f(Drill_profile{1 / std::tan(angle * std::numbers::pi / 360)});
        }
        case Cutter::flat:
            break;
    }
    return f(Flat_profile{});
}

// A cell whose centre lies on the tool's edge is under it, whatever the
// rounding (x87 and SSE differ in the last bits).
double widened(double r) { return r + r * 1e-9 + 1e-12; }

}  // namespace

bool exact_arc(const Cutter& cutter, double r0, double r1, double z0, double z1, double cell) {
    if (!(std::fabs(r0 - r1) <= cell / 256)) return false;
    return z0 == z1 || with_profile(cutter, [](auto profile) { return decltype(profile)::helix; });
}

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
    const double r = widened(cutter.radius), flat = flat_radius(cutter);
    Cut cut = with_profile(cutter, [&](auto profile) { return sweep_line(ra, rb, r, flat, tool, profile); });
    cut.below_bottom = reaches_under(cutter, a, b);
    return cut;
}

Height_field::Cut Height_field::cut_arc(const Cutter& cutter, const Arc& arc, std::uint8_t tool) {
    const double low = std::min(arc.z, arc.z_end);
    if (low >= top_ - tolerance) return {};
    const double r = widened(cutter.radius), flat = flat_radius(cutter);
    Cut cut = with_profile(cutter, [&](auto profile) {
        // A helix of a bull end is the caller's to cut as chords.
        if (arc.z_end != arc.z && !decltype(profile)::helix) return Cut{};
        return sweep_arc(arc, r, flat, tool, profile);
    });
    if (low < bottom_ - tolerance) {
        // Under the bottom: told where the footprint comes over the stock,
        // the arc taken as fine chords for this.
        std::array<double, 3> at{arc.cx + arc.radius * std::cos(arc.start),
                                 arc.cy + arc.radius * std::sin(arc.start), arc.z};
        for (int k = 1; k <= 64 && !cut.below_bottom; ++k) {
            const double angle = arc.start + arc.sweep * k / 64;
            const std::array<double, 3> next{arc.cx + arc.radius * std::cos(angle),
                                             arc.cy + arc.radius * std::sin(angle),
                                             arc.z + (arc.z_end - arc.z) * k / 64};
            cut.below_bottom = reaches_under(cutter, at, next);
            at = next;
        }
    }
    return cut;
}

template <typename Profile>
Height_field::Cut Height_field::sweep_line(const std::array<double, 3>& a, const std::array<double, 3>& b, double r,
                                           double flat_r, std::uint8_t tool, Profile profile) {
    return sweep(Line_path<Profile>(a, b, r, flat_r, profile), tool);
}

template <typename Profile>
Height_field::Cut Height_field::sweep_arc(const Arc& arc, double r, double flat_r, std::uint8_t tool,
                                          Profile profile) {
    return sweep(Arc_path<Profile>(arc, arc.z - top_, r, flat_r, profile), tool);
}

// Each cell the footprint reaches: its centre lowered as before (the volume
// and the picture take the centres), and the finer model: a cell of one
// level that the move leaves level stays so, any other gets (or keeps) its
// samples, each lowered to the underside over it.
template <typename Path>
Height_field::Cut Height_field::sweep(const Path& path, std::uint8_t tool) {
    Cut cut;
    const double r = path.r;
    // Z relative to the top. Cells under the stock's bottom are not stock.
    const double bottom = bottom_ - top_;
    const double half_diagonal = 0.5 * std::hypot(cell_x_, cell_y_);
    const int row_from = first_cell((path.ylo - y0_) / cell_y_ - 1, rows_);
    const int row_to = last_cell((path.yhi - y0_) / cell_y_, rows_);
    double removed = 0;  // in cells times depth
    double spans[4];
    for (int row = row_from; row <= row_to; ++row) {
        const double band0 = y0_ + row * cell_y_, band1 = band0 + cell_y_;
        const double tip = path.lowest_tip(band0, band1, r);
        if (!(tip < infinity)) continue;
        const int count = path.band_spans(band0, band1, r, spans);
        int done = -1;
        for (int span = 0; span < count; ++span) {
            const int column_from = std::max(first_cell((spans[2 * span] - x0_) / cell_x_ - 1, columns_), done + 1);
            const int column_to = last_cell((spans[2 * span + 1] - x0_) / cell_x_, columns_);
            done = std::max(done, column_to);
            for (int column = column_from; column <= column_to; ++column) {
                const std::size_t k = index(column, row);
                visits_ += 1;
                std::uint32_t s = slot_[k];
                const bool out = cut_by_[k] == outside;
                if (out && s == 0) continue;  // beyond a cylinder: no stock
                // The highest material in the cell.
                const double high = -static_cast<double>(s ? slot(s)[0] : depth_[k]);
                if (tip >= high - tolerance) continue;
                const double xc = x_of(column), yc = y_of(row);
                const double dc = path.distance(xc, yc);
                if (dc - half_diagonal > r) continue;
                // Most cells of a pass over cut stock are lower already.
                if (tip + path.rise(std::max(0.0, dc - half_diagonal)) >= high - tolerance) continue;
                const float before = depth_[k];
                if (!out) {
                    double h;
                    const double was = -static_cast<double>(before);
                    if (path.at(xc, yc, was - tolerance, h)) {
                        if (h < bottom) h = bottom;  // cut through: the bottom
                        if (h < was - tolerance) {
                            removed += was - h;
                            depth_[k] = static_cast<float>(-h);
                            cut_by_[k] = tool;
                        }
                    }
                }
                // The finer model. Level over the whole cell: a cell of one
                // level keeps one (the centre's); one of samples all at or
                // above that level becomes one.
                if (path.level && dc + half_diagonal <= path.flat_r && !out) {
                    if (s == 0) continue;
                    if (std::max(path.level_z(), bottom) <= -static_cast<double>(slot(s)[1]) + tolerance) {
                        free_slot(k);
                        continue;
                    }
                }
                if (s == 0) {
                    s = new_slot(before);  // may thin the model: n_ is read below
                    slot_[k] = s;
                }
                float* v = slot(s);
                const int n = n_, half = n / 2;
                const double hx = cell_x_ / n, hy = cell_y_ / n;
                double evaluated = n;
                const float least = v[0];
                float most = v[1];
                bool lowered = false, highest_lowered = false;
                const auto lower = [&](float& d, double h) {
                    highest_lowered = highest_lowered || d == least;
                    d = static_cast<float>(-h);
                    most = std::max(most, d);
                    lowered = true;
                };
                double row_spans[4];
                for (int j = 0; j < n; ++j) {
                    const double y = yc + (j - half) * hy;
                    const double row_tip = path.lowest_tip(y, y, r);
                    if (!(row_tip < -static_cast<double>(least) - tolerance)) continue;
                    const int pieces = path.row_spans(y, r, row_spans);
                    for (int p = 0; p < pieces; ++p) {
                        const int i0 = std::max(0, first_cell((row_spans[2 * p] - xc) / hx + half, n));
                        const int i1 = std::min(n - 1, last_cell((row_spans[2 * p + 1] - xc) / hx + half, n));
                        float* d = v + 2 + static_cast<std::size_t>(j) * n;
                        evaluated += std::max(0, i1 - i0 + 1);
                        if (path.flat_spans) {
                            // Level and flat over the whole span.
                            const double h = std::max(path.level_z(), bottom);
                            for (int i = i0; i <= i1; ++i)
                                if (h < -static_cast<double>(d[i]) - tolerance) lower(d[i], h);
                            continue;
                        }
                        for (int i = i0; i <= i1; ++i) {
                            const double was = -static_cast<double>(d[i]);
                            if (row_tip >= was - tolerance) continue;
                            double h;
                            if (!path.at(xc + (i - half) * hx, y, was - tolerance, h)) continue;
                            if (h < bottom) h = bottom;
                            if (h < was - tolerance) lower(d[i], h);
                        }
                    }
                }
                fine_work_ += evaluated;
                fine_work_total_ += evaluated;
                if (lowered) {
                    v[1] = most;
                    if (highest_lowered) v[0] = *std::min_element(v + 2, v + 2 + static_cast<std::size_t>(n) * n);
                }
                if (v[0] == v[1]) free_slot(k);  // one level (again), the centre's
            }
        }
    }
    cut.removed = removed * cell_x_ * cell_y_;
    return cut;
}

bool Height_field::meets(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b) {
    // Material is never above the top, and the tool rises from its tip.
    if (std::min(a[2], b[2]) >= top_ - tolerance) return false;
    if (!(cutter.radius - tolerance > 0)) return false;
    const std::array<double, 3> ra{a[0], a[1], a[2] - top_}, rb{b[0], b[1], b[2] - top_};
    return with_profile(cutter, [&](auto profile) { return meets_line(ra, rb, cutter.radius, profile); });
}

// Cell by cell, the cells the footprint reaches and that hold material
// above the lowest tip there, at their samples: the model is exact there
// (a cell of one level holds that level at each), so that a rapid along a
// cut's own path (the same tool's retrace) meets nothing.
template <typename Profile>
bool Height_field::meets_line(const std::array<double, 3>& a, const std::array<double, 3>& b, double r,
                              Profile profile) {
    // A footprint touching material with its edge stays clear.
    const double reach = r - tolerance;
    const Line_path<Profile> path(a, b, r, 0, profile);
    const double bottom = bottom_ - top_;
    const double half_diagonal = 0.5 * std::hypot(cell_x_, cell_y_);
    const int row_from = first_cell((std::min(a[1], b[1]) - reach - y0_) / cell_y_ - 1, rows_);
    const int row_to = last_cell((std::max(a[1], b[1]) + reach - y0_) / cell_y_, rows_);
    double spans[4];
    double evaluated = 0;
    bool met = false;
    for (int row = row_from; row <= row_to && !met; ++row) {
        const double band0 = y0_ + row * cell_y_, band1 = band0 + cell_y_;
        const double tip = path.lowest_tip(band0, band1, reach);
        if (!(tip < infinity)) continue;
        if (!path.band_spans(band0, band1, reach, spans)) continue;
        const int column_from = first_cell((spans[0] - x0_) / cell_x_ - 1, columns_);
        const int column_to = last_cell((spans[1] - x0_) / cell_x_, columns_);
        for (int column = column_from; column <= column_to && !met; ++column) {
            const std::size_t k = index(column, row);
            visits_ += 1;
            const std::uint32_t s = slot_[k];
            if (s == 0 && cut_by_[k] == outside) continue;
            const double high = -static_cast<double>(s ? slot(s)[0] : depth_[k]);
            if (high <= bottom + tolerance) continue;  // cut through: nothing left
            if (tip >= high - tolerance) continue;
            const double xc = x_of(column), yc = y_of(row);
            const double dc = path.distance(xc, yc);
            if (dc - half_diagonal >= reach) continue;
            if (tip + path.rise(std::max(0.0, dc - half_diagonal)) >= high - tolerance) continue;
            const int n = n_, half = n / 2;
            const double hx = cell_x_ / n, hy = cell_y_ / n;
            // The samples' rectangle out of reach, or wholly above a level
            // move: nothing met.
            const double x0 = xc - half * hx, y0 = yc - half * hy;
            const double d = segment_to_rectangle(a, b, x0, x0 + (n - 1) * hx, y0, y0 + (n - 1) * hy);
            if (d >= reach || tip + path.rise(d) >= high - tolerance) continue;
            evaluated += n;
            if (s == 0 && path.level) {
                // One level, a level move: a sample is met when it lies
                // nearer the path than the rise's reach under that level.
                const double within = std::min(reach, path.profile.radius_below(high - tolerance - path.za));
                for (int j = 0; j < n && !met; ++j) {
                    double from, to;
                    if (!path.span(yc + (j - half) * hy, within * (1 - 1e-12), from, to)) continue;
                    met = std::max(0, first_cell((from - xc) / hx + half, n)) <=
                          std::min(n - 1, last_cell((to - xc) / hx + half, n));
                }
                continue;
            }
            const float* v = s ? slot(s) + 2 : nullptr;
            for (int j = 0; j < n && !met; ++j) {
                const double y = yc + (j - half) * hy;
                const double row_tip = path.lowest_tip(y, y, reach);
                if (!(row_tip < high - tolerance)) continue;
                double from, to;
                if (!path.span(y, reach, from, to)) continue;
                const int i0 = std::max(0, first_cell((from - xc) / hx + half, n));
                const int i1 = std::min(n - 1, last_cell((to - xc) / hx + half, n));
                evaluated += std::max(0, i1 - i0 + 1);
                for (int i = i0; i <= i1; ++i) {
                    const double height = v ? -static_cast<double>(v[static_cast<std::size_t>(j) * n + i]) : high;
                    if (height <= bottom + tolerance || row_tip >= height - tolerance) continue;
                    const double x = xc + (i - half) * hx;
                    if (path.distance(x, y) >= reach) continue;
                    double u;
                    if (path.at(x, y, height - tolerance, u) && u < height - tolerance) {
                        met = true;
                        break;
                    }
                }
            }
        }
    }
    fine_work_ += evaluated;
    fine_work_total_ += evaluated;
    return met;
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
