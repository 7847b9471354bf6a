// CONFIG.INI: the defaults file byte for byte, what the reader makes of each
// kind of line, the repair, and a round trip that changes nothing. Reads and
// writes run in sessions of the stand-in host, in a work directory that is
// the session's current directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/verifier_config.hpp"
#include "platform/platform.hpp"
#include "support/plugin_session.hpp"

namespace {

using zorb::config;
using zorb_test::in_session;

// Where this file's reads and writes find CONFIG.INI.
zorb::config_paths& config_paths() {
    static zorb::config_paths paths{};
    return paths;
}

void set_config_directory(const char* directory) {
    EXPECT_TRUE(zorb::make_config_paths(directory, config_paths()));
}

// What the read met, read or not.
zorb::config_read read_config() {
    const auto read = zorb::read_config(config_paths());
    return read ? *read : read.why().kind;
}

// The rewrite as the job build makes it: the new file complete, then in
// the place of the old one; true when it is there.
bool write_config() {
    if (!zorb::write_new_config(config_paths())) return false;
    if (zorb::place_new_config(config_paths())) return true;
    zorb::discard_new_config(config_paths());
    return false;
}

std::string drive_text(char drive) { return std::string(1, drive) + ":"; }

// The defaults file with this drive instead of C:.
std::string defaults_on(char drive) {
    std::string text = zorb_test::fixture("config/defaults.INI");
    for (const char* key : {"SysDrive = C:", "NextDrive = C:"}) {
        const auto at = text.find(key);
        if (at != std::string::npos) text[at + std::string(key).size() - 2] = drive;
    }
    return text;
}

// The seven header lines of every written file.
std::string header() {
    const std::string text = zorb_test::fixture("config/defaults.INI");
    std::size_t end = 0;
    for (int line = 0; line < 7; ++line) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// The text with lone CRs for line ends.
std::string with_cr(std::string text) {
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

std::string line_of(const std::string& text, const std::string& key) {
    const std::string start = key + " =";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(start, 0) == 0) return line;
    return "(no " + key + " line)";
}

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        config() = zorb::verifier_config{};
        work.make_directory("SYSTEM");
        set_config_directory("SYSTEM\\");
    }

    static constexpr const char* file = "SYSTEM/CONFIG.INI";

    // The current drive in a session: the work directory's.
    char drive() const { return work.windows()[0]; }

    // Reads text as CONFIG.INI, writes it back and returns what was written.
    std::string rewritten(const std::string& text) {
        work.write_text(file, text);
        in_session(work, [] {
            read_config();
            EXPECT_TRUE(write_config());
        });
        return work.read_text(file);
    }

    // The outcome of write_config in a session whose script is `script`.
    bool write(const std::string& script = "") {
        bool complete = false;
        in_session(work, [&] { complete = write_config(); }, script);
        return complete;
    }

    zorb_test::work_directory work;
};

TEST_F(ConfigFile, MissingFileGivesTheDefaultsByteForByte) {
#ifndef _WIN32
    // Drive C is the work directory, so the session's current drive is C.
    ::setenv("ZORB_DRIVE_C", work.native().c_str(), 1);
    set_config_directory("C:\\SYSTEM\\");
#endif
    in_session(work, [] {
#ifndef _WIN32
        EXPECT_EQ(zorb::platform::current_drive(), 'C');
#endif
        read_config();
        EXPECT_TRUE(write_config());
    });
    const std::string written = work.read_text(file);
#ifndef _WIN32
    ::unsetenv("ZORB_DRIVE_C");
    EXPECT_EQ(written, zorb_test::fixture("config/defaults.INI"));
#else
    EXPECT_EQ(written, defaults_on(drive()));
#endif
    EXPECT_EQ(work.read_file(file), zorb_test::on_disk(written));
}

TEST_F(ConfigFile, ReaderTakesEachKindOfLine) {
    struct Case {
        std::string lines;  // after the header
        const char* key;
        std::string expected;  // the key's line after read and rewrite
    };
    const Case cases[] = {
        {"sysstep = 7\n", "SysStep", "SysStep = 5"},  // keys are case-sensitive
        {"SysStep = 0\n", "SysStep", "SysStep = 1"},
        {"SysStep = 1000000\n", "SysStep", "SysStep = 999999"},
        {"SysStep = 99999999999\n", "SysStep", "SysStep = 999999"},  // not wrapped to negative
        {"SysStep = -3\n", "SysStep", "SysStep = 1"},
        {"SysStep 7\n", "SysStep", "SysStep = 1"},  // no "=": empty value, 0
        {"  SysStep\t=   7   extra\n", "SysStep", "SysStep = 7"},
        {"SysStep=8", "SysStep", "SysStep = 8"},  // last line without a line end
        {"SysStep = 7\nSysStep = 9\n", "SysStep", "SysStep = 9"},
        {";SysStep = 7\n", "SysStep", "SysStep = 5"},
        {"TurboStep = 12abc\n", "TurboStep", "TurboStep = 12"},
        {"AlbLastNCLine = -40\n", "AlbLastNCLine", "AlbLastNCLine = -40"},
        {"QiroRes = hyperfine\n", "QiroRes", "QiroRes = SUPERFINE"},
        {"TurboRes = COARSE\n", "TurboRes", "TurboRes = MEDIUM"},
        {"PrevRes = SUPERFINE\n", "PrevRes", "PrevRes = FINE"},
        {"PrevRes = ultra\n", "PrevRes", "PrevRes = COARSE"},
        {"DefaultUnits = METRIC\n", "DefaultUnits", "DefaultUnits = MILLIMETERS"},
        {"DefaultUnits = inches\n", "DefaultUnits", "DefaultUnits = INCHES"},
        {"DefaultControl = ISO\n", "DefaultControl", "DefaultControl = FANUC"},
        {"DefaultControl = eia\n", "DefaultControl", "DefaultControl = EIA"},
        {"ParsedFlag = on\n", "ParsedFlag", "ParsedFlag = ON"},
        {"ParsedFlag = maybe\n", "ParsedFlag", "ParsedFlag = OFF"},
        {"SpindleCheck = ON\n", "SpindleCheck", "SpindleCheck = ON"},
        {"AlbFilename = c:\\jobs\\a.nc\n", "AlbFilename", "AlbFilename = C:\\JOBS\\A.NC"},
        {"AlbFilename = az_zz.nc\n", "AlbFilename", "AlbFilename = AZ_ZZ.NC"},  // both ends of a-z
        {"VideoMode = vga 640\n", "VideoMode", "VideoMode = VGA"},
        {"QiroInputExt = toolong\n", "QiroInputExt", "QiroInputExt = TOOL"},  // cut to its field
        {"AlbFilename = " + std::string(200, 'a') + "\n", "AlbFilename",
         "AlbFilename = " + std::string(84, 'A')},
        // Longer than a line piece: the rest of the line is a piece of its own.
        {"AlbFilename = " + std::string(300, 'b') + "\n", "AlbFilename",
         "AlbFilename = " + std::string(84, 'B')},
        {"StopMode = X_X\n", "StopMode", "StopMode = _____________X_X"},
        {"StopMode = xI1.\n", "StopMode", "StopMode = ____________XXX_"},
        {"SysPsi = 12.5\n", "SysPsi", "SysPsi = 12.5"},
        {"SysLightPsi = -500\n", "SysLightPsi", "SysLightPsi = -120.0"},
        {"SysLightPsi = 1e300\n", "SysLightPsi", "SysLightPsi = 120.0"},
        {"FeedLevel = 20000\n", "FeedLevel", "FeedLevel = 10000.0"},
        {"FeedLevel = none\n", "FeedLevel", "FeedLevel =   0.0"},
        // Only decimal text is a number: no nan, inf or hex to slip past the repair.
        {"FeedLevel = nan\n", "FeedLevel", "FeedLevel =   0.0"},
        {"SysLightPsi = -nan\n", "SysLightPsi", "SysLightPsi = 0.0"},
        {"SysLightFita = inf\n", "SysLightFita", "SysLightFita = 0.0"},
        {"SysFita = 0x10\n", "SysFita", "SysFita = 0.0"},
        {"ControlABCcodes = -B+X-C\n", "ControlABCcodes", "ControlABCcodes = -B+A-C"},
        {"ControlABCcodes = +A+B+C+A\n", "ControlABCcodes", "ControlABCcodes = +A+B+C"},
        // A short value: the positions past it keep the "+A+B+C" held before.
        {"ControlABCcodes = -b\n", "ControlABCcodes", "ControlABCcodes = -B+B+C"},
        {"ControlABCcodes = a?\n", "ControlABCcodes", "ControlABCcodes = +A+B+C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.substr(0, 40));
        zorb::default_config();  // what the previous run left
        EXPECT_EQ(line_of(rewritten(header() + c.lines), c.key), c.expected);
    }
}

TEST_F(ConfigFile, FilesEditedByHandOrByOtherPrograms) {
    struct Case {
        const char* what;
        std::string bytes;  // the whole file, as it is on disk
        const char* key;
        std::string expected;  // the key's line after read and rewrite
    };
    const std::string crlf = zorb_test::with_crlf(header() + "SysStep = 7\nQiroRes = fine\n");
    const Case cases[] = {
        {"CR LF line ends", crlf, "SysStep", "SysStep = 7"},
        {"CR LF line ends, a word", crlf, "QiroRes", "QiroRes = FINE"},
        {"tabs around the parts", header() + "\tSysStep\t=\t7\t; note\n", "SysStep", "SysStep = 7"},
        {"a byte-order mark before a key", "\xEF\xBB\xBFSysStep = 7\n", "SysStep", "SysStep = 7"},
        {"a byte-order mark before the header", "\xEF\xBB\xBF" + header() + "SysStep = 7\n", "SysStep",
         "SysStep = 7"},
        {"a 300-character value is cut to its field", header() + "Project_Name = " + std::string(300, 'p') + "\n",
         "Project_Name", "Project_Name = " + std::string(79, 'P')},
        {"a key given twice: the later line", header() + "SysStep = 7\nTurboStep = 3\nSysStep = 9\n", "SysStep",
         "SysStep = 9"},
        {"a lower-case copy of a key is no key", header() + "SysStep = 7\nsysstep = 9\nSYSSTEP = 8\n", "SysStep",
         "SysStep = 7"},
        {"empty: the values held before, repaired", "", "SysStep", "SysStep = 5"},
        // Old Macintosh editors end lines with a lone CR.
        {"CR line ends", with_cr(header() + "SysStep = 7\nQiroRes = fine\n"), "QiroRes",
         "QiroRes = FINE"},
        {"CR line ends, the first key", with_cr("SysStep = 7\nQiroRes = fine\n"), "SysStep",
         "SysStep = 7"},
        {"CR line ends, no end after the last", header() + "SysStep = 7\rQiroRes = fine", "QiroRes",
         "QiroRes = FINE"},
        // The CR of a CR LF ends a 254-character piece: the LF ends no line.
        {"CR LF after a full piece", std::string(253, ';') + "\r\nSysStep = 7\r\n", "SysStep", "SysStep = 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorb::default_config();
        work.write_file(file, c.bytes);
        in_session(work, [] {
            read_config();
            EXPECT_TRUE(write_config());
        });
        const std::string text = work.read_text(file);
        EXPECT_EQ(line_of(text, c.key), c.expected);
        EXPECT_EQ(text.rfind(header(), 0), 0u);
    }
}

// A file with text in it but no key the reader takes (Notepad's "Unicode"
// puts a NUL in every character) is refused and left as it is: rewriting it
// would put the defaults in the place of the user's settings. Comments
// alone are no settings.
TEST_F(ConfigFile, AFileWithNoKeyTheReaderTakesIsRefused) {
    const std::string users = zorb_test::with_crlf(header() + "SysStep = 7\nQiroRes = FINE\n");
    const auto utf16 = [](const std::string& text, bool big_endian, bool mark) {
        std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (const char c : text) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        zorb::config_read expected;
    };
    const Case cases[] = {
        {"UTF-16 as Notepad saves it", zorb_test::fixture("config/unicode_CONFIG.INI"), zorb::config_read::no_key},
        {"UTF-16 without its mark", utf16(users, false, false), zorb::config_read::no_key},
        {"UTF-16 big-endian", utf16(users, true, true), zorb::config_read::no_key},
        {"only unknown keys", "sysstep = 7\nQiro_Res = FINE\n", zorb::config_read::no_key},
        {"the header alone", header(), zorb::config_read::read},
        {"blank lines alone", "\n \n\t\n", zorb::config_read::read},
        {"one key among unknown ones", "sysstep = 7\nSysStep = 8\n", zorb::config_read::read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        work.write_file(file, c.bytes);
        zorb::config_read result{};
        in_session(work, [&] { result = read_config(); });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(work.read_file(file), c.bytes);
    }
}

TEST_F(ConfigFile, ARealBeyondTheFloatRangeIsWrittenAsANumberThatReadsBack) {
    const std::string once = rewritten(header() + "SysLightFita = 1e55\nSysPsi = -1e39\n");
    // The largest float, printed in full (the digits past the 17th are the
    // runtime's own).
    EXPECT_EQ(line_of(once, "SysLightFita").rfind("SysLightFita = 3402823466385288", 0), 0u);
    EXPECT_EQ(line_of(once, "SysPsi").rfind("SysPsi = -3402823466385288", 0), 0u);
    EXPECT_EQ(rewritten(once), once);
}

TEST_F(ConfigFile, DrivesAreAlwaysTheCurrentDrive) {
    const std::string text = rewritten(header() + "SysDrive = Q:\nNextDrive = r:\n");
    EXPECT_EQ(line_of(text, "SysDrive"), "SysDrive = " + drive_text(drive()));
    EXPECT_EQ(line_of(text, "NextDrive"), "NextDrive = " + drive_text(drive()));
}

TEST_F(ConfigFile, CommentsUnknownAndIgnoredKeysAreNotCarriedOver) {
    zorb::default_config();
    const std::string text = rewritten(header() +
                                       "; a note\n"
                                       "Unknown = 3\n"
                                       "ConfigVersion = 9\n"
                                       "GoMode = STEP\n"
                                       "=orphan\n"
                                       "\n");
    EXPECT_EQ(text, defaults_on(drive()));
}

// Whatever an earlier job left in memory, the rewritten file is a whole
// configuration: the file's own keys, and the defaults for those it lacks.
TEST_F(ConfigFile, KeysTheFileLacksTakeTheDefaults) {
    for (const std::string& contents : {header(), std::string()}) {
        config() = zorb::verifier_config{};
        set_config_directory("SYSTEM\\");
        config().TurboRes = 2;
        config().SysLightPsi = 200;
        EXPECT_EQ(rewritten(contents), defaults_on(drive()));
    }
    std::string one_key = defaults_on(drive());
    const std::string medium = "QiroRes = MEDIUM\n";
    one_key.replace(one_key.find(medium), medium.size(), "QiroRes = FINE\n");
    EXPECT_EQ(rewritten(header() + "QiroRes = fine\n"), one_key);
}

// Only a missing file gives the defaults; one that is there but cannot be
// opened, or has the read-only mark, is left alone and changes nothing.
TEST_F(ConfigFile, OnlyAMissingFileGivesTheDefaults) {
    struct Case {
        const char* what;
        const char* script;
        bool read_only;
        zorb::config_read expected;
    };
    const Case cases[] = {
        {"readable", "", false, zorb::config_read::read},
        {"cannot be opened", "fail open CONFIG.INI\n", false, zorb::config_read::unreadable},
        // Root may write it: the mark is what counts.
        {"read-only", "", true, zorb::config_read::read_only},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string users = header() + "SysStep = 7\n";
        work.write_text(file, users);
        if (c.read_only)
            std::filesystem::permissions(work.native_file(file), std::filesystem::perms::owner_write |
                                                                     std::filesystem::perms::group_write |
                                                                     std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
        config() = zorb::verifier_config{};
        set_config_directory("SYSTEM\\");
        config().SysStep = 3;
        zorb::config_read result{};
        bool written = true;
        in_session(work, [&] {
            result = read_config();
            if (c.read_only) written = write_config();
        }, c.script);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(config().SysStep, c.expected == zorb::config_read::read ? 7 : 3);
        EXPECT_FALSE(written && c.read_only);  // never replaced, on any platform
        EXPECT_EQ(work.read_text(file), users);
        EXPECT_EQ(zorb::platform::state_of((work.windows() + "SYSTEM\\CONFIG.INI").c_str()),
                  c.read_only ? zorb::platform::path_state::read_only : zorb::platform::path_state::present);
        std::filesystem::permissions(work.native_file(file), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        EXPECT_FALSE(work.has_file("SYSTEM/CONFIG.TMP"));
    }
    std::filesystem::remove(work.native_file(file));
    EXPECT_EQ(zorb::platform::state_of((work.windows() + "SYSTEM\\CONFIG.INI").c_str()),
              zorb::platform::path_state::missing);
}

TEST_F(ConfigFile, ReadWriteReadChangesNothing) {
    work.write_text(file, zorb_test::fixture("config/job_values.INI"));
    const auto read_and_write = [] {
        read_config();
        EXPECT_TRUE(write_config());
    };
    in_session(work, read_and_write);
    const std::string first = work.read_text(file);
    in_session(work, read_and_write);
    EXPECT_EQ(work.read_text(file), first);

    EXPECT_EQ(line_of(first, "Project_Name"), "Project_Name = D:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ");
    EXPECT_EQ(line_of(first, "QiroInputExt"), "QiroInputExt = NCI");
    EXPECT_EQ(line_of(first, "ControlABCcodes"), "ControlABCcodes = -A+B-C");
    EXPECT_EQ(line_of(first, "SysPsi"), "SysPsi = -45.5");
    EXPECT_EQ(line_of(first, "StopMode"), "StopMode = X__X____________");
    EXPECT_EQ(line_of(first, "QiroRes"), "QiroRes = SUPERFINE");
    EXPECT_EQ(first.find("kept by hand"), std::string::npos);
    EXPECT_EQ(first.find("Unknown"), std::string::npos);
    EXPECT_EQ(first.rfind(header(), 0), 0u);
}

TEST_F(ConfigFile, JobBuildValuesReplaceWhatTheFileNamed) {
    zorb::set_control_filename("D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF");
    work.write_text(file, header() + "ControlFilename = c:\\old\\other.mcf\n");
    in_session(work, [] { read_config(); });
    EXPECT_STREQ(zorb::shared_control().ControlFilename, "C:\\OLD\\OTHER.MCF");
    zorb::set_qiro_input_ext("NCIXYZ");
    zorb::set_qiro_path("C:\\JOBS\\");
    zorb::set_project_name("D:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ");
    zorb::set_rvp_filename("D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP");
    zorb::set_control_filename("D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF");
    zorb::set_view_angles(-90.0f, 35.25f);
    ASSERT_TRUE(write());
    const std::string text = work.read_text(file);
    EXPECT_EQ(line_of(text, "ControlFilename"), "ControlFilename = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF");
    EXPECT_EQ(line_of(text, "QiroInputExt"), "QiroInputExt = NCIX");  // five with its end
    EXPECT_EQ(line_of(text, "QiroPath"), "QiroPath = C:\\JOBS\\");
    EXPECT_EQ(line_of(text, "Project_Name"), "Project_Name = D:\\QIRO\\WQIRO\\TEMP\\NCI.PRJ");
    EXPECT_EQ(line_of(text, "RVP_Filename"), "RVP_Filename = D:\\QIRO\\WQIRO\\TEMP\\PART1.RVP");
    EXPECT_EQ(line_of(text, "SysPsi"), "SysPsi = -90.0");
    EXPECT_EQ(config().SysFita, 35.25f);
}

TEST_F(ConfigFile, WriteTellsWhetherTheFileWasWritten) {
    set_config_directory("NOWHERE\\");
    EXPECT_FALSE(write());
    EXPECT_FALSE(work.has_file("NOWHERE"));
}

// The new file is written beside the old one, as CONFIG.TMP: one that cannot
// be completed is reported and never replaces CONFIG.INI.
TEST_F(ConfigFile, AFileThatCannotBeCompletedIsReportedAndTheOldOneKept) {
    const std::string old_file = header() + "SysStep = 7\n";
    auto faults = zorb_test::write_faults("CONFIG.TMP");
    faults.push_back({"the new file cannot be created", "fail open-write CONFIG.TMP\n", false});
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        work.write_text(file, old_file);
        if (fault.device_full && !work.link_to_full_device("SYSTEM/CONFIG.TMP")) continue;
        zorb::default_config();
        EXPECT_FALSE(write(fault.script));
        EXPECT_EQ(work.read_text(file), old_file);
        std::error_code ignored;
        std::filesystem::remove(work.native_file("SYSTEM/CONFIG.TMP"), ignored);
    }
    // Without a fault the new file takes the old one's place.
    zorb::default_config();
    EXPECT_TRUE(write());
    EXPECT_EQ(line_of(work.read_text(file), "SysStep"), "SysStep = 5");
    EXPECT_FALSE(work.has_file("SYSTEM/CONFIG.TMP"));
}

TEST(ConfigLine, SplitKeyValue) {
    struct Case {
        const char* line;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"SysStep=5", "SysStep", "5"},
        {" \t SysStep  =  5  extra\r\n", "SysStep", "5"},
        {"SysStep 5", "SysStep", ""},
        {"SysStep", "SysStep", ""},
        {"k = a=b", "k", "a"},
        {"k==b", "k", ""},
        {"=5", "", "5"},
        {"", "", ""},
        {"\n", "", ""},
        {"LongerKey = longervalue", "LongerK", "longerv"},  // cut to 8-character buffers
    };
    for (const Case& c : cases) {
        char key[8] = "junk";
        char value[8] = "junk";
        zorb::split_key_value(c.line, key, sizeof key, value, sizeof value);
        EXPECT_STREQ(key, c.key) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
}

TEST(ConfigLine, KeysAndWords) {
    EXPECT_EQ(zorb::config_keys().size(), 35u);
    EXPECT_EQ(zorb::find_config_key("ConfigVersion"), 0);
    EXPECT_EQ(zorb::find_config_key("SysStep"), 17);
    EXPECT_EQ(zorb::find_config_key("GoMode"), 34);
    EXPECT_EQ(zorb::find_config_key("sysstep"), -1);
    EXPECT_EQ(zorb::find_config_key(""), -1);
    const auto resolution = zorb::config_words(zorb::config_kind::resolution);
    EXPECT_EQ(zorb::word_index("HYPERFINE", resolution), 4);
    EXPECT_EQ(zorb::word_index("COARSE", resolution), 0);
    EXPECT_EQ(zorb::word_index("medium", resolution), -1);
    EXPECT_EQ(zorb::word_index("", resolution), -1);
}

TEST(ConfigLine, BitStrings) {
    struct Case {
        const char* text;
        std::int16_t bits;
    };
    const Case cases[] = {
        {"X_X", 5},
        {"  \txI1_", 14},
        {"", 0},
        {"X________________", 0},  // only the last 16 count
        {"XXXXXXXXXXXXXXXX", -1},
        {"X_______________", static_cast<std::int16_t>(0x8000)},
    };
    for (const Case& c : cases) EXPECT_EQ(zorb::parse_bit_string(c.text), c.bits) << c.text;

    char text[17];
    zorb::format_bit_string(5, text, sizeof text);
    EXPECT_STREQ(text, "_____________X_X");
    zorb::format_bit_string(-1, text, sizeof text);
    EXPECT_STREQ(text, "XXXXXXXXXXXXXXXX");
    zorb::format_bit_string(static_cast<std::int16_t>(0x8000), text, sizeof text);
    EXPECT_STREQ(text, "X_______________");
    char small[4];
    zorb::format_bit_string(5, small, sizeof small);
    EXPECT_STREQ(small, "___");
}

}  // namespace
