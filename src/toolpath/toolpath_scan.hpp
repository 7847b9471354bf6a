// The toolpath scan of the job build: one pass over the NCI file that gathers
// the tools (one entry per tool change) and the first position for the setup
// file. It finds code lines by their length, takes fields by position and
// works in single precision, in the units of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/outcome.hpp"

namespace zorb {

// Tool shapes.
inline constexpr std::int32_t shape_flat = 1;
inline constexpr std::int32_t shape_ball = 2;
inline constexpr std::int32_t shape_bull = 3;
inline constexpr std::int32_t shape_drill = 4;

struct scan_tool {
    float diameter;       // 1013 field 2
    float corner_radius;  // 1013 field 3
    std::int32_t tool_type;    // 1013 field 9; 3 is a drill
    std::int32_t tool_number;  // 1001/1002 field 4
    std::int32_t d_number;     // 1001/1002 field 5, the diameter-offset number
    std::int32_t shape;        // shape_flat .. shape_drill
};

// The setup file carries 100 diameter offsets, so no job has more tools.
inline constexpr std::size_t scan_tool_capacity = 100;

struct scan_state {
    std::int32_t job_inch_flag;  // non-zero: the job is in inches
    std::int32_t tool_count;     // committed entries; tools[tool_count] is being filled
    scan_tool tools[scan_tool_capacity];
    float current_x, current_y;
    float first_x, first_y;  // of the first move, once first_position_set
    bool first_position_set;
};

// Results of the last scan, valid until the next reset. Entries beyond
// tool_count keep the values of an earlier scan.
const scan_state& scan_results();

// Before every scan: stores the inch flag, no tools, first position (0, 0)
// and not set.
void reset_toolpath_scan(std::int32_t job_inch_flag);

// Why a scan did not read the whole toolpath.
enum class scan_fault {
    not_opened,      // the file could not be opened
    too_many_tools,  // it changes tools more than scan_tool_capacity times (the
                     // table then holds the first scan_tool_capacity tools;
                     // the job must not be verified with it)
};

// Scans the NCI file at path, to its end.
outcome<done_t, scan_fault> scan_toolpath(const char* path);

// Value of field n (from 1) of a parameter line, in single precision. Field 1
// starts the line; any other field starts after a blank (space only) at a
// digit, minus sign or point. 0 for a field beyond the last one.
float nci_field(int n, const char* line);

}  // namespace zorb
