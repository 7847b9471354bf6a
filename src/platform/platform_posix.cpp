// POSIX stand-in for the Win32 calls: Windows-style paths through the shared
// drive mapping, and a program start that looks the program up in the
// current directory and leaves it running on its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <string>

#include "path_map.hpp"
#include "platform/platform.hpp"
#include "util/text.hpp"

namespace zorb::platform {

namespace {

// Program name of a command line: up to the first blank, quotes removed.
std::string program_of(const char* command_line) {
    std::string line(command_line);
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    if (line[start] == '"') {
        const std::size_t end = line.find('"', start + 1);
        return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    return line.substr(start, line.find(' ', start) - start);
}

// The kind of a failed call's errno. POSIX has no sharing violations.
file_fault fault_of(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return file_fault::missing;
        case EACCES:
        case EPERM:
        case EROFS: return file_fault::read_only;
        default: return file_fault::other;
    }
}

// A failure of the last call, by its errno.
file_failure failed_call(const char* path) {
    const int error = errno;
    return file_fail(path, fault_of(error), static_cast<std::uint32_t>(error));
}

// A path on a drive that is not mapped: no such path, as Windows says.
file_failure no_drive(const char* path) {
    return file_fail(path, file_fault::missing, ENOENT);
}

// A result longer than the caller's buffer.
file_failure too_long(const char* path) {
    return file_fail(path, file_fault::other, ERANGE);
}

}  // namespace

file_outcome<> current_directory(char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    errno = 0;
    const std::string here = path_map::current_directory();
    if (here.empty()) return failed_call("");
    if (here.size() >= size) return too_long(here.c_str());
    text::copy(buffer, size, here.c_str());
    return done;
}

file_outcome<> full_path(const char* path, char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    errno = 0;
    const std::string full = path_map::full_path(path);
    if (full.empty()) return errno != 0 ? failed_call(path) : no_drive(path);
    if (full.size() >= size) return too_long(path);
    text::copy(buffer, size, full.c_str());
    return done;
}

directory_name current_directory_named(char* buffer, std::size_t size) {
    // POSIX names take any bytes: there is no code page to fall outside.
    if (current_directory(buffer, size)) return directory_name::exact;
    return directory_name::failed;
}

file_outcome<> save_current_directory(saved_directory& saved) {
    if (::getcwd(saved.path, sizeof saved.path)) return done;
    saved.path[0] = '\0';
    return failed_call("");
}

file_outcome<> restore_directory(const saved_directory& saved) {
    if (saved.path[0] == '\0') return file_fail("", file_fault::missing, ENOENT);
    if (::chdir(saved.path) != 0) return failed_call(saved.path);
    return done;
}

bool identify_file(const char* path, file_identity& identity) {
    const std::string native = path_map::to_native(path);
    if (native.empty()) return false;
    const int file = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat info {};
    const bool told = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    ::close(file);
    if (!told) return false;
    identity.volume = static_cast<std::uint64_t>(info.st_dev);
    identity.index = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

file_outcome<> change_directory(const char* path) {
    const std::string native = path_map::to_native(path);
    if (native.empty()) return no_drive(path);
    if (::chdir(native.c_str()) != 0) return failed_call(path);
    return done;
}


file_outcome<> replace_file(const char* from, const char* to) {
    const std::string native_from = path_map::to_native(from);
    const std::string native_to = path_map::to_native(to);
    if (native_from.empty() || native_to.empty()) return no_drive(to);
    // Windows refuses to replace a read-only file; rename does not.
    if (state_of(to) == path_state::read_only) return file_fail(to, file_fault::read_only, EACCES);
    if (std::rename(native_from.c_str(), native_to.c_str()) != 0) return failed_call(to);
    return done;
}

file_outcome<> remove_file(const char* path) {
    const std::string native = path_map::to_native(path);
    if (native.empty()) return no_drive(path);
    if (::unlink(native.c_str()) != 0) return failed_call(path);
    return done;
}

file_outcome<> try_open(const char* path) {
    const std::string native = path_map::to_native(path);
    if (native.empty()) return no_drive(path);
    const int file = ::open(native.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return failed_call(path);
    ::close(file);
    return done;
}

void pause(unsigned milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

path_state state_of(const char* path) {
    const std::string native = path_map::to_native(path);
    if (native.empty()) return path_state::missing;  // a drive that is not mapped
    struct stat info {};
    if (::stat(native.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? path_state::missing : path_state::present;
    // The mark itself, not access(): root may write any file.
    if (S_ISDIR(info.st_mode)) return path_state::directory;
    const bool writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return S_ISREG(info.st_mode) && !writable ? path_state::read_only : path_state::present;
}

bool short_path(const char* /*path*/, char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    return false;
}

file_outcome<> start_program(const char* command_line) {
    const std::string program = program_of(command_line);
    if (program.empty()) return file_fail(command_line, file_fault::missing, ENOENT);
    const std::string native = path_map::to_native(program);
    if (native.empty()) return no_drive(command_line);
    if (::access(native.c_str(), X_OK) != 0) return failed_call(command_line);

    // The child reports a failed exec through a close-on-exec pipe; it forks
    // the program off and exits at once, so the program is reparented and
    // never becomes our zombie.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return failed_call(command_line);
    const pid_t child = ::fork();
    if (child < 0) {
        const file_failure why = failed_call(command_line);
        ::close(report[0]);
        ::close(report[1]);
        return why;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t program_pid = ::fork();
        if (program_pid == 0) {
            const std::string path = native.find('/') == std::string::npos ? "./" + native : native;
            ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
            const int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(program_pid < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    const bool forked = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!forked) return file_fail(command_line, file_fault::other, EAGAIN);
    if (got > 0) return file_fail(command_line, fault_of(error), static_cast<std::uint32_t>(error));
    return done;
}

char current_drive() {
    const std::string here = path_map::current_directory();
    return here.empty() ? 'C' : here[0];
}

int flush_standard_streams() {
    std::fflush(nullptr);
    return 3;  // stdin, stdout and stderr are always open
}

}  // namespace zorb::platform
