// The setup file against CONFIG.INI and the toolpath: the control file, the
// tools with their diameters, shapes and diameter offsets, the spindle's
// start, and the feed moves against the stock box.
#include <cmath>
#include <memory>

#include "cutting.hpp"
#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

namespace {

// Values of the setup file carry four decimals and were single precision.
bool close(double written, double wanted) {
    // The tolerance is 0.00006 plus a millionth of the wanted value. For example, wanted 12.5
    // allows 0.0000725, so 12.50007 passes and 12.5001 fails.
    return std::fabs(written - wanted) <= 0.00006 + 1e-6 * std::fabs(wanted);
}

std::string four(double value) {
    // Gives the four decimals the setup file is written with, so a value in a message reads as it
    // would in the file.
    return format_real("%.4f", value);
}

}  // namespace

Tool_check::Tool_check(const Setup& setup, std::string stp, std::string nci)
    : setup_(setup), stp_(std::move(stp)), nci_(std::move(nci)), lines_(std::make_unique<Tool_lines>(setup)) {}

Tool_check::~Tool_check() = default;

void Tool_check::take(const Tool_change& change, Findings& findings) {
    // The change's 1-based position among all changes taken so far, which selects the D entry
    // checked below. The pre-increment counts this change even when its tool line is missing, so
    // take must be called once per change, in toolpath order.
    const int position = static_cast<int>(++changes_);
    const std::string number = std::to_string(change.number);
    const std::string nci = nci_ + " line " + std::to_string(change.line);

    // Yields the setup tool line paired with this change, or null. On null the problem is reported
    // and this change's offset is not checked at all.
    const Setup_tool* line = lines_->next(change);
    if (!line) {
        findings.problem(stp_ + ": tool T" + number + " of the toolpath (" + nci + ") is missing");
        return;
    }
    const Setup_tool& tool = *line;
    const std::string where = stp_ + " line " + std::to_string(tool.line) + ": tool T" + number + ": ";

    // Without a tool definition in the toolpath there is nothing to compare, so the diameter, type
    // and corner-radius checks are all skipped.
    if (!change.defined) {
        findings.warning(nci + ": the change to tool T" + number +
                         " has no tool definition before it: its diameter is not checked");
    } else {
        if (!close(tool.diameter, change.diameter))
            findings.problem(where + "D=" + four(tool.diameter) + " but the toolpath gives the diameter " +
                             four(change.diameter));
        const std::string shape = expected_shape(change);
        // A tool of diameter 0 is a point: flat, though the job build,
        // comparing half its diameter with its corner radius first,
        // calls it a ball.
        const bool point =
            static_cast<float>(change.diameter) == 0.0f && static_cast<float>(change.corner_radius) == 0.0f;
        // The type passes in three cases: it matches the toolpath's shape; it is DRILL while the
        // toolpath's type is unknown; or it is BALL for the zero-diameter point tool described
        // above.
        const bool shape_ok = tool.type == shape || (!change.type_known && tool.type == "DRILL") ||
                              (point && tool.type == "BALL");
        if (!shape_ok)
            findings.problem(where + "Type=" + tool.type + " but the toolpath's tool is " + shape);
        else if (shape == "BULL" && tool.has_corner_radius && !close(tool.corner_radius, change.corner_radius))
            findings.problem(where + "Corner_r=" + four(tool.corner_radius) +
                             " but the toolpath gives the corner radius " + four(change.corner_radius));
    }

    // A tool whose d-number is its position gets half its diameter as
    // that diameter offset; every other position keeps 0.
    const auto offset = setup_.diameter_offsets.find(position);
    const std::string d = std::string("D").append(std::to_string(position));
    if (change.d_number == position) {
        // Halved in single precision and then widened, matching how the offset was stored.
        // Diameter 0.1 becomes 0.1f, and half is about 0.0500000007 rather than 0.05.
        const double half = static_cast<float>(change.diameter) * 0.5f;
        if (!change.defined) {
            // no diameter to compare with
        } else if (offset == setup_.diameter_offsets.end()) {
            findings.problem(stp_ + ": " + d + " is missing: tool T" + number + " takes diameter offset " +
                             std::to_string(position) + ", half its diameter " + four(half));
        } else if (!close(offset->second, half)) {
            findings.problem(stp_ + ": " + d + " = " + four(offset->second) + " but half the diameter of tool T" +
                             number + " is " + four(half));
        }
    } else {
        // The tool takes another D, so this position's entry must be absent or exactly 0.
        if (offset != setup_.diameter_offsets.end() && offset->second != 0)
            findings.problem(stp_ + ": " + d + " = " + four(offset->second) + " but tool T" + number + " (" + nci +
                             ") takes diameter offset " + std::to_string(change.d_number) + ", so " + d +
                             " stays 0");
        // A separate warning: the D the tool actually takes has no entry in the setup file.
        if (!setup_.diameter_offsets.count(change.d_number))
            findings.warning(stp_ + ": tool T" + number + " takes diameter offset " +
                             std::to_string(change.d_number) + ", which the setup file does not set");
    }
}

void Tool_check::finish(Findings& findings) const {
    // Must run after the last take. The offsets are walked in ascending index, and any non-zero
    // one past the change count is a problem. For example, with 3 changes, D4 = 0.25 is reported
    // and D4 = 0 is not.
    for (const auto& [index, value] : setup_.diameter_offsets)
        if (index > changes_ && value != 0)
            findings.problem(stp_ + ": D" + std::to_string(index) + " = " + four(value) + " but the toolpath has " +
                             std::to_string(changes_) + " tool change(s)");
    // Setup tool lines that no change was paired with are only warned about.
    for (const Setup_tool* unused : lines_->unused())
        findings.warning(stp_ + " line " + std::to_string(unused->line) + ": tool T" + unused->number +
                         " is not used by the toolpath");
}

namespace {

void check_spindle_start(const Setup& setup, const Toolpath& path, const std::string& stp, Findings& findings) {
    const auto it = setup.values.find("SpindleOrigin");
    std::array<double, 3> spindle{};
    // An absent or unparsable SpindleOrigin skips the check silently; only x and y are compared,
    // never z.
    if (it == setup.values.end() || !parse_triple(it->second, spindle)) return;
    const auto& start = path.first_position;  // (0, 0) without a move
    // The start is rounded to float before comparing, matching the setup file's precision, while
    // the message prints it unrounded.
    if (!close(spindle[0], static_cast<float>(start[0])) || !close(spindle[1], static_cast<float>(start[1])))
        findings.problem(stp + ": SpindleOrigin x, y = " + four(spindle[0]) + ", " + four(spindle[1]) +
                         " but the toolpath starts at " + four(start[0]) + ", " + four(start[1]));
}

}  // namespace

void check_job(const Config& config, const Setup& setup, const Toolpath* toolpath, Findings& findings) {
    // Setup-file messages are prefixed with the job name plus ".STP".
    const std::string stp = config.job + ".STP";
    const auto control = setup.values.find("Control");
    const auto control_file = config.values.find("ControlFilename");
    // Compared only when both keys exist, as exact strings: case matters here, unlike same_path.
    if (control != setup.values.end() && control_file != config.values.end() && control->second != control_file->second)
        findings.problem(stp + ": Control = " + control->second + " differs from CONFIG.INI's ControlFilename " +
                         control_file->second);
    if (toolpath) check_spindle_start(setup, *toolpath, stp, findings);
}

// Tool centres of cutting moves beyond the box: the box may have been picked
// smaller on purpose, so these are warnings.
Moves_in_box::Moves_in_box(const Setup& setup) : box_(setup.box()) {}

void Moves_in_box::take(const Move& m) {
    // Without a stock box from the setup, no move is checked.
    if (!box_) return;
    // Only cutting moves count: feeds, both arc directions, and point moves that carry a second
    // depth. Any other move is ignored.
    const bool cuts = m.kind == Move::feed || m.kind == Move::arc_cw || m.kind == Move::arc_ccw ||
                      (m.kind == Move::point && m.has_second_depth);
    if (!cuts) return;
    const auto outside = [&](double x, double y, double z) {
        const double v[3] = {x, y, z};
        for (int a = 0; a < 3; ++a) {
            // Each axis gets 0.0001 plus a millionth of the coordinate. With the box spanning 0 to
            // 50 in X, x = 50.00009 has slack 0.00015 and stays inside.
            const double slack = 0.0001 + 1e-6 * std::fabs(v[a]);
            if (v[a] < box_->lower[a] - slack || v[a] > box_->lower[a] + box_->size[a] + slack) return true;
        }
        return false;
    };
    bool out = outside(m.to[0], m.to[1], m.to[2]);
    std::array<double, 3> where = m.to;
    // The second depth is tried at the same x and y only when the end point itself is inside; if
    // it is outside, the reported position takes that depth as its z.
    if (!out && m.has_second_depth && outside(m.to[0], m.to[1], m.second_depth)) {
        out = true;
        where[2] = m.second_depth;
    }
    if (!out) return;
    // Every outside move is counted, but only the first one's line and position are kept for the
    // single warning.
    if (count_++ == 0) {
        first_line_ = m.line;
        first_at_ = where;
    }
}

void Moves_in_box::finish(const std::string& nci, Findings& findings) const {
    // At most one warning is written, however many moves end outside.
    if (count_ > 0)
        findings.warning(nci + " line " + std::to_string(first_line_) + ": " + std::to_string(count_) +
                         " feed move(s) end outside the stock box, the first at " + four(first_at_[0]) + ", " +
                         four(first_at_[1]) + ", " + four(first_at_[2]));
}

}  // namespace zorb::verifier
