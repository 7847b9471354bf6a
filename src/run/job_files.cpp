#include "run/job_files.hpp"

#include "config/verifier_config.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/run_texts.hpp"
#include "setup/setup_writer.hpp"
#include "util/numbers.hpp"

namespace zorb {

namespace {

constexpr double degrees_per_radian = 57.29577951308233;
constexpr double first_angle_offset = -90.0;

using platform::retried;
using platform::replace_file_retried;
using platform::remove_file_retried;

// A file that could not be written or put in place, told by the name the
// user knows it by.
failure not_written(const failure& why, const char* path) {
    return fail(why.fault == file_fault::in_use ? text_in_use : text_cannot_write, path, why.fault);
}

outcome<> read_config_file(const job_paths& paths) {
    switch (read_config()) {
        case config_read::read:
        case config_read::defaulted: return done;
        case config_read::read_only: return fail(text_cannot_write, paths.config_file, file_fault::read_only);
        case config_read::no_key: return fail(text_not_text, paths.config_file);
        case config_read::in_use: return fail(text_in_use, paths.config_file, file_fault::in_use);
        case config_read::unreadable: break;
    }
    return fail(text_cannot_read, paths.config_file);
}

}  // namespace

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

outcome<> edit_config(const job_paths& paths) {
    set_config_directory(paths.config_directory);
    // The read replaces ControlFilename and ControlABCcodes with the file's
    // values; both are the setup record's too, so the setup file has been
    // written before. ControlABCcodes keeps the file's value (repaired).
    if (const outcome<> read = retried([&] { return read_config_file(paths); }); !read) return read;
    set_qiro_input_ext(paths.nci.extension);
    set_qiro_path(paths.nci.directory);
    set_project_name(paths.project_name);
    set_rvp_filename(paths.rvp_filename);
    // Again, after the read: Qiro is to use the job's control file.
    set_control_filename(paths.control_file);
    const view_angles angles = current_view_angles();
    set_view_angles(angles.first, angles.second);
    return done;
}

job_files::~job_files() {
    if (setup_written_) (void)remove_file_retried(paths_.new_setup_file);
    if (config_written_) discard_new_config();
}

outcome<> job_files::write_setup_file() {
    setup_written_ = true;  // a part written before a failure goes too
    const outcome<> written = retried([&]() -> outcome<> {
        if (write_setup_record(paths_.new_setup_file)) return done;
        // Held by another program: a virus scanner looking at the last one.
        const outcome<> open = platform::try_open(paths_.new_setup_file);
        return fail("", paths_.new_setup_file, open ? file_fault::other : open.why().fault);
    });
    if (!written) return not_written(written.why(), paths_.setup_file_shown);
    return done;
}

outcome<> job_files::write_config_file() {
    config_written_ = true;
    const outcome<> written = retried([] { return write_new_config(); });
    if (!written) return not_written(written.why(), paths_.config_file);
    return done;
}

outcome<> job_files::put_in_place() {
    // The last setup file steps aside until CONFIG.INI is in place too, so
    // that a failure can put it back. A read-only one is never replaced, as
    // Windows refuses to.
    const platform::path_state last = platform::state_of(paths_.setup_file);
    if (last == platform::path_state::read_only)
        return fail(text_cannot_write, paths_.setup_file_shown, file_fault::read_only);
    const bool step_aside = last == platform::path_state::present;
    if (step_aside) {
        if (const outcome<> aside = replace_file_retried(paths_.setup_file, paths_.old_setup_file); !aside)
            return not_written(aside.why(), paths_.setup_file_shown);
    }
    if (const outcome<> placed = replace_file_retried(paths_.new_setup_file, paths_.setup_file); !placed)
        return undone(step_aside, not_written(placed.why(), paths_.setup_file_shown));
    setup_written_ = false;
    if (const outcome<> placed = retried([] { return place_new_config(); }); !placed) {
        // None before the run: none after it.
        if (!step_aside) (void)remove_file_retried(paths_.setup_file);
        return undone(step_aside, not_written(placed.why(), paths_.config_file));
    }
    config_written_ = false;
    if (step_aside) (void)remove_file_retried(paths_.old_setup_file);
    return done;
}

failure job_files::undone(bool stepped_aside, const failure& why) const {
    if (!stepped_aside) return why;
    // The last setup file back in its place; where it stays otherwise is
    // what the user must be told, more than the first cause.
    if (const outcome<> back = replace_file_retried(paths_.old_setup_file, paths_.setup_file); !back)
        return fail(text_last_setup_left, paths_.old_setup_file_shown, back.why().fault);
    return why;
}

}  // namespace zorb
