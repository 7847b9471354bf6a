// The NCI toolpath: records of two lines, a code line and a parameter line
// of blank-separated fields. Only what the job check and the picture need
// is taken: moves, tool definitions and tool changes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

namespace {

// Splits on runs of blanks and tabs, so leading, trailing and repeated separators make no empty
// fields; an all-blank line gives none.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(" \t", start)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t", start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // After the last field end is npos, and searching again from npos returns npos, which ends
        // the loop.
        start = end;
    }
    return fields;
}

// Field n (from 1) as a number; false when absent or not wholly a finite
// number.
bool number(const std::vector<std::string>& fields, std::size_t n, double& value) {
    if (n == 0 || n > fields.size()) return false;
    const char* text = fields[n - 1].c_str();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    // The whole field must be consumed: "1.5" is read, but "1.5x" and "" are not, and inf or nan
    // are refused by the finiteness test.
    if (end == text || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The fields each record code must hold and the numbers among them the
// reader takes (from 1); fields after them may be left out.
struct Layout {
    long code;
    // A record with fewer fields than this is tallied as cut short and skipped.
    std::size_t fields;
    std::array<std::size_t, 6> numbers;  // 0 ends the list
};
// Codes missing from this table skip the field checks, and next then drops them because its switch
// has no case for them.
constexpr Layout layouts[] = {
    {0, 4, {2, 3, 4}},             // cc, X, Y, Z, feed
    {1, 4, {2, 3, 4}},             //
    {2, 7, {3, 4, 5, 6, 7}},       // cc, direction, X, Y, centre X, Y, Z, feed
    {3, 7, {3, 4, 5, 6, 7}},       //
    {81, 4, {2, 3, 4}},            // a cycle point: X, Y, Z, ...
    {100, 4, {2, 3, 4}},           // a point, its second depth (field 5) optional
    {1013, 3, {2, 3}},             // diameter, corner radius, ..., type (field 9) found by position
    {1001, 5, {4, 5}},             // tool and d-number
    {1002, 5, {4, 5}},             //
};

const Layout* layout_of(long code) {
    for (const Layout& l : layouts)
        if (l.code == code) return &l;
    return nullptr;
}

// An integer field as the job build takes it: a single-precision value cut
// toward zero.
int whole(double value) {
    // The value is narrowed to float first, so 16777217 becomes 16777216 before truncation.
    // Magnitudes of 2e9 or more, and NaN, give 0, which keeps the cast to int in range.
    const float f = static_cast<float>(value);
    if (!(std::fabs(f) < 2e9f)) return 0;
    return static_cast<int>(std::trunc(f));
}

// Only the first character is looked at: "-x" and "." count, "+1" does not.
bool begins_like_number(const std::string& field) {
    return !field.empty() && ((field[0] >= '0' && field[0] <= '9') || field[0] == '-' || field[0] == '.');
}

}  // namespace

// Order matters here. A known type 3 wins over any sizes. Zero diameter with zero corner is taken
// as FLAT before the BALL test, which it would otherwise pass since 0 * 0.5 is 0. Example:
// diameter 6 with corner 3 gives BALL; diameter 6 with corner 1 gives BULL.
std::string expected_shape(const Tool_change& tool) {
    if (tool.type_known && tool.tool_type == 3) return "DRILL";
    // Compared in single precision, as the job build stores them.
    const float diameter = static_cast<float>(tool.diameter);
    const float corner = static_cast<float>(tool.corner_radius);
    if (diameter == 0.0f && corner == 0.0f) return "FLAT";  // a point, no ball
    if (diameter * 0.5f == corner) return "BALL";
    if (corner == 0.0f) return "FLAT";
    return "BULL";
}

// Any units text other than "INCHES" gets 10000; "INCHES" gets 10000 / 25.4, about 393.7.
double machine_range(const std::string& units) { return units == "INCHES" ? 10000 / 25.4 : 10000; }

Toolpath_reader::Toolpath_reader(std::istream& in, std::string name, double range)
    : in_(in), name_(std::move(name)), range_(range) {}

// Counts every call but keeps the line and text of the first one only, for the summary message.
void Toolpath_reader::Tally::add(long line, std::string text) {
    if (count++ == 0) first_line = line, first_text = std::move(text);
}

// One line without its end, at most max_line - 1 characters of it; a NUL
// ends it, as it would for a C reader, and is told.
bool Toolpath_reader::line(std::string& text) {
    char buffer[max_line];
    // getline stores at most max_line - 1 characters plus a NUL. On a longer line it sets failbit
    // with the buffer full and leaves the rest unread.
    in_.getline(buffer, sizeof buffer);
    const std::streamsize got = in_.gcount();
    // An empty line still counts its LF in gcount, so only a failed read of nothing ends the
    // input.
    if (got == 0 && !in_) return false;
    text.assign(buffer);
    ++line_;
    // gcount includes an extracted LF, which leaves the stream good. At end of file without an LF,
    // or on an overlong line, nothing is subtracted. A text that assign cut shorter than this held
    // a NUL.
    const std::size_t stored = static_cast<std::size_t>(got) - (in_.good() ? 1 : 0);  // less the line end
    if (text.size() < stored) nul_lines_.add(line_, "");
    if (in_.fail() && !in_.eof()) {  // longer than the buffer: skip the rest
        in_.clear();
        // Drops the rest of the line through its LF, so the next call starts on the next line.
        in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (long_lines_++ == 0) first_long_ = line_;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

// Reads pairs of lines until one gives a move or a tool change, writes it to record and returns
// true; skipped records are only tallied. It returns false at end of input, or when a code line
// lacks its parameter line. Moves start from the last accepted position, so records must be read
// in file order.
bool Toolpath_reader::next(Record& record) {
    while (line(code_)) {
        if (!line(fields_)) {  // a code line without its parameter line
            unended_ = line_;
            return false;
        }
        // line_ has already passed the parameter line, so the record is reported at its code line.
        const long at = line_ - 1;  // of the code line
        char* end = nullptr;
        // strtol skips leading blanks and ignores text after the number, so "1 x" reads as code 1;
        // only a line with no leading number is bad.
        const long code = std::strtol(code_.c_str(), &end, 10);
        if (end == code_.c_str()) {
            bad_codes_.add(at, code_);
            continue;
        }
        const std::vector<std::string> f = fields_of(fields_);
        if (const Layout* layout = layout_of(code)) {
            if (f.size() < layout->fields) {
                short_records_.add(at, std::to_string(code) + " takes " + std::to_string(layout->fields) + ", " +
                                           in_quotes(fields_) + " holds " + std::to_string(f.size()));
                continue;
            }
            std::size_t bad = 0;
            for (std::size_t k = 0; k < layout->numbers.size() && layout->numbers[k] != 0 && bad == 0; ++k) {
                double unused = 0;
                if (!number(f, layout->numbers[k], unused)) bad = layout->numbers[k];
            }
            if (bad != 0) {
                // bad is at most layout->fields, which f is known to hold, so f[bad - 1] is in
                // range.
                unreadable_.add(at, "field " + std::to_string(bad) + " " + in_quotes(f[bad - 1]));
                continue;
            }
        }
        Move move;
        move.line = static_cast<int>(at);
        // to starts at the current position, and the switch overwrites what it reads.
        move.to = at_;
        bool moved = false;
        switch (code) {
            case 0:
            case 1:
                if (!number(f, 2, move.to[0]) || !number(f, 3, move.to[1])) break;
                number(f, 4, move.to[2]);
                move.kind = code == 0 ? Move::rapid : Move::feed;
                moved = true;
                break;
            case 2:
            case 3:
                if (!number(f, 3, move.to[0]) || !number(f, 4, move.to[1]) || !number(f, 5, move.centre[0]) ||
                    !number(f, 6, move.centre[1]))
                    break;
                number(f, 7, move.to[2]);
                move.kind = code == 2 ? Move::arc_cw : Move::arc_ccw;
                moved = true;
                break;
            case 81:
            case 100:
                if (!number(f, 2, move.to[0]) || !number(f, 3, move.to[1])) break;
                number(f, 4, move.to[2]);
                move.kind = Move::point;
                move.has_second_depth = code == 100 && number(f, 5, move.second_depth);
                moved = true;
                break;
            case 1013: {
                // A definition is only stored here. It goes out with the next tool change, and a
                // later definition before that change replaces it.
                pending_ = Tool_change{};
                number(f, 2, pending_.diameter);
                number(f, 3, pending_.corner_radius);
                // The type is found by position only when the fields before it
                // begin like numbers.
                bool findable = f.size() >= 9;
                // Fields 2 to 8 (indices 1 to 7) must each begin like a number; field 1 is not
                // checked. Example: nine numeric fields with field 9 "3" give known type 3, which
                // expected_shape calls DRILL.
                for (std::size_t k = 1; findable && k < 8; ++k) findable = begins_like_number(f[k]);
                double type = 0;
                pending_.type_known = findable && number(f, 9, type);
                // tool_type is set even when the type is unknown, and is then 0.
                pending_.tool_type = whole(type);
                pending_.defined = true;
                defined_since_change_ = true;
                break;
            }
            case 1001:
            case 1002: {
                // The change carries the latest definition, even one made before an earlier
                // change; defined tells whether one came since the previous change.
                Tool_change change = pending_;
                change.defined = defined_since_change_;
                double value = 0;
                change.number = number(f, 4, value) ? whole(value) : 0;
                change.d_number = number(f, 5, value) ? whole(value) : 0;
                change.line = static_cast<int>(at);
                defined_since_change_ = false;
                // Marks the next accepted move as the first one after a tool change.
                changed_ = true;
                record.kind = Record::tool_change_record;
                record.change = change;
                return true;
            }
            default:
                break;
        }
        if (!moved) continue;
        // Written as !(|v| <= range) so that a NaN would also count as beyond.
        const auto beyond = [&](double v) { return !(std::fabs(v) <= range_); };
        const bool arc = move.kind == Move::arc_cw || move.kind == Move::arc_ccw;
        // The centre is tested only for arcs and the second depth only when present. One far
        // coordinate drops the whole move and leaves the position unchanged.
        if (beyond(move.to[0]) || beyond(move.to[1]) || beyond(move.to[2]) ||
            (arc && (beyond(move.centre[0]) || beyond(move.centre[1]))) ||
            (move.has_second_depth && beyond(move.second_depth))) {
            far_moves_.add(at, format_real("%g", move.to[0]) + ", " + format_real("%g", move.to[1]) + ", " +
                                   format_real("%g", move.to[2]));
            continue;  // no machine goes there: not handed on
        }
        // Only accepted moves advance at_. The first such move has no from position, and
        // after_tool_change needs both an earlier position and a change since the last move.
        ++moves_;
        move.from = at_;
        move.has_from = has_position_;
        move.after_tool_change = has_position_ && changed_;
        at_ = move.to;
        has_position_ = true;
        changed_ = false;
        record.kind = Record::move_record;
        record.move = move;
        return true;
    }
    return false;
}

// Turns each tally into one message at its first line; call it after next has returned false.
// Overlong lines are only a warning; all other cases, including no move at all, are problems.
void Toolpath_reader::finish(Findings& findings) const {
    // Tallies hold line numbers counted from 1, while at_line counts from 0.
    const auto at = [&](long line) { return at_line(name_, static_cast<std::size_t>(line - 1)); };
    if (bad_codes_.count > 0)
        findings.problem(at(bad_codes_.first_line) + std::to_string(bad_codes_.count) +
                         " record code line(s) hold no number, the first " + in_quotes(bad_codes_.first_text));
    if (short_records_.count > 0)
        findings.problem(at(short_records_.first_line) + std::to_string(short_records_.count) +
                         " record(s) cut short, with fewer fields than their code takes: the first, code " +
                         short_records_.first_text);
    if (unreadable_.count > 0)
        findings.problem(at(unreadable_.first_line) + std::to_string(unreadable_.count) +
                         " record(s) whose numbers do not parse, the first at " + unreadable_.first_text);
    if (nul_lines_.count > 0)
        findings.problem(at(nul_lines_.first_line) + std::to_string(nul_lines_.count) +
                         " line(s) hold a NUL character, read up to it");
    if (far_moves_.count > 0)
        findings.problem(at(far_moves_.first_line) + std::to_string(far_moves_.count) +
                         " move(s) beyond any machine's range (" + format_real("%g", range_) +
                         " from 0 on an axis): not cut, the first to " + far_moves_.first_text);
    if (unended_ > 0)
        findings.problem(at(unended_) + "the file ends after a record's code line, without its parameter line");
    if (moves_ == 0) findings.problem(name_ + ": no move: the toolpath holds no record of a move");
    if (long_lines_ > 0)
        findings.warning(at(first_long_) + std::to_string(long_lines_) + " line(s) longer than " +
                         std::to_string(max_line - 1) + " characters, read up to that length");
}

// A tool change only adds to the count. A move adds to the count, sets the first position once and
// widens the XY bounding box.
void take_record(Toolpath& path, const Toolpath_reader::Record& record) {
    if (record.kind == Toolpath_reader::Record::tool_change_record) {
        ++path.tool_changes;
        return;
    }
    const Move& m = record.move;
    ++path.moves;
    if (!path.has_first_position) {
        path.has_first_position = true;
        path.first_position = {m.to[0], m.to[1]};
    }
    const auto take = [&](double x, double y) {
        if (!path.has_extent) {
            path.has_extent = true;
            path.lower = path.upper = {x, y};
        }
        path.lower[0] = std::min(path.lower[0], x), path.upper[0] = std::max(path.upper[0], x);
        path.lower[1] = std::min(path.lower[1], y), path.upper[1] = std::max(path.upper[1], y);
    };
    take(m.to[0], m.to[1]);
    // An arc widens the box by the whole square around its circle, with the radius measured from
    // the centre to the end point. Example: centre (0,0) and end (3,4) give r 5 and corners
    // (-5,-5) and (5,5).
    if (m.kind == Move::arc_cw || m.kind == Move::arc_ccw) {
        const double r = std::hypot(m.to[0] - m.centre[0], m.to[1] - m.centre[1]);
        take(m.centre[0] - r, m.centre[1] - r);
        take(m.centre[0] + r, m.centre[1] + r);
    }
}

// Reads every record into the summary, then reports the reader's tallies. range is the coordinate
// limit beyond which moves are dropped, such as machine_range gives.
Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings, double range) {
    std::istringstream in(bytes);
    Toolpath_reader reader(in, name, range);
    Toolpath path;
    path.name = name;
    Toolpath_reader::Record record;
    while (reader.next(record)) take_record(path, record);
    reader.finish(findings);
    return path;
}

}  // namespace zorb::verifier
