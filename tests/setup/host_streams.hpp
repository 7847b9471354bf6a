// The host's standard stream routines bound to the C library's, and a
// temporary working directory, for tests that write real files. fopen takes
// Windows-style paths: on POSIX they go through the drive mapping.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "host/services.hpp"
#ifndef _WIN32
#include "path_map.hpp"
#endif

namespace zorb_test {

inline std::FILE* open_mapped(const char* path, const char* mode) {
#ifdef _WIN32
    return std::fopen(path, mode);
#else
    const std::string native = zorb::path_map::to_native(path);
    return native.empty() ? nullptr : std::fopen(native.c_str(), mode);
#endif
}

template <class Fn>
zorb::contract::word_t address_of(Fn* routine) {
    return reinterpret_cast<zorb::contract::word_t>(routine);
}

inline void bind_standard_streams() {
    namespace word = zorb::contract::word;
    auto& words = zorb::host::bindings();
    words[word::fopen] = address_of(&open_mapped);
    words[word::fclose] = address_of(&std::fclose);
    words[word::fgets] = address_of(&std::fgets);
    words[word::feof] = address_of(&std::feof);
    words[word::fprintf] = address_of(&std::fprintf);
    words[word::sprintf] = address_of(&std::sprintf);
    words[word::sscanf] = address_of(&std::sscanf);
}

// A fresh directory that is the current directory for the object's life.
class scratch_directory {
public:
    scratch_directory() {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("zorb_files_" + std::to_string(seed()));
        } while (std::filesystem::exists(path_));
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~scratch_directory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A file's text as the platform's text mode reads it (CR LF becomes LF on
// Windows); empty when it cannot be read.
inline std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file's bytes, unchanged.
inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The bytes a text-mode write of text puts on disk: CR LF line ends on
// Windows, the text itself elsewhere.
inline std::string on_disk(const std::string& text) {
#ifdef _WIN32
    std::string bytes;
    for (char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
#else
    return text;
#endif
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
}

inline std::string fixture(const char* relative) {
    return read_text(std::filesystem::path(ZORB_FIXTURES) / relative);
}

}  // namespace zorb_test
