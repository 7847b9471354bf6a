#include "dialog/session.hpp"

#include "dialog/dialog_state.hpp"
#include "dialog/nci_choice.hpp"
#include "dialog/report.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/services.hpp"
#include "job/parameter_file.hpp"
#include "toolpath/nci_fit.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr const char* dialog_name = "zorb";

// Restores the last settings and lets the user choose the NCI file; false
// when no file was chosen.
bool prepare_job(job_settings& record) {
    if (host::file_exists(parameter_file_name) != 0) {
        // One that cannot be opened leaves the record at its defaults (the
        // step kept): nothing to restore, nothing to tell.
        [[maybe_unused]] const platform::file_outcome<> restored = parameter_file(parameter_read, record);
    } else {
        reset_job_settings(record, true);
        text::format(record.nci_path, sizeof record.nci_path, "%s%s%s", host::nci_directory(),
                     host::nci_name(), host::nci_extension());
    }
    if (host::file_exists(record.nci_path) == 0)
        text::format(record.nci_path, sizeof record.nci_path, "%s*%s", host::nci_directory(),
                     host::nci_extension());

    const outcome<bool> chosen = choose_nci_file(record.nci_path);
    if (!chosen) {
        report_failure(chosen.why());
        return false;
    }
    return *chosen && host::file_exists(record.nci_path) != 0;
}

}  // namespace

bool measure_toolpath(job_settings& record) {
    // A file that cannot be read leaves the box as it was, and says nothing:
    // the toolpath shown next tells the user.
    const outcome<bool, platform::file_failure> fitted = fit_stock_to_toolpath(record, record.nci_path);
    return fitted && *fitted;
}

void show_job(job_settings& record, contract::dialog_handle dialog) {
    take_nci_file(record);
    hide_dialog(dialog);
    // Drawn whether or not the toolpath gave a valid box: the user sees
    // what there is.
    [[maybe_unused]] const bool valid = measure_toolpath(record);
    draw_stock_box(record, no_dialog, screen_redraw::yes);
    show_toolpath(record.nci_path);
    show_dialog(dialog);
}

void run_session(std::int32_t mode, std::uint8_t* confirmed) {
    job_settings& record = settings();
    const contract::dialog_handle outer_dialog = current_dialog();
    *confirmed = 0;

    if (mode == session_mode_entry) {
        if (!prepare_job(record)) return;
        show_job(record, no_dialog);
    }

    if (current_dialog() == 0) current_dialog() = host::get_dialog_parent();
    const std::int16_t result =
        host::run_dialog(dialog_name, mode, 1, 1, current_dialog(), 0, 0);
    current_dialog() = outer_dialog;
    *confirmed = (result >= 0 && (result & 0xFF) == 0) ? 1 : 0;

    if (mode == session_mode_entry) erase_stock_box();
}

}  // namespace zorb
