/*
 * Keeps the one job settings record, value-initialised on first use, and the current dialog
 * handle.
 */
#include "dialog/job_settings.hpp"

namespace zorb {

job_settings& settings() {
    static job_settings record{};
    return record;
}

contract::dialog_handle& current_dialog() {
    static contract::dialog_handle handle = 0;
    return handle;
}

}  // namespace zorb
