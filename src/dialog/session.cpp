#include "dialog/session.hpp"

#include "dialog/job_settings.hpp"
#include "dialog/nci_choice.hpp"
#include "dialog/parameter_file.hpp"
#include "dialog/stock_drawing.hpp"
#include "toolpath/nci_fit.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr const char* dialog_name = "zorb";

// Restores the last settings and lets the user choose the NCI file; false
// when no file was chosen.
bool prepare_job(job_settings& record, std::uint8_t* confirmed) {
    if (host::file_exists(parameter_file_name) != 0) {
        parameter_file(parameter_read, record, confirmed);
    } else {
        reset_job_settings(record, true);
        text::format(record.nci_path, sizeof record.nci_path, "%s%s%s", host::nci_directory(),
                     host::nci_name(), host::nci_extension());
    }
    if (host::file_exists(record.nci_path) == 0)
        text::format(record.nci_path, sizeof record.nci_path, "%s*%s", host::nci_directory(),
                     host::nci_extension());

    choose_nci_file(record.nci_path, confirmed);
    if (*confirmed == 0) return false;
    return host::file_exists(record.nci_path) != 0;
}

}  // namespace

void show_job(job_settings& record, contract::dialog_handle dialog) {
    take_nci_file(record);
    hide_dialog(dialog);
    fit_stock_to_toolpath(record, record.nci_path, no_dialog, true);
    draw_stock_box(record, no_dialog, screen_redraw::yes);
    show_toolpath(record.nci_path);
    show_dialog(dialog);
}

void run_session(std::int32_t mode, std::uint8_t* confirmed) {
    job_settings& record = settings();
    const contract::dialog_handle outer_dialog = current_dialog();

    if (mode == session_mode_entry) {
        if (!prepare_job(record, confirmed)) return;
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
