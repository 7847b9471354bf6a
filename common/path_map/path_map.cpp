#include "path_map.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

// Defined by a stand-in host that makes the plug-in's calls fail on a
// script's word; absent elsewhere.
extern "C" __attribute__((weak)) bool zorb_host_refuses(const char* call, const char* path);

namespace zorb::path_map {

namespace {

std::string full_path_of(const std::string& windows_path);

bool refused(const char* call, const std::string& path = {}) {
    return zorb_host_refuses != nullptr && zorb_host_refuses(call, path.c_str());
}

// The current directory, Windows-style; empty on failure. Never refused:
// the calls below that stand for Windows' own ask it as Windows does inside.
std::string query_current_directory() {
    std::vector<char> buffer(4096);
    if (!::getcwd(buffer.data(), buffer.size())) return {};
    return to_windows(buffer.data());
}

char upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool is_drive_letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Root without a trailing slash, so that root + "/rest" joins cleanly; "/"
// becomes "".
std::string trimmed(std::string root) {
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

std::string with_slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string with_backslashes(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Native path of `rest` (a path on the drive, "\"-rooted or not) on a drive.
std::string on_drive(char letter, const std::string& rest) {
    const std::string root = drive_root(letter);
    if (root.empty()) return {};
    std::string tail = with_slashes(rest);
    if (tail.empty() || tail.front() != '/') tail.insert(tail.begin(), '/');
    std::string native = trimmed(root) + tail;
    return native.empty() ? "/" : native;
}

}  // namespace

std::string drive_root(char letter) {
    if (!is_drive_letter(letter)) return {};
    const char drive = upper(letter);
    const std::string name = std::string("ZORB_DRIVE_") + drive;
    if (const char* root = std::getenv(name.c_str()); root && *root) return root;
    return drive == 'Z' ? "/" : "";
}

std::string to_native(const std::string& windows_path) {
    const std::string& p = windows_path;
    if (p.size() >= 2 && p[1] == ':' && is_drive_letter(p[0])) {
        const bool rooted = p.size() > 2 && (p[2] == '\\' || p[2] == '/');
        if (rooted) return on_drive(p[0], p.substr(2));
        // "Z:PART.NCI" is in the drive's own directory, as Windows takes it.
        const std::string full = full_path_of(p);
        return full.empty() ? std::string{} : on_drive(full[0], full.substr(2));
    }
    if (!p.empty() && (p[0] == '\\' || p[0] == '/')) {
        const std::string here = query_current_directory();
        return on_drive(here.empty() ? 'Z' : here[0], p);
    }
    return with_slashes(p);
}

std::string to_windows(const std::string& native_path) {
    char best = 'Z';
    std::size_t best_length = 0;
    for (char drive = 'A'; drive <= 'Y'; ++drive) {
        const std::string root = trimmed(drive_root(drive));
        if (root.empty() || root.size() <= best_length) continue;
        const bool inside = native_path.compare(0, root.size(), root) == 0 &&
                            (native_path.size() == root.size() || native_path[root.size()] == '/');
        if (inside) {
            best = drive;
            best_length = root.size();
        }
    }
    std::string rest = native_path.substr(best_length);
    if (rest.empty() || rest.front() != '/') rest.insert(rest.begin(), '/');
    return std::string(1, best) + ":" + with_backslashes(rest);
}

std::string full_path(const std::string& windows_path) {
    if (refused("full-path", windows_path)) return {};
    return full_path_of(windows_path);
}

namespace {

std::string full_path_of(const std::string& windows_path) {
    const std::string p = with_backslashes(windows_path);
    if (p.empty()) return {};
    if (p.rfind("\\\\", 0) == 0) return p;
    const bool drive = p.size() >= 2 && p[1] == ':' && is_drive_letter(p[0]);
    const std::string rest = drive ? p.substr(2) : p;
    const bool rooted = !rest.empty() && rest[0] == '\\';
    std::string prefix;  // "X:"
    std::string path;    // below the prefix, from its root
    if (drive && rooted) {
        prefix = p.substr(0, 2);
        path = rest;
    } else {
        const std::string here = query_current_directory();
        if (drive && (here.empty() || upper(here[0]) != upper(p[0]))) {
            prefix = p.substr(0, 2);  // another drive: its root stands in for its own directory
            path = "\\" + rest;
        } else {
            if (here.empty()) return {};
            prefix = here.substr(0, 2);
            path = rooted ? rest : here.substr(2) + "\\" + rest;
        }
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('\\', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full = prefix;
    for (const std::string& part : parts) full += "\\" + part;
    // A path that names a directory keeps its trailing separator.
    if (parts.empty() || (!rest.empty() && rest.back() == '\\')) full += '\\';
    return full;
}

}  // namespace

std::string current_directory() {
    if (refused("current-directory")) return {};
    return query_current_directory();
}

}  // namespace zorb::path_map
