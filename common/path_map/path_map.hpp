// How a POSIX machine stands in for the Windows file system: paths are
// written with drive letters and backslashes, and each drive letter maps to a
// native directory. Z: is "/", as under Wine; any other drive X is mapped by
// the environment variable ZORB_DRIVE_X (a native directory), so that a test
// can put D:\QIRO\WQIRO in a temporary directory. Input paths may use either
// separator. Shared by the plug-in's platform layer and the stand-in host.
#pragma once

#include <string>

namespace zorb::path_map {

// Native directory of a drive letter (either case); empty when unmapped.
std::string drive_root(char letter);

// Native path of a Windows-style path: "Z:\tmp\x" -> "/tmp/x",
// "D:\QIRO" -> "$ZORB_DRIVE_D/QIRO", "TEMP\a.STP" -> "TEMP/a.STP", "\x"
// on the current directory's drive, and "Z:a.NCI" in the current directory
// when that is on Z: (else at Z:'s root), as Windows takes it. Empty when the
// drive is not mapped.
std::string to_native(const std::string& windows_path);

// Windows-style path of an absolute native path: the drive whose root is the
// longest prefix of it, else Z:. "/tmp/x" -> "Z:\tmp\x".
std::string to_windows(const std::string& native_path);

// full_path and current_directory stand for Windows' GetFullPathName and
// GetCurrentDirectory. A stand-in host fails them on a script's word: when
// the program defines extern "C" bool zorb_host_refuses(const char* call,
// const char* path) (and exports it to the plug-in it loads), they ask it
// first with "full-path" and the path, or "current-directory" and "", and
// fail when it answers true.

// The current directory as a Windows-style path; empty on failure.
std::string current_directory();

// Full Windows-style path of a Windows-style path, as GetFullPathName makes
// it: "JOBS\..\A.NCI" in Z:\cam gives "Z:\cam\A.NCI"; "\x" is on the current
// directory's drive, "D:x" in the current directory when that is on D:, else
// at D:'s root; "." and ".." are resolved (".." stops at the root) and either
// separator becomes "\". A UNC path ("\\server\share\...") comes back as it
// is. Empty for an empty path, and when the current directory is needed
// and cannot be told.
std::string full_path(const std::string& windows_path);

}  // namespace zorb::path_map
