/*
 * Holds the running dialog's handle in a function-local static, and hides or shows a dialog
 * through the host, doing nothing for handle 0.
 */
#include "dialog/dialog_state.hpp"

#include "host/services.hpp"

namespace zorb {

contract::dialog_handle& current_dialog() {
    static contract::dialog_handle handle = 0;
    return handle;
}

void hide_dialog(contract::dialog_handle handle) {
    if (handle != 0) host::show_dialog(handle, contract::dialog_hide);
}

void show_dialog(contract::dialog_handle handle) {
    if (handle != 0) host::show_dialog(handle, contract::dialog_show);
}

}  // namespace zorb
