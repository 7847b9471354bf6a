// A host with its own temporary work directory, and the fake plug-in reset.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "cam_host.hpp"
#include "fake_plugin.hpp"

// Each test starts with the fake plug-in's globals reset and gets a new work directory with
// tracing on; TearDown resets the globals again and removes the directory.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Short: the host's path buffers hold 79 characters.
        const std::string test = std::string(info->test_suite_name()) + "." + info->name();
        char name[32];
        // The mask keeps 32 bits, so the name is "zh" plus exactly eight hex digits whatever the
        // width of size_t.
        std::snprintf(name, sizeof name, "zh%08zx", std::hash<std::string>{}(test) & 0xFFFFFFFFu);
        dir_ = std::filesystem::temp_directory_path() / name;
        // The directory is removed first so files left by an earlier run of the same test do not
        // carry over.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        host_.set_work_directory(dir_.string());
        host_.enable_trace(true);
    }
    void TearDown() override {
        fake::reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Loads the script (failing the test on a script error) and runs it.
    zorb::cam_host::RunResult run(const std::string& script) {
        // Error messages quote the script by this name together with its line, as in
        // "test.session:1:".
        EXPECT_TRUE(host_.load_script_text(script, "test.session")) << host_.error();
        return host_.run(fake::plugin());
    }

    void write_file(const std::string& name, const std::string& text) {
        // The file is written in binary, so text is stored byte for byte; the \r\n in the NCI test
        // reaches the host as written.
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read_file(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool transcript_has(const std::string& text) const {
        for (const auto& line : host_.transcript())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    zorb::cam_host::Host host_;
};
