/*
 * Brings a failure to the screen. report_failure either shows the failure's host message, or
 * formats its text with the path and shows it on the prompt line through report_error.
 * report_error hides the current dialog until a key is pressed. run_and_report tells each failure
 * of a verification run in turn.
 */
#include "dialog/report.hpp"

#include <cstdio>

#include "dialog/dialog_state.hpp"
#include "host/services.hpp"
#include "run/verification_run.hpp"
#include "util/text.hpp"

namespace zorb {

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
    if (why.text == nullptr) return;  // no failure made by fail(): nothing to tell
    if (why.os_error != 0)
        std::fprintf(stderr, "zorb: %s: system error %lu\n", why.path, static_cast<unsigned long>(why.os_error));
    if (why.text->host_text != 0) {
        host::show_message(why.text->host_text, why.path);
        return;
    }
    // The 128 characters beyond the path leave room for the failure text around its %s.
    char message[failure_path_size + 128];
    text::format(message, sizeof message, why.text->text, why.path);
    report_error(message);
}

bool run_and_report() {
    const outcome<done_t, run_failures> ran = run_verifier();
    if (ran) return true;
    for (int i = 0; i < ran.why().count; ++i) report_failure(ran.why().told[i]);
    return false;
}

}  // namespace zorb
