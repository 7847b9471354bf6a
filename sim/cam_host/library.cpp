// Loads the plug-in by path and finds its exports.
#include "cam_host.hpp"
#include "system_calls.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zorb::cam_host {

namespace {

#if defined(_WIN32)
// Returns null on failure, with the Windows error code from GetLastError in the message;
// Library::load takes that as its refusal.
void* open_library(const std::string& path, std::string& error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(module);
}
void* find(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void close_library(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* open_library(const std::string& path, std::string& error) {
    // A bare name would be searched on the library path; the host means a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW binds every symbol at load, so a plug-in with an unresolved import fails here
    // instead of in mid-session. RTLD_LOCAL keeps its symbols from resolving later loads.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) error = "cannot load " + path + ": " + dlerror();
    return handle;
}
void* find(void* handle, const char* name) { return dlsym(handle, name); }
void close_library(void* handle) { dlclose(handle); }
#endif

}  // namespace

// Returns null, with error set, when the file cannot be opened or any of the four exports is
// missing. In the second case the partly built Library is destroyed on return, and its destructor
// closes the handle.
std::unique_ptr<Library> Library::load(const std::string& path, std::string& error) {
    void* handle = open_library(path, error);
    if (!handle) return nullptr;
    watch_system_calls(handle);
    std::unique_ptr<Library> library(new Library);
    library->handle_ = handle;
    Plugin& p = library->plugin_;
    p.m_main = reinterpret_cast<contract::m_main_fn*>(find(handle, "m_main"));
    // The callback is accepted under either spelling, with or without a leading underscore.
    void* callback = find(handle, "fncb_zorb");
    if (!callback) callback = find(handle, "_fncb_zorb");
    p.item_callback = reinterpret_cast<contract::item_callback_fn*>(callback);
    p.dlg_string = static_cast<char*>(find(handle, "dlg_string"));
    p.dlg_real = static_cast<double*>(find(handle, "dlg_real"));
    // Checked in this order, so the error names the first missing export.
    const std::pair<const char*, bool> exports[] = {
        {"m_main", p.m_main != nullptr},
        {"fncb_zorb", p.item_callback != nullptr},
        {"dlg_string", p.dlg_string != nullptr},
        {"dlg_real", p.dlg_real != nullptr},
    };
    for (const auto& [name, found] : exports) {
        if (!found) {
            error = path + " does not export " + name;
            return nullptr;
        }
    }
    return library;
}

// A Library whose handle was never set closes nothing.
Library::~Library() {
    if (handle_) close_library(handle_);
}

}  // namespace zorb::cam_host
