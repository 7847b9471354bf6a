// The picture of the machined part: an isometric view of the height field,
// and the legend drawn with stb_easy_font's line segments.
#include "part_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "text_lines.hpp"

#include <stb_easy_font.h>

namespace zorb::verifier {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb background{28, 30, 34};
constexpr Rgb stock_top{206, 200, 186};
constexpr Rgb text_colour{232, 232, 232};
constexpr Rgb warning_colour{255, 196, 90};
constexpr Rgb problem_colour{255, 110, 100};

constexpr int width = 800;
constexpr int margin = 20;
constexpr int plot_height_max = 520;
constexpr int text_scale = 2;          // stb_easy_font's glyphs are about 6 x 9 pixels
constexpr int line_height = 12 * text_scale;
constexpr std::size_t max_tool_lines = 12;    // more tools go in a grid
constexpr std::size_t tools_a_row = 8;        // swatches a row of the grid
constexpr std::size_t max_groups_shown = 6;   // kinds of problems, and of warnings
constexpr std::size_t max_legend_text = 240;  // characters of a finding shown

class Canvas {
public:
    Canvas(int w, int h) : image_{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 3)} {
        fill(0, 0, w, h, background);
    }
    void set(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
        const std::size_t at = (static_cast<std::size_t>(y) * image_.width + x) * 3;
        image_.rgb[at] = c[0], image_.rgb[at + 1] = c[1], image_.rgb[at + 2] = c[2];
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(0, y0); y < std::min(y1, image_.height); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, image_.width); ++x) set(x, y, c);
    }
    // One line of text, its top left at x, y.
    void text(int x, int y, const std::string& line, Rgb c) {
        std::string printable = line;
        for (char& ch : printable)
            if (ch < 32 || ch > 126) ch = '?';
        static std::vector<char> quads(1 << 18);
        const int count = stb_easy_font_print(0, 0, printable.data(), nullptr, quads.data(),
                                              static_cast<int>(quads.size()));
        // Four vertices a quad, 16 bytes a vertex: x, y, z as floats, a colour.
        for (int q = 0; q < count; ++q) {
            float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
            for (int v = 0; v < 4; ++v) {
                float p[2];
                std::memcpy(p, quads.data() + (q * 4 + v) * 16, sizeof p);
                for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
            }
            fill(x + static_cast<int>(std::lround(lo[0] * text_scale)), y + static_cast<int>(std::lround(lo[1] * text_scale)),
                 x + static_cast<int>(std::lround(hi[0] * text_scale)), y + static_cast<int>(std::lround(hi[1] * text_scale)),
                 c);
        }
    }
    Image take() { return std::move(image_); }

private:
    Image image_;
};

int text_width(const std::string& line) {
    std::string copy = line;
    for (char& ch : copy)
        if (ch < 32 || ch > 126) ch = '?';
    return stb_easy_font_width(copy.data()) * text_scale;
}

// Breaks a text at blanks into lines no wider than `room` pixels.
std::vector<std::string> wrapped(const std::string& text, int room) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && text_width(longer) > room) {
            lines.push_back(line);
            line = "    " + word;
        } else {
            line = longer;
        }
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

Rgb scaled(Rgb c, double f) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(std::clamp(c[i] * f, 0.0, 255.0));
    return out;
}

std::string four(double v) { return format_real("%.4f", v); }

// A tool's colour at pixel x, y: striped darker when an earlier tool's
// colour is near it, so that the two stay apart in the picture and the
// legend alike.
Rgb tool_colour(std::uint8_t colour, int x, int y) {
    const Rgb c = tool_rgb(colour);
    if (near_earlier_colour(colour) == 0 || (x + y) / 4 % 2 == 0) return c;
    return scaled(c, 0.55);
}

}  // namespace

Image part_image(const std::string& job, const Stock& stock, const Toolpath_cut& cut, const Cut_summary& summary,
                 const Findings& findings, std::size_t max_bytes) {
    const Height_field& field = cut.field();
    // Isometric, seen from the front left and above: X runs to the right and
    // back, Y to the left and back, Z up. In units before scaling, a point
    // (X, Y, Z) from the stock's lower corner is (X - Y) cos 30 across and
    // (X + Y) sin 30 + Z up.
    const double c30 = std::sqrt(3.0) / 2, s30 = 0.5;
    const double sx = field.columns() * field.cell_x(), sy = field.rows() * field.cell_y();
    const double depth = std::max(field.top() - field.bottom(), 1e-9);
    const double view_w = (sx + sy) * c30, view_h = (sx + sy) * s30 + depth;
    const double scale = std::min((width - 2.0 * margin) / view_w, plot_height_max / view_h);  // pixels a unit
    const int plot_w = std::max(1, static_cast<int>(std::lround(view_w * scale)));
    const int plot_h = std::max(1, static_cast<int>(std::lround(view_h * scale)));
    const int plot_x = (width - plot_w) / 2;

    // The legend's lines and their colours, then the canvas's height: at
    // most max_legend_lines, whatever the job (findings go by kind).
    struct Line {
        Line(std::string t, Rgb c, int s = 0) : text(std::move(t)), colour(c), swatch(s) {}
        std::string text;
        Rgb colour;
        int swatch;                                    // tool colour index; 0 none, -1 the uncut top
        std::vector<std::pair<int, std::string>> row;  // a row of the tools' grid: colour, label
    };
    std::vector<Line> legend;
    const std::string units = summary.units.empty() ? "(no units)" : summary.units;
    legend.push_back({"job " + job + ": the machined stock seen from the front left (isometric: X to the right, Y to "
                      "the left, both going back)",
                      text_colour});
    legend.push_back({"stock " + stock.shape + " " + four(stock.size[0]) + " x " + four(stock.size[1]) + " x " +
                          four(stock.size[2]) + " " + units + ", Z " + four(field.bottom()) + " to " +
                          four(field.top()),
                      text_colour});
    legend.push_back({"grid " + std::to_string(field.columns()) + " x " + std::to_string(field.rows()) +
                          " cells of " + four(field.cell_x()) + " x " + four(field.cell_y()) + " (QiroRes " +
                          (summary.resolution.empty() ? "?" : summary.resolution) +
                          (summary.cells_enlarged ? ", enlarged for the toolpath's length" : "") + ")",
                      text_colour});
    legend.push_back({"stock top, not cut", text_colour, -1});
    if (summary.tools.size() <= max_tool_lines) {
        for (const auto& [colour, text] : summary.tools)
            legend.push_back({text + near_colour_note(colour, summary.tools, "striped"), text_colour, colour});
    } else {
        // Many tools: a grid of swatches labelled by tool number.
        for (std::size_t k = 0; k < summary.tools.size(); k += tools_a_row) {
            Line row{"", text_colour};
            for (std::size_t i = k; i < std::min(k + tools_a_row, summary.tools.size()); ++i) {
                const auto& [colour, text] = summary.tools[i];
                row.row.emplace_back(colour, text.substr(0, text.find(' ')));
            }
            legend.push_back(std::move(row));
        }
        if (std::any_of(summary.tools.begin(), summary.tools.end(),
                        [](const auto& tool) { return near_earlier_colour(tool.first) != 0; }))
            legend.push_back({"striped: a tool whose colour is near an earlier one's", text_colour});
    }
    legend.push_back({"removed " + volume_text(cut.removed, field.stock_volume()) + " cubic " + units + ", " +
                          format_real("%.1f", field.stock_volume() > 0 ? 100 * cut.removed / field.stock_volume() : 0) +
                          "% of the stock",
                      text_colour});
    const int room = width - 2 * margin;
    const auto groups = [&](const char* what, const std::vector<Finding_group>& kinds, long ungrouped, Rgb colour) {
        std::size_t shown = 0;
        long rest = ungrouped;
        for (const Finding_group& g : kinds) {
            if (shown == max_groups_shown) {
                rest += g.count;
                continue;
            }
            ++shown;
            std::string text = g.first;
            if (text.size() > max_legend_text) text = text.substr(0, max_legend_text) + "...";
            legend.push_back({(g.count == 1 ? std::string(what) + ": "
                                            : std::to_string(g.count) + " " + what + "s of this kind, the first: ") +
                                  text,
                              colour});
        }
        if (rest > 0)
            legend.push_back({std::to_string(rest) + " more " + what + "(s) of other kinds: see the report", colour});
    };
    groups("problem", findings.problem_groups, findings.problems_ungrouped, problem_colour);
    groups("warning", findings.warning_groups, findings.warnings_ungrouped, warning_colour);
    legend.push_back({"problems: " + std::to_string(findings.problem_count) +
                          "  warnings: " + std::to_string(findings.warning_count),
                      text_colour});

    std::vector<Line> lines;
    for (Line& line : legend) {
        if (!line.row.empty()) {
            lines.push_back(std::move(line));
            continue;
        }
        bool first = true;
        for (const std::string& part : wrapped(line.text, room - (line.swatch != 0 ? 40 : 0))) {
            lines.emplace_back(part, line.colour, first ? line.swatch : 0);
            first = false;
        }
    }
    if (lines.size() > max_legend_lines) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(max_legend_lines), lines.end());
        lines.back() = Line("... (the legend is cut short here: see the report)", text_colour);
    }
    legend = std::move(lines);
    const int legend_top = margin + plot_h + margin;
    const int canvas_height = legend_top + line_height * static_cast<int>(legend.size()) + margin;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(canvas_height) * 3;
    if (bytes > max_bytes)
        throw std::length_error("it would take " + std::to_string(bytes) + " bytes, more than the " +
                                std::to_string(max_bytes) + " allowed");
    Canvas canvas(width, canvas_height);

    // Each pixel column is a line of sight over the stock, X - Y = d, walked
    // from the front in half cells: a cell whose top shows above what is
    // drawn fills the column up to it, the last sample's worth as its top
    // (lit by its slope from the left and above), the rest as the wall in
    // front of it (a face to -X lit, a face to -Y in shade), in the colour
    // of the tool that cut the lower cell before it: that tool made the
    // wall. Deeper cells are a little darker.
    const double lx = -0.6, ly = -0.2, lz = 0.775;
    const auto h = [&](int c, int r) {
        c = std::clamp(c, 0, field.columns() - 1);
        r = std::clamp(r, 0, field.rows() - 1);
        return static_cast<double>(field.height(c, r));
    };
    const double step = std::min(field.cell_x(), field.cell_y()) / 2;
    const double face_px = step * scale + 1;  // how much a top advances up the picture a sample
    for (int px = 0; px < plot_w; ++px) {
        const double d = ((px + 0.5) / scale - sy * c30) / c30;
        const double y_lo = std::max(0.0, -d), y_hi = std::min(sy, sx - d);
        if (y_lo > y_hi) continue;
        double filled = -1e300;  // pixels drawn up to, counted up from the picture's bottom
        bool x_face = y_lo > 0;  // the ray enters through the face X = 0, else Y = 0
        bool inside = false;
        std::uint8_t front = Height_field::uncut;  // who cut the cell before
        const long samples = static_cast<long>((y_hi - y_lo) / step) + 1;
        for (long k = 0; k <= samples; ++k) {
            const double y = std::min(y_lo + static_cast<double>(k) * step, y_hi);
            const double x = y + d;
            const int column = std::clamp(static_cast<int>(x / field.cell_x()), 0, field.columns() - 1);
            const int row = std::clamp(static_cast<int>(y / field.cell_y()), 0, field.rows() - 1);
            const std::uint8_t by = field.cut_by(column, row);
            if (by == Height_field::outside) {
                inside = false;
                continue;
            }
            const double up_bottom = (x + y) * s30 * scale;
            const double height = h(column, row);
            if (inside) x_face = height - h(column - 1, row) >= height - h(column, row - 1);
            const std::uint8_t wall_by = inside ? front : by;
            inside = true;
            front = by;
            const double up_top = ((x + y) * s30 + height - field.bottom()) * scale;
            filled = std::max(filled, up_bottom);
            if (up_top <= filled) continue;
            const double gx = (h(column + 1, row) - h(column - 1, row)) / (2 * field.cell_x());
            const double gy = (h(column, row + 1) - h(column, row - 1)) / (2 * field.cell_y());
            const double light = std::max(0.0, (-gx * lx - gy * ly + lz) / std::sqrt(gx * gx + gy * gy + 1));
            const double tint = 0.7 + 0.3 * (height - field.bottom()) / depth;
            const int cx = plot_x + px;
            for (int p = static_cast<int>(std::ceil(filled)); p < static_cast<int>(std::ceil(up_top)); ++p) {
                const int cy = margin + plot_h - 1 - p;
                const bool is_top = p >= up_top - face_px;
                const std::uint8_t who = is_top ? by : wall_by;
                const Rgb base = who == Height_field::uncut ? stock_top : tool_colour(who, cx, cy);
                canvas.set(cx, cy, scaled(base, is_top ? (0.25 + 0.85 * light) * tint : (x_face ? 0.62 : 0.42) * tint));
            }
            filled = up_top;
        }
    }

    int y = legend_top;
    const auto swatch = [&](int x, int colour) {
        for (int px = x; px < x + 28; ++px)
            for (int py = y + 2; py < y + line_height - 6; ++py)
                canvas.set(px, py, colour < 0 ? stock_top : tool_colour(static_cast<std::uint8_t>(colour), px, py));
    };
    for (const Line& line : legend) {
        int x = margin;
        if (!line.row.empty()) {
            const int cell = (width - 2 * margin) / static_cast<int>(tools_a_row);
            for (const auto& [colour, label] : line.row) {
                swatch(x, colour);
                canvas.text(x + 34, y, label, line.colour);
                x += cell;
            }
            y += line_height;
            continue;
        }
        if (line.swatch != 0) {
            swatch(x, line.swatch);
            x += 40;
        }
        canvas.text(x, y, line.text, line.colour);
        y += line_height;
    }
    return canvas.take();
}

}  // namespace zorb::verifier
