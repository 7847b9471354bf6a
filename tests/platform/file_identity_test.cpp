// Telling files apart, and naming and keeping the current directory whatever
// its letters: what the run relies on to give Qiro the chosen file and to
// come back home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.hpp"
#include "support/scratch_directory.hpp"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(FileIdentity, TwoPathsNameTheSameFileOnlyWhenTheyOpenIt) {
    scratch_directory scratch;
    fs::create_directory("JOBS");
    write("JOBS/PART.NCI", "same bytes\n");
    write("JOBS/COPY.NCI", "same bytes\n");
    write("JOBS/BRACKET 1018 rev A.NCI", "x\n");
    fs::create_hard_link("JOBS/PART.NCI", "JOBS/LINK.NCI");
    char here[256];
    ASSERT_TRUE(zorb::platform::current_directory(here, sizeof here));
    const std::string absolute = std::string(here) + "\\JOBS\\PART.NCI";

    zorb::platform::file_identity part{};
    ASSERT_TRUE(zorb::platform::identify_file("JOBS\\PART.NCI", part));
    struct Case {
        const char* what;
        std::string path;
        bool opens;
        bool same;
    };
    const Case cases[] = {
        {"the same file by its full path", absolute, true, true},
        {"the same file by a hard link", "JOBS\\LINK.NCI", true, true},
        {"another file with the same bytes", "JOBS\\COPY.NCI", true, false},
        {"a directory opens no file", "JOBS", false, false},
        {"a missing file", "JOBS\\NONE.NCI", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorb::platform::file_identity other{};
        EXPECT_EQ(zorb::platform::identify_file(c.path.c_str(), other), c.opens);
        if (c.opens) {
            EXPECT_EQ(other == part, c.same);
        }
    }

    // Windows: a short name opens the file it belongs to.
    char short_form[256];
    if (zorb::platform::short_path("JOBS\\BRACKET 1018 rev A.NCI", short_form, sizeof short_form)) {
        zorb::platform::file_identity by_long{}, by_short{};
        ASSERT_TRUE(zorb::platform::identify_file("JOBS\\BRACKET 1018 rev A.NCI", by_long));
        ASSERT_TRUE(zorb::platform::identify_file(short_form, by_short)) << short_form;
        EXPECT_EQ(by_long, by_short);
        EXPECT_FALSE(by_long == part);
    }
}

// A directory named in letters outside the ASCII range (Cyrillic: outside
// the Western code page, so on Windows it comes back in its short form,
// plain ASCII): the name given enters that directory, and a saved directory
// is entered again from anywhere.
TEST(CurrentDirectory, NamedSoThatTheNameEntersItAndKeptWhole) {
    scratch_directory scratch;
    const fs::path folder = scratch.root / fs::path(u8"\u0418\u0432\u0430\u043d") / "WQIRO";
    fs::create_directories(folder);
    fs::current_path(folder);

    zorb::platform::saved_directory home{};
    ASSERT_TRUE(zorb::platform::save_current_directory(home));
    char name[256];
    const zorb::platform::directory_name got = zorb::platform::current_directory_named(name, sizeof name);
    ASSERT_TRUE(got == zorb::platform::directory_name::exact || got == zorb::platform::directory_name::short_form)
        << static_cast<int>(got);
    if (got == zorb::platform::directory_name::short_form) {
        for (const char* p = name; *p; ++p) EXPECT_LT(static_cast<unsigned char>(*p), 0x80u) << name;
    }

    fs::current_path(scratch.root);
    ASSERT_TRUE(zorb::platform::change_directory(name)) << name;
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));

    fs::current_path(scratch.root);
    ASSERT_TRUE(zorb::platform::restore_directory(home));
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));

    zorb::platform::saved_directory nothing{};
    EXPECT_FALSE(zorb::platform::restore_directory(nothing));
}

}  // namespace
