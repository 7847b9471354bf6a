// The plug-in puts the files it writes in place with the operating system's
// own rename (MoveFileEx on Windows, rename on POSIX), not through a host
// service. The host watches those calls the way a test harness would, so
// that the transcript says which file was put in place and a script's
// "fail rename FILE" makes the move onto FILE fail.
#pragma once

namespace zorb::cam_host {

// Watches the moves of a loaded module (Windows: its imports of MoveFileExA
// are redirected; POSIX: the host's rename takes the module's calls). Null:
// the host's own program, into which the tests link the plug-in.
void watch_file_moves(void* module);

}  // namespace zorb::cam_host
