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

namespace {

// Wide paths as long as the dialog's text.
constexpr DWORD wide_path_size = 1024;

// The wide path in the ANSI code page, exactly: false when a character has no
// ANSI form (a best fit such as "Lukasz" for "Łukasz" names another folder)
// or the result does not fit.
bool to_ansi(const wchar_t* wide, char* buffer, std::size_t size) {
    BOOL defaulted = FALSE;
    // A UTF-8 code page spells everything and takes no default character.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const int n = ::WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, buffer,
                                        static_cast<int>(size), nullptr, utf8 ? nullptr : &defaulted);
    return n > 0 && !defaulted;
}

}  // namespace

bool full_path(const char* path, char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    wchar_t wide[wide_path_size];
    wchar_t full[wide_path_size];
    if (::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, static_cast<int>(wide_path_size)) == 0) return false;
    // Made wide, so that a current directory outside the code page is not
    // made up of '?'.
    const DWORD n = ::GetFullPathNameW(wide, wide_path_size, full, nullptr);
    if (n == 0 || n >= wide_path_size) return false;
    if (to_ansi(full, buffer, size)) return true;
    wchar_t short_form[wide_path_size];
    const DWORD m = ::GetShortPathNameW(full, short_form, wide_path_size);
    if (m != 0 && m < wide_path_size && to_ansi(short_form, buffer, size)) return true;
    if (size > 0) buffer[0] = '\0';
    return false;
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
