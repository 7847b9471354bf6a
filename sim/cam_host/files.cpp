#include "files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include "path_map.hpp"
#endif

namespace zorb::cam_host {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Copies at most size - 1 characters and terminates.
void copy_cut(char* to, std::size_t size, const char* from, std::size_t length) {
    const std::size_t n = std::min(length, size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

std::string folded(const std::string& path) {
    std::string f = path;
    for (char& c : f) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return f;
}

}  // namespace

std::string native_path(const std::string& path) {
#if defined(_WIN32)
    return path;
#else
    return path_map::to_native(path);
#endif
}

std::string windows_directory(const std::string& native_directory) {
    std::string dir = std::filesystem::absolute(native_directory).lexically_normal().string();
#if !defined(_WIN32)
    dir = path_map::to_windows(dir);
#endif
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    return dir;
}

bool is_relative(const std::string& path) {
    const bool drive = path.size() > 1 && path[1] == ':';
    return !drive && (path.empty() || (path[0] != '\\' && path[0] != '/'));
}

bool file_exists(const std::string& path) {
    const std::string native = native_path(path);
    struct stat info {};
    return !native.empty() && ::stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

void split_path(const char* path, char* directory, char* name, char* extension) {
    const std::size_t length = std::strlen(path);
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (is_separator(path[i])) name_start = i + 1;
    const char* point = std::strrchr(path + name_start, '.');
    const std::size_t name_end = point ? static_cast<std::size_t>(point - path) : length;
    copy_cut(directory, contract::path_size, path, name_start);
    copy_cut(name, contract::name_part_size, path + name_start, name_end - name_start);
    copy_cut(extension, contract::ext_part_size, path + name_end, length - name_end);
}

void complete_file_name(char* name, std::size_t size, const char* directory, const char* extension) {
    std::string text(name, strnlen(name, size));
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string{} : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (!text.empty()) {
        const bool has_directory = std::any_of(text.begin(), text.end(), is_separator);
        if (!has_directory && *directory) {
            std::string dir = directory;
            if (!is_separator(dir.back())) dir += '\\';
            text = dir + text;
        }
        std::size_t name_start = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (is_separator(text[i])) name_start = i + 1;
        if (text.find('.', name_start) == std::string::npos && *extension) {
            if (extension[0] != '.') text += '.';
            text += extension;
        }
    }
    copy_cut(name, size, text.c_str(), text.size());
}

bool fault_names(const Fault& fault, const std::string& path) {
    if (fault.file == "*") return true;
    const std::string want = folded(fault.file);
    const std::string have = folded(path);
    if (want.find('\\') != std::string::npos || want.find(':') != std::string::npos) return want == have;
    const std::size_t cut = have.find_last_of("\\:");
    return (cut == std::string::npos ? have : have.substr(cut + 1)) == want;
}

}  // namespace zorb::cam_host
