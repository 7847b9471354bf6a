/*
 * Gives the fuzz targets one temporary directory for the whole process, plus whole-file reads and
 * writes inside it; a write that cannot be done aborts the run.
 */
#include "fuzz_support.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace zorb_fuzz {

namespace fs = std::filesystem;

const std::string& scratch_directory() {
    // mkdtemp fills the X's in place, so pattern then names the new directory; the added '/' lets
    // callers append a bare name.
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
    // A zero size skips fwrite and leaves an empty file.
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

std::string read_scratch_file(const char* name) {
    std::string bytes;
    // A file that cannot be opened reads as an empty string, just like an empty file.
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
