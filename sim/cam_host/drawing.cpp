/*
 * Turns an NCI toolpath stream into a list of moves, then draws those moves and the drawing's line
 * entities as an SVG picture of a fixed 800 by 600 window. read_toolpath reads record pairs
 * through read_line and fields_of, carrying the tool's last position so that missing coordinates
 * and each move's start come from it. render_svg projects every point through a Picture built on
 * the view's numbers twice: first to find the bounds and the scale, then to write the paths. Arcs
 * go through sweep_of, either as SVG arc commands when the view keeps circles round, or as
 * polylines from arc_points.
 */
#include "drawing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zorb::cam_host {

namespace {

constexpr double pi = 3.14159265358979323846;
// Points with any coordinate whose magnitude exceeds this, or that is not finite, are kept out of
// both the bounds and the paths by drawable.
constexpr double far_away = 1e30;  // beyond this a coordinate is not drawn

// One whole line of the stream, without its line end; false at the end.
bool read_line(std::FILE* stream, std::string& line) {
    line.clear();
    char chunk[512];
    // fgets stops after a newline or when the buffer is full, so a line longer than 511 characters
    // arrives in several chunks, joined here until one ends in a newline.
    while (std::fgets(chunk, sizeof chunk, stream)) {
        line += chunk;
        if (!line.empty() && line.back() == '\n') break;
    }
    // A blank line still holds its newline at this point, so only end of stream with nothing read
    // returns false; a last line without a newline is still returned.
    if (line.empty()) return false;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

// Blank-separated fields, numbered from 1; fields that are not numbers are NaN.
std::vector<double> fields_of(const std::string& line) {
    // Index 0 is a placeholder so that field n sits at index n. Example: "1 2.5 X" gives {0, 1,
    // 2.5, NaN}.
    std::vector<double> fields{0.0};  // index 0 unused
    const char* p = line.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        const std::string word(start, p);
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // The whole word must parse: strtod stopping before the end, as on "2.5mm", makes the
        // field NaN.
        fields.push_back(*end == '\0' ? v : std::nan(""));
    }
    return fields;
}

// Gives field n when it is present and finite, else the fallback, so NaN, an infinity and a
// missing trailing field all take the fallback.
double field(const std::vector<double>& f, std::size_t n, double otherwise) {
    return n < f.size() && std::isfinite(f[n]) ? f[n] : otherwise;
}

}  // namespace

PlotCount read_toolpath(std::FILE* stream, std::vector<Move>& moves) {
    PlotCount count;
    // The tool's last known position; it supplies every coordinate a record leaves out.
    double at[3] = {};
    bool known = false;
    std::string code_line, parameters;
    // Records come in pairs of lines; an unpaired last line ends the loop without being counted.
    while (read_line(stream, code_line) && read_line(stream, parameters)) {
        // Every record is counted, including those whose codes are passed over.
        ++count.records;
        const long code = std::strtol(code_line.c_str(), nullptr, 10);
        // Codes outside 0 to 3 leave the position unchanged and add no move.
        if (code < 0 || code > 3) continue;
        const std::vector<double> f = fields_of(parameters);
        Move m;
        if (code <= 1) {
            m.kind = code == 0 ? Move::rapid : Move::feed;
            // Lines take X, Y and Z from fields 2 to 4; a missing field keeps that axis where the
            // tool was, so a record giving only Z moves straight down or up.
            m.end[0] = field(f, 2, at[0]);
            m.end[1] = field(f, 3, at[1]);
            m.end[2] = field(f, 4, at[2]);
            ++(code == 0 ? count.rapid : count.feed);
        } else {
            m.kind = code == 2 ? Move::arc_cw : Move::arc_ccw;
            m.end[0] = field(f, 3, at[0]);
            m.end[1] = field(f, 4, at[1]);
            // A missing centre falls back to the tool's last position, which is also the arc's
            // start.
            m.centre[0] = field(f, 5, at[0]);
            m.centre[1] = field(f, 6, at[1]);
            m.end[2] = field(f, 7, at[2]);
            ++count.arcs;
        }
        // Before the first move the position is unknown, so that move starts at its own end and
        // draws as a point; each later move starts at the previous end.
        std::memcpy(m.start, known ? at : m.end, sizeof m.start);
        std::memcpy(at, m.end, sizeof at);
        known = true;
        moves.push_back(m);
    }
    return count;
}

namespace {

struct Point2 {
    double x, y;
};

// Screen-plane geometry of the picture before it is fitted to the window.
class Picture {
public:
    explicit Picture(const double* view) : m_(view) {}

    // Screen x comes from the first three view numbers and screen y from the next three; the last
    // three are not used for drawing.
    Point2 project(const double* p) const {
        return {m_[0] * p[0] + m_[1] * p[1] + m_[2] * p[2], m_[3] * p[0] + m_[4] * p[1] + m_[5] * p[2]};
    }

    // Arcs keep their shape on the screen when X and Y map to two orthogonal
    // screen directions of equal length (a view from above or below).
    bool keeps_circles() const {
        // u and v are where unit X and unit Y land on the screen. Top view {1,0,0,0,1,0}: u =
        // (1,0) and v = (0,1), equal and orthogonal, so true; the front view has v = (0,0), so
        // false, and its arcs become polylines.
        const double ux = m_[0], uy = m_[3], vx = m_[1], vy = m_[4];
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        return lu > 1e-9 && std::fabs(lu - lv) < 1e-9 && std::fabs(ux * vx + uy * vy) < 1e-9;
    }
    // Screen length of one unit of X, which equals that of Y whenever keeps_circles holds; it
    // converts a world radius to the screen.
    double scale_of_xy() const { return std::hypot(m_[0], m_[3]); }
    // Determinant of the X and Y images: positive when turns in XY keep their sense on a y-up
    // screen, negative for a mirrored view such as one from below.
    bool keeps_turn() const { return m_[0] * m_[4] - m_[1] * m_[3] > 0; }

private:
    // Not owned: the caller's view numbers must outlive the Picture.
    const double* m_;
};

bool drawable(const double* p) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(p[i]) || std::fabs(p[i]) > far_away) return false;
    return true;
}

// Angle swept from start to end around the centre, in (0, 2 pi], positive.
double sweep_of(const Move& m, double& start_angle) {
    // atan2 gives angles in (-pi, pi]; the difference is taken in the arc's own direction and then
    // brought into (0, 2 pi]. Example: from angle 0 to pi/2 counter-clockwise sweeps pi/2, while
    // clockwise gives -pi/2, which becomes 3 pi/2; a start equal to the end gives 0, which becomes
    // a full circle.
    start_angle = std::atan2(m.start[1] - m.centre[1], m.start[0] - m.centre[0]);
    const double end_angle = std::atan2(m.end[1] - m.centre[1], m.end[0] - m.centre[0]);
    double sweep = m.kind == Move::arc_ccw ? end_angle - start_angle : start_angle - end_angle;
    while (sweep <= 1e-12) sweep += 2 * pi;
    while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
    return sweep;
}

// Points along an arc (a helix when its Z changes), start and end included.
std::vector<std::array<double, 3>> arc_points(const Move& m) {
    double a0 = 0;
    const double sweep = sweep_of(m, a0);
    const double turn = m.kind == Move::arc_ccw ? 1.0 : -1.0;
    // The radius comes from the start only; if the end lies at another distance, the last point is
    // replaced below.
    const double r = std::hypot(m.start[0] - m.centre[0], m.start[1] - m.centre[1]);
    // The small allowance keeps the count the same on x87 and SSE arithmetic.
    const int n = std::max(8, static_cast<int>(std::ceil(sweep / (pi / 24) - 1e-9)));
    std::vector<std::array<double, 3>> points;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        // t runs from 0 to 1, so the angle goes from the start angle through the whole sweep in
        // the arc's direction while Z moves linearly, which gives a helix when Z changes.
        const double a = a0 + turn * sweep * t;
        points.push_back({m.centre[0] + r * std::cos(a), m.centre[1] + r * std::sin(a),
                          m.start[2] + (m.end[2] - m.start[2]) * t});
    }
    // Puts the exact end in place of the computed one, so rounding or a radius mismatch leaves no
    // gap before the next move.
    points.back() = {m.end[0], m.end[1], m.end[2]};
    return points;
}

std::string number(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

const char* colour_of(int colour) {
    static const char* const palette[16] = {
        "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
        "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
    };
    // Colour numbers outside 0 to 15 get the same string as colour 7.
    return colour >= 0 && colour < 16 ? palette[colour] : "#aaaaaa";
}

const char* dashes_of(int style) {
    // Styles 2 and 3 get dash patterns; any other style draws solid.
    switch (style) {
        case 2: return " stroke-dasharray=\"8 5\"";
        case 3: return " stroke-dasharray=\"2 4\"";
        default: return "";
    }
}

}  // namespace

std::string render_svg(const std::vector<Entity>& entities, const std::vector<Move>& toolpath,
                       const double* view, int view_number) {
    // The picture is fitted into the window less a margin on each side, so the usable area is 752
    // by 552.
    constexpr double width = 800, height = 600, margin = 24;
    const Picture picture(view);

    // Bounds of everything that can be drawn, on the screen plane.
    double lo_x = HUGE_VAL, lo_y = HUGE_VAL, hi_x = -HUGE_VAL, hi_y = -HUGE_VAL;
    // Widens the bounds by one point's projection; arcs feed in all their polyline points, so
    // their bulge counts too.
    auto take = [&](const double* p) {
        const Point2 s = picture.project(p);
        lo_x = std::min(lo_x, s.x), hi_x = std::max(hi_x, s.x);
        lo_y = std::min(lo_y, s.y), hi_y = std::max(hi_y, s.y);
    };
    // Only entities are counted as left out; undrawable moves are skipped silently.
    int left_out = 0;
    for (const Entity& e : entities) {
        if (drawable(e.line.start) && drawable(e.line.end)) take(e.line.start), take(e.line.end);
        else ++left_out;
    }
    for (const Move& m : toolpath) {
        if (!drawable(m.start) || !drawable(m.end)) continue;
        if (m.kind == Move::rapid || m.kind == Move::feed) take(m.start), take(m.end);
        else for (const auto& p : arc_points(m)) take(p.data());
    }
    // With nothing drawable the bounds are still inverted, so they collapse to the origin; span
    // becomes 0, which gives scale 1.
    if (lo_x > hi_x) lo_x = hi_x = lo_y = hi_y = 0;
    const double span = std::max(hi_x - lo_x, hi_y - lo_y);
    // The smaller of the two fits keeps the aspect ratio. Example: extents of 100 by 50 give
    // min(752/100, 552/50) = 7.52. A zero extent is raised to a billionth of the span, so that
    // axis does not divide by zero and the other axis decides.
    const double scale = span > 0 ? std::min((width - 2 * margin) / std::max(hi_x - lo_x, 1e-9 * span),
                                             (height - 2 * margin) / std::max(hi_y - lo_y, 1e-9 * span))
                                  : 1.0;
    const double mid_x = (lo_x + hi_x) / 2, mid_y = (lo_y + hi_y) / 2;
    // Maps a world point to window text: the middle of the bounds lands at (400, 300), and screen
    // y is flipped because SVG's y runs down.
    auto at = [&](const double* p) {
        const Point2 s = picture.project(p);
        return number(width / 2 + (s.x - mid_x) * scale) + " " + number(height / 2 - (s.y - mid_y) * scale);
    };

    std::string svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\">\n";
    svg += "<!-- graphics window, view " + std::to_string(view_number) + "; " +
           std::to_string(entities.size()) + " entities, " + std::to_string(toolpath.size()) +
           " toolpath moves";
    if (left_out) svg += "; " + std::to_string(left_out) + " entities beyond 1e30 left out";
    svg += " -->\n<rect width=\"800\" height=\"600\" fill=\"#000000\"/>\n";
    svg += "<g fill=\"none\" stroke-width=\"1.5\" stroke-linecap=\"round\">\n";

    // The toolpath is written first and the entities after, so entity lines are painted over the
    // toolpath.
    for (const Move& m : toolpath) {
        if (!drawable(m.start) || !drawable(m.end)) continue;
        std::string d = "M " + at(m.start);
        if (m.kind == Move::rapid || m.kind == Move::feed) {
            d += " L " + at(m.end);
        } else if (picture.keeps_circles() && m.start[2] == m.end[2]) {
            double a0 = 0;
            const double sweep = sweep_of(m, a0);
            // The world radius times the view's XY scale times the fitting scale gives the radius
            // in window units.
            const std::string r = number(std::hypot(m.start[0] - m.centre[0], m.start[1] - m.centre[1]) *
                                         picture.scale_of_xy() * scale);
            // The window's y runs down, so a turn the viewer sees as
            // counter-clockwise is SVG's negative sweep.
            const bool screen_ccw = (m.kind == Move::arc_ccw) == picture.keeps_turn();
            const char* sweep_flag = screen_ccw ? " 0 " : " 1 ";
            // Every SVG arc here uses large-arc flag 0, and an arc from a point to itself draws
            // nothing, so sweeps past pi are split at their middle angle into two halves of at
            // most pi each.
            if (sweep > pi + 1e-9) {  // two halves: also draws a full circle
                const double turn = m.kind == Move::arc_ccw ? 1.0 : -1.0;
                const double r_world = std::hypot(m.start[0] - m.centre[0], m.start[1] - m.centre[1]);
                const double a = a0 + turn * sweep / 2;
                const double mid[3] = {m.centre[0] + r_world * std::cos(a), m.centre[1] + r_world * std::sin(a),
                                       m.start[2]};
                d += " A " + r + " " + r + " 0 0" + sweep_flag + at(mid);
            }
            d += " A " + r + " " + r + " 0 0" + sweep_flag + at(m.end);
        } else {
            for (const auto& p : arc_points(m)) d += " L " + at(p.data());
        }
        // Rapids are dashed while feeds and arcs are solid, each with its own stroke colour.
        if (m.kind == Move::rapid)
            svg += "<path d=\"" + d + "\" stroke=\"#55ffff\" stroke-dasharray=\"4 4\"/>\n";
        else
            svg += "<path d=\"" + d + "\" stroke=\"#ffff55\"/>\n";
    }
    for (const Entity& e : entities) {
        // Entities beyond the drawable range, already counted in the header comment, are skipped.
        if (!drawable(e.line.start) || !drawable(e.line.end)) continue;
        svg += "<path d=\"M " + at(e.line.start) + " L " + at(e.line.end) + "\" stroke=\"" +
               colour_of(e.line.colour) + "\"" + dashes_of(e.line.line_style) + "/>\n";
    }
    svg += "</g>\n<text x=\"8\" y=\"16\" fill=\"#aaaaaa\" font-family=\"monospace\" font-size=\"12\">view " +
           std::to_string(view_number) + "</text>\n</svg>\n";
    return svg;
}

}  // namespace zorb::cam_host
