#include "direct_host.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// fopen on the path the plug-in names. Natively, a Windows-style path on Z:
// (how the POSIX platform layer shows the file system) or with backslashes
// is made native first, without allocating.
std::FILE* open_stream(const char* path, const char* mode) {
#if defined(_WIN32)
    return std::fopen(path, mode);
#else
    char native[4096];
    const char* from = path;
    if ((from[0] == 'Z' || from[0] == 'z') && from[1] == ':') from += 2;
    std::size_t n = 0;
    for (; from[n] != '\0' && n + 1 < sizeof native; ++n) native[n] = from[n] == '\\' ? '/' : from[n];
    if (from[n] != '\0') return nullptr;
    native[n] = '\0';
    return std::fopen(native, mode);
#endif
}

// The host's split: directory (up to the last separator or drive colon, kept),
// name, extension with its point; each cut to the host's part size.
void split_path(const char* path, char* directory, char* name, char* extension) {
    const std::size_t length = std::strlen(path);
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') name_start = i + 1;
    std::size_t dot = length;
    for (std::size_t i = name_start; i < length; ++i)
        if (path[i] == '.') dot = i;
    const auto part = [](char* to, std::size_t size, const char* from, std::size_t count) {
        const std::size_t n = count < size - 1 ? count : size - 1;
        std::memcpy(to, from, n);
        to[n] = '\0';
    };
    part(directory, contract::path_size, path, name_start);
    part(name, contract::name_part_size, path + name_start, dot - name_start);
    part(extension, contract::ext_part_size, path + dot, length - dot);
}

void make_vector(double x, double y, double* vector) {
    vector[0] = x;
    vector[1] = y;
}
double vector_angle(const double* vector) { return std::atan2(vector[1], vector[0]); }

// The host's NCI file and the views (only the top view, the identity).
char nci_name[contract::path_size];
std::int16_t view_number = 0;
double view_table[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void nothing() {}
void show_prompt(const char*) {}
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
    bind(w::fopen, &open_stream);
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
    bind(w::show_prompt, &show_prompt);
    bind(w::wait_key, &nothing);
    bind(w::split_path, &split_path);
    bind(w::make_vector, &make_vector);
    bind(w::vector_angle, &vector_angle);
    bind(w::nci_name, nci_name);
    bind(w::view_number, &view_number);
    bind(w::view_table, view_table);
}

void set_nci_name(const char* path) {
    std::snprintf(nci_name, sizeof nci_name, "%s", path);
}

void set_open_file_directory(const std::string& directory) { open_file_directory() = directory; }

}  // namespace zorb::direct_host
