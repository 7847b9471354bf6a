/*
 * Owns the one settings record and the move totals as function-local statics, and resets the
 * record to its defaults.
 */
#include "job/job_settings.hpp"

#include <cmath>
#include <cstring>

#include "host/services.hpp"

namespace zorb {

job_settings& settings() {
    static job_settings record{};
    return record;
}

move_totals& box_move_totals() {
    static move_totals totals{};
    return totals;
}

void reset_job_settings(job_settings& record, bool fresh_step) {
    // Taken before the memset wipes it.
    const double kept_step = record.nudge_step;
    box_move_totals() = {};
    std::memset(&record, 0, sizeof record);
    record.x_min = record.y_min = record.z_bottom = empty_box_limit;
    record.x_max = record.y_max = record.z_top = -empty_box_limit;
    const double default_step = *host::metric_flag() != 0 ? 2.54 : 0.1;
    record.nudge_step = fresh_step ? default_step : kept_step;
    // Example: a kept step of 0.00005 or -0.0001 falls back to the default.
    if (std::fabs(record.nudge_step) <= 0.0001) record.nudge_step = default_step;
}

}  // namespace zorb
