// A verifier directory in a temporary folder, filled from the typical job's
// fixtures (CONFIG.INI, PART1.STP, PART1.NCI) with small edits applied. The
// verifier directory is named D:\QIRO\WQIRO and the toolpath C:\JOBS\PART1.NCI,
// as the plug-in would name them on a machine with those drives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "verifier.hpp"

namespace verifier_test {

namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string fixture(const std::string& name) {
    return read_bytes(fs::path(ZORB_FIXTURES) / "verifier" / name);
}

inline std::string with_crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

enum class File { config, setup, toolpath };

// Replaces the first `find` in one file with `replace`.
struct Edit {
    File file;
    std::string find;
    std::string replace;
};

class Job_directory {
public:
    Job_directory() {
        std::random_device random;
        root_ = fs::temp_directory_path() / ("zorb-verifier-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(verifier() / "SYSTEM");
        fs::create_directories(verifier() / "TEMP");
        fs::create_directories(verifier() / "CONTROLS");
        fs::create_directories(root_ / "JOBS");
    }
    ~Job_directory() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Job_directory(const Job_directory&) = delete;
    Job_directory& operator=(const Job_directory&) = delete;

    std::string config = fixture("CONFIG.INI");
    std::string setup = fixture("PART1.STP");
    std::string toolpath = fixture("PART1.NCI");

    void apply(const Edit& edit) {
        std::string& text = edit.file == File::config ? config : edit.file == File::setup ? setup : toolpath;
        const std::size_t at = text.find(edit.find);
        ASSERT_NE(at, std::string::npos) << "no " << edit.find;
        text.replace(at, edit.find.size(), edit.replace);
    }
    void apply(const std::vector<Edit>& edits) {
        for (const Edit& e : edits) apply(e);
    }

    // Writes the three files; an empty text leaves its file out.
    void write() const {
        if (!config.empty()) write_bytes(verifier() / "SYSTEM" / "CONFIG.INI", config);
        if (!setup.empty()) write_bytes(verifier() / "TEMP" / "PART1.STP", setup);
        if (!toolpath.empty()) write_bytes(root_ / "JOBS" / "PART1.NCI", toolpath);
    }

    fs::path verifier() const { return root_ / "QIRO" / "WQIRO"; }

    zorb::verifier::Directory directory() const {
        const fs::path jobs_drive = root_;
        return {verifier(), "D:\\QIRO\\WQIRO", [jobs_drive](const std::string& path) {
                    if (path.rfind("C:\\", 0) != 0) return fs::path();
                    std::string rest = path.substr(3);
                    for (char& c : rest)
                        if (c == '\\') c = '/';
                    return jobs_drive / rest;
                }};
    }

    zorb::verifier::Verdict verify() const {
        write();
        return zorb::verifier::verify_directory(directory());
    }

private:
    fs::path root_;
};

// Whether one of the texts holds `part`; prints them all when not.
inline ::testing::AssertionResult has_text(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "none holds \"" << part << "\":";
    for (const std::string& t : texts) failure << "\n  " << t;
    return failure;
}

}  // namespace verifier_test
