// The report TEMP\<job>.txt and the picture TEMP\<job>.svg.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

namespace {

std::string value_or(const std::map<std::string, std::string>& values, const char* key, const char* absent) {
    const auto it = values.find(key);
    return it == values.end() ? absent : it->second;
}

std::string triple(const std::array<double, 3>& v) {
    std::string text = "[";
    text += format_real("%.4f", v[0]) + "," + format_real("%.4f", v[1]) + "," + format_real("%.4f", v[2]) + "]";
    return text;
}

std::string stock_text(const Stock& s) {
    if (!s.sized) return s.shape + " (no size)";
    if (s.shape == "CYLINDER")
        return s.shape + " xyz0=" + triple(s.lower) + " Diameter=" + format_real("%.4f", s.size[0]) +
               " Height=" + format_real("%.4f", s.size[2]);
    return s.shape + " xyz0=" + triple(s.lower) + " Lengths=" + triple(s.size);
}

std::string tool_text(const Setup_tool& t) {
    std::string text = (t.number == "THOLDER" ? "THOLDER" : "T" + t.number) + " " + t.type;
    if (t.type != "THOLDER") text += " D=" + format_real("%.4f", t.diameter);
    if (t.has_corner_radius) text += " Corner_r=" + format_real("%.4f", t.corner_radius);
    return text;
}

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

std::string report_text(const std::string& job, const Config& config, const Setup& setup, const Toolpath* toolpath,
                        const Findings& findings, const std::string& simulation) {
    std::string r;
    r += "job: " + job + "\n";
    r += "units: " + value_or(setup.values, "Units", "(none)") +
         " (the toolpath does not tell its units: not compared)\n";
    if (setup.stocks.empty()) r += "stock: none\n";
    for (const Stock& s : setup.stocks) r += "stock: " + stock_text(s) + "\n";
    for (const Setup_tool& t : setup.tools) r += "tool: " + tool_text(t) + "\n";
    r += "offsets: " + offsets_text("D", setup.diameter_offsets, [](double v) { return format_real("%.4f", v); }) +
         "; " + offsets_text("H", setup.length_offsets, [](double v) { return format_real("%.4f", v); }) + "; " +
         offsets_text("G", setup.work_offsets, [](const std::array<double, 3>& v) { return triple(v); }) + "\n";
    r += "view: SysPsi " + value_or(config.values, "SysPsi", "(none)") + " SysFita " +
         value_or(config.values, "SysFita", "(none)") + "\n";
    if (toolpath)
        r += "toolpath: " + toolpath->name + ", " + std::to_string(toolpath->moves.size()) + " moves, " +
             std::to_string(toolpath->tools.size()) + " tool change(s)\n";
    r += simulation;
    for (const std::string& p : findings.problems) r += "problem: " + p + "\n";
    for (const std::string& w : findings.warnings) r += "warning: " + w + "\n";
    r += "problems: " + std::to_string(findings.problems.size()) + "\n";
    return r;
}

// Plan view, X to the right and Y up: the stock box, the toolpath (feed
// moves solid, rapids dashed, arcs as arcs) and the tool table as text.
std::string picture(const std::string& job, const Setup& setup, const Toolpath* toolpath, const Findings& findings) {
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    const auto take = [&](double x, double y) {
        lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y), hi[1] = std::max(hi[1], y);
    };
    const Stock* box = setup.box();
    if (box) {
        take(box->lower[0], box->lower[1]);
        take(box->lower[0] + box->size[0], box->lower[1] + box->size[1]);
    }
    if (toolpath)
        for (const Move& m : toolpath->moves) {
            take(m.to[0], m.to[1]);
            if (m.kind == Move::arc_cw || m.kind == Move::arc_ccw) {
                const double r = std::hypot(m.to[0] - m.centre[0], m.to[1] - m.centre[1]);
                take(m.centre[0] - r, m.centre[1] - r);
                take(m.centre[0] + r, m.centre[1] + r);
            }
        }
    if (lo[0] > hi[0]) lo[0] = lo[1] = 0, hi[0] = hi[1] = 1;

    const double width = 640, plot = 600, margin = 20;
    const double span = std::max({hi[0] - lo[0], hi[1] - lo[1], 1e-9});
    const double scale = plot / span;
    const double plot_height = (hi[1] - lo[1]) * scale;
    const auto sx = [&](double x) { return format_real("%.2f", margin + (x - lo[0]) * scale); };
    const auto sy = [&](double y) { return format_real("%.2f", margin + (hi[1] - y) * scale); };

    std::vector<std::string> text_lines{"job " + job + "  units " + value_or(setup.values, "Units", "?")};
    for (const Setup_tool& t : setup.tools) text_lines.push_back(tool_text(t));
    text_lines.push_back("problems: " + std::to_string(findings.problems.size()) +
                         "  warnings: " + std::to_string(findings.warnings.size()));
    const double text_top = margin * 2 + plot_height + 10;
    const double height = text_top + 18.0 * static_cast<double>(text_lines.size()) + margin;

    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + format_real("%.0f", width) + "\" height=\"" +
                    format_real("%.0f", height) + "\" viewBox=\"0 0 " + format_real("%.0f", width) + " " +
                    format_real("%.0f", height) + "\">\n";
    s += "<rect width=\"100%\" height=\"100%\" fill=\"black\"/>\n";
    if (box)
        s += "<rect x=\"" + sx(box->lower[0]) + "\" y=\"" + sy(box->lower[1] + box->size[1]) + "\" width=\"" +
             format_real("%.2f", box->size[0] * scale) + "\" height=\"" + format_real("%.2f", box->size[1] * scale) +
             "\" fill=\"none\" stroke=\"lime\" stroke-width=\"1.5\"/>\n";
    if (toolpath) {
        // Runs of moves of one kind (rapid or cutting) make one path.
        std::string d;
        bool rapid = false;
        const auto flush = [&] {
            if (d.empty()) return;
            s += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + (rapid ? "cyan" : "yellow") +
                 (rapid ? "\" stroke-dasharray=\"4 3" : "") + "\"/>\n";
            d.clear();
        };
        for (const Move& m : toolpath->moves) {
            if (m.kind == Move::point) {
                flush();
                s += "<circle cx=\"" + sx(m.to[0]) + "\" cy=\"" + sy(m.to[1]) +
                     "\" r=\"3\" fill=\"none\" stroke=\"yellow\"/>\n";
                continue;
            }
            if (!m.has_from) continue;  // where the tool came from is unknown
            if (!d.empty() && rapid != (m.kind == Move::rapid)) flush();
            rapid = m.kind == Move::rapid;
            if (d.empty()) d = "M " + sx(m.from[0]) + " " + sy(m.from[1]);
            if (m.kind == Move::arc_cw || m.kind == Move::arc_ccw) {
                const double pi = std::numbers::pi;
                const bool ccw = m.kind == Move::arc_ccw;
                const double r = std::hypot(m.to[0] - m.centre[0], m.to[1] - m.centre[1]);
                const double a0 = std::atan2(m.from[1] - m.centre[1], m.from[0] - m.centre[0]);
                const double a1 = std::atan2(m.to[1] - m.centre[1], m.to[0] - m.centre[0]);
                double sweep = ccw ? a1 - a0 : a0 - a1;
                while (sweep <= 1e-12) sweep += 2 * pi;
                while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
                // Y points down in SVG, so its positive sweep is clockwise
                // as seen: a counter-clockwise arc has sweep flag 0.
                const std::string flag = ccw ? " 0 " : " 1 ";
                const std::string rr = format_real("%.2f", r * scale);
                if (sweep > pi) {  // in two halves, so that a full circle shows
                    const double mid = a0 + (ccw ? 1 : -1) * sweep / 2;
                    d += " A " + rr + " " + rr + " 0 0" + flag + sx(m.centre[0] + r * std::cos(mid)) + " " +
                         sy(m.centre[1] + r * std::sin(mid));
                }
                d += " A " + rr + " " + rr + " 0 0" + flag + sx(m.to[0]) + " " + sy(m.to[1]);
            } else {
                d += " L " + sx(m.to[0]) + " " + sy(m.to[1]);
            }
        }
        flush();
    }
    for (std::size_t i = 0; i < text_lines.size(); ++i)
        s += "<text x=\"" + format_real("%.0f", margin) + "\" y=\"" +
             format_real("%.0f", text_top + 18.0 * static_cast<double>(i)) +
             "\" fill=\"white\" font-family=\"monospace\" font-size=\"14\">" + escaped(text_lines[i]) + "</text>\n";
    s += "</svg>\n";
    return s;
}

}  // namespace zorb::verifier
