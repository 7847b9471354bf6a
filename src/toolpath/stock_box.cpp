#include "toolpath/stock_box.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "host/services.hpp"

namespace zorb {

namespace {

// Both exactly zero (either sign) marks an axis that was never set.
bool unset_axis(double a, double b) { return a == 0.0 && b == 0.0; }

struct point {
    double x, y, z;
};

bool pick(std::int32_t prompt, point& p) {
    host::show_prompt_id(prompt);
    double xyz[3] = {0.0, 0.0, 0.0};
    std::uint8_t ok = 0;
    host::pick_point(xyz, &ok);
    p = {xyz[0], xyz[1], xyz[2]};
    return ok != 0;
}

}  // namespace

bool check_stock_box(job_settings& r) {
    const bool valid = !unset_axis(r.x_min, r.x_max) && !unset_axis(r.y_min, r.y_max) &&
                       !unset_axis(r.z_top, r.z_bottom);
    if (valid) {
        r.centre_x = r.x_max - std::fabs(r.x_min - r.x_max) * 0.5;
        r.centre_y = r.y_max - std::fabs(r.y_min - r.y_max) * 0.5;
        r.centre_z = r.z_top - std::fabs(r.z_top - r.z_bottom) * 0.5;
    } else {
        r.centre_x = r.centre_y = r.centre_z = 0.0;
    }
    return valid;
}

bool pick_stock_box(job_settings& r) {
    bool result = false;
    host::reset_menu();
    host::clear_prompt();
    point p{}, q{};
    if (pick(contract::text::prompt_first_corner, p) && pick(contract::text::prompt_second_corner, q)) {
        if (std::fabs(p.z - q.z) < pick_tolerance) {
            p.z = r.z_top;
            q.z = r.z_bottom;
        }
        // p: smallest X and Y, largest Z.
        if (q.x < p.x) std::swap(p.x, q.x);
        if (q.y < p.y) std::swap(p.y, q.y);
        if (q.z > p.z) std::swap(p.z, q.z);
        if (std::fabs(p.x - q.x) > pick_tolerance) {
            r.x_min = p.x;
            r.x_max = q.x;
            r.margin_x_min = r.margin_x_max = 0.0;
        }
        if (std::fabs(p.y - q.y) > pick_tolerance) {
            r.y_min = p.y;
            r.y_max = q.y;
            r.margin_y_min = r.margin_y_max = 0.0;
        }
        if (std::fabs(p.z - q.z) > pick_tolerance) {
            r.z_top = p.z;
            r.z_bottom = q.z;
            r.margin_z_top = r.margin_z_bottom = 0.0;
        }
        result = check_stock_box(r);
    }
    host::clear_prompt();
    return result;
}

bool axis_is_set(double low, double high) {
    return is_usable_length(low) && is_usable_length(high) && low <= high;
}

void resize_stock_box(job_settings& r, double length_x, double length_y, double length_z) {
    check_stock_box(r);  // only for the centre; an invalid box is placed about 0
    // The centre of an axis not set would be far out (-2e38 for the empty
    // box), where a length of a few millimetres is lost to rounding.
    if (length_x > 0.0) {
        const double centre = axis_is_set(r.x_min, r.x_max) ? r.centre_x : 0.0;
        r.x_min = centre - length_x * 0.5;
        r.x_max = centre + length_x * 0.5;
    }
    if (length_y > 0.0) {
        const double centre = axis_is_set(r.y_min, r.y_max) ? r.centre_y : 0.0;
        r.y_min = centre - length_y * 0.5;
        r.y_max = centre + length_y * 0.5;
    }
    if (length_z > 0.0) {
        if (axis_is_set(r.z_bottom, r.z_top) && r.z_top - r.z_bottom >= pick_tolerance) {
            r.z_bottom = r.centre_z - length_z * 0.5;
            r.z_top = r.centre_z + length_z * 0.5;
        } else {
            // No height to centre on (a drilling job's holes all to one
            // depth, or no feed move): the stock as a machinist sets it up,
            // its top at part zero, or at the level when that lies above.
            const double level = axis_is_set(r.z_bottom, r.z_top) ? r.z_top : 0.0;
            r.z_top = level > 0.0 ? level : 0.0;
            r.z_bottom = r.z_top - length_z;
        }
    }
}

}  // namespace zorb
