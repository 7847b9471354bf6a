// The plan of one job: the verifier directory, the host's NCI file and every
// path the job names, made and checked before anything is written, so that
// a job Qiro could not take refuses the run instead of naming another file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/verifier_config.hpp"
#include "platform/platform.hpp"
#include "run/qiro_layout.hpp"
#include "run/qiro_names.hpp"
#include "util/outcome.hpp"

namespace zorb {

// The job record's copy of the host's NCI file name.
inline constexpr std::size_t job_nci_path_size = 132;

struct job_record {
    char job_nci_path[job_nci_path_size];  // the host's current NCI file
    std::int32_t job_inch_flag;            // 1: the host works in inches
};

// The host's NCI file name and unit flag.
void fill_job_record(job_record& job);

// The file the user chose, told where it was chosen (before the run entered
// Qiro's directory).
struct chosen_file {
    bool found;  // false: the path opened no file where it was chosen
    platform::file_identity identity;
};

// Every path the job names.
struct job_paths {
    nci_names nci;
    char setup_file[qiro::path_size];      // relative to the verifier directory
    char new_setup_file[qiro::path_size];  // written first, then put in place
    char old_setup_file[qiro::path_size];  // the last one, kept until both are in place
    char setup_file_shown[qiro::path_size];      // the two by their full paths, for messages
    char old_setup_file_shown[qiro::path_size];
    char control_file[control_filename_size];
    config_paths config;  // CONFIG.INI and CONFIG.TMP
    char project_name[sizeof verifier_config::Project_Name];
    char rvp_filename[sizeof verifier_config::RVP_Filename];
};

struct job_plan {
    char verifier_directory[qiro::directory_size];  // as Qiro is told it, maybe short
    job_record job;
    job_paths paths;
    char program[qiro::path_size];  // the command line that starts Qiro's own program
};

// The plan of the job, with the verifier directory as the current directory
// (entered by its short name when the code page cannot spell it). The
// failure tells why the job cannot be made: the directory, a name Qiro could
// not take, no Qiro program, no stock.
outcome<job_plan> plan_job();

// The file at path, told from the current directory.
chosen_file identify_chosen_file(const char* path);

// Whether Qiro, started in the verifier directory, opens the chosen file by
// the names it is given: short names alike, a file named like another's short
// form or a relative name would send it to another toolpath.
outcome<> check_qiro_reads_chosen_file(const job_plan& plan, const chosen_file& chosen);

}  // namespace zorb
