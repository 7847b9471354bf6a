// File names as the host presents them: Windows-style paths (drive letter,
// backslashes) on every platform; on POSIX they reach the disk through the
// same drive mapping as the plug-in's platform layer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "script.hpp"

namespace zorb::cam_host {

// The native path of a path the plug-in or the script gave (POSIX: mapped;
// Windows: unchanged). Empty when its drive is not mapped.
std::string native_path(const std::string& path);

// Windows-style form of a native directory, with its trailing separator. On
// Windows it is the name the ANSI code page gives the CAM system: exact, else
// Windows' short form.
std::string windows_directory(const std::filesystem::path& native_directory);

// True for a path with neither a drive nor a leading separator.
bool is_relative(const std::string& path);

// True for a path that names a file (not a directory).
bool file_exists(const std::string& path);

// Splits a path into directory (up to and with the last \, / or :), name and
// extension (from the name's last point, with it). Each part is cut to fit
// its buffer (80, 16 and 8 characters with the NUL) and terminated.
void split_path(const char* path, char* directory, char* name, char* extension);

// Completes a typed file name in place (buffer of `size` characters): blanks
// around it dropped; the directory put before a name that has no directory
// part, the extension added to a name without one. Empty text stays empty.
void complete_file_name(char* name, std::size_t size, const char* directory, const char* extension);

// Whether a fault's file ("*", a bare name, or a path) names this path.
// Names compare without regard to case or separator kind.
bool fault_names(const Fault& fault, const std::string& path);

}  // namespace zorb::cam_host
