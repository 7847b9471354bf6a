// The picture of the machined part: a plan view of the height field with
// hill shading, and the legend drawn with stb_easy_font's line segments.
#include "part_picture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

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
constexpr Rgb palette[] = {{236, 140, 44}, {64, 136, 228}, {76, 186, 96},  {206, 86, 186},
                           {226, 206, 60}, {56, 196, 206}, {216, 66, 66},  {140, 110, 230}};

constexpr int width = 800;
constexpr int margin = 20;
constexpr int plot_height_max = 520;
constexpr int text_scale = 2;          // stb_easy_font's glyphs are about 6 x 9 pixels
constexpr int line_height = 12 * text_scale;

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

// The colour of tool colour index `colour` (1..254).
Rgb tool_colour(std::uint8_t colour) { return palette[(colour == 0 ? 0 : colour - 1) % std::size(palette)]; }

}  // namespace

Image part_image(const std::string& job, const Stock& stock, const Toolpath_cut& cut, const Cut_summary& summary,
                 const Findings& findings) {
    const Height_field& field = cut.field();
    const double sx = field.columns() * field.cell_x(), sy = field.rows() * field.cell_y();
    const double scale = std::min((width - 2.0 * margin) / sx, plot_height_max / sy);  // pixels a unit
    const int plot_w = std::max(1, static_cast<int>(std::lround(sx * scale)));
    const int plot_h = std::max(1, static_cast<int>(std::lround(sy * scale)));
    const int plot_x = (width - plot_w) / 2;

    // The legend's lines and their colours, then the canvas's height.
    struct Line {
        std::string text;
        Rgb colour;
        int swatch;  // tool colour index; 0 none, -1 the uncut top
    };
    std::vector<Line> legend;
    const std::string units = summary.units.empty() ? "(no units)" : summary.units;
    legend.push_back({"job " + job + ": the machined stock from above, X right, Y up", text_colour, 0});
    legend.push_back({"stock " + stock.shape + " " + four(stock.size[0]) + " x " + four(stock.size[1]) + " x " +
                          four(stock.size[2]) + " " + units + ", Z " + four(field.bottom()) + " to " +
                          four(field.top()),
                      text_colour, 0});
    legend.push_back({"grid " + std::to_string(field.columns()) + " x " + std::to_string(field.rows()) +
                          " cells of " + four(field.cell_x()) + " x " + four(field.cell_y()) + " (QiroRes " +
                          (summary.resolution.empty() ? "?" : summary.resolution) +
                          (summary.cells_enlarged ? ", enlarged for the toolpath's length" : "") + ")",
                      text_colour, 0});
    legend.push_back({"stock top, not cut", text_colour, -1});
    for (std::size_t i = 0; i < summary.tools.size(); ++i)
        legend.push_back({summary.tools[i], text_colour, static_cast<int>(i + 1)});
    legend.push_back({"removed " + four(cut.removed) + " cubic " + units + ", " +
                          format_real("%.1f", field.stock_volume() > 0 ? 100 * cut.removed / field.stock_volume() : 0) +
                          "% of the stock",
                      text_colour, 0});
    const int room = width - 2 * margin;
    for (const std::string& p : findings.problems)
        legend.push_back({"problem: " + p, problem_colour, 0});
    for (const std::string& w : findings.warnings)
        legend.push_back({"warning: " + w, warning_colour, 0});
    legend.push_back({"problems: " + std::to_string(findings.problems.size()) +
                          "  warnings: " + std::to_string(findings.warnings.size()),
                      text_colour, 0});

    std::vector<Line> lines;
    for (const Line& line : legend) {
        bool first = true;
        for (const std::string& part : wrapped(line.text, room - (line.swatch != 0 ? 40 : 0))) {
            lines.push_back({part, line.colour, first ? line.swatch : 0});
            first = false;
        }
    }
    legend = std::move(lines);
    const int legend_top = margin + plot_h + margin;
    Canvas canvas(width, legend_top + line_height * static_cast<int>(legend.size()) + margin);

    // Shading: the surface normal from the neighbouring cells, lit from the
    // upper left and above; deeper cells a little darker.
    const double lx = -0.5, ly = 0.5, lz = 0.707;
    const double depth = std::max(field.top() - field.bottom(), 1e-9);
    const auto h = [&](int c, int r) {
        c = std::clamp(c, 0, field.columns() - 1);
        r = std::clamp(r, 0, field.rows() - 1);
        return static_cast<double>(field.height(c, r));
    };
    for (int py = 0; py < plot_h; ++py) {
        const int row = std::clamp(static_cast<int>((plot_h - py - 0.5) / plot_h * field.rows()), 0, field.rows() - 1);
        for (int px = 0; px < plot_w; ++px) {
            const int column =
                std::clamp(static_cast<int>((px + 0.5) / plot_w * field.columns()), 0, field.columns() - 1);
            const std::uint8_t by = field.cut_by(column, row);
            if (by == Height_field::outside) continue;
            const double gx = (h(column + 1, row) - h(column - 1, row)) / (2 * field.cell_x());
            const double gy = (h(column, row + 1) - h(column, row - 1)) / (2 * field.cell_y());
            const double n = std::sqrt(gx * gx + gy * gy + 1);
            const double light = std::max(0.0, (-gx * lx - gy * ly + lz) / n);
            const double tint = 0.7 + 0.3 * (h(column, row) - field.bottom()) / depth;
            const Rgb base = by == Height_field::uncut ? stock_top : tool_colour(by);
            canvas.set(plot_x + px, margin + py, scaled(base, (0.25 + 0.85 * light) * tint));
        }
    }

    int y = legend_top;
    for (const Line& line : legend) {
        int x = margin;
        if (line.swatch != 0) {
            const Rgb c = line.swatch < 0 ? stock_top : tool_colour(static_cast<std::uint8_t>(line.swatch));
            canvas.fill(x, y + 2, x + 28, y + line_height - 6, c);
            x += 40;
        }
        canvas.text(x, y, line.text, line.colour);
        y += line_height;
    }
    return canvas.take();
}

}  // namespace zorb::verifier
