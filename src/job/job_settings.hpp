// The job settings record: everything the job dialog edits and every step
// of the job reads. Its 236 bytes are exactly the parameter file zorb.prm.
// Lengths are in the job's units.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "zorb/host_contract.hpp"

namespace zorb {

// Packed to 4 so that the record ends at byte 236, as the file does.
#pragma pack(push, 4)
struct job_settings {
    // Where the stock box last came from. Stored as its 32-bit number; a
    // parameter file may hold any number there, which is neither.
    enum box_origin : std::int32_t {
        box_from_toolpath = 0,  // the toolpath's extents: a file chosen or measured
        box_set_by_hand = 1,    // sizes typed or the box picked
    };

    char nci_path[contract::path_size];  // NUL-terminated, at most 79 characters
    // The stock box. Z is stored top first: the corners are
    // (x_min, y_min, z_top) and (x_max, y_max, z_bottom).
    double x_min;
    double y_min;
    double z_top;
    double x_max;
    double y_max;
    double z_bottom;
    double allowance_x;  // added on both sides of the axis
    double allowance_y;
    double allowance_z;
    double margin_x_min;  // extra stock beyond one side (a tool radius)
    double margin_x_max;
    double margin_y_min;
    double margin_y_max;
    double margin_z_top;
    double margin_z_bottom;
    double nudge_step;  // step of the box-moving loop
    double centre_x;    // as last computed by check_stock_box
    double centre_y;
    double centre_z;
    box_origin box_source;
};
#pragma pack(pop)

static_assert(sizeof(job_settings) == 236, "zorb.prm holds exactly one record");
static_assert(offsetof(job_settings, nci_path) == 0);
static_assert(offsetof(job_settings, x_min) == 80);
static_assert(offsetof(job_settings, y_min) == 88);
static_assert(offsetof(job_settings, z_top) == 96);
static_assert(offsetof(job_settings, x_max) == 104);
static_assert(offsetof(job_settings, y_max) == 112);
static_assert(offsetof(job_settings, z_bottom) == 120);
static_assert(offsetof(job_settings, allowance_x) == 128);
static_assert(offsetof(job_settings, allowance_y) == 136);
static_assert(offsetof(job_settings, allowance_z) == 144);
static_assert(offsetof(job_settings, margin_x_min) == 152);
static_assert(offsetof(job_settings, margin_x_max) == 160);
static_assert(offsetof(job_settings, margin_y_min) == 168);
static_assert(offsetof(job_settings, margin_y_max) == 176);
static_assert(offsetof(job_settings, margin_z_top) == 184);
static_assert(offsetof(job_settings, margin_z_bottom) == 192);
static_assert(offsetof(job_settings, nudge_step) == 200);
static_assert(offsetof(job_settings, centre_x) == 208);
static_assert(offsetof(job_settings, centre_y) == 216);
static_assert(offsetof(job_settings, centre_z) == 224);
static_assert(offsetof(job_settings, box_source) == 232);
static_assert(sizeof(job_settings::box_origin) == 4);
static_assert(job_settings::box_from_toolpath == 0 && job_settings::box_set_by_hand == 1,
              "the numbers zorb.prm holds");

// The record's fields of one axis of the box: its limits (for Z the bottom
// and the top) and the margins beyond them. X, Y, Z in this order.
struct box_axis_fields {
    double job_settings::* low;
    double job_settings::* high;
    double job_settings::* margin_low;
    double job_settings::* margin_high;
};
inline constexpr box_axis_fields box_axes[3] = {
    {&job_settings::x_min, &job_settings::x_max, &job_settings::margin_x_min, &job_settings::margin_x_max},
    {&job_settings::y_min, &job_settings::y_max, &job_settings::margin_y_min, &job_settings::margin_y_max},
    {&job_settings::z_bottom, &job_settings::z_top, &job_settings::margin_z_bottom, &job_settings::margin_z_top},
};

// The one record, zero when the library is loaded.
job_settings& settings();

// Total distance the box-moving loop has moved the box along X, Y and Z since
// the last reset_job_settings.
struct move_totals {
    double x;
    double y;
    double z;
};
move_totals& box_move_totals();

// Limit of the empty box: one unit in the last place below 1.0e38.
inline constexpr double empty_box_limit = 9.999999999999998e37;

// Whether a length read from a file or typed by the user can stand in the
// record: finite and no farther out than the empty box's limit. Anything else
// (NaN, infinities, 1e308) would reach the prompts and the drawing as "nan" or
// overflow the stock sums. Inline: the fit reader asks for every point. NaN
// and the infinities fail the comparison.
inline bool is_usable_length(double value) { return std::fabs(value) <= empty_box_limit; }

// The defaults: all zero, the box empty (crossed limits, so that the first
// position fed in sets both limits of each axis), the move totals 0, and the
// nudge step set afresh (2.54 mm or 0.1 in, by the host's unit flag) or kept;
// a kept step of 0.0001 or less is replaced by that default too.
void reset_job_settings(job_settings& record, bool fresh_step);

}  // namespace zorb
