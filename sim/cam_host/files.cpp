/*
 * Converts between the Windows-style paths the host shows and the native paths it uses on disk,
 * and fills the fixed-size name buffers of the plug-in interface. Paths reach the disk through
 * native_path. Directories are shown through windows_directory, which on Windows picks a narrow
 * form that the ANSI code page holds exactly. split_path and complete_file_name treat backslash,
 * slash and colon alike as separators, and through copy_cut they always terminate within their
 * buffers. fault_names compares after folding case and slashes, so a script's fault file matches
 * however the plug-in spells the path.
 */
#include "files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "system_calls.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include "path_map.hpp"
#endif

namespace zorb::cam_host {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Copies at most size - 1 characters and terminates.
void copy_cut(char* to, std::size_t size, const char* from, std::size_t length) {
    // size must be at least 1, and the result is always terminated. Example: 20 characters copied
    // into a 16-byte buffer keep the first 15.
    const std::size_t n = std::min(length, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

std::string folded(const std::string& path) {
    std::string f = path;
    // Example: "c:/Work/a.nci" becomes "C:\WORK\A.NCI".
    for (char& c : f) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return f;
}

#if defined(_WIN32)
// The wide text in the ANSI code page when every character has a code of its
// own there (no best fit, no "?"); else empty.
std::string exactly_in_code_page(const std::wstring& wide) {
    if (wide.empty()) return {};
    const UINT code_page = GetACP();
    // For UTF-8, WideCharToMultiByte accepts neither the no-best-fit flag nor a used-default
    // pointer, so both are left out.
    const bool utf8 = code_page == CP_UTF8;  // takes every character, and no flags
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    const int length = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(code_page, flags, wide.data(), length, nullptr, 0, nullptr,
                                      utf8 ? nullptr : &defaulted);
    // A character that needed the default character makes the text inexact.
    if (n <= 0 || defaulted) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(code_page, flags, wide.data(), length, text.data(), n, nullptr, utf8 ? nullptr : &defaulted);
    const int back = MultiByteToWideChar(code_page, 0, text.data(), n, nullptr, 0);
    std::wstring round(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
    // Converting back must give the same wide text; otherwise the narrow form would name another
    // file.
    if (back <= 0 || MultiByteToWideChar(code_page, 0, text.data(), n, round.data(), back) != back || round != wide)
        return {};
    return text;
}

// A wide path as a program of the ANSI code page (the CAM system) is given
// it: exactly, else in Windows' short form where that is exact, else as the
// code page best fits it.
std::string ansi_path(const std::wstring& wide) {
    // Empty wide text returns empty at once, because an empty result from exactly_in_code_page
    // means failure only for non-empty text.
    if (std::string exact = exactly_in_code_page(wide); !exact.empty() || wide.empty()) return exact;
    // With no buffer the call returns the size needed, including the NUL; it fails where the file
    // does not exist or short names are not available.
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed > 0) {
        std::wstring short_form(needed, L'\0');
        const DWORD n = GetShortPathNameW(wide.c_str(), short_form.data(), needed);
        // On success the second call returns the length without the NUL, so n is below needed; a
        // larger value means the name changed in between.
        if (n > 0 && n < needed) {
            short_form.resize(n);
            if (std::string exact = exactly_in_code_page(short_form); !exact.empty()) return exact;
        }
    }
    // Last resort: the code page's best fit, which may replace characters.
    const int length = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string fitted(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), length, fitted.data(), n, nullptr, nullptr);
    return fitted;
}
#endif

}  // namespace

std::string native_path(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    return path_map::to_native(path);
#endif
}

std::string windows_directory(const std::filesystem::path& native_directory) {
    HostsOwnCalls own;
    const std::filesystem::path full = std::filesystem::absolute(native_directory).lexically_normal();
#if defined(_WIN32)
    // Never through a narrow string of the C library, which knows no code
    // page: a Cyrillic folder would come out as mojibake.
    std::string dir = ansi_path(full.wstring());
#else
    std::string dir = path_map::to_windows(full.string());
#endif
    // Always ends with a backslash, so a name can be appended directly. Example: C:\WORK becomes
    // C:\WORK\.
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

bool is_relative(const std::string& path) {
    // A drive letter, even in "C:name", or a leading slash or backslash makes a path not relative;
    // the empty path counts as relative.
    const bool drive = path.size() > 1 && path[1] == ':';
    return !drive && (path.empty() || (path[0] != '\\' && path[0] != '/'));
}

bool file_exists(const std::string& path) {
    const std::string native = native_path(path);
    struct stat info {};
    // An unmapped drive gives an empty native path and so false; directories give false too.
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void split_path(const char* path, char* directory, char* name, char* extension) {
    const std::size_t length = std::strlen(path);
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (is_separator(path[i])) name_start = i + 1;
    // The point is searched for only in the name part, so points in directory names are ignored.
    // "a.b.nci" gives name "a.b" and extension ".nci"; a name with no point gives an empty
    // extension.
    const char* point = std::strrchr(path + name_start, '.');
    const std::size_t name_end = point ? static_cast<std::size_t>(point - path) : length;
    copy_cut(directory, contract::path_size, path, name_start);
    copy_cut(name, contract::name_part_size, path + name_start, name_end - name_start);
    copy_cut(extension, contract::ext_part_size, path + name_end, length - name_end);
}

void complete_file_name(char* name, std::size_t size, const char* directory, const char* extension) {
    // strnlen keeps the read within the buffer when the typed text fills it without a NUL.
    std::string text(name, strnlen(name, size));
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string{} : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (!text.empty()) {
        const bool has_directory = std::any_of(text.begin(), text.end(), is_separator);
        // A separator anywhere, a drive colon included, counts as a directory part; an empty
        // directory adds nothing.
        if (!has_directory && *directory) {
            std::string dir = directory;
            if (!is_separator(dir.back())) dir += '\\';
            text = dir + text;
        }
        std::size_t name_start = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (is_separator(text[i])) name_start = i + 1;
        // A point counts only in the name part. Example: " job " with directory C:\WORK and
        // extension NCI becomes C:\WORK\job.NCI.
        if (text.find('.', name_start) == std::string::npos && *extension) {
            if (extension[0] != '.') text += '.';
            text += extension;
        }
    }
    // The completed text is cut to size - 1 characters when it does not fit.
    copy_cut(name, size, text.c_str(), text.size());
}

bool fault_names(const Fault& fault, const std::string& path) {
    if (fault.file == "*") return true;
    const std::string want = folded(fault.file);
    const std::string have = folded(path);
    // A fault file with a separator or colon must match the whole path, and slashes in it have
    // already been folded to backslashes. A bare name matches the name part of any path. Example:
    // out.nci matches C:\WORK\OUT.NCI.
    if (want.find('\\') != std::string::npos || want.find(':') != std::string::npos) return want == have;
    const std::size_t cut = have.find_last_of("\\:");
    return (cut == std::string::npos ? have : have.substr(cut + 1)) == want;
}

}  // namespace zorb::cam_host
