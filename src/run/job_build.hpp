// The job build: everything written into Qiro's directory for one
// verification — the toolpath scan, the setup record filled from the job
// settings and the scan, TEMP\<job>.STP, and CONFIG.INI with the job's paths
// and view angles.
#pragma once

#include <cstdint>

#include "run/job_plan.hpp"
#include "util/outcome.hpp"

namespace zorb {

// The command line that starts Qiro's own program.
struct qiro_command {
    char line[qiro::path_size];
};

// Builds the job with the verifier directory as the current directory, in
// steps that each make a value or fail: the plan, the scan, the setup record,
// the configuration, the files put in place. On failure nothing is left for
// Qiro to start on, and the job files that were there are as they were; the
// failure is for the caller to tell. chosen is the file the user chose, told
// where it was chosen (identify_chosen_file).
outcome<qiro_command> build_job(const chosen_file& chosen);

// The setup record from the job settings, the last scan and the inch flag.
void fill_setup_record(std::int32_t job_inch_flag);

}  // namespace zorb
