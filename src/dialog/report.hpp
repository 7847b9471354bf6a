// Telling the user of a failure: the one place where the plug-in's steps'
// failures reach the screen.
#pragma once

#include "util/outcome.hpp"

namespace zorb {

// Shows one failure text on the prompt line until the user acknowledges it,
// with the dialog hidden meanwhile.
void report_error(const char* text);

// Tells the failure: its host message with the path, or its text with its
// `%s` (if any) replaced by the path, through report_error. The operating
// system's error code goes to the trace (standard error), never into what
// the user reads.
void report_failure(const failure& why);

// The verification run as the dialog's run item starts it: its failures told
// in the order they happened. True when Qiro was started.
bool run_and_report();

}  // namespace zorb
