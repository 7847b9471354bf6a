#include "run/verification_run.hpp"

#include <cstring>

#include "dialog/job_settings.hpp"
#include "dialog/parameter_file.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/job_build.hpp"
#include "run/run_texts.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr const char* verifier_directory_name = "WQIRO";
constexpr int show_normal = 1;
// WinExec's results up to 31 are failures.
constexpr unsigned last_start_failure = 31;

// The directory the run starts in, kept whole (whatever its characters), so
// that the run can always come back to it. Its name must fit the run's
// directory buffer.
outcome<platform::saved_directory> home_directory() {
    // Queried with room to spare, to tell a name too long from no name.
    char here[job_path_size];
    if (!platform::current_directory(here, sizeof here)) return fail(text_no_current_directory);
    if (std::strlen(here) >= run_directory_size) return fail(text_home_too_long);
    platform::saved_directory home;
    if (!platform::save_current_directory(home)) return fail(text_no_current_directory);
    return home;
}

// The file the dialog shows, told where the dialog found it.
chosen_file file_the_dialog_shows() {
    job_record job{};
    fill_job_record(job);
    chosen_file chosen{};
    chosen.found = platform::identify_file(job.job_nci_path, chosen.identity);
    return chosen;
}

// In Qiro's directory: the job built, then Qiro started on it. Qiro runs on
// its own; the job files are complete and closed.
outcome<> build_and_start(const chosen_file& chosen) {
    const outcome<qiro_command> built = build_job(&chosen);
    if (!built) return built.why();
    if (platform::start_program(built->line, show_normal) <= last_start_failure) return fail(text_no_start);
    return done;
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

void report_failure(const failure& why) {
    char message[failure_path_size + 128];
    text::format(message, sizeof message, why.text, why.path);
    report_error(message);
}

// Every failure of the run is told here, once; their texts are in
// run_texts.hpp.
std::uint8_t run_verifier() {
    std::uint8_t saved = 0;
    parameter_file(parameter_write, settings(), &saved);
    if (saved == 0) return run_failed;  // the parameter file told the user (message 10004)

    const outcome<platform::saved_directory> home = home_directory();
    if (!home) {
        report_failure(home.why());
        return run_failed;
    }
    const chosen_file chosen = file_the_dialog_shows();
    if (!platform::change_directory(verifier_directory_name)) {
        report_failure(fail(text_no_qiro_directory));
        return run_failed;
    }
    // From here the run ends back home, whatever happened in Qiro's directory.
    const outcome<> started = build_and_start(chosen);
    if (!started) report_failure(started.why());
    if (!platform::restore_directory(*home)) {
        report_failure(fail(text_no_way_home));
        return run_failed;
    }
    return started ? run_succeeded : run_failed;
}

}  // namespace zorb
