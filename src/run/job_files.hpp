// The job's two files in Qiro's directory: the setup file TEMP\<job>.STP and
// CONFIG.INI. Each is written complete beside its place, and both are put in
// place together, so that a failure at any step leaves the last complete
// files as they were and no new file behind.
#pragma once

#include "run/job_plan.hpp"
#include "util/outcome.hpp"

namespace zorb {

// Qiro's two view angles (degrees) of the host's current view.
struct view_angles {
    float first;   // SysPsi
    float second;  // SysFita
};
view_angles current_view_angles();

// CONFIG.INI read into the verifier configuration and given the job's values.
// The failure names CONFIG.INI: not read, and nothing changed, when it cannot
// be opened, has the read-only mark, is still held by another program after
// the retries, or holds no setting the reader takes.
outcome<> edit_config(const job_paths& paths);

// The new files of one job. What was written and not put in place is removed
// when this goes away.
class job_files {
public:
    explicit job_files(const job_paths& paths) : paths_(paths) {}
    job_files(const job_files&) = delete;
    job_files& operator=(const job_files&) = delete;
    ~job_files();

    // The setup record as TEMP\<job>.TMP; the failure names the setup file.
    outcome<> write_setup_file();
    // The configuration as SYSTEM\CONFIG.TMP; the failure names CONFIG.INI.
    outcome<> write_config_file();
    // Both new files in their places, or neither: every way back is here.
    // When the way back fails too, the failure says where the last setup
    // file was left.
    outcome<> put_in_place();

private:
    // why, after the last setup file (when it stepped aside) is put back.
    failure undone(bool stepped_aside, const failure& why) const;

    const job_paths& paths_;
    bool setup_written_ = false;   // TEMP\<job>.TMP is there, not yet in place
    bool config_written_ = false;  // SYSTEM\CONFIG.TMP likewise
};

}  // namespace zorb
