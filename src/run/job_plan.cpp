#include "run/job_plan.hpp"

#include <cstring>

#include "job/job_settings.hpp"
#include "host/services.hpp"
#include "run/run_texts.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

// Whether CONFIG.INI carries the verifier directory back whole and the job's
// paths below it fit their fields.
bool job_paths_fit_below(const char* directory) {
    const std::size_t n = std::strlen(directory);
    return carried_whole(directory) && n + std::strlen(qiro::control_file) < control_filename_size &&
           n + std::strlen(qiro::config_directory) < config_directory_size &&
           n + std::strlen(qiro::project_file) < sizeof verifier_config::Project_Name;
}

// How many characters the job's name may have below the verifier directory:
// RVP_Filename, the longest field that holds it, takes
// <directory>\TEMP\<name>.RVP. None when the directory leaves no room.
std::size_t room_for_name(const char* verifier_directory) {
    const std::size_t taken = std::strlen(verifier_directory) + 1 + std::strlen(qiro::job_directory) +
                              std::strlen(qiro::rvp_extension);
    constexpr std::size_t field = sizeof verifier_config::RVP_Filename - 1;
    return taken < field ? field - taken : 0;
}

// A file of the job: TEMP\<name><extension>, relative to the verifier
// directory.
bool job_file(char (&path)[qiro::path_size], const char* name, const char* extension) {
    return text::format(path, sizeof path, "%s%s%s", qiro::job_directory, name, extension);
}

// The job's paths below the verifier directory in one of its forms; the
// failure names the NCI file when its names do not fit beside it.
outcome<job_paths> make_paths_in(const char* verifier_directory, const char* nci_path) {
    const outcome<nci_names> names = make_nci_names(nci_path, room_for_name(verifier_directory));
    if (!names) return names.why();
    job_paths p{};
    p.nci = *names;
    const char* name = p.nci.name;
    char config_directory[config_directory_size];
    const bool fits =
        job_file(p.setup_file, name, qiro::setup_extension) &&
        job_file(p.new_setup_file, name, qiro::new_setup_extension) &&
        job_file(p.old_setup_file, name, qiro::old_setup_extension) &&
        text::format(p.setup_file_shown, sizeof p.setup_file_shown, "%s\\%s", verifier_directory, p.setup_file) &&
        text::format(p.old_setup_file_shown, sizeof p.old_setup_file_shown, "%s\\%s", verifier_directory,
                     p.old_setup_file) &&
        text::format(p.control_file, sizeof p.control_file, "%s%s", verifier_directory, qiro::control_file) &&
        text::format(config_directory, sizeof config_directory, "%s%s", verifier_directory,
                     qiro::config_directory) &&
        make_config_paths(config_directory, p.config) &&
        text::format(p.project_name, sizeof p.project_name, "%s%s", verifier_directory, qiro::project_file) &&
        text::format(p.rvp_filename, sizeof p.rvp_filename, "%s\\%s%s%s", verifier_directory, qiro::job_directory,
                     name, qiro::rvp_extension);
    if (!fits) return fail(text_qiro_directory_too_long, nci_path);
    return p;
}

// The verifier directory as it is where the job's names fit below it, else
// in its short form, which leaves them more room; the paths in that form.
outcome<job_paths> make_job_paths(const char* queried_directory, const char* nci_path,
                                  char (&verifier_directory)[qiro::directory_size]) {
    const bool long_fits =
        job_paths_fit_below(queried_directory) && std::strlen(queried_directory) < sizeof verifier_directory;
    char short_form[qiro::directory_size];
    const bool short_fits = platform::short_path(queried_directory, short_form, sizeof short_form) &&
                            std::strcmp(short_form, queried_directory) != 0 && job_paths_fit_below(short_form);
    if (!long_fits && !short_fits) {
        if (carried_whole(queried_directory)) return fail(text_qiro_directory_too_long);
        return fail(text_blank_in_path, queried_directory);
    }
    if (long_fits) {
        text::copy(verifier_directory, queried_directory);
        const outcome<job_paths> paths = make_paths_in(verifier_directory, nci_path);
        if (paths || !short_fits) return paths;
    }
    text::copy(verifier_directory, short_form);
    return make_paths_in(verifier_directory, nci_path);
}

// The current directory, which the run has just entered, as Qiro is to be
// told it; the failure when the code page cannot name it.
outcome<> name_verifier_directory(char (&queried)[qiro::path_size]) {
    switch (platform::current_directory_named(queried, sizeof queried)) {
        case platform::directory_name::exact: return done;
        case platform::directory_name::short_form:
            // Entered by that name, so that Qiro, started here, finds itself
            // where CONFIG.INI says it is. The home is kept whole.
            if (const platform::file_outcome<> entered = platform::change_directory(queried); !entered)
                return fail(text_qiro_directory_unnamed, queried, entered.why().os_error);
            return done;
        case platform::directory_name::unnamed: return fail(text_qiro_directory_unnamed);
        case platform::directory_name::failed: break;
    }
    return fail(text_no_current_directory);
}

// Whether the full stock of the job settings has a length above zero on each
// axis, else why not: the box itself has none (the empty box of a toolpath
// that set none, or a flat one), or negative allowances take all of it (a
// new measurement keeps them).
outcome<> check_stock() {
    const job_settings& j = settings();
    const auto side = [](double low, double high) {
        return is_usable_length(low) && is_usable_length(high) && numbers::to_float(high) > numbers::to_float(low);
    };
    const auto stock = [&](double ax, double ay, double az) {
        return side(j.x_min - ax - j.margin_x_min, j.x_max + ax + j.margin_x_max) &&
               side(j.y_min - ay - j.margin_y_min, j.y_max + ay + j.margin_y_max) &&
               side(j.z_bottom - az - j.margin_z_bottom, j.z_top + az + j.margin_z_top);
    };
    if (stock(j.allowance_x, j.allowance_y, j.allowance_z)) return done;
    return fail(stock(0.0, 0.0, 0.0) ? text_allowances_take_stock : text_no_stock);
}

}  // namespace

void fill_job_record(job_record& job) {
    // The host's name buffer holds 80 characters; it need not be terminated.
    const char* name = host::nci_name();
    const std::size_t length = strnlen(name, contract::path_size - 1);
    std::memcpy(job.job_nci_path, name, length);
    job.job_nci_path[length] = '\0';
    job.job_inch_flag = *host::metric_flag() == 0 ? 1 : 0;
}

outcome<job_plan> plan_job() {
    char queried[qiro::path_size];
    if (const outcome<> named = name_verifier_directory(queried); !named) return named.why();

    job_plan plan{};
    fill_job_record(plan.job);
    const outcome<job_paths> paths = make_job_paths(queried, plan.job.job_nci_path, plan.verifier_directory);
    if (!paths) return paths.why();
    plan.paths = *paths;
    // A directory of that name is no program to start either.
    const platform::path_state program = platform::state_of(qiro::program_name);
    if (program == platform::path_state::missing || program == platform::path_state::directory)
        return fail(text_no_program);
    if (const outcome<> stock = check_stock(); !stock) return stock.why();
    // Qiro's own program, by its whole path: a bare name would let Windows
    // find another copy first.
    text::format(plan.program, sizeof plan.program, "\"%s\\%s\"", plan.verifier_directory, qiro::program_name);
    return plan;
}

chosen_file identify_chosen_file(const char* path) {
    chosen_file chosen{};
    chosen.found = platform::identify_file(path, chosen.identity);
    return chosen;
}

outcome<> check_qiro_reads_chosen_file(const job_plan& plan, const chosen_file& chosen) {
    const nci_names& nci = plan.paths.nci;
    char qiro_name[qiro::path_size];
    const bool named = text::format(qiro_name, sizeof qiro_name, nci.extension[0] ? "%s%s.%s" : "%s%s%s",
                                    nci.directory, nci.name, nci.extension);
    platform::file_identity found{};
    if (named && chosen.found && platform::identify_file(qiro_name, found) && found == chosen.identity) return done;
    return fail(text_other_file, plan.job.job_nci_path);
}

}  // namespace zorb
