// The few operating-system services the plug-in needs. Paths are Windows
// paths (drive letter, backslashes) on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "util/outcome.hpp"

namespace zorb::platform {

// What a file or directory operation met, as Windows tells it. POSIX has no
// sharing violations: there a file is never `in_use`.
enum class file_fault {
    missing,    // no such file or directory
    read_only,  // the read-only mark, or no access
    in_use,     // open elsewhere without sharing (Qiro, a virus scanner)
    other,
};

// Why an operating-system call failed: the kind, the system's own error
// code (GetLastError, errno; where the kind is told before any call, the
// code Windows gives for it) and the path it concerns. The step that called it gives it the words the user
// reads.
struct file_failure {
    file_fault fault;
    std::uint32_t os_error;
    char path[failure_path_size];
};
template <class T = done_t>
using file_outcome = outcome<T, file_failure>;

// Whether a failure may pass when tried again: the file is in use.
inline bool in_use(const file_failure& why) { return why.fault == file_fault::in_use; }

// A file_failure naming path (cut to fit).
inline file_failure file_fail(const char* path, file_fault fault, std::uint32_t os_error) {
    file_failure why{fault, os_error, {}};
    text::copy(why.path, path);
    return why;
}

// The current directory into buffer (size characters with the NUL). Fails
// when it cannot be queried or does not fit; the buffer is then left
// terminated (empty).
file_outcome<> current_directory(char* buffer, std::size_t size);

// The full path of a path as GetFullPathName makes it: a relative path is
// taken in the current directory (a drive-relative "D:PART.NCI" in that
// drive's, "\JOBS" at the current drive's root), "." and ".." are resolved,
// and separators become backslashes. On Windows a result the ANSI code page
// cannot spell (a folder "Иван") is given in its short form when that can
// be spelt; never in a best-fit form that names another file. Fails when
// there is no such path (or it does not fit the buffer); the buffer is then
// left terminated (empty).
file_outcome<> full_path(const char* path, char* buffer, std::size_t size);
// How the ANSI code page names the current directory.
enum class directory_name {
    exact,       // every character has its own code: the buffer holds the directory
    short_form,  // it has not, and the buffer holds its short (8.3) form, plain ASCII
    unnamed,     // it has not, and there is no plain ASCII short form
    failed,      // it cannot be queried, or the name does not fit the buffer
};
// The current directory as the ANSI code page names it (size characters with
// the NUL), never a best-fit or "?" form that names another path: such a
// name is given in its short form where that is plain ASCII. POSIX names any
// directory exactly. The buffer is left terminated whatever comes back.
directory_name current_directory_named(char* buffer, std::size_t size);

// The current directory kept whole, whatever its characters and length, so
// that it can always be entered again (wide-character calls on Windows).
struct saved_directory {
#if defined(_WIN32)
    wchar_t path[1024];
#else
    char path[4096];
#endif
};
file_outcome<> save_current_directory(saved_directory& saved);
file_outcome<> restore_directory(const saved_directory& saved);

// Changes the current directory (absolute or relative).
file_outcome<> change_directory(const char* path);

// Puts the file `from` in the place of `to`, replacing a file of that name in
// one step (MoveFileEx with MOVEFILE_REPLACE_EXISTING; rename on POSIX), so
// that `to` is either the old file or the new one, never a part of either.
// A `to` with the read-only mark is never replaced, as on Windows (a rename
// replaces it on POSIX and under Wine). On failure `to` is untouched, and
// the failure names `to` with the kind Windows gave (in_use: `from` or `to`
// is open elsewhere without sharing).
file_outcome<> replace_file(const char* from, const char* to);

// Deletes a file; the failure (none there, too) names it with its kind.
file_outcome<> remove_file(const char* path);

// replace_file and remove_file, tried again while the file is in use: the
// steps that undo a failed run or tidy up after one meet a virus scanner as
// often as the steps forward.
file_outcome<> replace_file_retried(const char* from, const char* to);
file_outcome<> remove_file_retried(const char* path);

// Whether the file could be opened now for reading and writing, as a
// rewrite opens it, sharing both with other readers and writers; closed
// again at once. The failure names the file with its kind: in_use when
// another program holds it open without sharing (never on POSIX).
file_outcome<> try_open(const char* path);

// Waits the given time, milliseconds, before an operation is tried again.
void pause(unsigned milliseconds);

// A step on a file in use (Qiro still closing it, a virus scanner looking at
// a new file) is tried again, for about a second in all, before its failure
// stands. Any other failure stands at once. A step's failure type tells
// in_use(why) (found beside the type).
inline constexpr int in_use_tries = 10;
inline constexpr unsigned in_use_pause_ms = 100;

template <class Step>
auto retried(Step step) {
    auto result = step();
    for (int i = 1; i < in_use_tries && !result && in_use(result.why()); ++i) {
        pause(in_use_pause_ms);
        result = step();
    }
    return result;
}

// What is at a path, as Windows tells it. POSIX stands in with the mode bits:
// a file that no one may write has the read-only mark (for root too).
enum class path_state {
    missing,    // nothing there
    read_only,  // a file with the read-only mark
    directory,  // a directory
    present,    // anything else: a writable file, or unknown
};
path_state state_of(const char* path);

// The short (8.3) form of an existing path, as GetShortPathNameA gives it.
// False when there is none: the call failed, the result does not fit, or on
// POSIX, which has no short names. A path with no long component comes back
// unchanged, and so does one on a volume that keeps no short names.
bool short_path(const char* path, char* buffer, std::size_t size);

// Tells files apart as Windows does: volume serial number and file index
// (GetFileInformationByHandle); device and inode on POSIX. Two paths name
// the same file when their identities are equal.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};
// The identity of the file that opening path for reading gives, as a
// program started in the current directory would open it. False when it
// opens no file (missing, a directory, no access).
bool identify_file(const char* path, file_identity& identity);

// Starts a program without waiting for it, the way WinExec does: the command
// line's program, quoted when it holds blanks, with no arguments, in a
// normal window. The failure names the command line.
file_outcome<> start_program(const char* command_line);

// Upper-case letter of the current directory's drive ('C' when it cannot be
// told).
char current_drive();

// Flushes every stream of the plug-in's own standard I/O and returns the
// number of open streams (never 0: the standard streams are always open).
int flush_standard_streams();

}  // namespace zorb::platform
