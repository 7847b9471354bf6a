#include "toolpath/toolpath_scan.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/services.hpp"
#include "toolpath/nci_lines.hpp"
#include "util/numbers.hpp"

namespace zorb {

namespace {

// The scan's line buffer: longer lines come in pieces, each examined as a line.
constexpr int scan_line_size = 132;
// A code line holds 1 to 4 characters before its line feed.
constexpr std::size_t code_line_min = 2;
constexpr std::size_t code_line_max = 5;
constexpr std::int32_t drill_tool_type = 3;

scan_state& state() {
    static scan_state s{};
    return s;
}

bool starts_field(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A float cut toward zero, held within int32 (NaN gives 0).
std::int32_t truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

bool takes_parameter_line(long code) {
    switch (code) {
        case 0: case 1: case 2: case 3: case 81: case 100:
        case 1000: case 1001: case 1002: case 1003: case 1004: case 1011: case 1012: case 1013:
            return true;
        default:
            return false;
    }
}

void move_to(float x, float y) {
    scan_state& s = state();
    s.current_x = x;
    s.current_y = y;
    if (!s.first_position_set) {
        s.first_x = x;
        s.first_y = y;
        s.first_position_set = true;
    }
}

std::int32_t shape_of(const scan_tool& t) {
    if (t.tool_type == drill_tool_type) return shape_drill;
    if (t.diameter * 0.5f == t.corner_radius) return shape_ball;
    if (t.corner_radius == 0.0f) return shape_flat;
    return shape_bull;
}

// The entry the next tool definition and change fill; null when the table
// is full.
scan_tool* entry_being_filled() {
    scan_state& s = state();
    if (s.tool_count < 0 || static_cast<std::size_t>(s.tool_count) >= scan_tool_capacity) return nullptr;
    return &s.tools[s.tool_count];
}

// False when a tool change finds the table full.
bool apply_record(long code, const char* line) {
    switch (code) {
        case 0: case 1: case 81: case 100:
            move_to(nci_field(2, line), nci_field(3, line));
            break;
        case 2: case 3:  // arcs: the end point
            move_to(nci_field(3, line), nci_field(4, line));
            break;
        case 1001: case 1002: {
            scan_tool* t = entry_being_filled();
            if (t == nullptr) return false;
            t->tool_number = truncated(nci_field(4, line));
            t->d_number = truncated(nci_field(5, line));
            ++state().tool_count;
            break;
        }
        case 1013: {
            // With the table full there is no entry to fill; the next tool
            // change fails the scan anyway.
            scan_tool* t = entry_being_filled();
            if (t == nullptr) break;
            t->diameter = nci_field(2, line);
            t->corner_radius = nci_field(3, line);
            t->tool_type = truncated(nci_field(9, line));
            t->shape = shape_of(*t);
            break;
        }
        default:  // read and dropped
            break;
    }
    return true;
}

}  // namespace

const scan_state& scan_results() { return state(); }

void reset_toolpath_scan(std::int32_t job_inch_flag) {
    scan_state& s = state();
    s.job_inch_flag = job_inch_flag;
    s.tool_count = 0;
    s.first_position_set = false;
    s.first_x = s.first_y = 0.0f;
}

float nci_field(int n, const char* line) {
    if (n < 1) return 0.0f;
    // The fields lie in the first scan_line_size - 1 characters, as if the
    // line had been copied into a scan line buffer.
    const char* end = line;
    while (end - line < scan_line_size - 1 && *end != '\0') ++end;
    const char* start = line;
    int count = 1;
    if (line != end) {
        for (const char* p = line + 1; count < n && p != end; ++p) {
            if (*p == ' ' && p + 1 != end && starts_field(p[1])) {
                start = p + 1;
                ++count;
            }
        }
    }
    if (count < n) return 0.0f;
    return numbers::to_float(numbers::decimal_value(start, end));
}

int scan_toolpath(const char* path) {
    std::FILE* stream = host::fopen(path, "r");
    if (stream == nullptr) return scan_not_opened;
    nci_lines lines(stream);
    char line[scan_line_size];
    int result = scan_read;
    while (lines.read(line, scan_line_size) != nullptr) {
        const std::size_t length = std::strlen(line);
        if (length < code_line_min || length > code_line_max) continue;
        const long code = std::strtol(line, nullptr, 10);
        // An unknown code's next line is not consumed: it may be a code line.
        if (!takes_parameter_line(code)) continue;
        if (lines.read(line, scan_line_size) == nullptr) break;
        if (!apply_record(code, line)) {
            result = scan_too_many_tools;
            break;
        }
    }
    host::fclose(stream);
    return result;
}

}  // namespace zorb
