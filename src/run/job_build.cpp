#include "run/job_build.hpp"

#include <cstring>

#include "config/verifier_config.hpp"
#include "dialog/job_settings.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/qiro_names.hpp"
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

constexpr const char* text_setup_failed = "setup failed!";
constexpr const char* text_too_many_tools = "more than 100 tool changes: Qiro takes at most 100!";
constexpr const char* text_no_tool = "no tool change in the toolpath!";
constexpr const char* text_no_stock = "no stock box: measure the toolpath or type its size!";
constexpr const char* text_allowances_take_stock = "no stock left: the negative allowances take it all!";
constexpr const char* text_qiro_directory_too_long = "Qiro directory path too long!";
constexpr const char* text_qiro_directory_unnamed =
    "Qiro directory has letters Windows can't pass on and no short name!";
constexpr const char* text_no_program = "can't find WQIRO.EXE in Qiro directory!";
constexpr const char* text_other_file = "Qiro would not read %s: its name there leads elsewhere!";
constexpr const char* text_not_text = "can't read %s: no setting found, save it as plain text!";
constexpr const char* text_cannot_write = "can't write %s!";
constexpr const char* text_cannot_read = "can't read %s!";

// What the job's paths add to the verifier directory in CONFIG.INI's fields.
constexpr const char* control_suffix = "\\CONTROLS\\NCI.MCF";
constexpr const char* config_suffix = "\\SYSTEM\\";
constexpr const char* project_suffix = "\\TEMP\\NCI.PRJ";
constexpr const char* rvp_prefix = "\\TEMP\\";
constexpr const char* rvp_suffix = ".RVP";
constexpr const char* program_name = "WQIRO.EXE";

// Every path the job names, made before anything is written so that a path
// Qiro could not take refuses the run instead of naming another file.
struct job_paths {
    nci_names nci;
    char setup_file[job_path_size];      // relative to the verifier directory
    char new_setup_file[job_path_size];  // written first, then put in place
    char old_setup_file[job_path_size];  // the last one, kept until both are in place
    char control_file[control_filename_size];
    char config_directory[config_directory_size];
    char config_file[job_path_size];
    char project_name[sizeof verifier_config::Project_Name];
    char rvp_filename[sizeof verifier_config::RVP_Filename];
};

// A verifier directory that CONFIG.INI carries back and whose paths fit
// their fields.
bool verifier_directory_fits(const char* directory, std::size_t) {
    const std::size_t n = std::strlen(directory);
    return carried_whole(directory) && n + std::strlen(control_suffix) < control_filename_size &&
           n + std::strlen(config_suffix) < config_directory_size &&
           n + std::strlen(project_suffix) < sizeof verifier_config::Project_Name;
}

// Shows a text that may name a path (its `%s`).
void report_with_path(const char* text, const char* path) {
    char message[job_path_size + 64];
    text::format(message, sizeof message, text, path);
    report_error(message);
}

// The job's paths with the verifier directory in one form; false when the
// NCI file's names do not fit it (refused: the text why).
bool make_paths_in(const char* verifier_directory, const char* nci_path, job_paths& p, const char*& refused) {
    const std::size_t room_for_name = sizeof verifier_config::RVP_Filename - 1 - std::strlen(verifier_directory) -
                                      std::strlen(rvp_prefix) - std::strlen(rvp_suffix);
    refused = make_nci_names(nci_path, room_for_name, p.nci);
    if (refused) return false;
    const char* name = p.nci.name;
    const bool fits =
        text::format(p.setup_file, sizeof p.setup_file, "TEMP\\%s.STP", name) &&
        text::format(p.new_setup_file, sizeof p.new_setup_file, "TEMP\\%s.TMP", name) &&
        text::format(p.old_setup_file, sizeof p.old_setup_file, "TEMP\\%s.OLD", name) &&
        text::format(p.control_file, sizeof p.control_file, "%s%s", verifier_directory, control_suffix) &&
        text::format(p.config_directory, sizeof p.config_directory, "%s%s", verifier_directory, config_suffix) &&
        text::format(p.config_file, sizeof p.config_file, "%sCONFIG.INI", p.config_directory) &&
        text::format(p.project_name, sizeof p.project_name, "%s%s", verifier_directory, project_suffix) &&
        text::format(p.rvp_filename, sizeof p.rvp_filename, "%s%s%s%s", verifier_directory, rvp_prefix, name,
                     rvp_suffix);
    if (!fits) refused = text_qiro_directory_too_long;
    return fits;
}

// True when every path is good, else the failure has been reported. The
// verifier directory is given as it is where the job's names fit beside it,
// else in its short form, which leaves them more room.
bool make_job_paths(const char* queried_directory, const char* nci_path, job_paths& p, char* verifier_directory) {
    char short_form[run_directory_size];
    const bool long_fits = verifier_directory_fits(queried_directory, run_directory_size) &&
                           text::copy(verifier_directory, run_directory_size, queried_directory);
    const bool short_fits = platform::short_path(queried_directory, short_form, sizeof short_form) &&
                            std::strcmp(short_form, queried_directory) != 0 &&
                            verifier_directory_fits(short_form, sizeof short_form);
    if (!long_fits && !short_fits) {
        if (carried_whole(queried_directory)) {
            report_error(text_qiro_directory_too_long);
        } else {
            report_with_path(text_blank_in_path, queried_directory);
        }
        return false;
    }
    const char* refused = nullptr;
    if (long_fits && make_paths_in(verifier_directory, nci_path, p, refused)) return true;
    if (short_fits) {
        text::copy(verifier_directory, run_directory_size, short_form);
        p = {};
        if (make_paths_in(verifier_directory, nci_path, p, refused)) return true;
    }
    report_with_path(refused, nci_path);
    return false;
}

// Whether Qiro, started in the verifier directory, opens the chosen file by
// the names it is given: short names alike, a file named like another's
// short form or a relative name would send it to another toolpath. False
// (reported) when it would not.
bool qiro_reads_chosen_file(const job_paths& paths, const char* nci_path, const chosen_file* chosen) {
    char qiro_name[job_path_size];
    const bool named = text::format(qiro_name, sizeof qiro_name, paths.nci.extension[0] ? "%s%s.%s" : "%s%s%s",
                                    paths.nci.directory, paths.nci.name, paths.nci.extension);
    platform::file_identity wanted{}, found{};
    const bool known = chosen ? (wanted = chosen->identity, chosen->found) : platform::identify_file(nci_path, wanted);
    if (named && known && platform::identify_file(qiro_name, found) && found == wanted) return true;
    report_with_path(text_other_file, nci_path);
    return false;
}

// nullptr when the full stock of the job settings has a length above zero on
// each axis, else why not: the box itself has none (the empty box of a
// toolpath that set none, or a flat one), or negative allowances take
// all of it (a new measurement keeps them).
const char* no_stock_cause() {
    const job_settings& j = settings();
    const auto side = [](double low, double high) {
        return is_usable_length(low) && is_usable_length(high) && numbers::to_float(high) > numbers::to_float(low);
    };
    const auto stock = [&](double ax, double ay, double az) {
        return side(j.x_min - ax - j.margin_x_min, j.x_max + ax + j.margin_x_max) &&
               side(j.y_min - ay - j.margin_y_min, j.y_max + ay + j.margin_y_max) &&
               side(j.z_bottom - az - j.margin_z_bottom, j.z_top + az + j.margin_z_top);
    };
    if (stock(j.allowance_x, j.allowance_y, j.allowance_z)) return nullptr;
    return stock(0.0, 0.0, 0.0) ? text_allowances_take_stock : text_no_stock;
}

// Whether the scan gave a job Qiro can verify; the failure is reported.
bool scan_job(const char* nci_path) {
    switch (scan_toolpath(nci_path)) {
        case scan_read: break;
        // Qiro would verify it with tools missing.
        case scan_too_many_tools: report_error(text_too_many_tools); return false;
        default: report_error(text_setup_failed); return false;
    }
    if (scan_results().tool_count > 0) return true;
    report_error(text_no_tool);
    return false;
}

// The job's two files, each complete beside its place, put in place; or,
// after any failure (reported), the last complete ones as they were and no
// new file left.
bool write_job_files(const job_paths& paths) {
    if (!write_setup_record(paths.new_setup_file)) {
        platform::remove_file(paths.new_setup_file);
        report_with_path(text_cannot_write, paths.setup_file);
        return false;
    }
    set_config_directory(paths.config_directory);
    const config_read read = read_config();
    if (read == config_read::unreadable || read == config_read::read_only || read == config_read::no_key) {
        platform::remove_file(paths.new_setup_file);
        const char* text = read == config_read::read_only ? text_cannot_write
                           : read == config_read::no_key  ? text_not_text
                                                          : text_cannot_read;
        report_with_path(text, paths.config_file);
        return false;
    }
    set_qiro_input_ext(paths.nci.extension);
    set_qiro_path(paths.nci.directory);
    set_project_name(paths.project_name);
    set_rvp_filename(paths.rvp_filename);
    set_control_filename(paths.control_file);
    set_config_directory(paths.config_directory);
    const view_angles angles = current_view_angles();
    set_view_angles(angles.first, angles.second);
    if (!write_new_config()) {
        platform::remove_file(paths.new_setup_file);
        report_with_path(text_cannot_write, paths.config_file);
        return false;
    }
    // The last setup file steps aside until CONFIG.INI is in place too, so
    // that a failure can put it back. A read-only one is never replaced, as
    // Windows refuses to.
    const platform::path_state last = platform::state_of(paths.setup_file);
    const bool stepped_aside =
        last == platform::path_state::present && platform::replace_file(paths.setup_file, paths.old_setup_file);
    const bool clear = last == platform::path_state::missing || stepped_aside;
    if (!clear || !platform::replace_file(paths.new_setup_file, paths.setup_file)) {
        if (stepped_aside) platform::replace_file(paths.old_setup_file, paths.setup_file);
        platform::remove_file(paths.new_setup_file);
        discard_new_config();
        report_with_path(text_cannot_write, paths.setup_file);
        return false;
    }
    if (!place_new_config()) {
        if (stepped_aside) {
            platform::replace_file(paths.old_setup_file, paths.setup_file);
        } else {
            platform::remove_file(paths.setup_file);
        }
        report_with_path(text_cannot_write, paths.config_file);
        return false;
    }
    if (stepped_aside) platform::remove_file(paths.old_setup_file);
    return true;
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

void directory_of(const char* path, char* directory, std::size_t size) {
    char part[contract::path_size], name[contract::name_part_size], extension[contract::ext_part_size];
    host::split_path(path, part, name, extension);
    part[sizeof part - 1] = '\0';
    text::copy(directory, size, part);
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

std::uint8_t build_job(char* program, std::size_t size, const chosen_file* chosen) {
    char queried[job_path_size];
    switch (platform::current_directory_named(queried, sizeof queried)) {
        case platform::directory_name::exact: break;
        case platform::directory_name::short_form:
            // Entered by that name, so that Qiro, started here, finds itself
            // where CONFIG.INI says it is. The home is kept whole.
            if (!platform::change_directory(queried)) {
                report_error(text_qiro_directory_unnamed);
                return run_failed;
            }
            break;
        case platform::directory_name::unnamed: report_error(text_qiro_directory_unnamed); return run_failed;
        case platform::directory_name::failed: report_error("unable to get current directory!"); return run_failed;
    }

    job_record job{};
    fill_job_record(job);
    job_paths paths{};
    char verifier_directory[run_directory_size];
    if (!make_job_paths(queried, job.job_nci_path, paths, verifier_directory)) return run_failed;
    if (platform::state_of(program_name) == platform::path_state::missing) {
        report_error(text_no_program);
        return run_failed;
    }
    if (const char* cause = no_stock_cause()) {
        report_error(cause);
        return run_failed;
    }

    reset_toolpath_scan(job.job_inch_flag);
    reset_setup_record();
    if (!scan_job(job.job_nci_path)) return run_failed;
    if (!qiro_reads_chosen_file(paths, job.job_nci_path, chosen)) return run_failed;

    fill_setup_record(job.job_inch_flag);
    set_control_filename(paths.control_file);
    if (!write_job_files(paths)) return run_failed;
    // Qiro's own program, by its whole path: a bare name would let Windows
    // find another copy first.
    if (program) text::format(program, size, "\"%s\\%s\"", verifier_directory, program_name);
    return run_succeeded;
}

}  // namespace zorb
