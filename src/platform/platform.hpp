// The few operating-system services the plug-in needs. Paths are Windows
// paths (drive letter, backslashes) on every platform.
#pragma once

#include <cstddef>

namespace zorb::platform {

// The current directory into buffer (size characters with the NUL). False on
// failure or when it does not fit; the buffer is then left terminated.
bool current_directory(char* buffer, std::size_t size);

// Changes the current directory (absolute or relative); false on failure.
bool change_directory(const char* path);

// Puts the file `from` in the place of `to`, replacing a file of that name in
// one step (MoveFileEx with MOVEFILE_REPLACE_EXISTING; rename on POSIX), so
// that `to` is either the old file or the new one, never a part of either.
// False when it failed; `to` is then untouched.
bool replace_file(const char* from, const char* to);

// Starts a program without waiting for it, the way WinExec does (which finds
// a bare program name in the current directory among others; the POSIX
// stand-in looks only there). Returns WinExec's result: above 31 when the
// program was started.
unsigned start_program(const char* command_line, int show_mode);

// Upper-case letter of the current directory's drive ('C' when it cannot be
// told).
char current_drive();

// Flushes every stream of the plug-in's own standard I/O and returns the
// number of open streams (never 0: the standard streams are always open).
int flush_standard_streams();

}  // namespace zorb::platform
