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

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while ((start = line.find_first_not_of(" \t", start)) != std::string::npos) {
        const std::size_t end = line.find_first_of(" \t", start);
        fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end;
    }
    return fields;
}

// Field n (from 1) as a number; false when absent or not a number.
bool number(const std::vector<std::string>& fields, std::size_t n, double& value) {
    if (n == 0 || n > fields.size()) return false;
    const char* text = fields[n - 1].c_str();
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// An integer field as the job build takes it: a single-precision value cut
// toward zero.
int whole(double value) {
    const float f = static_cast<float>(value);
    if (!(std::fabs(f) < 2e9f)) return 0;
    return static_cast<int>(std::trunc(f));
}

bool begins_like_number(const std::string& field) {
    return !field.empty() && ((field[0] >= '0' && field[0] <= '9') || field[0] == '-' || field[0] == '.');
}

}  // namespace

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

Toolpath_reader::Toolpath_reader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

// One line without its end, at most max_line - 1 characters of it.
bool Toolpath_reader::line(std::string& text) {
    char buffer[max_line];
    in_.getline(buffer, sizeof buffer);
    const std::streamsize got = in_.gcount();
    if (got == 0 && !in_) return false;
    text.assign(buffer);
    ++line_;
    if (in_.fail() && !in_.eof()) {  // longer than the buffer: skip the rest
        in_.clear();
        in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        if (long_lines_++ == 0) first_long_ = line_;
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

bool Toolpath_reader::next(Record& record) {
    while (line(code_)) {
        if (!line(fields_)) return false;  // a code line without its parameter line
        const long at = line_ - 1;         // of the code line
        char* end = nullptr;
        const long code = std::strtol(code_.c_str(), &end, 10);
        if (end == code_.c_str()) {
            if (bad_codes_++ == 0) first_bad_ = at, first_bad_text_ = code_;
            continue;
        }
        const std::vector<std::string> f = fields_of(fields_);
        Move move;
        move.line = static_cast<int>(at);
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
                pending_ = Tool_change{};
                number(f, 2, pending_.diameter);
                number(f, 3, pending_.corner_radius);
                // The type is found by position only when the fields before it
                // begin like numbers.
                bool findable = f.size() >= 9;
                for (std::size_t k = 1; findable && k < 8; ++k) findable = begins_like_number(f[k]);
                double type = 0;
                pending_.type_known = findable && number(f, 9, type);
                pending_.tool_type = whole(type);
                pending_.defined = true;
                defined_since_change_ = true;
                break;
            }
            case 1001:
            case 1002: {
                Tool_change change = pending_;
                change.defined = defined_since_change_;
                double value = 0;
                change.number = number(f, 4, value) ? whole(value) : 0;
                change.d_number = number(f, 5, value) ? whole(value) : 0;
                change.line = static_cast<int>(at);
                defined_since_change_ = false;
                changed_ = true;
                record.kind = Record::tool_change_record;
                record.change = change;
                return true;
            }
            default:
                break;
        }
        if (!moved) continue;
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

void Toolpath_reader::finish(Findings& findings) const {
    if (bad_codes_ > 0)
        findings.warning(at_line(name_, static_cast<std::size_t>(first_bad_ - 1)) + std::to_string(bad_codes_) +
                         " record code line(s) hold no number, the first " + in_quotes(first_bad_text_));
    if (long_lines_ > 0)
        findings.warning(at_line(name_, static_cast<std::size_t>(first_long_ - 1)) + std::to_string(long_lines_) +
                         " line(s) longer than " + std::to_string(max_line - 1) +
                         " characters, read up to that length");
}

void take_record(Toolpath& path, const Toolpath_reader::Record& record) {
    if (record.kind == Toolpath_reader::Record::tool_change_record) {
        path.tools.push_back(record.change);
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
    if (m.kind == Move::arc_cw || m.kind == Move::arc_ccw) {
        const double r = std::hypot(m.to[0] - m.centre[0], m.to[1] - m.centre[1]);
        take(m.centre[0] - r, m.centre[1] - r);
        take(m.centre[0] + r, m.centre[1] + r);
    }
}

Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings) {
    std::istringstream in(bytes);
    Toolpath_reader reader(in, name);
    Toolpath path;
    path.name = name;
    Toolpath_reader::Record record;
    while (reader.next(record)) take_record(path, record);
    reader.finish(findings);
    return path;
}

}  // namespace zorb::verifier
