// Qiro's directory and the files a job names in it: the one place that
// knows them. The run enters the directory, which lies below the one it
// starts in; the job's files are named relative to it, and CONFIG.INI is
// told their paths below it.
#pragma once

#include <cstddef>

namespace zorb::qiro {

inline constexpr const char directory_name[] = "WQIRO";
inline constexpr const char program_name[] = "WQIRO.EXE";

// Below the verifier directory, each with its leading separator.
inline constexpr const char control_file[] = "\\CONTROLS\\NCI.MCF";
inline constexpr const char config_directory[] = "\\SYSTEM\\";  // CONFIG.INI's
inline constexpr const char project_file[] = "\\TEMP\\NCI.PRJ";

// The job's own files, named for the NCI file: TEMP\<job><extension>.
inline constexpr const char job_directory[] = "TEMP\\";
inline constexpr const char setup_extension[] = ".STP";
inline constexpr const char new_setup_extension[] = ".TMP";  // written first, then put in place
inline constexpr const char old_setup_extension[] = ".OLD";  // the last one, kept until both are in place
inline constexpr const char rvp_extension[] = ".RVP";        // Qiro's own, named in CONFIG.INI

// Buffers of one run, characters with the NUL: the verifier directory as
// Qiro is told it, and any path the run makes.
inline constexpr std::size_t directory_size = 80;
inline constexpr std::size_t path_size = 256;

}  // namespace zorb::qiro
