// The setup record: machine settings, stock, tools and offsets of the job to
// verify, as the setup file (.STP) gives them to Qiro. Fields are named after
// the keys that write them. Lengths are in the job's units, single precision.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorb {

inline constexpr std::size_t max_stocks = 8;
inline constexpr std::size_t max_tools = 350;
inline constexpr std::size_t work_offset_count = 34;  // G0..G33
inline constexpr std::size_t size_offset_count = 100;  // D1..D100, H1..H100

// Capacities of the text fields, NUL included.
inline constexpr std::size_t control_size = 85;
inline constexpr std::size_t abc_modes_size = 7;
inline constexpr std::size_t tool_library_size = 80;

// Word lists the stored indices select from.
enum stock_shape : std::int32_t { shape_stock = 0, shape_box = 1, shape_cylinder = 2 };
enum tool_type : std::int32_t {
    type_tholder = 0,
    type_flat = 1,
    type_ball = 2,
    type_bull = 3,
    type_drill = 4,
    type_radius = 5,
    type_sphere = 6,
    type_chamfer = 7,
    type_dove = 8,
};

struct triple {
    float x;
    float y;
    float z;
};

struct stock_entry {
    std::int32_t shape;  // stock_shape
    triple lower;        // smallest x, y, z
    triple upper;        // largest x, y, z
};

struct tool_record {
    std::int32_t Type;  // tool_type
    std::int32_t Tool;  // encoded tool number (format_tool_number); -1: no tool
    float D;            // diameter
    float Corner_r;
    float Tip_R;
    float F;
    float Alpha;  // degrees; the file gets 180 - 2 * Alpha
    float Beta;
    float H;  // cutting height
    float Shank_H;
    float Shank_D;
};

// The machine's control file and rotary axis codes: one record that the
// setup file writes (as Control and ABC_modes) and CONFIG.INI reads and
// writes (as ControlFilename and ControlABCcodes). Qiro is to read the same
// values in both files.
struct machine_control {
    char ControlFilename[control_size];
    char ControlABCcodes[abc_modes_size];  // three pairs of a sign and a rotary axis letter
};

// The one machine control, zero when the library is loaded.
machine_control& shared_control();

struct setup_record {
    // Control and ABC_modes are the machine control's: see machine_control.
    std::int16_t Units;  // 0 INCHES, 1 MILLIMETERS
    std::int32_t Four_AxisMode;    // key "4-AxisMode"
    triple Four_AxisOrigin;        // key "4-AxisOrigin"
    std::int32_t Bottom_Z;         // 0 CENTER, 1 BOTTOM
    std::int32_t ToolHolder;       // 0 OFF, 1 ON
    triple SpindleOrigin;
    triple Machine_Travels;
    float Stock_Table_Z;
    std::int32_t stock_count;
    stock_entry stocks[max_stocks];
    std::int32_t ToolLibMode;  // not written
    char ToolLibrary[tool_library_size];
    std::int32_t n_Tools;  // tool 0 is the tool holder
    tool_record* tools;    // the library's own table of max_tools records
    std::int32_t Default_Tool;
    triple ToolChange_position;
    float Default_Height;
    std::int32_t n_AuxCoords;  // not written, never set
    triple work_offsets[work_offset_count];
    float diameter_offsets[size_offset_count];
    float length_offsets[size_offset_count];
};

// The work offsets a job build clears (G0 to G6); the others keep their
// load-time zero.
inline constexpr std::size_t work_offsets_cleared = 7;

// The one record, zero when the library is loaded apart from tools, which
// points at the library's own tool table.
setup_record& setup();

// The start values of a job build, the tool table's and the rotary axis
// codes' included.
void reset_setup_record();

}  // namespace zorb
