// The report TEMP\<job>.txt and the picture TEMP\<job>.svg.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <cstdio>

#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

namespace {

// Looks `key` up once and returns its value, or `absent` when the map has no such key; the report
// and the picture use it for Units and the view keys so a missing key prints a placeholder instead
// of throwing.
std::string value_or(const std::map<std::string, std::string>& values, const char* key, const char* absent) {
    const auto it = values.find(key);
    return it == values.end() ? absent : it->second;
}

// Writes the three numbers at four decimals inside brackets with commas and no blanks, the same
// form the setup file gives its triples in.
std::string triple(const std::array<double, 3>& v) {
    std::string text = "[";
    text += format_real("%.4f", v[0]) + "," + format_real("%.4f", v[1]) + "," + format_real("%.4f", v[2]) + "]";
    return text;
}

// An unsized stock shows only its shape, because its numbers were not all read or did not pass the
// checks. A cylinder prints size[0] as its diameter and size[2] as its height, the two places
// read_stock stores them.
std::string stock_text(const Stock& s) {
    if (!s.sized) return s.shape + " (no size)";
    if (s.shape == "CYLINDER")
        return s.shape + " xyz0=" + triple(s.lower) + " Diameter=" + format_real("%.4f", s.size[0]) +
               " Height=" + format_real("%.4f", s.size[2]);
    return s.shape + " xyz0=" + triple(s.lower) + " Lengths=" + triple(s.size);
}

// The tool holder keeps its bare name; any other number is stored without its T, so the T is put
// back here. The holder has no diameter to show, and a corner radius appears only when the line
// gave one.
std::string tool_text(const Setup_tool& t) {
    std::string text = (t.number == "THOLDER" ? "THOLDER" : "T" + t.number) + " " + t.type;
    if (t.type != "THOLDER") text += " D=" + format_real("%.4f", t.diameter);
    if (t.has_corner_radius) text += " Corner_r=" + format_real("%.4f", t.corner_radius);
    return text;
}

// One "<letter><index>=<value>" item for each entry, separated by single blanks, in the map's
// rising index order; an empty map gives "<letter> none" so the report line never has an empty
// part.
template <typename Map, typename Text>
std::string offsets_text(const char* letter, const Map& offsets, Text text) {
    if (offsets.empty()) return std::string(letter) + " none";
    std::string line;
    for (const auto& [index, value] : offsets) {
        if (!line.empty()) line += ' ';
        line += letter;
        line += std::to_string(index) + "=" + text(value);
    }
    return line;
}

// Replaces the four characters that would end or break SVG text or a double-quoted attribute;
// every other character is copied unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Builds the report in a fixed order: job, units, stocks, tools, offsets, view, toolpath, then the
// simulation text exactly as given, and last the findings. Each part ends its own lines, so the
// pieces simply join.
std::string report_text(const std::string& job, const Config& config, const Setup& setup, const Toolpath* toolpath,
                        const Findings& findings, const std::string& simulation) {
    std::string r;
    r += "job: " + job + "\n";
    r += "units: " + value_or(setup.values, "Units", "(none)") +
         " (the toolpath does not tell its units: not compared)\n";
    // With several stocks, each gets its own line, in file order.
    if (setup.stocks.empty()) r += "stock: none\n";
    for (const Stock& s : setup.stocks) r += "stock: " + stock_text(s) + "\n";
    for (const Setup_tool& t : setup.tools) r += "tool: " + tool_text(t) + "\n";
    r += "offsets: " + offsets_text("D", setup.diameter_offsets, [](double v) { return format_real("%.4f", v); }) +
         "; " + offsets_text("H", setup.length_offsets, [](double v) { return format_real("%.4f", v); }) + "; " +
         offsets_text("G", setup.work_offsets, [](const std::array<double, 3>& v) { return triple(v); }) + "\n";
    r += "view: SysPsi " + value_or(config.values, "SysPsi", "(none)") + " SysFita " +
         value_or(config.values, "SysFita", "(none)") + "\n";
    // With no toolpath, the toolpath line is left out and nothing else changes.
    if (toolpath)
        r += "toolpath: " + toolpath->name + ", " + std::to_string(toolpath->moves) + " moves, " +
             std::to_string(toolpath->tool_changes) + " tool change(s)\n";
    r += simulation;
    r += findings_lines(findings);
    return r;
}

// Lists the kept warnings before or after the problems, then says how many of each were counted
// but not kept. For example, 130 problems counted with 100 kept gives 30 more. The last line
// always gives the full problem count, zero included.
std::string findings_lines(const Findings& findings, bool warnings_first) {
    std::string r;
    const auto warnings = [&] {
        for (const std::string& w : findings.warnings) r += "warning: " + w + "\n";
    };
    if (warnings_first) warnings();
    for (const std::string& p : findings.problems) r += "problem: " + p + "\n";
    if (!warnings_first) warnings();
    const long more_problems = findings.problem_count - static_cast<long>(findings.problems.size());
    const long more_warnings = findings.warning_count - static_cast<long>(findings.warnings.size());
    // Both counts are printed as soon as either list is short, so one of them may read 0.
    if (more_problems > 0 || more_warnings > 0)
        r += "not listed: " + std::to_string(more_problems) + " more problem(s) and " + std::to_string(more_warnings) +
             " more warning(s), the first " + std::to_string(Findings::max_listed) + " of each are\n";
    r += "problems: " + std::to_string(findings.problem_count) + "\n";
    return r;
}

namespace {

using Lab = std::array<double, 3>;

// The sRGB transfer curve decoded: a component in 0..1 to linear light, straight below the knee
// and a 2.4 power above it.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The inverse of linear: linear light back to an sRGB component, which the caller rounds to 8
// bits.
double gamma(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// 8-bit sRGB to OKLab: each byte to linear light, a matrix to cone-like responses, a cube root of
// each, then a second matrix to L, a and b.
Lab oklab_of(const std::array<std::uint8_t, 3>& rgb) {
    const double r = linear(rgb[0] / 255.0), g = linear(rgb[1] / 255.0), b = linear(rgb[2] / 255.0);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Linear sRGB of an OKLab colour; false when outside the sRGB gamut.
bool linear_rgb_of(const Lab& lab, std::array<double, 3>& rgb) {
    // The inverse path: the second matrix inverted, each result cubed in place of the cube root,
    // then the first matrix inverted to linear sRGB.
    const double l = std::pow(lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2], 3);
    const double m = std::pow(lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2], 3);
    const double s = std::pow(lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2], 3);
    rgb = {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s, -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
           -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
    // In gamut means every linear component lies in 0..1, both ends included; rgb is filled either
    // way.
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= 0 && c <= 1; });
}

// Straight-line distance in OKLab, the measure behind the palette's spacing and the near-colour
// test.
double distance(const Lab& p, const Lab& q) { return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]); }

// The tool colours: eight chosen ones, then each next the colour farthest
// (in OKLab, where distance follows what the eye sees) from all before it,
// from the stock's grey, the background and the rapids' cyan, picked from a
// grid of saturated colours within sRGB. The first 30 stay 0.10 apart, the
// first 100 0.06 (0.02 is about the least difference one notices).
struct Palette {
    // Index 0 is the grey for moves of no known tool; indices 1..254 are tool colours, and
    // tool_rgb clamps any colour into 0..254.
    std::array<std::array<std::uint8_t, 3>, 255> rgb{};
    std::array<Lab, 255> lab{};
    Palette() {
        // Tool colours 1 to 8, used as given.
        static constexpr std::uint8_t chosen[8][3] = {{236, 140, 44}, {64, 136, 228}, {76, 186, 96},  {206, 86, 186},
                                                      {226, 206, 60}, {56, 196, 206}, {216, 66, 66},  {140, 110, 230}};
        // Colours that no generated colour may come near: they seed the nearest-distance table
        // before any tool colour is taken.
        static constexpr std::uint8_t kept_apart[4][3] = {
            {206, 200, 186}, {28, 30, 34}, {150, 150, 150}, {0, 255, 255}};
        std::vector<Lab> candidates;
        // Six lightness levels, each with a and b from -0.32 to 0.32 in steps of 0.02. A candidate
        // is kept only when its chroma is at least 0.06, so it is not near grey, and when it lies
        // in sRGB. That is at most 6 × 33 × 33 = 6534 candidates.
        for (const double l : {0.5, 0.58, 0.66, 0.74, 0.82, 0.9})
            for (int ia = -16; ia <= 16; ++ia)
                for (int ib = -16; ib <= 16; ++ib) {
                    const Lab c{l, ia * 0.02, ib * 0.02};
                    std::array<double, 3> unused{};
                    if (std::hypot(c[1], c[2]) >= 0.06 && linear_rgb_of(c, unused)) candidates.push_back(c);
                }
        // For each candidate, its distance to the nearest colour taken so far. The large start
        // value gives way to the first real distance.
        std::vector<double> least(candidates.size(), 1e9);
        // Lowers each candidate's nearest distance by the colour just taken, so least always holds
        // the distance to everything chosen or kept apart.
        const auto keep_apart = [&](const Lab& taken) {
            for (std::size_t k = 0; k < candidates.size(); ++k)
                least[k] = std::min(least[k], distance(candidates[k], taken));
        };
        for (const auto& c : kept_apart) keep_apart(oklab_of({c[0], c[1], c[2]}));
        // Colour 0 is not fed to keep_apart here, but the same grey is already among the
        // kept-apart colours.
        rgb[0] = {150, 150, 150};
        lab[0] = oklab_of(rgb[0]);
        for (std::size_t i = 1; i < rgb.size(); ++i) {
            if (i <= 8) {
                rgb[i] = {chosen[i - 1][0], chosen[i - 1][1], chosen[i - 1][2]};
                lab[i] = oklab_of(rgb[i]);
            } else {
                // Takes the candidate farthest from all colours so far; on a tie max_element
                // returns the first, so the palette is the same on every run.
                const std::size_t far = static_cast<std::size_t>(std::max_element(least.begin(), least.end()) - least.begin());
                std::array<double, 3> lin{};
                linear_rgb_of(candidates[far], lin);
                // Back to 8-bit sRGB. The clamp keeps rounding error at the gamut's edge from
                // leaving 0..1.
                for (int a = 0; a < 3; ++a)
                    rgb[i][a] = static_cast<std::uint8_t>(std::lround(std::clamp(gamma(lin[a]), 0.0, 1.0) * 255));
                // The Lab is recomputed from the rounded bytes, so later distances are those of
                // the colour actually shown. keep_apart with it then brings the picked candidate's
                // own entry near zero, so the next pick goes elsewhere.
                lab[i] = oklab_of(rgb[i]);
            }
            keep_apart(lab[i]);
        }
    }
};

// Built once, on first use, as a function-local static; every later call returns the same table.
const Palette& palette() {
    static const Palette p;
    return p;
}

}  // namespace

// Colours out of range are clamped, for example 300 to 254 and -1 to grey 0.
std::array<std::uint8_t, 3> tool_rgb(int colour) {
    return palette().rgb[static_cast<std::size_t>(std::clamp(colour, 0, 254))];
}

// Empty when the colour has no near earlier one. Otherwise it names that earlier tool by its
// legend text up to the first blank, for example "T3" from "T3 FLAT D=...". When the earlier
// colour is not in the list, only the mark is given.
std::string near_colour_note(int colour, const std::vector<std::pair<int, std::string>>& tools, const char* mark) {
    const int earlier = near_earlier_colour(colour);
    if (earlier == 0) return "";
    for (const auto& [other, text] : tools)
        if (other == earlier)
            return std::string(" (") + mark + ": its colour is near " + text.substr(0, text.find(' ')) + "'s)";
    return std::string(" (") + mark + ")";
}

// Returns the lowest earlier colour closer than near_colours, or 0 when there is none. Colours 0
// and 1 have nothing before them, and colours past the palette are never compared.
int near_earlier_colour(int colour) {
    if (colour <= 1 || colour > 254) return 0;
    const Palette& p = palette();
    for (int earlier = 1; earlier < colour; ++earlier)
        if (distance(p.lab[static_cast<std::size_t>(earlier)], p.lab[static_cast<std::size_t>(colour)]) < near_colours)
            return earlier;
    return 0;
}

namespace {

// Eight bytes hold the seven characters of "#rrggbb" and the terminating null.
std::string hex(int colour) {
    const auto c = tool_rgb(colour);
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c[0], c[1], c[2]);
    return text;
}

// The plot is at most 600 pixels on its longer side, with a 20-pixel margin, so the drawing is 640
// wide.
constexpr double plot = 600, margin = 20, width = 640;
constexpr int rapid_layer = 256;  // layers 0..255 are feed moves by colour
// Once a path's data passes this many characters it is moved into the body, so no single SVG path
// grows without bound.
constexpr std::size_t flush_at = 1 << 16;
constexpr double min_circle = 2;  // pixels: the radius of the smallest circle drawn

// A tool whose colour is near an earlier one's is drawn dashed.
std::string near_dashes(int colour) {
    // The same "6 2" dash as the legend swatch, so a dashed line in the plan matches its dashed
    // entry.
    return near_earlier_colour(colour) != 0 ? " stroke-dasharray=\"6 2\"" : "";
}

}  // namespace

// The plan's pixels: a bitmap of what is drawn already for the feed moves
// of every tool, one for the rapids and one for the points; a segment none
// of whose pixels is new is merged into what is there, and a point into one
// drawn within its circle. So the picture holds at most about a segment a
// pixel, whatever the toolpath's length.
struct Plan_picture::State {
    // The plan's bounds in the job's units; lo[0] and hi[1] fix the top-left pixel.
    double lo[2] = {0, 0}, hi[2] = {1, 1};
    // Pixels per job unit, chosen so that the larger side spans the whole plot.
    double scale = 1;
    int columns = 1, rows = 1;
    enum Bitmap { feed_pixels, rapid_pixels, point_squares };
    // One bit a pixel, columns × rows in row order, allocated by mark only for the bitmaps in use.
    std::vector<std::uint64_t> drawn[3];
    struct Pen {
        // SVG path data in tenths of a pixel, kept until flush moves it into body.
        std::string d;
        long long x = 0, y = 0;  // where the path ends, in tenths of a pixel
    };
    // Feed moves are keyed by tool colour and rapids by rapid_layer, so each colour is written as
    // its own paths.
    std::map<int, Pen> pens;    // by layer
    std::map<int, Pen> points;  // by colour
    std::string body;
    std::uint8_t colour = 0;
    double radius = 0;  // the tool's, in the job's units
    // Each take adds to moves; merged counts the moves that added no new pixel and so were not
    // drawn.
    long moves = 0, merged = 0;
    std::set<int> used;  // colours drawn

    // Job x to pixels, shifted by the margin.
    double px(double x) const { return margin + (x - lo[0]) * scale; }
    // y is flipped because SVG y grows downward: hi[1] maps to the top margin.
    double py(double y) const { return margin + (hi[1] - y) * scale; }
    // Marks the pixels of the segment p-q (in pixels); true when one was new.
    bool mark(Bitmap bitmap, double x0, double y0, double x1, double y1) {
        std::vector<std::uint64_t>& bits = drawn[bitmap];
        // Rounded up to whole 64-bit words, for example 601 × 301 = 180901 bits in 2827 words.
        if (bits.empty()) bits.assign((static_cast<std::size_t>(columns) * rows + 63) / 64, 0);
        const double length = std::hypot(x1 - x0, y1 - y0);
        // A non-finite length means a coordinate is NaN or infinite: nothing is marked, and the
        // move counts as merged.
        if (!std::isfinite(length)) return false;
        // About two samples a pixel of length, so no pixel the segment crosses is skipped. The cap
        // of 4 × (columns + rows) bounds the work for a segment far off the plot. A 10-pixel
        // segment takes 21 steps, that is 22 samples, and one of zero length still samples its
        // point twice.
        const long steps = static_cast<long>(std::min(std::ceil(length * 2), 4.0 * (columns + rows))) + 1;
        bool fresh = false;
        for (long k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(steps);
            // Into bitmap coordinates, whose pixel 0 is the first pixel inside the margin.
            const double x = x0 + (x1 - x0) * t - margin, y = y0 + (y1 - y0) * t - margin;
            // Samples off the plot are clamped to the edge pixels, so parts beyond the bounds mark
            // the border instead of indexing past the bitmap.
            const int c = static_cast<int>(std::clamp(std::floor(x), 0.0, columns - 1.0));
            const int r = static_cast<int>(std::clamp(std::floor(y), 0.0, rows - 1.0));
            const std::size_t i = static_cast<std::size_t>(r) * columns + c;
            if (!(bits[i / 64] >> (i % 64) & 1)) {
                bits[i / 64] |= std::uint64_t{1} << (i % 64);
                fresh = true;
            }
        }
        return fresh;
    }
    // One SVG path element for the layer: rapids as a thin cyan dashed line, feeds in the tool's
    // colour, dashed when that colour is near an earlier one. Clearing d makes the next segment
    // open with a fresh M.
    void flush(int layer) {
        Pen& pen = pens[layer];
        if (pen.d.empty()) return;
        if (layer == rapid_layer)
            body += "<path d=\"" + pen.d +
                    "\" fill=\"none\" stroke=\"cyan\" stroke-width=\"0.8\" stroke-dasharray=\"4 3\"/>\n";
        else
            body += "<path d=\"" + pen.d + "\" fill=\"none\" stroke=\"" + hex(layer) + "\"" + near_dashes(layer) + "/>\n";
        pen.d.clear();
    }
    // The same for the point circles of one colour; they have no fill, so only their outlines
    // show.
    void flush_points(int tool) {
        Pen& pen = points[tool];
        if (pen.d.empty()) return;
        body += "<path d=\"" + pen.d + "\" fill=\"none\" stroke=\"" + hex(tool) + "\"" + near_dashes(tool) + "/>\n";
        pen.d.clear();
    }
    // A segment in pixels, drawn unless every pixel of it is drawn already.
    bool segment(int layer, double x0, double y0, double x1, double y1) {
        // A segment that adds no new pixel is dropped whole; this is what keeps the picture to
        // about a segment a pixel.
        if (!mark(layer == rapid_layer ? rapid_pixels : feed_pixels, x0, y0, x1, y1)) return false;
        // In tenths of a pixel, each point after the first relative to the
        // one before: short to write, and no rounding adds up.
        const auto tenths = [](double v) { return static_cast<long long>(std::llround(std::clamp(v, -1e12, 1e12) * 10)); };
        Pen& pen = pens[layer];
        const long long ax = tenths(x0), ay = tenths(y0), bx = tenths(x1), by = tenths(y1);
        // A new subpath starts only when the segment begins more than half a pixel (5 tenths) from
        // where the path ends; a smaller gap is bridged from the path's end. An overlong path is
        // flushed first, so each written path begins with an M.
        if (pen.d.empty() || std::llabs(ax - pen.x) > 5 || std::llabs(ay - pen.y) > 5) {
            if (pen.d.size() > flush_at) flush(layer);
            pen.d += "M" + decimal(ax) + " " + decimal(ay);
            pen.x = ax, pen.y = ay;
        }
        // The blank before dy is left out when dy is negative, because the minus sign already
        // separates the numbers in SVG path data, as in "l12.3-4".
        const std::string dy = decimal(by - pen.y);
        pen.d += "l" + decimal(bx - pen.x) + (dy[0] == '-' ? "" : " ") + dy;
        // The end is kept as the rounded tenths just written, so summing the relative steps gives
        // each absolute point exactly.
        pen.x = bx, pen.y = by;
        if (pen.d.size() > flush_at) flush(layer);
        return true;
    }
    // Tenths as a decimal number: "12.3", "-4", "0.5".
    static std::string decimal(long long tenths) {
        std::string text = tenths < 0 ? "-" : "";
        const unsigned long long v = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                                : static_cast<unsigned long long>(tenths);
        text += std::to_string(v / 10);
        if (v % 10 != 0) text += "." + std::to_string(v % 10);
        return text;
    }
};

// The bounds take the first sized stock's x and y and the toolpath's extent, so both fit the plot.
Plan_picture::Plan_picture(const Setup& setup, const Toolpath* path) : state_(std::make_unique<State>()) {
    State& st = *state_;
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    const auto take = [&](double x, double y) {
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    };
    if (const Stock* box = setup.box()) {
        take(box->lower[0], box->lower[1]);
        take(box->lower[0] + box->size[0], box->lower[1] + box->size[1]);
    }
    if (path && path->has_extent) {
        take(path->lower[0], path->lower[1]);
        take(path->upper[0], path->upper[1]);
    }
    // With neither a sized stock nor a toolpath extent, the bounds stay inverted; a unit square is
    // used instead.
    if (lo[0] > hi[0]) lo[0] = lo[1] = 0, hi[0] = hi[1] = 1;
    // The larger side sets the scale; the 1e-9 floor keeps a single point or a line from dividing
    // by zero.
    double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
    // Bounds near ±1e300 can overflow the span to infinity; 1e300 keeps the scale finite and above
    // zero.
    if (!std::isfinite(span)) span = 1e300;
    st.lo[0] = lo[0], st.lo[1] = lo[1], st.hi[0] = hi[0], st.hi[1] = hi[1];
    st.scale = plot / span;
    // Always 601 columns. Rows follow the y span: an x span of 100 and a y span of 50 give a scale
    // of 6 and 301 rows.
    st.columns = static_cast<int>(plot) + 1;
    st.rows = static_cast<int>(std::clamp(std::ceil((hi[1] - lo[1]) * st.scale), 0.0, plot)) + 1;
}

Plan_picture::~Plan_picture() = default;

// Sets the colour and radius for every move taken afterwards; until it is first called, moves draw
// in colour 0. A negative or non-finite radius becomes 0.
void Plan_picture::tool(std::uint8_t colour, double radius) {
    state_->colour = colour;
    state_->radius = std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
}

void Plan_picture::take(const Move& m) {
    State& st = *state_;
    ++st.moves;
    // Rapids all share one layer, whatever the tool.
    const int layer = m.kind == Move::rapid ? rapid_layer : st.colour;
    bool drawn = false;
    // A move straight up or down is a point in plan: a plunge is drawn as a
    // drilled point, a rapid adds nothing.
    const bool straight = m.has_from && m.kind != Move::point && m.kind != Move::arc_cw &&
                          m.kind != Move::arc_ccw && std::hypot(m.to[0] - m.from[0], m.to[1] - m.from[1]) < 1e-4;
    // Vertical rapids and vertical moves that do not go down leave no trace. They count in moves
    // but not in merged.
    if (straight && (m.kind == Move::rapid || m.to[2] >= m.from[2])) return;
    if (m.kind == Move::point || straight) {
        // A small circle a point, one a pixel.
        const double x = st.px(m.to[0]), y = st.py(m.to[1]);
        // One point in each square of 3 pixels.
        const double grid_x = margin + 3 * std::floor((x - margin) / 3), grid_y = margin + 3 * std::floor((y - margin) / 3);
        if (st.mark(State::point_squares, grid_x, grid_y, grid_x, grid_y)) {
            State::Pen& pen = st.points[st.colour];
            // The tool's circle around the point, two half circles; never
            // smaller than can be seen.
            const double radius = std::round(std::clamp(st.radius * st.scale, min_circle, plot) * 10) / 10;
            const std::string r = format_real("%.1f", radius), across = format_real("%.1f", 2 * radius);
            // The circle is drawn at the point's own position, not the grid square's: from its
            // left edge, one half circle to the right edge and another back.
            pen.d += "M" + format_real("%.1f", x - radius) + " " + format_real("%.1f", y) + "a" + r + " " + r +
                     " 0 1 0 " + across + " 0a" + r + " " + r + " 0 1 0 -" + across + " 0";
            if (pen.d.size() > flush_at) st.flush_points(st.colour);
            drawn = true;
        }
    } else if (!m.has_from) {
        // Neither counted as merged nor drawn.
        return;  // where the tool came from is unknown
    } else if (m.kind == Move::arc_cw || m.kind == Move::arc_ccw) {
        // As chords within a quarter pixel of the arc.
        const double pi = std::numbers::pi;
        const bool ccw = m.kind == Move::arc_ccw;
        const double cx = m.centre[0], cy = m.centre[1];
        // The start and end radii may differ, so the radius is blended along the sweep and the
        // chords still reach the end point.
        const double r0 = std::hypot(m.from[0] - cx, m.from[1] - cy), r1 = std::hypot(m.to[0] - cx, m.to[1] - cy);
        const double a0 = std::atan2(m.from[1] - cy, m.from[0] - cx);
        const double a1 = std::atan2(m.to[1] - cy, m.to[0] - cx);
        // The sweep runs in the arc's direction and is kept in (0, 2π]: a move that ends where it
        // started is a full circle. For example, a0 = 0 and a1 = -π/2 counter-clockwise give -π/2,
        // which becomes 3π/2.
        double sweep = ccw ? a1 - a0 : a0 - a1;
        while (sweep <= 1e-12) sweep += 2 * pi;
        while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
        const double r = std::max(r0, r1) * st.scale;
        // The angle whose chord lies at most 0.25 pixel from the arc, from r(1 - cos(θ/2)) = 0.25.
        // At r = 100 pixels, θ ≈ 0.141, so a full circle takes 45 chords; radii of a quarter pixel
        // or less use quarter turns. Arcs are capped at 256 chords.
        const double chord_angle = r > 0.25 ? 2 * std::acos(1 - 0.25 / r) : pi / 2;
        const long chords = static_cast<long>(std::clamp(std::ceil(sweep / chord_angle), 1.0, 256.0));
        double x = st.px(m.from[0]), y = st.py(m.from[1]);
        for (long k = 1; k <= chords; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(chords);
            const double angle = a0 + (ccw ? 1 : -1) * sweep * t;
            const double radius = r0 + (r1 - r0) * t;
            double nx = st.px(cx + radius * std::cos(angle)), ny = st.py(cy + radius * std::sin(angle));
            // The last chord ends exactly at the move's end, so the next move joins without a
            // rounding gap.
            if (k == chords) nx = st.px(m.to[0]), ny = st.py(m.to[1]);
            // segment is called first, so every chord is marked and drawn even after an earlier
            // one returned true.
            drawn = st.segment(layer, x, y, nx, ny) || drawn;
            x = nx, y = ny;
        }
    } else {
        drawn = st.segment(layer, st.px(m.from[0]), st.py(m.from[1]), st.px(m.to[0]), st.py(m.to[1]));
    }
    if (drawn) {
        // Only feed moves enter used, so the "no known tool" legend line appears only when a feed
        // move was drawn in colour 0.
        if (layer != rapid_layer) st.used.insert(st.colour);
    } else {
        ++st.merged;
    }
}

std::string Plan_picture::finish(const std::string& job, const Setup& setup, const Findings& findings,
                                 const std::vector<std::pair<int, std::string>>& legend) {
    State& st = *state_;
    // Moves whatever is still pending into the body, lines first and then circles, so those
    // circles are drawn over those lines.
    for (auto& [layer, pen] : st.pens) st.flush(layer);
    for (auto& [tool, pen] : st.points) st.flush_points(tool);
    const double plot_height = (st.rows - 1);
    struct Text {
        std::string text;
        std::string swatch;  // a colour, "dashed <colour>" or "rapid"
    };
    // The title line has no swatch; each legend entry follows it, with a dashed swatch when its
    // colour is near an earlier one, the same test that dashes its lines.
    std::vector<Text> texts{{"job " + job + "  units " + value_or(setup.values, "Units", "?") + "  (plan view)", ""}};
    for (const auto& [colour, text] : legend)
        texts.push_back({text + near_colour_note(colour, legend, "dashed"),
                         near_earlier_colour(colour) != 0 ? "dashed " + hex(colour) : hex(colour)});
    texts.push_back({"rapid moves; circles: drilled and plunged points", "rapid"});
    if (st.used.count(0)) texts.push_back({"moves of no known tool", hex(0)});
    if (st.merged > 0)
        texts.push_back({"simplified: " + std::to_string(st.merged) + " of " + std::to_string(st.moves) +
                             " moves lie within a pixel of what is drawn",
                         ""});
    texts.push_back({"problems: " + std::to_string(findings.problem_count) +
                         "  warnings: " + std::to_string(findings.warning_count),
                     ""});
    // The plot ends a margin below the top, plus its height, and the scale bar sits a further
    // margin below. Legend rows are 18 pixels apart. With 301 rows and 6 text lines, scale_top is
    // 340, text_top is 380 and the height is 508.
    const double scale_top = margin * 2 + plot_height;
    const double text_top = scale_top + 40;
    const double height = text_top + 18.0 * static_cast<double>(texts.size()) + margin;

    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + format_real("%.0f", width) + "\" height=\"" +
                    format_real("%.0f", height) + "\" viewBox=\"0 0 " + format_real("%.0f", width) + " " +
                    format_real("%.0f", height) + "\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"black\"/>\n";
    // The first sized stock is outlined in lime. Its top edge is lower y plus the y size, because
    // py flips y.
    if (const Stock* box = setup.box())
        s += "<rect x=\"" + format_real("%.2f", st.px(box->lower[0])) + "\" y=\"" +
             format_real("%.2f", st.py(box->lower[1] + box->size[1])) + "\" width=\"" +
             format_real("%.2f", box->size[0] * st.scale) + "\" height=\"" +
             format_real("%.2f", box->size[1] * st.scale) + "\" fill=\"none\" stroke=\"lime\" stroke-width=\"1.5\"/>\n";
    s += st.body;
    // Swapping with an empty string frees the body's memory, which clear would keep.
    std::string().swap(st.body);

    // The scale: a bar of 1, 2 or 5 times a power of ten, at most a third
    // of the plot.
    const double most = plot / 3 / st.scale;
    double bar = std::pow(10.0, std::floor(std::log10(most)));
    if (5 * bar <= most)
        bar *= 5;
    else if (2 * bar <= most)
        bar *= 2;
    // A scale so small that log10 or pow overflows leaves the bar non-finite, and then no bar is
    // drawn.
    if (std::isfinite(bar) && bar > 0) {
        const double x0 = margin, x1 = margin + bar * st.scale, y = scale_top + 10;
        const std::string units = value_or(setup.values, "Units", "units");
        // A horizontal bar with 4-pixel ticks rising at both ends.
        s += "<path d=\"M" + format_real("%.1f", x0) + " " + format_real("%.1f", y - 4) + " V" +
             format_real("%.1f", y) + " H" + format_real("%.1f", x1) + " V" + format_real("%.1f", y - 4) +
             "\" fill=\"none\" stroke=\"white\"/>\n";
        s += "<text x=\"" + format_real("%.1f", x1 + 8) + "\" y=\"" + format_real("%.1f", y + 4) +
             "\" fill=\"white\" font-family=\"monospace\" font-size=\"12\">" + format_real("%g", bar) + " " +
             escaped(units) + "</text>\n";
    }
    // Each legend row may start with a swatch that pushes the text 32 pixels right: a cyan dashed
    // line for rapids, a thick dashed line for a near colour (the colour follows "dashed " in the
    // swatch), or a filled rectangle. Rows without a swatch start at the margin.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double y = text_top + 18.0 * static_cast<double>(i);
        double x = margin;
        if (texts[i].swatch == "rapid") {
            s += "<path d=\"M" + format_real("%.0f", x) + " " + format_real("%.0f", y - 5) + " h24\" stroke=\"cyan\" "
                 "stroke-dasharray=\"4 3\"/>\n";
            x += 32;
        } else if (texts[i].swatch.rfind("dashed ", 0) == 0) {
            s += "<path d=\"M" + format_real("%.0f", x) + " " + format_real("%.0f", y - 5) + " h24\" stroke=\"" +
                 texts[i].swatch.substr(7) + "\" stroke-width=\"4\" stroke-dasharray=\"6 2\"/>\n";
            x += 32;
        } else if (!texts[i].swatch.empty()) {
            s += "<rect x=\"" + format_real("%.0f", x) + "\" y=\"" + format_real("%.0f", y - 10) +
                 "\" width=\"24\" height=\"10\" fill=\"" + texts[i].swatch + "\"/>\n";
            x += 32;
        }
        s += "<text x=\"" + format_real("%.0f", x) + "\" y=\"" + format_real("%.0f", y) +
             "\" fill=\"white\" font-family=\"monospace\" font-size=\"14\">" + escaped(texts[i].text) + "</text>\n";
    }
    s += "</svg>\n";
    return s;
}

}  // namespace zorb::verifier
