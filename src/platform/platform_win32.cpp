// The Win32 calls the plug-in needs.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/platform.hpp"

namespace zorb::platform {

namespace {

file_fault fault_of(DWORD error);

// A failure of the last call, by GetLastError.
file_failure failed_call(const char* path) {
    const DWORD error = ::GetLastError();
    return file_fail(path, fault_of(error), error);
}

// A result longer than the caller's buffer.
file_failure too_long(const char* path) {
    return file_fail(path, file_fault::other, ERROR_FILENAME_EXCED_RANGE);
}

}  // namespace

file_outcome<> current_directory(char* buffer, std::size_t size) {
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // Too small a buffer: the result is the size needed and nothing is written.
    if (n == 0 || n >= size) {
        if (size > 0) buffer[0] = '\0';
        return n == 0 ? failed_call("") : too_long("");
    }
    return done;
}

namespace {

// The kind of a failed call's error, as GetLastError tells it.
file_fault fault_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return file_fault::missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT: return file_fault::read_only;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return file_fault::in_use;
        default: return file_fault::other;
    }
}

// Wide paths as long as the dialog's text.
constexpr DWORD wide_path_size = 1024;

// The current directory in wide characters; empty on failure.
std::wstring wide_current_directory() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return {};
    std::wstring here(needed, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(needed, here.data());
    if (n == 0 || n >= needed) return {};
    here.resize(n);
    return here;
}

// The wide text in the ANSI code page into buffer, only when every
// character has a code of its own there (no best fit, no default "?").
bool exact_in_code_page(const std::wstring& wide, char* buffer, std::size_t size) {
    if (size == 0) return false;  // nothing to write, nothing to compare
    const UINT code_page = ::GetACP();
    BOOL used_default = FALSE;
    // UTF-8 takes every character and refuses the flags.
    const bool utf8 = code_page == CP_UTF8;
    const int n = ::WideCharToMultiByte(code_page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, buffer,
                                        static_cast<int>(size), nullptr, utf8 ? nullptr : &used_default);
    if (n <= 0 || used_default) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    // A best fit that slipped through would not come back to the same text.
    const int back = ::MultiByteToWideChar(code_page, 0, buffer, -1, nullptr, 0);
    std::wstring round(back > 0 ? static_cast<std::size_t>(back) : 0, L'\0');
    if (back <= 0 || ::MultiByteToWideChar(code_page, 0, buffer, -1, round.data(), back) != back ||
        round.compare(0, round.size() - 1, wide) != 0) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace

file_outcome<> full_path(const char* path, char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    wchar_t wide[wide_path_size];
    wchar_t full[wide_path_size];
    if (::MultiByteToWideChar(CP_ACP, 0, path, -1, wide, static_cast<int>(wide_path_size)) == 0)
        return failed_call(path);
    // Made wide, so that a current directory outside the code page is not
    // made up of '?'.
    const DWORD n = ::GetFullPathNameW(wide, wide_path_size, full, nullptr);
    if (n == 0) return failed_call(path);
    if (n >= wide_path_size) return too_long(path);
    if (exact_in_code_page(full, buffer, size)) return done;
    wchar_t short_form[wide_path_size];
    const DWORD m = ::GetShortPathNameW(full, short_form, wide_path_size);
    if (m != 0 && m < wide_path_size && exact_in_code_page(short_form, buffer, size)) return done;
    if (size > 0) buffer[0] = '\0';
    // No name the code page can spell, or none that fits the buffer.
    return file_fail(path, file_fault::other, ERROR_NO_UNICODE_TRANSLATION);
}

directory_name current_directory_named(char* buffer, std::size_t size) {
    if (size > 0) buffer[0] = '\0';
    const std::wstring here = wide_current_directory();
    if (here.empty() || size == 0) return directory_name::failed;
    if (exact_in_code_page(here, buffer, size)) return directory_name::exact;
    // Not only a name the code page cannot hold: one too long for the buffer.
    const int whole = ::WideCharToMultiByte(::GetACP(), 0, here.c_str(), -1, nullptr, 0, nullptr, nullptr);
    const DWORD needed = ::GetShortPathNameW(here.c_str(), nullptr, 0);
    if (needed == 0) return whole > 0 && static_cast<std::size_t>(whole) > size ? directory_name::failed
                                                                               : directory_name::unnamed;
    std::wstring short_form(needed, L'\0');
    const DWORD n = ::GetShortPathNameW(here.c_str(), short_form.data(), needed);
    if (n == 0 || n >= needed) return directory_name::failed;
    short_form.resize(n);
    for (const wchar_t c : short_form)
        if (c == 0 || c >= 0x80) return directory_name::unnamed;
    if (short_form.size() >= size) return directory_name::failed;
    for (std::size_t i = 0; i <= short_form.size(); ++i) buffer[i] = static_cast<char>(short_form.c_str()[i]);
    return directory_name::short_form;
}

file_outcome<> save_current_directory(saved_directory& saved) {
    const DWORD size = sizeof saved.path / sizeof saved.path[0];
    const DWORD n = ::GetCurrentDirectoryW(size, saved.path);
    if (n == 0 || n >= size) {
        saved.path[0] = L'\0';
        return n == 0 ? failed_call("") : too_long("");
    }
    return done;
}

file_outcome<> restore_directory(const saved_directory& saved) {
    if (saved.path[0] == L'\0') return file_fail("", file_fault::missing, ERROR_PATH_NOT_FOUND);
    if (::SetCurrentDirectoryW(saved.path) == 0) return failed_call("");
    return done;
}

bool identify_file(const char* path, file_identity& identity) {
    // As a reader opens it: every sharing mode, so that a file open
    // elsewhere is still told; a directory does not open without
    // FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool told = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!told) return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

file_outcome<> change_directory(const char* path) {
    if (::SetCurrentDirectoryA(path) == 0) return failed_call(path);
    return done;
}

namespace {

// Why a move onto or a delete of an existing file that has no read-only
// mark was refused with "access denied": another program holds it open
// (with every sharing, as editors and virus scanners hold files, the file
// opens for delete here; without delete sharing it meets a sharing
// violation), unless our access rights themselves forbid deleting it.
file_fault refusal_of_unmarked(const char* path) {
    const HANDLE file = ::CreateFileA(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return file_fault::in_use;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? file_fault::in_use : file_fault::read_only;
}

// The kind of a refused move or delete of these files (to may be null).
// Windows says "access denied" for a read-only mark and for a file held open
// elsewhere alike: the mark tells them apart.
file_fault move_fault(DWORD error, const char* from, const char* to) {
    const file_fault fault = fault_of(error);
    if (error != ERROR_ACCESS_DENIED) return fault;
    const path_state from_state = state_of(from);
    const path_state to_state = to ? state_of(to) : path_state::missing;
    if (from_state == path_state::read_only || to_state == path_state::read_only) return file_fault::read_only;
    // A directory in the way, or a directory we may not write to.
    if (from_state != path_state::present && to_state != path_state::present) return fault;
    if (from_state == path_state::present && refusal_of_unmarked(from) == file_fault::in_use)
        return file_fault::in_use;
    if (to_state == path_state::present) return refusal_of_unmarked(to);
    return fault;
}

}  // namespace

file_outcome<> replace_file(const char* from, const char* to) {
    // Windows refuses to replace a read-only file, with "access denied";
    // Wine does not.
    if (state_of(to) == path_state::read_only) return file_fail(to, file_fault::read_only, ERROR_ACCESS_DENIED);
    if (::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD error = ::GetLastError();
        return file_fail(to, move_fault(error, from, to), error);
    }
    return done;
}

file_outcome<> remove_file(const char* path) {
    if (::DeleteFileA(path) == 0) {
        const DWORD error = ::GetLastError();
        return file_fail(path, move_fault(error, path, nullptr), error);
    }
    return done;
}

file_outcome<> try_open(const char* path) {
    const HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return file_fail(path, fault_of(error), error);
    }
    ::CloseHandle(file);
    return done;
}

void pause(unsigned milliseconds) {
    ::Sleep(milliseconds);
}

path_state state_of(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? path_state::missing
                                                                              : path_state::present;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return path_state::directory;
    return attributes & FILE_ATTRIBUTE_READONLY ? path_state::read_only : path_state::present;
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

file_outcome<> start_program(const char* command_line) {
    // WinExec's results up to 31 are its failures (0: out of memory, else
    // the system's error code).
    const UINT result = ::WinExec(command_line, SW_SHOWNORMAL);
    if (result <= 31) return file_fail(command_line, fault_of(result), result);
    return done;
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
