// The Win32 calls the plug-in needs.
#include <windows.h>

#include <cctype>
#include <cstdio>

#include "platform/platform.hpp"

namespace zorb::platform {

bool current_directory(char* buffer, std::size_t size) {
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // Too small a buffer: the result is the size needed and nothing is written.
    if (n == 0 || n >= size) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    return true;
}

bool change_directory(const char* path) {
    return ::SetCurrentDirectoryA(path) != 0;
}

bool replace_file(const char* from, const char* to) {
    // Windows refuses to replace a read-only file; Wine does not.
    if (state_of(to) == path_state::read_only) return false;
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool remove_file(const char* path) {
    return ::DeleteFileA(path) != 0;
}

path_state state_of(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? path_state::missing
                                                                              : path_state::present;
    }
    const bool file = (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return file && (attributes & FILE_ATTRIBUTE_READONLY) ? path_state::read_only : path_state::present;
}

bool short_path(const char* path, char* buffer, std::size_t size) {
    const DWORD n = ::GetShortPathNameA(path, buffer, static_cast<DWORD>(size));
    // Too small a buffer: the result is the size needed.
    if (n == 0 || n >= size) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    return true;
}

unsigned start_program(const char* command_line, int show_mode) {
    return ::WinExec(command_line, static_cast<UINT>(show_mode));
}

char current_drive() {
    char here[MAX_PATH];
    const DWORD n = ::GetCurrentDirectoryA(MAX_PATH, here);
    if (n == 0 || n >= MAX_PATH || here[1] != ':') return 'C';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(here[0])));
}

int flush_standard_streams() {
    return _flushall();
}

}  // namespace zorb::platform
