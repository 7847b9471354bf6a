/*
 * Intercepts the file renames a loaded plug-in makes, so that each successful move is written to
 * the active host's transcript and a script's rename fault can make a chosen move fail. On Windows
 * the module's import slots for MoveFileExA are pointed at watched_move, which calls kernel32's
 * own function through real_move; on POSIX this program defines rename and reaches the C library's
 * through RTLD_NEXT. Both paths pass straight through when no session is active, convert both
 * names to Windows form with shown_path, ask refused before moving, and call note_move only after
 * the move succeeded.
 */
#include "file_moves.hpp"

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
    // Relative names are prefixed with the current directory in Windows form, which already ends
    // with a backslash.
    return is_relative(path) ? windows_directory(".") + path : std::string(path);
#else
    // Relative POSIX paths are made absolute against the current directory and normalised before
    // the drive mapping gives their Windows form.
    return path_map::to_windows(std::filesystem::absolute(path).lexically_normal().string());
#endif
}

// True when a script's fault makes this move fail (said in the transcript).
bool refused(Host::Impl& h, const std::string& from, const std::string& to) {
    // Each rename fault naming the target counts the move, even when an earlier fault did not
    // fire. Occurrence 0 fails every matching move and occurrence n only the nth. Example:
    // occurrence 2 lets the first move onto the file through, fails the second and lets a third
    // through. The first fault that fires decides.
    for (Fault& f : h.run.faults) {
        if (f.kind != Fault::rename || !fault_names(f, to)) continue;
        ++f.seen;
        if (f.occurrence != 0 && f.seen != f.occurrence) continue;
        h.say("(fault, line %d) putting %s in place of %s fails", f.line, from.c_str(), to.c_str());
        return true;
    }
    return false;
}

void note_move(Host::Impl& h, const std::string& from, const std::string& to) {
    // Only the source's name part, after its last backslash or colon, is shown; the target is
    // shown in full.
    const std::size_t cut = from.find_last_of("\\:");
    h.say("file put in place: %s (from %s)", to.c_str(), from.substr(cut == std::string::npos ? 0 : cut + 1).c_str());
}

#if defined(_WIN32)
using move_fn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);

move_fn real_move() {
    // Looked up once from kernel32 itself rather than through the import table, so it still
    // reaches the real function after the module's slot points at watched_move.
    static const move_fn real =
        reinterpret_cast<move_fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "MoveFileExA")));
    return real;
}

BOOL WINAPI watched_move(LPCSTR from, LPCSTR to, DWORD flags) {
    Host::Impl* h = active_host;
    // Outside a session, or with a null name, the call goes through untouched.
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

// Points the module's import of kernel32's MoveFileExA at watched_move.
void redirect_imports(HMODULE module) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return;
    // The descriptor list ends with an entry whose Name is zero; only kernel32 entries that have a
    // name table can be matched by function name.
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
        if (_stricmp(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0 || !d->OriginalFirstThunk)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // Imports by ordinal carry no name to compare and are left alone.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "MoveFileExA") != 0) continue;
            DWORD old = 0;
            // The slot may lie in read-only memory, so it is made writable for the one store and
            // its old protection is then restored; a slot that cannot be unprotected keeps its
            // original target.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) continue;
            slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(&watched_move);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        }
    }
}
#endif

}  // namespace

void watch_file_moves(void* module) {
#if defined(_WIN32)
    // Resolves the real function before any slot is redirected.
    real_move();
    // Null means the program's own module, whose imports the linked-in plug-in shares.
    redirect_imports(module ? static_cast<HMODULE>(module) : GetModuleHandleA(nullptr));
#else
    (void)module;  // the host's rename below takes every module's calls
#endif
}

}  // namespace zorb::cam_host

#if !defined(_WIN32)
// The host's program defines rename, and exports it to the plug-in it loads:
// the plug-in's moves come here, everything else passes through unchanged.
extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) noexcept {
    using rename_fn = int (*)(const char*, const char*);
    // RTLD_NEXT skips this definition, so this reaches the rename the C library provides.
    static const rename_fn real = reinterpret_cast<rename_fn>(dlsym(RTLD_NEXT, "rename"));
    using namespace zorb::cam_host;
    Host::Impl* h = active_host;
    if (!h || !from || !to) return real(from, to);
    const std::string shown_from = shown_path(from), shown_to = shown_path(to);
    if (refused(*h, shown_from, shown_to)) {
        // A refused move fails the way rename does on a permission error: it returns -1 with errno
        // set to EACCES.
        errno = EACCES;
        return -1;
    }
    const int result = real(from, to);
    if (result == 0) note_move(*h, shown_from, shown_to);
    return result;
}
#endif
