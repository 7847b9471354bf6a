// The dialog's "run" item: saves the settings, builds the job in Qiro's
// directory WQIRO below the current directory, starts WQIRO.EXE there and
// returns to the directory it came from.
#pragma once

#include <cstdint>

#include "util/outcome.hpp"

namespace zorb {

// Result of run_verifier.
inline constexpr std::uint8_t run_succeeded = 0;
inline constexpr std::uint8_t run_failed = 1;

// run_succeeded or run_failed; every failure of the run is shown to the user
// here, once. The current directory is the same before and after, unless
// returning to it failed (which is reported).
std::uint8_t run_verifier();

// Shows one failure text on the prompt line until the user acknowledges it,
// with the dialog hidden meanwhile.
void report_error(const char* text);

// report_error with the failure's text, its `%s` (if any) replaced by the
// failure's path.
void report_failure(const failure& why);

}  // namespace zorb
