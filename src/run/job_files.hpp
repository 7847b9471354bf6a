// The job's two files in Qiro's directory: the setup file TEMP\<job>.STP and
// CONFIG.INI. Each is written complete beside its place, and both are put in
// place together, so that a failure at any step leaves the last complete
// files as they were and no new file behind (unless putting the last setup
// file back fails too: then the failure says where it was left).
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

// The new files of one job, in the order they must be made: the setup file
// first (CONFIG.INI's read replaces the machine control that it writes),
// then CONFIG.INI read and given the job's values, then written, then both
// put in place. Each step answers with the next one's token, so that no
// step can run before the one it needs. What was written and not put in
// place is removed when this goes away.
class job_files {
public:
    explicit job_files(const job_paths& paths) : paths_(paths) {}
    job_files(const job_paths&&) = delete;  // the paths must outlive the files
    job_files(const job_files&) = delete;
    job_files& operator=(const job_files&) = delete;
    ~job_files();

    // The tokens of the steps done; only the steps make them.
    class setup_written {
        friend class job_files;
        setup_written() = default;
    };
    class config_edited {
        friend class job_files;
        config_edited() = default;
    };
    class config_written {
        friend class job_files;
        config_written() = default;
    };

    // The setup record as TEMP\<job>.TMP; the failure names the setup file.
    outcome<setup_written> write_setup_file();
    // CONFIG.INI read into the verifier configuration and given the job's
    // values. The failure names CONFIG.INI: not read, and nothing changed,
    // when it cannot be opened, has the read-only mark, is still held by
    // another program after the retries, or holds no setting the reader
    // takes.
    outcome<config_edited> edit_config(setup_written);
    // The configuration as SYSTEM\CONFIG.TMP; the failure names CONFIG.INI.
    outcome<config_written> write_config_file(config_edited);
    // Both new files in their places, or neither: every way back is here.
    outcome<> put_in_place(config_written);

private:
    // why, after the last setup file (when it stepped aside) is put back.
    failure undone(bool stepped_aside, const failure& why) const;

    const job_paths& paths_;
    bool setup_written_ = false;   // TEMP\<job>.TMP is there, not yet in place
    bool config_written_ = false;  // SYSTEM\CONFIG.TMP likewise
};

}  // namespace zorb
