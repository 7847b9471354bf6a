// The toolpath cut into the stock, move by move, and what the cut tells:
// rapids through material, cuts under the stock, cuts in air, the volume.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cutting.hpp"
#include "text_lines.hpp"

namespace zorb::verifier {

void Toolpath_cut::set_tool(const Cutter* cutter, std::uint8_t colour) {
    has_cutter_ = cutter != nullptr;
    if (cutter) cutter_ = *cutter;
    colour_ = colour;
}

// Whether the tool's reach over the move (the box around its path widened
// by the radius) meets the stock in plan: whether the box and the toolpath
// meet, however fine the grid. A toolpath above or under the stock does
// meet it; its moves cut air or under the bottom, and are told so.
void Toolpath_cut::cut(const Move& move) {
    if (!has_cutter_) return;
    Height_field::Cut cut;
    switch (move.kind) {
        case Move::rapid:
        case Move::feed:
            if (!move.has_from) return;  // where the tool came from is unknown
            cut = field_.cut_line(cutter_, move.from, move.to, colour_);
            break;
        case Move::arc_cw:
        case Move::arc_ccw: {
            if (!move.has_from) return;
            // Chords within a quarter cell of the arc; the radius and Z go
            // evenly from the start to the end (a start off the circle makes
            // a spiral, not a jump).
            const double cx = move.centre[0], cy = move.centre[1];
            const double r0 = std::hypot(move.from[0] - cx, move.from[1] - cy);
            const double r1 = std::hypot(move.to[0] - cx, move.to[1] - cy);
            const double a0 = std::atan2(move.from[1] - cy, move.from[0] - cx);
            const double a1 = std::atan2(move.to[1] - cy, move.to[0] - cx);
            const double pi = std::numbers::pi;
            const bool ccw = move.kind == Move::arc_ccw;
            double sweep = ccw ? a1 - a0 : a0 - a1;
            while (sweep <= 1e-12) sweep += 2 * pi;
            while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
            const double r = std::max(r0, r1);
            const double tolerance = std::min(field_.cell_x(), field_.cell_y()) / 4;
            const double chord_angle = tolerance < r ? 2 * std::acos(1 - tolerance / r) : pi / 2;
            const long chords = static_cast<long>(std::clamp(std::ceil(sweep / chord_angle), 1.0, 4096.0));
            std::array<double, 3> at = move.from;
            for (long k = 1; k <= chords; ++k) {
                const double t = static_cast<double>(k) / static_cast<double>(chords);
                const double angle = a0 + (ccw ? 1 : -1) * sweep * t;
                const double radius = r0 + (r1 - r0) * t;
                std::array<double, 3> next{cx + radius * std::cos(angle), cy + radius * std::sin(angle),
                                           move.from[2] + (move.to[2] - move.from[2]) * t};
                if (k == chords) next = move.to;
                const Height_field::Cut piece = field_.cut_line(cutter_, at, next, colour_);
                cut.removed += piece.removed;
                cut.below_bottom = cut.below_bottom || piece.below_bottom;
                at = next;
            }
            break;
        }
        case Move::point: {
            // A drilled point: the tool goes down at X, Y to the deeper of
            // its depths.
            const double z = move.has_second_depth ? std::min(move.to[2], move.second_depth) : move.to[2];
            cut = field_.cut_level(cutter_, move.to[0], move.to[1], move.to[0], move.to[1], z, colour_);
            break;
        }
    }
    removed += cut.removed;
    if (move.kind == Move::rapid) {
        ++rapid_moves;
        if (cut.removed > 0) crashes.add(move);
        return;
    }
    ++cutting_moves;
    if (cut.removed <= 0) air.add(move);
    if (cut.below_bottom) below_bottom.add(move);
}

namespace {

std::string four(double value) { return format_real("%.4f", value); }

std::string position(const std::array<double, 3>& p) { return four(p[0]) + ", " + four(p[1]) + ", " + four(p[2]); }

std::string cutter_text(const Setup_tool& tool) {
    std::string text = "T" + tool.number + " " + tool.type + " D=" + four(tool.diameter);
    if (tool.type == "BULL") text += " Corner_r=" + four(tool.corner_radius);
    if (tool.type == "DRILL" && tool.has_point_angle) text += " Alpha=" + four(tool.point_angle);
    return text;
}

}  // namespace

std::optional<Toolpath_cut> cut_toolpath(const Config& config, const Setup& setup, const Toolpath& path,
                                         Findings& findings, Cut_summary& summary) {
    const Stock* stock = setup.box();
    if (!stock || !(stock->size[0] > 0) || !(stock->size[1] > 0) || !(stock->size[2] > 0)) return std::nullopt;
    const auto value = [](const std::map<std::string, std::string>& values, const char* key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    summary.resolution = value(config.values, "QiroRes");
    summary.units = value(setup.values, "Units");
    // The tool line of each tool change, found as the job check finds it:
    // the line at the change's position when its number matches, else the
    // first unused line with the number. Colours go by tool number.
    std::vector<const Setup_tool*> lines;
    for (const Setup_tool& t : setup.tools)
        if (t.number != "THOLDER") lines.push_back(&t);
    std::vector<bool> used(lines.size(), false);
    struct Change {
        int line;
        bool known;
        Cutter cutter;
        std::uint8_t colour;
    };
    std::vector<Change> changes;
    std::vector<std::string> numbers;  // by colour - 1
    for (std::size_t k = 0; k < path.tools.size(); ++k) {
        const std::string number = std::to_string(path.tools[k].number);
        std::size_t found = lines.size();
        if (k < lines.size() && !used[k] && lines[k]->number == number) found = k;
        for (std::size_t i = 0; found == lines.size() && i < lines.size(); ++i)
            if (!used[i] && lines[i]->number == number) found = i;
        Change change{path.tools[k].line, false, {}, 0};
        if (found < lines.size()) {
            used[found] = true;
            change.known = cutter_of(*lines[found], change.cutter);
            auto it = std::find(numbers.begin(), numbers.end(), number);
            if (it == numbers.end() && numbers.size() < 254) {
                numbers.push_back(number);
                summary.tools.push_back(cutter_text(*lines[found]));
                it = numbers.end() - 1;
            }
            change.colour = static_cast<std::uint8_t>(it == numbers.end() ? 254 : it - numbers.begin() + 1);
        }
        changes.push_back(change);
    }

    // Moves and tool changes come in the order of their lines; a move before
    // the first tool change has no tool and is not cut.
    const auto each_move = [&](auto&& tool_change, auto&& move_of) {
        std::size_t next_change = 0;
        for (const Move& move : path.moves) {
            bool changed = false;
            while (next_change < changes.size() && changes[next_change].line < move.line) {
                ++next_change;
                changed = true;
            }
            if (changed) tool_change(changes[next_change - 1]);
            move_of(move);
        }
    };
    // What the moves sweep sets the least cell size: the cut's time stays bounded.
    double swept = 0, radius = -1;
    each_move([&](const Change& c) { radius = c.known ? c.cutter.radius : -1; },
              [&](const Move& m) { swept += radius > 0 ? swept_area(m, radius) : 0; });
    const double longer = std::max(stock->size[0], stock->size[1]);
    const double shorter = std::min(stock->size[0], stock->size[1]);
    const double cell = cell_size_for(summary.resolution, longer, shorter, max_cells, swept);
    const double resolution_cell = cell_size_for(summary.resolution, longer, shorter);
    summary.cells_enlarged = cell > resolution_cell * (1 + 1e-9);  // not by x87's excess precision
    std::optional<Toolpath_cut> cut;
    cut.emplace(*stock, cell);
    each_move([&](const Change& c) { cut->set_tool(c.known ? &c.cutter : nullptr, c.colour); },
              [&](const Move& m) { cut->cut(m); });

    const std::string& nci = path.name;
    const auto at = [&](const Move& m) { return nci + " line " + std::to_string(m.line) + ": "; };
    if (cut->crashes.count > 0) {
        const Move& m = cut->crashes.first;
        findings.warning(at(m) + std::to_string(cut->crashes.count) +
                         " rapid move(s) run through the stock (a crash on the machine), the first from " +
                         position(m.from) + " to " + position(m.to));
    }
    if (cut->below_bottom.count > 0) {
        const Move& m = cut->below_bottom.first;
        double lowest = std::min(m.to[2], m.from[2]);
        if (m.kind == Move::point) lowest = m.has_second_depth ? std::min(m.to[2], m.second_depth) : m.to[2];
        findings.warning(at(m) + std::to_string(cut->below_bottom.count) +
                         " feed move(s) cut below the stock's bottom Z " + four(cut->field().bottom()) +
                         ", the first to Z " + four(lowest));
    }
    if (cut->cutting_moves > 0 && cut->air.count == cut->cutting_moves) {
        findings.problem(nci + ": every one of the " + std::to_string(cut->cutting_moves) +
                         " feed move(s) cuts air: the stock box and the toolpath do not meet");
    }
    if (cut->air.count > 0) {
        findings.warning(at(cut->air.first) + std::to_string(cut->air.count) + " of " +
                         std::to_string(cut->cutting_moves) + " feed move(s) (" +
                         format_real("%.1f", 100.0 * static_cast<double>(cut->air.count) /
                                                 static_cast<double>(cut->cutting_moves)) +
                         "%) cut only air");
    }
    return cut;
}

std::string cut_report_lines(const Toolpath_cut& cut, const Cut_summary& summary, const std::string& picture) {
    const Height_field& f = cut.field();
    const std::string units = summary.units.empty() ? "units" : summary.units;
    std::string r = "simulation: " + std::to_string(f.columns()) + " x " + std::to_string(f.rows()) + " cells of " +
                    four(f.cell_x()) + " x " + four(f.cell_y()) + " (QiroRes " +
                    (summary.resolution.empty() ? "?" : summary.resolution) +
                    (summary.cells_enlarged ? ", cells enlarged for the toolpath's length" : "") + "), " +
                    std::to_string(cut.cutting_moves) + " feed and " + std::to_string(cut.rapid_moves) +
                    " rapid move(s) cut\n";
    r += "removed: " + four(cut.removed) + " cubic " + units + " (" +
         format_real("%.1f", f.stock_volume() > 0 ? 100 * cut.removed / f.stock_volume() : 0) + "% of the stock)\n";
    r += "air: " + std::to_string(cut.air.count) + " of " + std::to_string(cut.cutting_moves) +
         " feed move(s) cut nothing; crash: " + std::to_string(cut.crashes.count) + " rapid move(s) through the stock\n";
    if (!picture.empty()) r += "picture: " + picture + "\n";
    return r;
}

}  // namespace zorb::verifier
