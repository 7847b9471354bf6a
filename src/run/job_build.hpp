// The job build: everything written into Qiro's directory for one
// verification — the toolpath scan, the setup record filled from the job
// settings and the scan, TEMP\<job>.STP, and CONFIG.INI with the job's paths
// and view angles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace zorb {

// Buffers of one run, characters with the NUL.
inline constexpr std::size_t run_directory_size = 80;
inline constexpr std::size_t job_nci_path_size = 132;
inline constexpr std::size_t job_name_size = 16;
inline constexpr std::size_t job_path_size = 256;

struct job_record {
    char job_nci_path[job_nci_path_size];  // the host's current NCI file
    std::int32_t job_inch_flag;            // 1: the host works in inches
};

// Result of build_job and run_verifier.
inline constexpr std::uint8_t run_succeeded = 0;
inline constexpr std::uint8_t run_failed = 1;

// Builds the job with the verifier directory as the current directory. Every
// failure has been told to the user (report_error) when it returns
// run_failed; nothing is then left for Qiro to start on, and the job files
// that were there are as they were. On success, program (size characters)
// receives the command line that starts Qiro's own program. chosen is the
// file the user chose, told where it was chosen; without it, the job's NCI
// path is told from the current directory.
struct chosen_file {
    bool found;  // false: the path opened no file where it was chosen
    platform::file_identity identity;
};
std::uint8_t build_job(char* program = nullptr, std::size_t size = 0, const chosen_file* chosen = nullptr);

// The current directory into a directory buffer of a run. A directory too
// long for it is told apart from one that cannot be queried at all.
enum class directory_query { ok, failed, too_long };
directory_query query_current_directory(char (&directory)[run_directory_size]);

// The host's NCI file name and unit flag.
void fill_job_record(job_record& job);

// The setup record from the job settings, the last scan and the inch flag.
void fill_setup_record(std::int32_t job_inch_flag);

// The directory of a path as the host splits it, with its trailing
// separator, cut to size. (The job's name and extension are the file's own,
// not the host's cut parts: qiro_names.hpp.)
void directory_of(const char* path, char* directory, std::size_t size);

// Qiro's two view angles (degrees) of the host's current view.
struct view_angles {
    float first;   // SysPsi
    float second;  // SysFita
};
view_angles current_view_angles();

}  // namespace zorb
