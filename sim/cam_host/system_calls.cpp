#include "system_calls.hpp"

#include <cstring>
#include <filesystem>
#include <string>

#include "files.hpp"
#include "impl.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <cerrno>

#include "path_map.hpp"
#endif

namespace zorb::cam_host {

namespace {

// A path as the transcript shows it: Windows-style and absolute.
std::string shown_path(const char* path) {
#if defined(_WIN32)
    return is_relative(path) ? windows_directory(".") + path : std::string(path);
#else
    return path_map::to_windows(std::filesystem::absolute(path).lexically_normal().string());
#endif
}

// The session whose faults apply to this call of the plug-in's; null for a
// call outside a session, for the host's own, and once the session has
// stopped (the plug-in's clean-up then passes through unwatched).
Host::Impl* watching() {
    if (HostsOwnCalls::active() || !active_host || active_host->stopped) return nullptr;
    return active_host;
}

// True when a script's fault makes this move fail (said in the transcript).
bool refused(Host::Impl& h, const std::string& from, const std::string& to) {
    for (Fault& f : h.run.faults) {
        if (f.kind != Fault::rename || !fault_names(f, to)) continue;
        ++f.seen;
        if (f.occurrence != 0 && f.seen != f.occurrence) continue;
        h.say("(fault, line %d) putting %s in place of %s fails", f.line, from.c_str(), to.c_str());
        return true;
    }
    return false;
}

// True when a script's fault makes this directory call fail (said in the
// transcript as `what` fails). A call that only asks for the size it needs
// is not counted: it fails only where every such call fails.
bool refused_call(Fault::Kind kind, bool counted, const std::string& what) {
    Host::Impl* h = watching();
    if (!h) return false;
    for (Fault& f : h->run.faults) {
        if (f.kind != kind) continue;
        if (counted) ++f.seen;
        if (f.occurrence != 0 && (!counted || f.seen != f.occurrence)) continue;
        h->say("(fault, line %d) %s fails", f.line, what.c_str());
        return true;
    }
    return false;
}

void note_move(Host::Impl& h, const std::string& from, const std::string& to) {
    const std::size_t cut = from.find_last_of("\\:");
    h.say("file put in place: %s (from %s)", to.c_str(), from.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
}

#if defined(_WIN32)
template <typename Function>
Function kernel32(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

// A wide name as the transcript shows it (in the ANSI code page).
std::string narrow(const wchar_t* wide) {
    if (!wide) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(n - 1));
    return text;
}

using move_fn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
using full_path_a_fn = DWORD(WINAPI*)(LPCSTR, DWORD, LPSTR, LPSTR*);
using full_path_w_fn = DWORD(WINAPI*)(LPCWSTR, DWORD, LPWSTR, LPWSTR*);
using current_directory_a_fn = DWORD(WINAPI*)(DWORD, LPSTR);
using current_directory_w_fn = DWORD(WINAPI*)(DWORD, LPWSTR);
using short_path_a_fn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
using short_path_w_fn = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
using enter_a_fn = BOOL(WINAPI*)(LPCSTR);
using enter_w_fn = BOOL(WINAPI*)(LPCWSTR);

move_fn real_move() {
    static const move_fn real = kernel32<move_fn>("MoveFileExA");
    return real;
}

BOOL WINAPI watched_move(LPCSTR from, LPCSTR to, DWORD flags) {
    Host::Impl* h = watching();
    if (!h || !from || !to) return real_move()(from, to, flags);
    const std::string shown_from = shown_path(from), shown_to = shown_path(to);
    if (refused(*h, shown_from, shown_to)) {
        // Refused as by a write-protected volume: "access denied" on a file
        // without the read-only mark would be a file in use.
        SetLastError(ERROR_WRITE_PROTECT);
        return FALSE;
    }
    const BOOL moved = real_move()(from, to, flags);
    if (moved) note_move(*h, shown_from, shown_to);
    return moved;
}

// The refused calls answer as Windows does for a path it cannot make or a
// directory it cannot enter.
DWORD WINAPI watched_full_path_a(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* file_part) {
    static const auto real = kernel32<full_path_a_fn>("GetFullPathNameA");
    if (refused_call(Fault::full_path, size > 0, std::string("making the full path of ") + (name ? name : ""))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return real(name, size, buffer, file_part);
}

DWORD WINAPI watched_full_path_w(LPCWSTR name, DWORD size, LPWSTR buffer, LPWSTR* file_part) {
    static const auto real = kernel32<full_path_w_fn>("GetFullPathNameW");
    if (refused_call(Fault::full_path, size > 0, "making the full path of " + narrow(name))) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return real(name, size, buffer, file_part);
}

DWORD WINAPI watched_current_directory_a(DWORD size, LPSTR buffer) {
    static const auto real = kernel32<current_directory_a_fn>("GetCurrentDirectoryA");
    if (refused_call(Fault::current_directory, size > 0, "asking for the current directory")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return real(size, buffer);
}

DWORD WINAPI watched_current_directory_w(DWORD size, LPWSTR buffer) {
    static const auto real = kernel32<current_directory_w_fn>("GetCurrentDirectoryW");
    if (refused_call(Fault::current_directory, size > 0, "asking for the current directory")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return real(size, buffer);
}

DWORD WINAPI watched_short_path_a(LPCSTR name, LPSTR buffer, DWORD size) {
    static const auto real = kernel32<short_path_a_fn>("GetShortPathNameA");
    if (refused_call(Fault::short_name, size > 0, std::string("asking for the short name of ") + (name ? name : ""))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return real(name, buffer, size);
}

DWORD WINAPI watched_short_path_w(LPCWSTR name, LPWSTR buffer, DWORD size) {
    static const auto real = kernel32<short_path_w_fn>("GetShortPathNameW");
    if (refused_call(Fault::short_name, size > 0, "asking for the short name of " + narrow(name))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return real(name, buffer, size);
}

BOOL WINAPI watched_enter_a(LPCSTR name) {
    static const auto real = kernel32<enter_a_fn>("SetCurrentDirectoryA");
    if (watching() && refused_call(Fault::enter_directory, true, "entering " + shown_path(name ? name : ""))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real(name);
}

BOOL WINAPI watched_enter_w(LPCWSTR name) {
    static const auto real = kernel32<enter_w_fn>("SetCurrentDirectoryW");
    if (watching() && refused_call(Fault::enter_directory, true, "entering " + narrow(name))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return real(name);
}

struct Watched {
    const char* name;
    void* watcher;
};

const Watched watched_calls[] = {
    {"MoveFileExA", reinterpret_cast<void*>(&watched_move)},
    {"GetFullPathNameA", reinterpret_cast<void*>(&watched_full_path_a)},
    {"GetFullPathNameW", reinterpret_cast<void*>(&watched_full_path_w)},
    {"GetCurrentDirectoryA", reinterpret_cast<void*>(&watched_current_directory_a)},
    {"GetCurrentDirectoryW", reinterpret_cast<void*>(&watched_current_directory_w)},
    {"GetShortPathNameA", reinterpret_cast<void*>(&watched_short_path_a)},
    {"GetShortPathNameW", reinterpret_cast<void*>(&watched_short_path_w)},
    {"SetCurrentDirectoryA", reinterpret_cast<void*>(&watched_enter_a)},
    {"SetCurrentDirectoryW", reinterpret_cast<void*>(&watched_enter_w)},
};

// Points the module's imports of the watched kernel32 calls at the watchers.
void redirect_imports(HMODULE module) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0 || !d->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            for (const Watched& w : watched_calls) {
                if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), w.name) != 0) continue;
                DWORD old = 0;
                if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
                slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(w.watcher);
                VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            }
        }
    }
}
#endif

}  // namespace

void watch_system_calls(void* module) {
#if defined(_WIN32)
    real_move();
    redirect_imports(module ? static_cast<HMODULE>(module) : GetModuleHandleA(nullptr));
#else
    (void)module;  // the host's rename and chdir below take every module's calls
#endif
}

}  // namespace zorb::cam_host

#if !defined(_WIN32)
// The host's program defines rename and chdir, and exports them to the
// plug-in it loads: the plug-in's calls come here, everything else passes
// through unchanged.
extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
    using rename_fn = int (*)(const char*, const char*);
    static const rename_fn real = reinterpret_cast<rename_fn>(dlsym(RTLD_NEXT, "rename"));
    using namespace zorb::cam_host;
    Host::Impl* h = watching();
    if (!h || !from || !to) return real(from, to);
    const std::string shown_from = shown_path(from), shown_to = shown_path(to);
    if (refused(*h, shown_from, shown_to)) {
        errno = EACCES;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0) note_move(*h, shown_from, shown_to);
    return result;
}

extern "C" __attribute__((visibility("default"))) int chdir(const char* path) noexcept {
    using chdir_fn = int (*)(const char*);
    static const chdir_fn real = reinterpret_cast<chdir_fn>(dlsym(RTLD_NEXT, "chdir"));
    using namespace zorb::cam_host;
    if (watching() && refused_call(Fault::enter_directory, true, "entering " + shown_path(path))) {
        errno = EACCES;
        return -1;
    }
    return real(path);
}

// The shared path map asks here before it makes a full path or tells the
// current directory (path_map.hpp).
extern "C" __attribute__((visibility("default"))) bool zorb_host_refuses(const char* call, const char* path) {
    using namespace zorb::cam_host;
    if (!call) return false;
    if (std::strcmp(call, "full-path") == 0)
        return refused_call(Fault::full_path, true, std::string("making the full path of ") + (path ? path : ""));
    if (std::strcmp(call, "current-directory") == 0)
        return refused_call(Fault::current_directory, true, "asking for the current directory");
    return false;
}
#endif
