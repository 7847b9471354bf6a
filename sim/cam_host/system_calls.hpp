// The plug-in puts the files it writes in place with the operating system's
// own rename (MoveFileEx on Windows, rename on POSIX), and asks the system
// itself for full paths, the current directory and short names and to enter
// directories, not through host services. The host watches those calls the
// way a test harness would: the transcript says which file was put in place,
// and a script's "fail rename FILE" or "fail enter-directory" makes them
// fail.
#pragma once

namespace zorb::cam_host {

// Watches the calls of a loaded module (Windows: its imports from kernel32
// are redirected; POSIX: the host's rename and chdir and its answer to the
// shared path map take the module's calls). Null: the host's own program,
// into which the tests link the plug-in.
void watch_system_calls(void* module);

// While one lives, the host's own calls pass the watch untouched: the host
// makes full paths too, for what it shows.
class HostsOwnCalls {
public:
    HostsOwnCalls() { ++depth; }
    ~HostsOwnCalls() { --depth; }
    HostsOwnCalls(const HostsOwnCalls&) = delete;
    HostsOwnCalls& operator=(const HostsOwnCalls&) = delete;
    static bool active() { return depth > 0; }

private:
    static inline int depth = 0;
};

}  // namespace zorb::cam_host
