// The host's file services: path parts, name completion, the chooser, and
// the faults a script puts on files.
#include <cstring>
#include <vector>

#include "files.hpp"
#include "host_fixture.hpp"

namespace {

using namespace zorb;

// Each buffer is filled with '#' and has eight spare bytes, so any write past its size would show
// as a lost '#'. The extension starts at the last dot after the last separator: a.b.nci gives the
// name a.b, and C:\A.B\PART has no extension. A drive prefix counts as directory. Parts that are
// too long are cut, so the 17-character name keeps 15 characters and .EXTENSION becomes .EXTENS.
TEST(SplitPath, PartsAreCutToTheirBuffers) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    // This path is 94 characters long: "C:\" is 3, the Ds are 90 and the final backslash is 1.
    // Only the first 79 characters are kept as the directory, and no name or extension is found.
    const std::string long_dir = "C:\\" + std::string(90, 'D') + "\\";
    const Case cases[] = {
        {"C:\\JOBS\\NC\\PART1.NCI", "C:\\JOBS\\NC\\", "PART1", ".NCI"},
        {"PART1.NCI", "", "PART1", ".NCI"},
        {"PART1", "", "PART1", ""},
        {"C:PART1.NCI", "C:", "PART1", ".NCI"},
        {"Z:/tmp/job/a.b.nci", "Z:/tmp/job/", "a.b", ".nci"},
        {"C:\\A.B\\PART", "C:\\A.B\\", "PART", ""},
        {"C:\\NC\\", "C:\\NC\\", "", ""},
        {"", "", "", ""},
        {"C:\\NC\\A_NAME_OF_TWENTY_.NCI", "C:\\NC\\", "A_NAME_OF_TWENT", ".NCI"},
        {"C:\\NC\\PART.EXTENSION", "C:\\NC\\", "PART", ".EXTENS"},
        {long_dir.c_str(), "", "", ""},  // directory checked below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char directory[contract::path_size + 8], name[contract::name_part_size + 8], extension[contract::ext_part_size + 8];
        std::memset(directory, '#', sizeof directory);
        std::memset(name, '#', sizeof name);
        std::memset(extension, '#', sizeof extension);
        cam_host::split_path(c.path, directory, name, extension);
        // The pointers are compared: only the long_dir case shares this c_str.
        if (c.path == long_dir.c_str()) {
            EXPECT_EQ(std::string(directory), long_dir.substr(0, 79));
        } else {
            EXPECT_STREQ(directory, c.directory);
        }
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(extension, c.extension);
        // Nothing is written past each buffer's size.
        EXPECT_EQ(directory[contract::path_size], '#');
        EXPECT_EQ(name[contract::name_part_size], '#');
        EXPECT_EQ(extension[contract::ext_part_size], '#');
    }
}

TEST(CompleteFileName, AddsWhatTheTypedTextLacks) {
    struct Case {
        const char* typed;
        const char* directory;
        const char* extension;
        const char* completed;
    };
    const Case cases[] = {
        {"PART2", "C:\\NC\\", ".NCI", "C:\\NC\\PART2.NCI"},
        {"PART2.TXT", "C:\\NC\\", ".NCI", "C:\\NC\\PART2.TXT"},
        {"D:\\X\\PART2", "C:\\NC\\", ".NCI", "D:\\X\\PART2.NCI"},
        {"D:\\X\\PART2.NCI", "C:\\NC\\", ".NCI", "D:\\X\\PART2.NCI"},
        {"SUB\\PART2", "C:\\NC\\", ".NCI", "SUB\\PART2.NCI"},
        {"  PART2  ", "C:\\NC\\", ".NCI", "C:\\NC\\PART2.NCI"},
        {"PART2", "C:\\NC", "NCI", "C:\\NC\\PART2.NCI"},
        {"PART2", "", ".NCI", "PART2.NCI"},
        {"PART2", "C:\\NC\\", "", "C:\\NC\\PART2"},
        {"C:\\A.B\\PART2", "C:\\NC\\", ".NCI", "C:\\A.B\\PART2.NCI"},
        {"", "C:\\NC\\", ".NCI", ""},
        {"   ", "C:\\NC\\", ".NCI", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        char name[contract::dialog_string_size];
        // The name is completed in place within sizeof name, so the typed text is first copied
        // into a buffer of full dialog size.
        std::snprintf(name, sizeof name, "%s", c.typed);
        cam_host::complete_file_name(name, sizeof name, c.directory, c.extension);
        EXPECT_STREQ(name, c.completed);
    }
}

// 1020 Ns plus the directory and the extension exceed the limit. The result keeps the "C:\NC\"
// prefix and is cut to dialog_string_size - 1 characters plus the terminator, and the byte just
// past the limit keeps its '#'.
TEST(CompleteFileName, ALongResultIsCutAndTerminated) {
    char name[contract::dialog_string_size + 1];
    std::memset(name, 'N', 1020);
    name[1020] = '\0';
    name[contract::dialog_string_size] = '#';
    cam_host::complete_file_name(name, contract::dialog_string_size, "C:\\NC\\", ".NCI");
    EXPECT_EQ(std::strlen(name), contract::dialog_string_size - 1);
    EXPECT_EQ(std::string(name).substr(0, 6), "C:\\NC\\");
    EXPECT_EQ(name[contract::dialog_string_size], '#');
}

TEST(FaultNames, BareNamesMatchInAnyDirectoryPathsMatchWhole) {
    struct Case {
        const char* fault;
        const char* path;
        bool named;
    };
    const Case cases[] = {
        {"*", "C:\\ANY\\THING", true},
        {"zorb.prm", "zorb.prm", true},
        {"zorb.prm", "C:\\WORK\\ZORB.PRM", true},
        {"zorb.prm", "C:\\WORK\\zorb.prm.bak", false},
        {"C:\\WQIRO\\SYSTEM\\CONFIG.INI", "c:/wqiro/system/config.ini", true},
        {"C:\\WQIRO\\SYSTEM\\CONFIG.INI", "D:\\WQIRO\\SYSTEM\\CONFIG.INI", false},
        {"CONFIG.INI", "SYSTEM\\CONFIG.INI", true},
    };
    for (const Case& c : cases) {
        cam_host::Fault f;
        f.file = c.fault;
        EXPECT_EQ(cam_host::fault_names(f, c.path), c.named) << c.fault << " / " << c.path;
    }
}

using FileServices = HostTest;

// An empty directory argument makes open_file look in the work directory the fixture set up;
// file_exists reports 1 or 0.
TEST_F(FileServices, OpenFileResolvesAnEmptyDirectoryInTheWorkDirectory) {
    write_file("zorb.prm", "0123456789");
    static char got[16];
    static std::uint8_t ok, exists, missing;
    fake::session = [] {
        exists = fake::file_exists("zorb.prm");
        missing = fake::file_exists("nothing.prm");
        std::FILE* f = fake::open_file("", "zorb.prm", "rb", &ok);
        // got has 16 bytes and is zeroed, so the ten bytes read are followed by a terminator.
        std::memset(got, 0, sizeof got);
        fake::fread(got, 1, 10, f);
        fake::fclose(f);
    };
    const auto result = run("");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(ok, 1);
    EXPECT_STREQ(got, "0123456789");
}

// Each fault hits only its own file and kind of operation. open-write fails only when zorb.prm is
// opened for writing. The write fault names OTHER.TXT but still hits other.txt, since case is
// ignored. A failed write makes fprintf negative and fwrite 0, so nothing reaches the file, and
// the failed close returns EOF.
TEST_F(FileServices, FaultsFailTheNamedFileOrKindOfOperation) {
    write_file("zorb.prm", "x");
    static std::uint8_t read_ok, write_ok, other_ok;
    static int printed, closed;
    static std::size_t written;
    fake::session = [] {
        std::FILE* r = fake::open_file("", "zorb.prm", "rb", &read_ok);
        if (r) fake::fclose(r);
        std::FILE* w = fake::open_file("", "zorb.prm", "wb", &write_ok);
        if (w) fake::fclose(w);
        std::FILE* o = fake::fopen("other.txt", "wt");
        other_ok = o != nullptr;
        printed = fake::fprintf(o, "%d\n", 42);
        written = fake::fwrite("abc", 1, 3, o);
        closed = fake::fclose(o);
    };
    const auto result = run(R"(
        fail open-write zorb.prm
        fail write OTHER.TXT
        fail close other.txt
    )");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(read_ok, 1);   // reading is not the faulted kind
    EXPECT_EQ(write_ok, 0);
    EXPECT_EQ(other_ok, 1);  // opening other.txt works; writing it does not
    EXPECT_LT(printed, 0);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(closed, EOF);
    EXPECT_EQ(read_file("other.txt"), "");
    EXPECT_TRUE(transcript_has("(fault, line 2) opening zorb.prm with \"wb\" fails"));
}

// A trailing count makes the fault strike only that occurrence. The 2nd opening of JOB.NCI for
// reading fails while the 1st and 3rd succeed. The 5th write to OUT.TXT is the second print on the
// second stream, and only the 1st close fails.
TEST_F(FileServices, AFaultWithACountStrikesOnlyThatOperation) {
    write_file("JOB.NCI", "1\n");
    static std::vector<int> opened;
    static std::vector<int> printed;
    static int closes[2];
    // The vectors are static, so they are cleared at the start instead of keeping values from an
    // earlier run in the same process.
    opened.clear();
    printed.clear();
    fake::session = [] {
        for (int i = 0; i < 3; ++i) {
            std::FILE* f = fake::fopen("JOB.NCI", "r");
            opened.push_back(f != nullptr);
            if (f) fake::fclose(f);
        }
        for (int k = 0; k < 2; ++k) {
            std::FILE* o = fake::fopen("OUT.TXT", "w");
            for (int i = 0; i < 3; ++i) printed.push_back(fake::fprintf(o, "%d\n", i) >= 0);
            closes[k] = fake::fclose(o);
        }
    };
    // Each watch line makes the transcript report afterwards what became of that file.
    const auto result = run("watch OUT.TXT\nwatch JOB.NCI\nfail open-read JOB.NCI 2\n"
                            "fail write OUT.TXT 5\nfail close OUT.TXT 1\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(opened, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(printed, (std::vector<int>{1, 1, 1, 1, 0, 1}));  // counted across both streams
    EXPECT_EQ(closes[0], EOF);
    EXPECT_EQ(closes[1], 0);
    EXPECT_TRUE(transcript_has("watched file OUT.TXT: created, "));  // 4 bytes, or 6 in Windows text mode
    // JOB.NCI is only read, so it is reported as unchanged.
    EXPECT_TRUE(transcript_has("watched file JOB.NCI: unchanged"));
    EXPECT_NE(host_.trace_text().find("-> 0 after 3 writes"), std::string::npos);
}

// The session proposes directory + "*" + extension. The script's {work} sets the NCI directory to
// the work directory. Each choose-file line answers one pick_file call in order: the relative
// PART1.NCI is resolved in the chooser's directory and written back into path, and cancel gives ok
// 0 and leaves the buffer as it was.
TEST_F(FileServices, ChooserWritesTheChosenPathOpensItAndCancelLeavesTheProposal) {
    write_file("PART1.NCI", "1\n0 1 2 3 4\n");
    static char path[contract::path_size], cancelled[contract::path_size];
    static std::uint8_t ok, ok_cancel;
    static std::FILE* stream;
    fake::session = [] {
        std::snprintf(path, sizeof path, "%s*%s", fake::nci_directory(), fake::nci_extension());
        stream = fake::pick_file(0, fake::nci_directory(), path, fake::nci_extension(), "r", &ok);
        if (stream) fake::fclose(stream);
        std::snprintf(cancelled, sizeof cancelled, "PROPOSAL");
        fake::pick_file(0, fake::nci_directory(), cancelled, fake::nci_extension(), "r", &ok_cancel);
    };
    const auto result = run(R"(
        nci-directory {work}
        choose-file PART1.NCI     # relative: in the chooser's directory
        choose-file cancel
    )");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ok, 1);
    EXPECT_NE(stream, nullptr);
    const std::string work = host_.variables().nci_directory;
    EXPECT_EQ(std::string(path), work + "PART1.NCI");
    EXPECT_EQ(ok_cancel, 0);
    EXPECT_STREQ(cancelled, "PROPOSAL");
}

TEST_F(FileServices, AChosenPathTooLongForTheBufferStopsTheRun) {
    static char path[contract::path_size];
    static std::uint8_t ok;
    fake::session = [] {
        path[0] = '\0';
        fake::pick_file(0, "C:\\NC\\", path, ".NCI", "r", &ok);
    };
    const auto result = run("choose-file C:\\" + std::string(80, 'P') + ".NCI\n");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("test.session:1: the chosen path has 87 characters"), std::string::npos)
        << result.error;
}

// The first run leaves a stream open, and the run fails with the file named. The second closes the
// same stream twice, and the second fclose fails the run.
TEST_F(FileServices, StreamsMustBeTheHostsAndClosedByTheEnd) {
    write_file("a.txt", "a");
    fake::session = [] {
        // Static, so the lambda, which captures nothing, can pass its address.
        static std::uint8_t ok;
        fake::open_file("", "a.txt", "rt", &ok);  // never closed
    };
    auto result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("left 1 file(s) open: a.txt"), std::string::npos) << result.error;

    fake::session = [] {
        static std::FILE* f;
        static std::uint8_t ok;
        f = fake::open_file("", "a.txt", "rt", &ok);
        fake::fclose(f);
        fake::fclose(f);  // twice
    };
    result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("fclose on a stream the host did not open or that is already closed"),
              std::string::npos)
        << result.error;
}

}  // namespace
