// The toolpath cut into the stock, move by move, and what the cut tells:
// rapids into material, cuts under the stock, cuts in air, moves not cut,
// the volume.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cutting.hpp"
#include "text_lines.hpp"

namespace zorb::verifier {

// A null cutter clears has_cutter_, so cut() ignores every move until a tool with a shape is set;
// the cutter is copied, so the caller's object need not outlive this call. Clearing after_point_
// means the next move does not take its start height from a drilled point of the previous tool.
void Toolpath_cut::set_tool(const Cutter* cutter, std::uint8_t colour) {
    has_cutter_ = cutter != nullptr;
    if (cutter) cutter_ = *cutter;
    colour_ = colour;
    after_point_ = false;  // the next move starts above the stock
}

// Gives the point the cut starts from. A move without a known start drops straight over its end
// from the higher of its end Z and the stock top: with a top of 10 and an end at Z 2, it starts at
// Z 10. After a tool change, the start keeps its X, Y but is raised to at least the stock top.
std::array<double, 3> Toolpath_cut::start_of(const Move& move) const {
    const double above = field_.top();
    if (!move.has_from) return {move.to[0], move.to[1], std::max(move.to[2], above)};
    // A cycle point returns the tool to the height it came from.
    const double z = after_point_ ? return_z_ : move.from[2];
    if (move.after_tool_change) return {move.from[0], move.from[1], std::max(z, above)};
    return {move.from[0], move.from[1], z};
}

// Cuts one move into the height field and keeps the tallies that finish() reports. It also tracks
// the drilled-point state that start_of() reads for the next move. Without a cutter it returns at
// once, so nothing is cut or counted.
void Toolpath_cut::cut(const Move& move) {
    if (!has_cutter_) return;
    Height_field::Cut cut;
    const std::array<double, 3> from = start_of(move);
    bool crash = false;
    switch (move.kind) {
        case Move::rapid:
            // The crash test comes before the cut because the cut then removes the material along
            // the same line.
            crash = field_.meets(cutter_, from, move.to);
            cut = field_.cut_line(cutter_, from, move.to, colour_);
            break;
        case Move::feed:
            cut = field_.cut_line(cutter_, from, move.to, colour_);
            break;
        case Move::arc_cw:
        case Move::arc_ccw: {
            if (!move.has_from) {  // no circle without a start: down to its end
                cut = field_.cut_line(cutter_, from, move.to, colour_);
                break;
            }
            // The radius and Z go evenly from the start to the end: a level
            // arc, or a helix of any cutter but a bull end, is cut as one
            // (exactly); a bull end's helix, or a spiral (a start off the
            // circle), as chords within a 200th of a cell of it.
            const double cx = move.centre[0], cy = move.centre[1];
            // The radii at the start and end may differ (a spiral); both use the start that
            // start_of() gave.
            const double r0 = std::hypot(from[0] - cx, from[1] - cy);
            const double r1 = std::hypot(move.to[0] - cx, move.to[1] - cy);
            const double a0 = std::atan2(from[1] - cy, from[0] - cx);
            const double a1 = std::atan2(move.to[1] - cy, move.to[0] - cx);
            const double pi = std::numbers::pi;
            const bool ccw = move.kind == Move::arc_ccw;
            // Sweep is measured in the direction of travel and brought into (0, 2π]. A start equal
            // to the end becomes a full circle. For example, counterclockwise from a0 = -π/2 to a1
            // = 0 gives π/2.
            double sweep = ccw ? a1 - a0 : a0 - a1;
            while (sweep <= 1e-12) sweep += 2 * pi;
            while (sweep > 2 * pi + 1e-12) sweep -= 2 * pi;
            // A non-finite coordinate makes the sweep NaN, which neither loop changes; such an arc
            // is taken as a full circle.
            if (!std::isfinite(sweep)) sweep = 2 * pi;
            // The smaller cell side sets the tolerance, so the chords stay fine on the finer axis.
            const double cell = std::min(field_.cell_x(), field_.cell_y());
            if (exact_arc(cutter_, r0, r1, from[2], move.to[2], cell)) {
                // Clockwise, it runs counterclockwise from its end.
                Height_field::Arc arc;
                // The average radius departs from either end's radius by half their difference,
                // and that is noted as path error: with r0 10 and r1 10.02, the radius is 10.01
                // and the error 0.01.
                arc.cx = cx, arc.cy = cy, arc.radius = (r0 + r1) / 2;
                // A clockwise arc is cut from its end: for a0 = 0 and a sweep of π/2, the start is
                // -π/2, the end's angle. The two Z values swap with it.
                arc.start = ccw ? a0 : a0 - sweep;
                // Trims the up to 1e-12 excess that the normalising loop allows above 2π.
                arc.sweep = std::min(sweep, 2 * pi);
                arc.z = ccw ? from[2] : move.to[2];
                arc.z_end = ccw ? move.to[2] : from[2];
                field_.note_path_error(std::fabs(r1 - r0) / 2);
                cut = field_.cut_arc(cutter_, arc, colour_);
                break;
            }
            double error = 0;
            // The chord count comes from the larger radius, so the chords hold the error bound on
            // both radii; the error reached is written into `error` and noted.
            const long chords = arc_chords(sweep, std::max(r0, r1), cell / 200, error);
            field_.note_path_error(error);
            std::array<double, 3> at = from;
            // Angle, radius and Z all go linearly in t. With 4 chords, k = 2 gives t = 0.5: half
            // the sweep, the radius midway and the Z midway.
            for (long k = 1; k <= chords; ++k) {
                const double t = static_cast<double>(k) / static_cast<double>(chords);
                const double angle = a0 + (ccw ? 1 : -1) * sweep * t;
                const double radius = r0 + (r1 - r0) * t;
                std::array<double, 3> next{cx + radius * std::cos(angle), cy + radius * std::sin(angle),
                                           from[2] + (move.to[2] - from[2]) * t};
                // The last chord ends exactly at the move's end, so cos/sin rounding cannot shift
                // where the next move starts.
                if (k == chords) next = move.to;
                const Height_field::Cut piece = field_.cut_line(cutter_, at, next, colour_);
                // Any chord below the bottom marks the whole arc.
                cut.removed += piece.removed;
                cut.below_bottom = cut.below_bottom || piece.below_bottom;
                at = next;
            }
            break;
        }
        case Move::point: {
            // A drilled point: the tool goes down at X, Y to the deeper of
            // its depths and back up to the height it came from.
            const double z = move.has_second_depth ? std::min(move.to[2], move.second_depth) : move.to[2];
            // The cut starts and ends at the same X, Y, so only the plunge at the point is cut.
            cut = field_.cut_level(cutter_, move.to[0], move.to[1], move.to[0], move.to[1], z, colour_);
            break;
        }
    }
    // The next move starts where this one leaves the tool.
    if (move.kind == Move::point) {
        // Only the first point of a run keeps its start height, so each later point in the run
        // returns to the height from before the first.
        if (!after_point_) return_z_ = from[2];
        after_point_ = true;
    } else {
        after_point_ = false;
    }
    field_.settle();
    removed += cut.removed;
    removed_by[colour_] += cut.removed;
    // The start kept is the one the cut used; a move without a start stays without one, so
    // finish() can still say "above the stock".
    Move told = move;  // as the cut took it
    if (told.has_from) told.from = from;
    // Rapids are counted apart and never count as air or as below the bottom.
    if (move.kind == Move::rapid) {
        ++rapid_moves;
        if (crash) crashes.add(told);
        return;
    }
    ++cutting_moves;
    // Every non-rapid move counts here, points and arcs included; removing nothing counts as air.
    if (cut.removed <= 0) air.add(told);
    if (cut.below_bottom) below_bottom.add(told);
}

namespace {

std::string four(double value) { return format_real("%.4f", value); }

std::string position(const std::array<double, 3>& p) { return four(p[0]) + ", " + four(p[1]) + ", " + four(p[2]); }

// Gives text such as "T12 BULL D=10.0000 Corner_r=1.0000"; a drill with alpha 66 adds "(point
// 114.0 deg)".
std::string cutter_text(const Setup_tool& tool) {
    std::string text = "T" + tool.number + " " + tool.type + " D=" + four(tool.diameter);
    if (tool.type == "BULL") text += " Corner_r=" + four(tool.corner_radius);
    if (tool.type == "DRILL" && tool.has_alpha)
        text += " Alpha=" + four(tool.alpha) + " (point " + format_real("%.1f", 180 - tool.alpha) + " deg)";
    return text;
}

// A missing key gives an empty string, which the report shows as "?" or "units".
std::string value_of(const std::map<std::string, std::string>& values, const char* key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// The cell size for the job, noted in the summary.
double job_cell(const Config& config, const Setup& setup, const Sweep_work& swept, Cut_summary& summary) {
    // Needs a sized stock box, which is what Job_cut::possible tests for.
    const Stock& stock = *setup.box();
    summary.resolution = value_of(config.values, "QiroRes");
    summary.units = value_of(setup.values, "Units");
    const double longer = std::max(stock.size[0], stock.size[1]);
    const double shorter = std::min(stock.size[0], stock.size[1]);
    // The cell sized with the cell cap and the swept work is compared with the cell from the
    // resolution alone. The cells are reported as enlarged only when the first is larger.
    const double cell = cell_size_for(summary.resolution, longer, shorter, max_cells, swept);
    const double resolution_cell = cell_size_for(summary.resolution, longer, shorter);
    summary.cells_enlarged = cell > resolution_cell * (1 + 1e-9);  // not by x87's excess precision
    return cell;
}

}  // namespace

// The holder line is skipped. Pointers to setup.tools are kept, so the Setup must outlive this
// object and its tools must not be added or removed.
Tool_lines::Tool_lines(const Setup& setup) {
    for (const Setup_tool& t : setup.tools)
        if (t.number != "THOLDER") lines_.push_back(&t);
    used_.assign(lines_.size(), false);
}

// A line matches by number as decimal text, so a line "12.5" never matches. The line at this
// change's position is preferred, then the first unused one. For lines T1, T2, T1 and changes 1,
// 1, the second change skips T2 and takes the third line. Each line serves one change; a change
// with no line left gets null.
const Setup_tool* Tool_lines::next(const Tool_change& change) {
    const std::size_t k = changes_++;
    const std::string number = std::to_string(change.number);
    std::size_t found = lines_.size();
    if (k < lines_.size() && !used_[k] && lines_[k]->number == number) found = k;
    for (std::size_t i = 0; found == lines_.size() && i < lines_.size(); ++i)
        if (!used_[i] && lines_[i]->number == number) found = i;
    if (found == lines_.size()) return nullptr;
    used_[found] = true;
    return lines_[found];
}

// Colours follow first-seen order starting at 1; 0 stays for moves without a tool. The first 254
// numbers get their own colours, and later numbers all share 254.
std::uint8_t Tool_colours::of(int number) {
    const auto it = std::find(numbers_.begin(), numbers_.end(), number);
    if (it != numbers_.end()) return static_cast<std::uint8_t>(it - numbers_.begin() + 1);
    if (numbers_.size() >= 254) return 254;
    numbers_.push_back(number);
    return static_cast<std::uint8_t>(numbers_.size());
}

std::vector<const Setup_tool*> Tool_lines::unused() const {
    std::vector<const Setup_tool*> left;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!used_[i]) left.push_back(lines_[i]);
    return left;
}

// No line or no shape gives a radius of -1, so take() skips the tool's moves. The helix test is
// the one cut() makes for an arc of equal radii and rising Z.
void Sweep_measure::tool_change(const Tool_change& change) {
    const Setup_tool* line = lines_.next(change);
    Cutter cutter;
    radius_ = line && cutter_of(*line, cutter) ? cutter.radius : -1;
    exact_helix_ = radius_ > 0 && exact_arc(cutter, 1, 1, 0, 1, 1);
}

void Sweep_measure::take(const Move& move) {
    // The flag marks the moves whose start start_of() raises or resets. The drilled-point state is
    // kept for every move, even those of skipped tools, as Toolpath_cut does.
    if (radius_ > 0) swept.add(swept_work(move, radius_, stock_, exact_helix_, move.after_tool_change || after_point_));
    after_point_ = move.kind == Move::point;
}

bool Job_cut::possible(const Setup& setup) {
    const Stock* stock = setup.box();
    return stock && stock->size[0] > 0 && stock->size[1] > 0 && stock->size[2] > 0;
}

// job_cell fills summary_'s resolution, units and enlarged flag while it sizes the cells.
Job_cut::Job_cut(const Config& config, const Setup& setup, const Sweep_work& swept)
    : lines_(setup), cut_(*setup.box(), job_cell(config, setup, swept, summary_)) {}

// A change marks the job as changed even for a tool not in the setup, so its moves count as
// shapeless, not as coming before the first change. A new number's text is appended, so
// tool_texts_[i] is colour i + 1's, which finish() relies on.
void Job_cut::tool_change(const Tool_change& change) {
    changed_ = true;
    const Setup_tool* line = lines_.next(change);
    const std::string number = std::to_string(change.number);
    Cutter cutter;
    has_shape_ = line && cutter_of(*line, cutter);
    colour_ = 0;
    if (line) {
        const std::size_t known = colours_.count();
        colour_ = colours_.of(change.number);
        if (colours_.count() > known) tool_texts_.push_back(cutter_text(*line));
        current_tool_ = cutter_text(*line);
    } else {
        current_tool_ = "T" + number + " (not in the setup file)";
    }
    // A shapeless tool passes null, and the cut then ignores the moves.
    cut_.set_tool(has_shape_ ? &cutter : nullptr, colour_);
}

void Job_cut::take(const Move& move) {
    if (!changed_) {
        before_first_change_.add(move);
        return;
    }
    if (!has_shape_) {
        // Remembers the tool of the first shapeless move for the warning.
        if (without_shape_.count == 0) first_without_shape_ = current_tool_;
        without_shape_.add(move);
        return;
    }
    cut_.cut(move);
}

void Job_cut::finish(const std::string& nci, Findings& findings) {
    const Toolpath_cut& cut = cut_;
    const auto at = [&](const Move& m) { return nci + " line " + std::to_string(m.line) + ": "; };
    if (cut.crashes.count > 0) {
        const Move& m = cut.crashes.first;
        findings.warning(at(m) + std::to_string(cut.crashes.count) +
                         " rapid move(s) run through the stock (a crash on the machine), the first from " +
                         (!m.has_from            ? std::string("above the stock")
                          : m.after_tool_change ? "above the stock at " + four(m.from[0]) + ", " + four(m.from[1])
                                                : position(m.from)) +
                         " to " +
                         position(m.to));
    }
    if (cut.below_bottom.count > 0) {
        const Move& m = cut.below_bottom.first;
        // The start is the one the cut used; a point uses the deeper depth that cut() took.
        double lowest = std::min(m.to[2], m.has_from ? m.from[2] : m.to[2]);
        if (m.kind == Move::point) lowest = m.has_second_depth ? std::min(m.to[2], m.second_depth) : m.to[2];
        findings.warning(at(m) + std::to_string(cut.below_bottom.count) +
                         " feed move(s) cut below the stock's bottom Z " + four(cut.field().bottom()) +
                         ", the first to Z " + four(lowest));
    }
    // When every feed move cuts air, a problem is raised, and the warning below still follows: for
    // example, 12 of 12 gives both.
    if (cut.cutting_moves > 0 && cut.air.count == cut.cutting_moves) {
        findings.problem(nci + ": every one of the " + std::to_string(cut.cutting_moves) +
                         " feed move(s) cuts air: the stock box and the toolpath do not meet");
    }
    if (cut.air.count > 0) {
        findings.warning(at(cut.air.first) + std::to_string(cut.air.count) + " of " +
                         std::to_string(cut.cutting_moves) + " feed move(s) (" +
                         format_real("%.1f", 100.0 * static_cast<double>(cut.air.count) /
                                                 static_cast<double>(cut.cutting_moves)) +
                         "%) cut only air");
    }
    if (before_first_change_.count > 0)
        findings.warning(at(before_first_change_.first) + std::to_string(before_first_change_.count) +
                         " move(s) before the first tool change are not cut: no tool is known there");
    if (without_shape_.count > 0)
        findings.warning(at(without_shape_.first) + std::to_string(without_shape_.count) +
                         " move(s) of tools the cut has no shape for are not cut, the first of " +
                         first_without_shape_ + " (the cut knows FLAT, BALL, BULL and DRILL of a diameter above 0)");
    summary_.tools.clear();
    // Only colours that removed material enter the legend.
    for (std::size_t i = 0; i < tool_texts_.size(); ++i)
        if (cut.removed_by[i + 1] > 0) summary_.tools.emplace_back(static_cast<int>(i + 1), tool_texts_[i]);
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
    // An empty stock shows 0% instead of dividing by zero.
    r += "removed: " + volume_text(cut.removed, f.stock_volume()) + " cubic " + units + " (" +
         format_real("%.1f", f.stock_volume() > 0 ? 100 * cut.removed / f.stock_volume() : 0) + "% of the stock)\n";
    // The crash test's tolerance, rounded up to the files' four decimals.
    const std::string unit = summary.units == "MILLIMETERS" ? "mm" : summary.units == "INCHES" ? "in" : units;
    // Rounds up to four decimals; the 1e-6 keeps a value already at 0.0012 from rising to 0.0013,
    // while 0.00123 becomes 0.0013.
    const double tolerance = std::ceil(f.crash_tolerance() * 1e4 - 1e-6) / 1e4;
    r += "air: " + std::to_string(cut.air.count) + " of " + std::to_string(cut.cutting_moves) +
         " feed move(s) cut nothing; crash: " + std::to_string(cut.crashes.count) +
         " rapid move(s) through the stock, checked to " + four(tolerance) + " " + unit +
         (f.samples_per_side() < fine_samples ? " (the finer model thinned to hold the cut's memory and time)" : "") +
         "\n";
    if (!picture.empty()) r += "picture: " + picture + "\n";
    return r;
}

}  // namespace zorb::verifier
