// The stock box operations other than the toolpath measurement: the validity
// test that computes the centre, the two-point pick and the resize about the
// centre. Lengths are in the job's units.
#pragma once

#include "job/job_settings.hpp"

namespace zorb {

// Smallest size an axis can be given by a pick, and the Z distance under
// which two picked points count as level.
inline constexpr double pick_tolerance = 0.0001;

// Valid unless both limits of one axis are exactly zero. Sets the centre:
// the middle of each axis when valid, (0, 0, 0) otherwise.
bool check_stock_box(job_settings& record);

// Two corner points picked in the graphics window (prompts 10002, 10003).
// An axis along which the points lie within pick_tolerance keeps its limits;
// two level points keep the Z range. The changed axes lose their margins.
// False when a pick was cancelled (box unchanged) or the box is not valid.
bool pick_stock_box(job_settings& record);

// Whether the box has an axis from low to high (x_min to x_max, y_min to
// y_max, z_bottom to z_top): limits in order and usable. The empty box's
// crossed ±1e38 limits, which a toolpath without a feed move leaves, are no
// axis yet.
bool axis_is_set(double low, double high);

// Gives each axis whose length is above 0 that length about the box's
// centre; other axes, margins and allowances are left as they are. An axis
// the box does not have yet gets the length at the usual part zero: X and Y
// centred on 0, Z with its top at 0. A Z of no height (below pick_tolerance:
// holes drilled to one depth) has its top at 0 when that level lies at or
// below 0, else at the level; X and Y of no length are centred on theirs.
void resize_stock_box(job_settings& record, double length_x, double length_y, double length_z);

}  // namespace zorb
