// The NCI toolpath: records of two lines, a code line and a parameter line
// of blank-separated fields. Only what the job check and the picture need
// is taken: moves, tool definitions and tool changes.
#include <cmath>
#include <cstdlib>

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
    if (diameter * 0.5f == corner) return "BALL";
    if (corner == 0.0f) return "FLAT";
    return "BULL";
}

Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }

    Toolpath path;
    path.name = name;
    std::array<double, 3> at{};
    Tool_change pending;  // the last tool definition
    bool defined_since_change = false;
    int bad_codes = 0;
    std::size_t first_bad = 0;

    const auto move_to = [&](Move move) {
        move.from = at;
        move.has_from = path.has_first_position;
        at = move.to;
        if (!path.has_first_position) {
            path.has_first_position = true;
            path.first_position = {move.to[0], move.to[1]};
        }
        path.moves.push_back(move);
    };

    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        char* end = nullptr;
        const long code = std::strtol(lines[i].c_str(), &end, 10);
        if (end == lines[i].c_str()) {
            if (bad_codes++ == 0) first_bad = i;
            continue;
        }
        const std::vector<std::string> f = fields_of(lines[i + 1]);
        const int line = static_cast<int>(i + 1);
        Move move;
        move.line = line;
        move.to = at;
        switch (code) {
        case 0:
        case 1:
            if (!number(f, 2, move.to[0]) || !number(f, 3, move.to[1])) break;
            number(f, 4, move.to[2]);
            move.kind = code == 0 ? Move::rapid : Move::feed;
            move_to(move);
            break;
        case 2:
        case 3:
            if (!number(f, 3, move.to[0]) || !number(f, 4, move.to[1]) || !number(f, 5, move.centre[0]) ||
                !number(f, 6, move.centre[1]))
                break;
            number(f, 7, move.to[2]);
            move.kind = code == 2 ? Move::arc_cw : Move::arc_ccw;
            move_to(move);
            break;
        case 81:
        case 100:
            if (!number(f, 2, move.to[0]) || !number(f, 3, move.to[1])) break;
            number(f, 4, move.to[2]);
            move.kind = Move::point;
            move.has_second_depth = code == 100 && number(f, 5, move.second_depth);
            move_to(move);
            break;
        case 1013: {
            pending = Tool_change{};
            number(f, 2, pending.diameter);
            number(f, 3, pending.corner_radius);
            // The type is found by position only when the fields before it
            // begin like numbers.
            bool findable = f.size() >= 9;
            for (std::size_t k = 1; findable && k < 8; ++k) findable = begins_like_number(f[k]);
            double type = 0;
            pending.type_known = findable && number(f, 9, type);
            pending.tool_type = whole(type);
            pending.defined = true;
            defined_since_change = true;
            break;
        }
        case 1001:
        case 1002: {
            Tool_change change = pending;
            change.defined = defined_since_change;
            double value = 0;
            change.number = number(f, 4, value) ? whole(value) : 0;
            change.d_number = number(f, 5, value) ? whole(value) : 0;
            change.line = line;
            path.tools.push_back(change);
            defined_since_change = false;
            break;
        }
        default:
            break;
        }
    }
    if (bad_codes > 0)
        findings.warning(at_line(name, first_bad) + std::to_string(bad_codes) +
                         " record code line(s) hold no number, the first " + in_quotes(lines[first_bad]));
    return path;
}

}  // namespace zorb::verifier
