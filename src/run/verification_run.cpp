#include "run/verification_run.hpp"

#include <cstring>

#include "job/job_settings.hpp"
#include "job/parameter_file.hpp"
#include "platform/platform.hpp"
#include "run/job_build.hpp"
#include "run/qiro_layout.hpp"
#include "run/run_texts.hpp"

namespace zorb {

namespace {

// The directory the run starts in, kept whole (whatever its characters), so
// that the run can always come back to it. Its name must fit the verifier
// directory's buffer, as Qiro's directory lies below it.
outcome<platform::saved_directory> home_directory() {
    // Queried with room to spare, to tell a name too long from no name.
    char here[qiro::path_size];
    if (const platform::file_outcome<> queried = platform::current_directory(here, sizeof here); !queried)
        return fail(text_no_current_directory, "", queried.why().os_error);
    if (std::strlen(here) >= qiro::directory_size) return fail(text_home_too_long, here);
    platform::saved_directory home;
    if (const platform::file_outcome<> saved = platform::save_current_directory(home); !saved)
        return fail(text_no_current_directory, here, saved.why().os_error);
    return home;
}

// In Qiro's directory: the job built, then Qiro started on it. Qiro runs on
// its own; the job files are complete and closed.
outcome<> build_and_start(const chosen_file& chosen) {
    const outcome<qiro_command> built = build_job(chosen);
    if (!built) return built.why();
    if (const platform::file_outcome<> started = platform::start_program(built->line); !started)
        return fail(text_no_start, started.why().path, started.why().os_error);
    return done;
}

run_failures one(const failure& why) {
    return run_failures{{why, {}}, 1};
}

}  // namespace

outcome<done_t, run_failures> run_verifier() {
    if (const platform::file_outcome<> saved = parameter_file(parameter_write, settings()); !saved)
        return one(fail(text_settings_not_saved, saved.why().path, saved.why().os_error));

    const outcome<platform::saved_directory> home = home_directory();
    if (!home) return one(home.why());
    // The host's current NCI file, told here, where the user chose it:
    // Qiro's directory may hold a file of that relative name too.
    job_record job{};
    fill_job_record(job);
    const chosen_file chosen = identify_chosen_file(job.job_nci_path);
    if (const platform::file_outcome<> entered = platform::change_directory(qiro::directory_name); !entered)
        return one(fail(text_no_qiro_directory, qiro::directory_name, entered.why().os_error));
    // From here the run ends back home, whatever happened in Qiro's directory.
    const outcome<> started = build_and_start(chosen);
    run_failures failures{{}, 0};
    if (!started) failures.told[failures.count++] = started.why();
    if (const platform::file_outcome<> back = platform::restore_directory(*home); !back)
        failures.told[failures.count++] = fail(text_no_way_home, "", back.why().os_error);
    if (failures.count > 0) return failures;
    return done;
}

}  // namespace zorb
