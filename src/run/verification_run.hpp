// The dialog's "run" item: saves the settings, builds the job in Qiro's
// directory WQIRO below the current directory, starts WQIRO.EXE there and
// returns to the directory it came from.
#pragma once

#include <cstdint>

namespace zorb {

// run_succeeded or run_failed (job_build.hpp); every failure has been shown
// to the user. The current directory is the same before and after, unless
// returning to it failed (which is reported).
std::uint8_t run_verifier();

// Shows one failure text on the prompt line until the user acknowledges it,
// with the dialog hidden meanwhile.
void report_error(const char* text);

}  // namespace zorb
