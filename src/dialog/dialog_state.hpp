// The dialog being run, which the plug-in hides while it works in the
// graphics window.
#pragma once

#include "zorb/host_contract.hpp"

namespace zorb {

// The dialog being run, 0 outside a dialog run. Operations that hide and show
// the dialog leave it alone while this is 0.
contract::dialog_handle& current_dialog();

// Hide and show a dialog while the plug-in works in the graphics window;
// nothing happens for handle 0 (no dialog).
void hide_dialog(contract::dialog_handle handle);
void show_dialog(contract::dialog_handle handle);

}  // namespace zorb
