#include "run/job_build.hpp"

#include <cstring>

#include "config/verifier_config.hpp"
#include "dialog/job_settings.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/verification_run.hpp"
#include "setup/setup_record.hpp"
#include "setup/setup_writer.hpp"
#include "toolpath/toolpath_scan.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr double degrees_per_radian = 57.29577951308233;
constexpr double first_angle_offset = -90.0;
constexpr double tool_height_factor = 3.0;
constexpr double stock_height_factor = 1.02;
constexpr double shank_height_factor = 2.0;
constexpr float drill_alpha = 57.0f;
constexpr double offset_radius_factor = 0.5;
constexpr int work_offsets_used = 7;

// Every path the job names, made before anything is written so that a path
// that does not fit its field refuses the run instead of naming a cut file.
struct job_paths {
    char job_name[job_name_size];
    char extension[contract::ext_part_size];  // without its point
    char nci_directory[contract::path_size];
    char setup_file[job_path_size];         // relative to the verifier directory
    char control_file[control_filename_size];
    char config_directory[config_directory_size];
    char project_name[sizeof verifier_config::Project_Name];
    char rvp_filename[sizeof verifier_config::RVP_Filename];
};

// Null when every path fits, else the text that tells the user why not.
const char* make_job_paths(const char* verifier_directory, const char* nci_path, job_paths& p) {
    job_name_of(nci_path, p.job_name, sizeof p.job_name);
    extension_of(nci_path, p.extension, sizeof p.extension);
    directory_of(nci_path, p.nci_directory, sizeof p.nci_directory);
    if (std::strlen(p.extension) >= sizeof verifier_config::QiroInputExt) return "NCI file extension too long for Qiro!";
    text::format(p.setup_file, sizeof p.setup_file, "TEMP\\%s.STP", p.job_name);
    const bool fits =
        text::format(p.control_file, sizeof p.control_file, "%s\\CONTROLS\\NCI.MCF", verifier_directory) &&
        text::format(p.config_directory, sizeof p.config_directory, "%s\\SYSTEM\\", verifier_directory) &&
        text::format(p.project_name, sizeof p.project_name, "%s\\TEMP\\NCI.PRJ", verifier_directory) &&
        text::format(p.rvp_filename, sizeof p.rvp_filename, "%s\\TEMP\\%s.RVP", verifier_directory, p.job_name);
    return fits ? nullptr : "Qiro directory path too long!";
}

// "can't write <file>!" for a job file that was not written completely.
void report_unwritten(const char* file) {
    char message[job_path_size + 16];
    text::format(message, sizeof message, "can't write %s!", file);
    report_error(message);
}

}  // namespace

directory_query query_current_directory(char (&directory)[run_directory_size]) {
    // Queried with room to spare, then copied.
    char here[job_path_size];
    if (!platform::current_directory(here, sizeof here)) return directory_query::failed;
    return text::copy(directory, here) ? directory_query::ok : directory_query::too_long;
}

void fill_job_record(job_record& job) {
    // The host's name buffer holds 80 characters; it need not be terminated.
    const char* name = host::nci_name();
    const std::size_t length = strnlen(name, contract::path_size - 1);
    std::memcpy(job.job_nci_path, name, length);
    job.job_nci_path[length] = '\0';
    job.job_inch_flag = *host::metric_flag() == 0 ? 1 : 0;
}

void job_name_of(const char* path, char* name, std::size_t size) {
    char directory[contract::path_size], part[contract::name_part_size], extension[contract::ext_part_size];
    host::split_path(path, directory, part, extension);
    part[sizeof part - 1] = '\0';
    text::copy(name, size, part);
}

void directory_of(const char* path, char* directory, std::size_t size) {
    char part[contract::path_size], name[contract::name_part_size], extension[contract::ext_part_size];
    host::split_path(path, part, name, extension);
    part[sizeof part - 1] = '\0';
    text::copy(directory, size, part);
}

void extension_of(const char* path, char* extension, std::size_t size) {
    char directory[contract::path_size], name[contract::name_part_size], part[contract::ext_part_size];
    host::split_path(path, directory, name, part);
    part[sizeof part - 1] = '\0';
    text::copy(extension, size, part[0] == '\0' ? part : part + 1);
}

view_angles current_view_angles() {
    const double* m = host::view_table() + 9 * static_cast<std::ptrdiff_t>(*host::view_number());
    double v[2], w[2];
    host::make_vector(m[0], m[1], v);
    const double a = host::vector_angle(v);
    host::make_vector(m[8], m[5], w);
    const double b = host::vector_angle(w);
    return {numbers::to_float(a * degrees_per_radian + first_angle_offset),
            numbers::to_float(b * degrees_per_radian)};
}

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

    r.n_AuxCoords = work_offsets_used;
    for (int i = 0; i < work_offsets_used; ++i) r.work_offsets[i] = {0, 0, 0};

    // Tool 0 is the holder and keeps its reset values; the scan's tools
    // follow in table order. Without a tool table no tool is written.
    const std::int32_t n = r.tools ? scan.tool_count : 0;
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

std::uint8_t build_job() {
    char verifier_directory[run_directory_size];
    switch (query_current_directory(verifier_directory)) {
    case directory_query::ok: break;
    case directory_query::failed: report_error("unable to get current directory!"); return run_failed;
    case directory_query::too_long: report_error("Qiro directory path too long!"); return run_failed;
    }

    job_record job{};
    fill_job_record(job);
    job_paths paths{};
    if (const char* refused = make_job_paths(verifier_directory, job.job_nci_path, paths)) {
        report_error(refused);
        return run_failed;
    }

    reset_toolpath_scan(job.job_inch_flag);
    reset_setup_record();
    // A toolpath with more tools than the setup file holds is a failed scan
    // too: Qiro would verify it with tools missing.
    if (scan_toolpath(job.job_nci_path) != scan_read) {
        report_error("setup failed!");
        return run_failed;
    }

    fill_setup_record(job.job_inch_flag);
    set_control_filename(paths.control_file);
    if (!write_setup_file(paths.setup_file)) {
        report_unwritten(paths.setup_file);
        return run_failed;
    }

    set_config_directory(paths.config_directory);
    read_config();
    set_qiro_input_ext(paths.extension);
    set_qiro_path(paths.nci_directory);
    set_project_name(paths.project_name);
    set_rvp_filename(paths.rvp_filename);
    set_control_filename(paths.control_file);
    set_config_directory(paths.config_directory);
    const view_angles angles = current_view_angles();
    set_view_angles(angles.first, angles.second);
    if (!write_config()) {
        char config_file[job_path_size];
        text::format(config_file, sizeof config_file, "%sCONFIG.INI", paths.config_directory);
        report_unwritten(config_file);
        return run_failed;
    }
    return run_succeeded;
}

}  // namespace zorb
