#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/services.hpp"

namespace zorb_fuzz {

namespace {

namespace fs = std::filesystem;
using zorb::contract::word_t;

std::uint8_t file_exists(const char* path) {
    std::error_code error;
    return fs::is_regular_file(path, error) ? 1 : 0;
}

std::string& open_file_directory() {
    static std::string directory;
    return directory;
}

std::FILE* open_file(const char* directory, const char* name, const char* mode, std::uint8_t* ok) {
    const std::string where = directory[0] == '\0' ? open_file_directory() : std::string(directory);
    std::FILE* f = std::fopen((where + name).c_str(), mode);
    *ok = f != nullptr;
    return f;
}

void nothing() {}
void prompt_id(std::int32_t) {}
void show_dialog(zorb::contract::dialog_handle, std::int32_t) {}
void show_message(std::int32_t, const char*) {}
std::uint8_t inches = 0;

template <class F>
void bind(std::size_t word, F* f) {
    zorb::host::bindings()[word] = reinterpret_cast<word_t>(f);
}

}  // namespace

void bind_services() {
    namespace w = zorb::contract::word;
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

const std::string& scratch_directory() {
    static const std::string directory = [] {
        std::string pattern = (fs::temp_directory_path() / "zfz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern + "/";
    }();
    return directory;
}

std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_directory() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

std::string read_scratch_file(const char* name) {
    std::string bytes;
    if (std::FILE* f = std::fopen((scratch_directory() + name).c_str(), "rb")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) != 0) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace zorb_fuzz
