// The kind of a failed file operation, which the run tells the user apart: a
// file in use is tried again and named as in use, the others are not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.hpp"
#include "support/scratch_directory.hpp"
#include "support/held_file.hpp"

namespace fs = std::filesystem;
using zorb::platform::file_fault;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The kind of a failure; "done" when the operation succeeded.
std::string kind_of(const zorb::platform::file_outcome<>& result) {
    if (result) return "done";
    switch (result.why().fault) {
        case file_fault::missing: return "missing";
        case file_fault::read_only: return "read_only";
        case file_fault::in_use: return "in_use";
        case file_fault::other: return "other";
    }
    return "?";
}

TEST(FileFault, EachFailureKeepsItsKind) {
    scratch_directory scratch;
    write("CONFIG.INI", "SysStep = 7\n");
    write("CONFIG.TMP", "SysStep = 8\n");
    write("MARKED.INI", "kept\n");
    fs::permissions("MARKED.INI", fs::perms::owner_read, fs::perm_options::replace);
    namespace platform = zorb::platform;
    struct Case {
        const char* what;
        zorb::platform::file_outcome<> result;
        const char* kind;
    };
    const Case cases[] = {
        {"opening a file that is there", platform::try_open("CONFIG.INI"), "done"},
        {"opening a missing file", platform::try_open("NONE.INI"), "missing"},
        {"opening a file in a missing directory", platform::try_open("NONE\\CONFIG.INI"), "missing"},
        {"replacing by a missing file", platform::replace_file("NONE.TMP", "CONFIG.INI"), "missing"},
        {"replacing a file with the read-only mark", platform::replace_file("CONFIG.TMP", "MARKED.INI"),
         "read_only"},
        {"removing a missing file", platform::remove_file("NONE.INI"), "missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(kind_of(c.result), c.kind) << c.what;
    // The failure names the file the operation was for.
    EXPECT_STREQ(platform::replace_file("CONFIG.TMP", "MARKED.INI").why().path, "MARKED.INI");
    EXPECT_STREQ(platform::try_open("NONE.INI").why().path, "NONE.INI");
    // It keeps the system's own code for a trace: ERROR_FILE_NOT_FOUND on
    // Windows, ENOENT on POSIX, both 2.
    EXPECT_EQ(platform::try_open("NONE.INI").why().os_error, 2u);
    EXPECT_EQ(platform::remove_file("NONE.INI").why().os_error, 2u);
}

// Windows: a file held open without sharing is in use, whatever is tried on
// it, and free again once it is closed. POSIX answers as if nothing held it.
TEST(FileFault, AFileHeldWithoutSharingIsInUseOnWindowsOnly) {
    scratch_directory scratch;
    write("CONFIG.INI", "SysStep = 7\n");
    write("CONFIG.TMP", "SysStep = 8\n");
    namespace platform = zorb::platform;
    {
        zorb_test::held_file held("CONFIG.INI");
        ASSERT_TRUE(held.held());
#if defined(_WIN32)
        EXPECT_EQ(kind_of(platform::try_open("CONFIG.INI")), "in_use");
        EXPECT_EQ(kind_of(platform::replace_file("CONFIG.INI", "OTHER.INI")), "in_use");
        EXPECT_EQ(kind_of(platform::remove_file("CONFIG.INI")), "in_use");
        EXPECT_TRUE(fs::exists("CONFIG.INI"));
#else
        EXPECT_EQ(kind_of(platform::try_open("CONFIG.INI")), "done");
#endif
    }
#if defined(_WIN32)
    {
        // Open for reading as a program reads its settings (sharing read and
        // write, not delete): Windows refuses a move onto it as "access
        // denied", the answer a read-only file gets too, yet it is in use.
        std::ifstream reader("CONFIG.INI");
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(kind_of(platform::replace_file("CONFIG.TMP", "CONFIG.INI")), "in_use");
    }
    {
        // Held as editors, backup tools and virus scanners hold files,
        // sharing everything: opens pass, a move onto it is refused as
        // "access denied", and the file has no read-only mark: in use.
        zorb_test::held_file held("CONFIG.INI", zorb_test::held_file::sharing::all);
        ASSERT_TRUE(held.held());
        EXPECT_EQ(kind_of(platform::try_open("CONFIG.INI")), "done");
        EXPECT_EQ(kind_of(platform::replace_file("CONFIG.TMP", "CONFIG.INI")), "in_use");
        EXPECT_TRUE(fs::exists("CONFIG.TMP"));
    }
#endif
    EXPECT_EQ(kind_of(platform::try_open("CONFIG.INI")), "done");
    EXPECT_EQ(kind_of(platform::replace_file("CONFIG.TMP", "CONFIG.INI")), "done");
}

}  // namespace
