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

using platform::file_fault;
using platform::file_failure;
using platform::retried;
using platform::replace_file_retried;
using platform::remove_file_retried;

// A file that could not be written or put in place, told by the name the
// user knows it by.
failure not_written(const file_failure& why, const char* path) {
    return fail(why.fault == file_fault::in_use ? text_in_use : text_cannot_write, path, why.os_error);
}

// Why CONFIG.INI was not read, told by its path.
failure not_read(const config_failure& why, const char* path) {
    switch (why.kind) {
        case config_read::read_only: return fail(text_cannot_write, path, why.os_error);
        case config_read::no_key: return fail(text_not_text, path, why.os_error);
        case config_read::in_use: return fail(text_in_use, path, why.os_error);
        case config_read::unreadable:
        case config_read::read:
        case config_read::defaulted: break;
    }
    return fail(text_cannot_read, path, why.os_error);
}

// Clean-up after a failure: what stays is written afresh by the next run,
// and the failure already told is what the user must know.
void remove_if_there(const char* path) {
    [[maybe_unused]] const platform::file_outcome<> removed = remove_file_retried(path);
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

job_files::~job_files() {
    if (setup_written_) remove_if_there(paths_.new_setup_file);
    if (config_written_) discard_new_config(paths_.config);
}

outcome<job_files::setup_written> job_files::write_setup_file() {
    setup_written_ = true;  // a part written before a failure goes too
    const platform::file_outcome<> written = retried([&] { return zorb::write_setup_file(paths_.new_setup_file); });
    if (!written) return not_written(written.why(), paths_.setup_file_shown);
    return setup_written{};
}

outcome<job_files::config_edited> job_files::edit_config(setup_written) {
    // The read replaces ControlFilename and ControlABCcodes, the machine
    // control that the setup file has written; ControlABCcodes keeps the
    // file's value (repaired).
    const outcome<config_read, config_failure> read = retried([&] { return read_config(paths_.config); });
    if (!read) return not_read(read.why(), paths_.config.file);
    set_qiro_input_ext(paths_.nci.extension);
    set_qiro_path(paths_.nci.directory);
    set_project_name(paths_.project_name);
    set_rvp_filename(paths_.rvp_filename);
    // Qiro is to use the job's control file, whatever the file held.
    set_control_filename(paths_.control_file);
    const view_angles angles = current_view_angles();
    set_view_angles(angles.first, angles.second);
    return config_edited{};
}

outcome<job_files::config_written> job_files::write_config_file(config_edited) {
    config_written_ = true;
    const platform::file_outcome<> written = retried([&] { return write_new_config(paths_.config); });
    if (!written) return not_written(written.why(), paths_.config.file);
    return config_written{};
}

outcome<> job_files::put_in_place(config_written) {
    // The last setup file steps aside until CONFIG.INI is in place too, so
    // that a failure can put it back. A read-only one is never replaced, as
    // Windows refuses to.
    const platform::path_state last = platform::state_of(paths_.setup_file);
    if (last == platform::path_state::read_only) return fail(text_cannot_write, paths_.setup_file_shown);
    const bool step_aside = last == platform::path_state::present;
    if (step_aside) {
        if (const platform::file_outcome<> aside = replace_file_retried(paths_.setup_file, paths_.old_setup_file);
            !aside)
            return not_written(aside.why(), paths_.setup_file_shown);
    }
    if (const platform::file_outcome<> placed = replace_file_retried(paths_.new_setup_file, paths_.setup_file);
        !placed)
        return undone(step_aside, not_written(placed.why(), paths_.setup_file_shown));
    setup_written_ = false;
    if (const platform::file_outcome<> placed = retried([&] { return place_new_config(paths_.config); }); !placed) {
        // None before the run: none after it.
        if (!step_aside) remove_if_there(paths_.setup_file);
        return undone(step_aside, not_written(placed.why(), paths_.config.file));
    }
    config_written_ = false;
    if (step_aside) remove_if_there(paths_.old_setup_file);
    return done;
}

failure job_files::undone(bool stepped_aside, const failure& why) const {
    if (!stepped_aside) return why;
    // The last setup file back in its place; where it stays otherwise is
    // what the user must be told, more than the first cause.
    if (const platform::file_outcome<> back = replace_file_retried(paths_.old_setup_file, paths_.setup_file); !back)
        return fail(text_last_setup_left, paths_.old_setup_file_shown, back.why().os_error);
    return why;
}

}  // namespace zorb
