#include "run/job_build.hpp"

#include "config/verifier_config.hpp"
#include "job/job_settings.hpp"
#include "run/job_files.hpp"
#include "run/run_texts.hpp"
#include "setup/setup_record.hpp"
#include "toolpath/toolpath_scan.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr double tool_height_factor = 3.0;
constexpr double stock_height_factor = 1.02;
constexpr double shank_height_factor = 2.0;
constexpr float drill_alpha = 57.0f;
constexpr double offset_radius_factor = 0.5;

// The scan of the job's toolpath, and whether it gave a job Qiro can verify.
outcome<> scan_job(const job_record& job) {
    if (const outcome<done_t, scan_fault> scanned = scan_toolpath(job.job_nci_path); !scanned) {
        switch (scanned.why()) {
            case scan_fault::not_opened: return fail(text_setup_failed, job.job_nci_path);
            // Qiro would verify it with tools missing.
            case scan_fault::too_many_tools: return fail(text_too_many_tools);
        }
    }
    if (scan_results().tool_count > 0) return done;
    return fail(text_no_tool);
}

}  // namespace

void fill_setup_record(std::int32_t job_inch_flag) {
    const job_settings& j = settings();
    const scan_state& scan = scan_results();
    setup_record& r = setup();

    r.Units = job_inch_flag == 1 ? 0 : 1;

    // The full stock: the box widened by each side's margin and the axis's
    // allowance. Z is stored top first in the job settings.
    r.stock_count = 1;
    stock_entry& stock = r.stocks[0];
    stock.lower = {numbers::to_float(j.x_min - j.allowance_x - j.margin_x_min),
                   numbers::to_float(j.y_min - j.allowance_y - j.margin_y_min),
                   numbers::to_float(j.z_bottom - j.allowance_z - j.margin_z_bottom)};
    stock.upper = {numbers::to_float(j.x_max + j.allowance_x + j.margin_x_max),
                   numbers::to_float(j.y_max + j.allowance_y + j.margin_y_max),
                   numbers::to_float(j.z_top + j.allowance_z + j.margin_z_top)};
    const double stock_height = static_cast<double>(stock.upper.z) - static_cast<double>(stock.lower.z);

    r.SpindleOrigin.x = scan.first_x;
    r.SpindleOrigin.y = scan.first_y;

    for (std::size_t i = 0; i < work_offsets_cleared; ++i) r.work_offsets[i] = {0, 0, 0};

    // Tool 0 is the holder and keeps its reset values; the scan's tools
    // follow in table order.
    const std::int32_t n = scan.tool_count;
    r.n_Tools = n + 1;
    for (std::int32_t k = 1; k <= n; ++k) {
        const scan_tool& s = scan.tools[k - 1];
        const double d = s.diameter;
        double h = tool_height_factor * d;
        if (!(h > stock_height)) h = stock_height_factor * stock_height;
        r.tools[k] = tool_record{s.shape,
                                 s.tool_number,
                                 s.diameter,
                                 s.corner_radius,
                                 0.0f,
                                 0.0f,
                                 s.shape == shape_drill ? drill_alpha : 0.0f,
                                 0.0f,
                                 numbers::to_float(h),
                                 numbers::to_float(shank_height_factor * d),
                                 s.diameter};
        r.diameter_offsets[k - 1] = s.d_number == k ? numbers::to_float(offset_radius_factor * d) : 0.0f;
        r.length_offsets[k - 1] = 0.0f;
    }
}

outcome<qiro_command> build_job(const chosen_file& chosen) {
    const outcome<job_plan> planned = plan_job();
    if (!planned) return planned.why();
    const job_plan& plan = *planned;

    reset_toolpath_scan(plan.job.job_inch_flag);
    // The setup file carries ABC_modes as this reset leaves it ("+A+B+C");
    // CONFIG.INI's read replaces it only after the setup file is written.
    reset_setup_record();
    if (const outcome<> scanned = scan_job(plan.job); !scanned) return scanned.why();
    if (const outcome<> same = check_qiro_reads_chosen_file(plan, chosen); !same) return same.why();

    fill_setup_record(plan.job.job_inch_flag);
    // The setup file's Control; CONFIG.INI's read replaces it, and
    // edit_config sets it again.
    set_control_filename(plan.paths.control_file);
    job_files files(plan.paths);
    const auto setup_written = files.write_setup_file();
    if (!setup_written) return setup_written.why();
    const auto edited = files.edit_config(*setup_written);
    if (!edited) return edited.why();
    const auto config_written = files.write_config_file(*edited);
    if (!config_written) return config_written.why();
    if (const outcome<> placed = files.put_in_place(*config_written); !placed) return placed.why();

    qiro_command command{};
    text::copy(command.line, plan.program);
    return command;
}

}  // namespace zorb
