#include "direct_host.hpp"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "host/services.hpp"

namespace zorb::direct_host {

namespace {

using contract::word_t;

// The services allocate nothing, so that a benchmark's heap count is the
// plug-in's alone.
std::uint8_t file_exists(const char* path) {
    struct stat status {};
    return ::stat(path, &status) == 0 && S_ISREG(status.st_mode) ? 1 : 0;
}

std::string& open_file_directory() {
    static std::string directory;
    return directory;
}

std::FILE* open_file(const char* directory, const char* name, const char* mode, std::uint8_t* ok) {
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s%s",
                                directory[0] == '\0' ? open_file_directory().c_str() : directory, name);
    std::FILE* f = n >= 0 && static_cast<std::size_t>(n) < sizeof path ? std::fopen(path, mode) : nullptr;
    *ok = f != nullptr;
    return f;
}

void nothing() {}
void prompt_id(std::int32_t) {}
void show_dialog(contract::dialog_handle, std::int32_t) {}
void show_message(std::int32_t, const char*) {}
std::uint8_t inches = 0;

template <class F>
void bind(std::size_t word, F* f) {
    host::bindings()[word] = reinterpret_cast<word_t>(f);
}

}  // namespace

void bind_services() {
    namespace w = contract::word;
    bind(w::fopen, &std::fopen);
    bind(w::fgets, &std::fgets);
    bind(w::feof, &std::feof);
    bind(w::fprintf, &std::fprintf);
    bind(w::fread, &std::fread);
    bind(w::fwrite, &std::fwrite);
    bind(w::fclose, &std::fclose);
    bind(w::sscanf, &std::sscanf);
    bind(w::file_exists, &file_exists);
    bind(w::open_file, &open_file);
    bind(w::clear_prompt, &nothing);
    bind(w::show_prompt_id, &prompt_id);
    bind(w::show_dialog, &show_dialog);
    bind(w::show_message, &show_message);
    bind(w::metric_flag, &inches);
}

void set_open_file_directory(const std::string& directory) { open_file_directory() = directory; }

}  // namespace zorb::direct_host
