// The dialog's "run" item: saves the settings, builds the job in Qiro's
// directory WQIRO below the current directory, starts WQIRO.EXE there and
// returns to the directory it came from. It tells nobody: its failures are
// the caller's to tell.
#pragma once

#include "util/outcome.hpp"

namespace zorb {

// The failures of one run, in the order they happened: the run's own, and
// then the way back to the directory it started in, when that failed too.
struct run_failures {
    failure told[2];
    int count;
};

// The current directory is the same before and after, unless returning to
// it failed (which is among the failures).
outcome<done_t, run_failures> run_verifier();

}  // namespace zorb
