// A fresh directory of the running test's own below the temporary directory,
// current while it lives: CTest runs the cases of one file side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

struct scratch_directory {
    std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::path root = std::filesystem::temp_directory_path() / test_folder_name();

    scratch_directory() {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
    }
    ~scratch_directory() {
        namespace fs = std::filesystem;
        fs::current_path(saved);
        // Windows removes no file with the read-only mark.
        std::error_code ignored;
        for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end; it.increment(ignored))
            fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

private:
    static std::string test_folder_name() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("zorb-") + test->test_suite_name() + "-" + test->name();
    }
};
