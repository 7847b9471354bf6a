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

// The fields lie in the first scan_line_size - 1 characters of a line, as if
// it had been copied into a scan line buffer.
constexpr int field_text_size = scan_line_size - 1;

bool takes_parameter_line(long code) {
    switch (code) {
        case 0: case 1: case 2: case 3: case 81: case 100:
        case 1000: case 1001: case 1002: case 1003: case 1004: case 1011: case 1012: case 1013:
            return true;
        default:
            return false;
    }
}

bool is_move(long code) { return code == 0 || code == 1 || code == 2 || code == 3 || code == 81 || code == 100; }

// Values of the fields numbered wanted[0] < wanted[1] < ... (from 1) in one
// walk over the line; 0 for a field beyond the last. Bounded: the line may be
// longer than the field text; else it is known to be no longer, and its NUL
// alone ends the walk.
template <bool Bounded>
void nci_fields(const char* line, const int* wanted, float* values, int count) {
    for (int k = 0; k < count; ++k) values[k] = 0.0f;
    const auto within = [line](const char* q) { return !Bounded || q - line < field_text_size; };
    const char* start = line;  // of field `field`
    int field = 1;
    const char* p = line;
    for (int k = 0; k < count; ++k) {
        if (wanted[k] < 1) continue;
        // Walking from the line's second character, a blank followed by a
        // digit, a minus sign or a point starts the next field.
        if (p == line && *p != '\0') ++p;
        for (; field < wanted[k] && *p != '\0' && within(p); ++p) {
            if (*p == ' ' && within(p + 1) && starts_field(p[1])) {
                start = p + 1;
                ++field;
            }
        }
        if (field < wanted[k]) return;  // the line has no such field, nor any later one
        const double value = Bounded ? numbers::decimal_value(start, static_cast<std::size_t>(
                                                                         field_text_size - (start - line)))
                                     : numbers::decimal_value(start);
        values[k] = numbers::to_float(value);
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

constexpr int fields_2_3[] = {2, 3};
constexpr int fields_3_4[] = {3, 4};
constexpr int fields_4_5[] = {4, 5};
constexpr int fields_2_3_9[] = {2, 3, 9};

// False when a tool change finds the table full.
// line is a whole scan line (at most field_text_size characters).
bool apply_record(long code, const char* line) {
    switch (code) {
        case 0: case 1: case 81: case 100: {
            float xy[2];
            nci_fields<false>(line, fields_2_3, xy, 2);
            move_to(xy[0], xy[1]);
            break;
        }
        case 2: case 3: {  // arcs: the end point
            float xy[2];
            nci_fields<false>(line, fields_3_4, xy, 2);
            move_to(xy[0], xy[1]);
            break;
        }
        case 1001: case 1002: {
            scan_tool* t = entry_being_filled();
            if (t == nullptr) return false;
            float numbers[2];
            nci_fields<false>(line, fields_4_5, numbers, 2);
            t->tool_number = truncated(numbers[0]);
            t->d_number = truncated(numbers[1]);
            ++state().tool_count;
            break;
        }
        case 1013: {
            // With the table full there is no entry to fill; the next tool
            // change fails the scan anyway.
            scan_tool* t = entry_being_filled();
            if (t == nullptr) break;
            float numbers[3];
            nci_fields<false>(line, fields_2_3_9, numbers, 3);
            t->diameter = numbers[0];
            t->corner_radius = numbers[1];
            t->tool_type = truncated(numbers[2]);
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
    float value = 0.0f;
    nci_fields<true>(line, &n, &value, 1);
    return value;
}

outcome<done_t, scan_fault> scan_toolpath(const char* path) {
    std::FILE* stream = host::fopen(path, "r");
    if (stream == nullptr) return scan_fault::not_opened;
    nci_lines lines(stream);
    // Once the first position is set, a move only changes the current
    // position, which nothing reads before the scan ends: the parameter line
    // of the last move is kept, by reading on into the other buffer, and
    // read once at the end.
    char buffers[2][scan_line_size];
    char* line = buffers[0];
    const char* last_move = nullptr;
    long last_move_code = -1;
    bool too_many_tools = false;
    while (lines.read_up_to(line, scan_line_size, code_line_max) != nullptr) {
        const std::size_t length = lines.length();
        if (length < code_line_min || length > code_line_max) continue;
        const long code = code_of(line);
        // An unknown code's next line is not consumed: it may be a code line.
        if (!takes_parameter_line(code)) continue;
        // A parameter line may be a code line's length, but is read the same.
        if (lines.read_up_to(line, scan_line_size, code_line_max) == nullptr) break;
        if (is_move(code) && state().first_position_set) {
            last_move = line;
            last_move_code = code;
            line = line == buffers[0] ? buffers[1] : buffers[0];
        } else if (!apply_record(code, line)) {
            too_many_tools = true;
            break;
        }
    }
    if (last_move != nullptr) apply_record(last_move_code, last_move);
    host::fclose(stream);
    if (too_many_tools) return scan_fault::too_many_tools;
    return done;
}

}  // namespace zorb
