// The POSIX stand-in for Windows paths and the platform calls built on it.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.hpp"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "path_map.hpp"
#endif

namespace fs = std::filesystem;

namespace {

// Restores the current directory when a test ends.
struct directory_guard {
    fs::path saved = fs::current_path();
    ~directory_guard() { fs::current_path(saved); }
};

TEST(Platform, DirectoryThatDoesNotFitTheBufferFails) {
    char small[4] = "xyz";
    EXPECT_FALSE(zorb::platform::current_directory(small, sizeof small));
    EXPECT_EQ(small[0], '\0');
    char big[1024];
    ASSERT_TRUE(zorb::platform::current_directory(big, sizeof big));
    EXPECT_EQ(big[1], ':');
    EXPECT_EQ(zorb::platform::current_drive(), big[0]);
}

TEST(Platform, ChangeDirectoryTakesRelativePathsWithEitherSeparator) {
    directory_guard guard;
    const fs::path base = fs::temp_directory_path() / "zorb_platform_cd";
    fs::create_directories(base / "A" / "B");
    fs::current_path(base);
    EXPECT_TRUE(zorb::platform::change_directory("A\\B"));
    EXPECT_EQ(fs::current_path().filename(), "B");
    EXPECT_TRUE(zorb::platform::change_directory(".."));
    EXPECT_TRUE(zorb::platform::change_directory("../A/B"));
    EXPECT_EQ(fs::current_path().filename(), "B");
    EXPECT_FALSE(zorb::platform::change_directory("NOWHERE"));
    fs::current_path(guard.saved);
    fs::remove_all(base);
}

// Names as the host completes them, made full in the current directory;
// Windows' own GetFullPathName under Wine, the stand-in natively.
TEST(Platform, FullPathsAreTakenInTheCurrentDirectory) {
    directory_guard guard;
    const fs::path base = fs::temp_directory_path() / "zorb_full_path";
    fs::create_directories(base / "CAM");
    fs::current_path(base / "CAM");
    char here_buffer[1024];
    ASSERT_TRUE(zorb::platform::current_directory(here_buffer, sizeof here_buffer));
    const std::string here = here_buffer;                          // ...\zorb_full_path\CAM
    const std::string up = here.substr(0, here.rfind('\\'));      // ...\zorb_full_path
    const std::string drive = here.substr(0, 2);                  // "Z:"
    struct Case {
        std::string name, full;
    };
    const Case cases[] = {
        {"JOBS\\PART.NCI", here + "\\JOBS\\PART.NCI"},
        {"..\\JOBS\\PART.NCI", up + "\\JOBS\\PART.NCI"},
        {".\\A\\.\\..\\PART.NCI", here + "\\PART.NCI"},
        {"JOBS/PART.NCI", here + "\\JOBS\\PART.NCI"},
        {"PART.NCI", here + "\\PART.NCI"},
        {here + "\\PART.NCI", here + "\\PART.NCI"},
        {here + "\\JOBS\\..\\PART.NCI", here + "\\PART.NCI"},
        {"\\JOBS\\PART.NCI", drive + "\\JOBS\\PART.NCI"},
        {drive + "\\..\\..\\PART.NCI", drive + "\\PART.NCI"},
        {drive + "PART.NCI", here + "\\PART.NCI"},
    };
    for (const Case& c : cases) {
        char full[1024] = "stale";
        EXPECT_TRUE(zorb::platform::full_path(c.name.c_str(), full, sizeof full)) << c.name;
        EXPECT_EQ(full, c.full) << c.name;
    }
    // A result that does not fit, and no name at all, give nothing.
    char small[8] = "stale";
    EXPECT_FALSE(zorb::platform::full_path("PART.NCI", small, sizeof small));
    EXPECT_STREQ(small, "");
    char none[80] = "stale";
    EXPECT_FALSE(zorb::platform::full_path("", none, sizeof none));
    EXPECT_STREQ(none, "");
    fs::current_path(guard.saved);
    fs::remove_all(base);
}

// A folder whose name the ANSI code page cannot hold (under a Russian user's
// profile, say): the full path still names the file, in its short form on
// Windows, never with "?" or a best-fit letter in it.
TEST(Platform, FullPathOfAFolderOutsideTheCodePageStillNamesTheFile) {
    directory_guard guard;
    const fs::path base = fs::temp_directory_path() / "zorb_full_path_cp";
    const fs::path folder = base / fs::path(u8"\u0418\u0432\u0430\u043d");  // Иван
    fs::create_directories(folder);
    std::ofstream(folder / "PART.NCI") << "1\n0 1. 2. 3. 10.\n";
    fs::current_path(folder);
    char full[1024];
    ASSERT_TRUE(zorb::platform::full_path("PART.NCI", full, sizeof full));
    EXPECT_EQ(std::string(full).find('?'), std::string::npos) << full;
    EXPECT_NE(zorb::platform::state_of(full), zorb::platform::path_state::missing) << full;
    fs::current_path(guard.saved);
    fs::remove_all(base);
}

// Windows: the count is of every open stream of the runtime, so a file
// opened makes it one more and closed one less. POSIX has no such count and
// answers the three standard streams.
TEST(Platform, FlushCountsTheOpenStreams) {
#if defined(_WIN32)
    const int before = zorb::platform::flush_standard_streams();
    EXPECT_GE(before, 3);
    const fs::path name = fs::temp_directory_path() / "zorb_flush_count.txt";
    std::FILE* file = std::fopen(name.string().c_str(), "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zorb::platform::flush_standard_streams(), before + 1);
    std::fclose(file);
    EXPECT_EQ(zorb::platform::flush_standard_streams(), before);
    fs::remove(name);
#else
    GTEST_SKIP() << "POSIX keeps no count of open streams";
#endif
}

#if !defined(_WIN32)

struct drive_env {
    explicit drive_env(const std::string& root) { ::setenv("ZORB_DRIVE_D", root.c_str(), 1); }
    ~drive_env() { ::unsetenv("ZORB_DRIVE_D"); }
};

TEST(PathMap, WindowsPathsMapToNativeOnes) {
    drive_env d("/tmp/qiro-drive");
    struct Case {
        const char* windows;
        const char* native;
    };
    const Case cases[] = {
        {"Z:\\tmp\\x", "/tmp/x"},
        {"z:/tmp/x", "/tmp/x"},
        {"Z:\\", "/"},
        {"D:\\QIRO\\WQIRO", "/tmp/qiro-drive/QIRO/WQIRO"},
        {"d:\\QIRO/WQIRO\\SYSTEM\\", "/tmp/qiro-drive/QIRO/WQIRO/SYSTEM/"},
        {"TEMP\\PART1.STP", "TEMP/PART1.STP"},
        {"..\\up", "../up"},
        {"zorb.prm", "zorb.prm"},
        {"Q:\\unmapped", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(zorb::path_map::to_native(c.windows), c.native) << c.windows;
}

TEST(PathMap, FullPathsOnAnotherDriveAndSharesAreTheirOwn) {
    // The current directory is on Z: here; D:'s own directory is not known,
    // so its root stands in, and a share has no current directory at all.
    EXPECT_EQ(zorb::path_map::full_path("D:JOBS\\..\\PART.NCI"), "D:\\PART.NCI");
    EXPECT_EQ(zorb::path_map::full_path("\\\\server\\share\\PART.NCI"), "\\\\server\\share\\PART.NCI");
    EXPECT_EQ(zorb::path_map::full_path("Z:\\tmp\\JOBS\\"), "Z:\\tmp\\JOBS\\");
}

// "Z:PART.NCI" is in Z:'s own directory, the current one when that is on
// Z:, as Windows takes it; for the host's files and the plug-in's alike.
TEST(PathMap, DriveRelativePathsAreInThatDrivesDirectory) {
    directory_guard guard;
    const fs::path base = fs::temp_directory_path() / "zorb_drive_relative";
    fs::create_directories(base / "CAM" / "JOBS");
    const fs::path root = fs::temp_directory_path() / "zorb_drive_relative_d";
    fs::create_directories(root);
    drive_env d(root.string());
    fs::current_path(base / "CAM");
    const std::string here = (base / "CAM").string();
    struct Case {
        const char* windows;
        std::string native;
    };
    const Case cases[] = {
        {"Z:PART.NCI", here + "/PART.NCI"},
        {"z:JOBS\\PART.NCI", here + "/JOBS/PART.NCI"},
        {"Z:..\\PART.NCI", (base / "PART.NCI").string()},
        {"Z:", here},
        {"D:PART.NCI", (root / "PART.NCI").string()},  // D:'s own directory is its root
        {"Q:PART.NCI", ""},
    };
    for (const Case& c : cases) {
        const std::string native = zorb::path_map::to_native(c.windows);
        EXPECT_EQ(native.empty() ? native : fs::path(native).lexically_normal().string(), c.native) << c.windows;
    }
    std::ofstream(base / "CAM" / "PART.NCI") << "1\n0 1. 2. 3. 10.\n";
    EXPECT_EQ(zorb::platform::state_of("Z:PART.NCI"), zorb::platform::path_state::present);
    fs::current_path(guard.saved);
    fs::remove_all(base);
    fs::remove_all(root);
}

TEST(PathMap, NativePathsTakeTheLongestMappedDrive) {
    drive_env d("/tmp/qiro-drive/");
    struct Case {
        const char* native;
        const char* windows;
    };
    const Case cases[] = {
        {"/tmp/x", "Z:\\tmp\\x"},
        {"/", "Z:\\"},
        {"/tmp/qiro-drive", "D:\\"},
        {"/tmp/qiro-drive/QIRO/WQIRO", "D:\\QIRO\\WQIRO"},
        {"/tmp/qiro-drive2/x", "Z:\\tmp\\qiro-drive2\\x"},
    };
    for (const auto& c : cases) EXPECT_EQ(zorb::path_map::to_windows(c.native), c.windows) << c.native;
}

TEST(PathMap, CurrentDirectoryOnAMappedDriveReadsAsThatDrive) {
    directory_guard guard;
    const fs::path root = fs::temp_directory_path() / "zorb_drive_d";
    fs::create_directories(root / "QIRO" / "WQIRO");
    drive_env d(root.string());
    fs::current_path(root / "QIRO");
    char here[80];
    ASSERT_TRUE(zorb::platform::current_directory(here, sizeof here));
    EXPECT_STREQ(here, "D:\\QIRO");
    EXPECT_EQ(zorb::platform::current_drive(), 'D');
    EXPECT_TRUE(zorb::platform::change_directory("WQIRO"));
    EXPECT_TRUE(zorb::platform::change_directory("D:\\QIRO"));
    EXPECT_EQ(fs::current_path(), root / "QIRO");
    // Rooted without a drive: the current drive's root.
    EXPECT_EQ(zorb::path_map::to_native("\\QIRO\\x"), (root / "QIRO" / "x").string());
    fs::current_path(guard.saved);
    fs::remove_all(root);
}

TEST(Platform, StartedProgramRunsDetachedFromTheCurrentDirectory) {
    directory_guard guard;
    const fs::path dir = fs::temp_directory_path() / "zorb_start";
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        std::ofstream script(dir / "WQIRO.EXE");
        script << "#!/bin/sh\necho started > ran.txt\n";
    }
    fs::permissions(dir / "WQIRO.EXE", fs::perms::owner_all);
    fs::current_path(dir);

    const zorb::platform::file_outcome<> missing = zorb::platform::start_program("MISSING.EXE");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.why().os_error, 2u);  // ENOENT, as WinExec's ERROR_FILE_NOT_FOUND
    EXPECT_STREQ(missing.why().path, "MISSING.EXE");
    EXPECT_TRUE(zorb::platform::start_program("WQIRO.EXE"));
    for (int i = 0; i < 200 && !fs::exists(dir / "ran.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(dir / "ran.txt"));
    // Nothing is left for us to reap.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    fs::current_path(guard.saved);
    fs::remove_all(dir);
}

#endif

}  // namespace
