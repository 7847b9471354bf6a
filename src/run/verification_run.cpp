#include "run/verification_run.hpp"

#include "dialog/job_settings.hpp"
#include "dialog/parameter_file.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/job_build.hpp"

namespace zorb {

namespace {

constexpr const char* verifier_directory_name = "WQIRO";
constexpr int show_normal = 1;
// WinExec's results up to 31 are failures.
constexpr unsigned last_start_failure = 31;

// Back to where the run started; false (reported) when that failed. The
// home is kept whole, so that a name the code page cannot hold still comes
// back.
bool return_home(const platform::saved_directory& home) {
    if (platform::restore_directory(home)) return true;
    report_error("can't return to home directory!");
    return false;
}

}  // namespace

void report_error(const char* text) {
    const contract::dialog_handle handle = current_dialog();
    hide_dialog(handle);
    host::clear_prompt();
    host::show_prompt(text);
    host::wait_key();
    host::clear_prompt();
    show_dialog(handle);
}

std::uint8_t run_verifier() {
    std::uint8_t saved = 0;
    parameter_file(parameter_write, settings(), &saved);
    if (saved == 0) return run_failed;  // the parameter file told the user

    char home_name[run_directory_size];
    switch (query_current_directory(home_name)) {
    case directory_query::ok: break;
    case directory_query::failed: report_error("can't get current directory!"); return run_failed;
    case directory_query::too_long: report_error("current directory path too long!"); return run_failed;
    }
    platform::saved_directory home;
    if (!platform::save_current_directory(home)) {
        report_error("can't get current directory!");
        return run_failed;
    }
    // The file the dialog shows, where the dialog found it.
    job_record job{};
    fill_job_record(job);
    chosen_file chosen{};
    chosen.found = platform::identify_file(job.job_nci_path, chosen.identity);
    if (!platform::change_directory(verifier_directory_name)) {
        report_error("can't find Qiro directory \"WQIRO\" !");
        return run_failed;
    }

    char program[job_path_size];
    if (build_job(program, sizeof program, &chosen) != run_succeeded) {
        return_home(home);
        return run_failed;
    }
    // Qiro runs on its own; the job files are complete and closed.
    if (platform::start_program(program, show_normal) <= last_start_failure) {
        report_error("can't start WQIRO.EXE!");
        return_home(home);
        return run_failed;
    }
    return return_home(home) ? run_succeeded : run_failed;
}

}  // namespace zorb
