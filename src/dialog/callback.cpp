#include "dialog/job_settings.hpp"
#include "host/exports.hpp"

extern "C" {
char dlg_string[zorb::contract::dialog_string_size];
double dlg_real;
}

extern "C" void fncb_zorb(zorb::contract::item_record item) {
    zorb::current_dialog() = item.handle;
}

#if !defined(_WIN32)
// The host may look the callback up under either name.
extern "C" ZORB_EXPORT void _fncb_zorb(zorb::contract::item_record item)
    __attribute__((alias("fncb_zorb")));
#endif
