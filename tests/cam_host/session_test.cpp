// A strict host: every request needs the script's answer, in order; what
// a session does wrong stops it with the script line and the request.
#include <cstring>
#include <vector>

#include "host_fixture.hpp"

namespace {

using namespace zorb;

using Session = HostTest;

// The words are copied while the session runs, so the checks below look at what the plug-in was
// handed rather than at whatever fake::table holds after run returns.
TEST_F(Session, TheTableHoldsVersionServicesVariablesAndTraps) {
    // This is static because the lambda given to fake::session captures nothing and can reach only
    // static storage.
    static contract::word_t words[contract::table_words];
    fake::session = [] { std::memcpy(words, fake::table, sizeof words); };
    ASSERT_TRUE(run("").ok);
    EXPECT_EQ(words[0], contract::interface_version);
    // Every word from first_service_word to the table's end must be non-zero, so a service gap
    // fails with its index in the message.
    for (std::size_t w = contract::first_service_word; w < contract::table_words; ++w)
        EXPECT_NE(words[w], 0u) << "word " << w;
    // The variable words hold the addresses of the host's own variables, so a plug-in writing
    // through them changes host_.variables() directly.
    EXPECT_EQ(words[contract::word::metric_flag], reinterpret_cast<contract::word_t>(&host_.variables().metric_flag));
    EXPECT_EQ(words[contract::word::nci_name], reinterpret_cast<contract::word_t>(host_.variables().nci_name));
}

TEST_F(Session, ScriptStateReachesTheHostVariables) {
    static std::uint8_t metric;
    static char name[80];
    // The script's state lines are applied before the session starts, so the plug-in reads them
    // here through the same accessors a real plug-in would use.
    fake::session = [] {
        metric = *fake::metric_flag();
        // The expected "C:\JOB FILES\PART1.NC1" shows that the quoted directory keeps its space
        // and trailing separator, so plain concatenation gives a full path.
        std::snprintf(name, sizeof name, "%s%s%s", fake::nci_directory(), fake::nci_name(), fake::nci_extension());
    };
    const auto result = run(R"(
        metric on
        nci-directory "C:\JOB FILES\"
        nci-name PART1
        nci-extension .NC1
        view 2
        level 7
    )");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(metric, 1);
    EXPECT_STREQ(name, "C:\\JOB FILES\\PART1.NC1");
    // The view and level lines need no accessor: they land straight in the host's variables.
    EXPECT_EQ(host_.variables().view_number, 2);
    EXPECT_EQ(host_.variables().current_level, 7);
}

// One fake session asks for whatever the case needs; the script's answers
// do not fit, and the error names the line and the request.
TEST_F(Session, AnswersThatAreMissingOrOutOfOrderStopTheRun) {
    struct Case {
        const char* what;
        std::function<void()> session;
        const char* script;
        const char* error;
    };
    // These are static for the same reason as above: every case's session is a lambda without
    // captures.
    static double point[3];
    static std::uint8_t ok;
    static std::int16_t choice;
    const Case cases[] = {
        {"no answer at all", [] { fake::pick_point(point, &ok); }, "",
         "test.session: the script has no answers, but the plug-in asks for a point pick (host_pick_point)"},
        {"no answer left",
         [] {
             fake::pick_point(point, &ok);
             fake::pick_point(point, &ok);
         },
         "# one pick only\npick 1 2 3\n",
         "test.session:2: the script ends here, but the plug-in asks for a point pick (host_pick_point)"},
        {"a menu answer where a point is asked",
         [] { fake::pick_point(point, &ok); }, "\n\nmenu 1\n",
         "test.session:3: the plug-in asks for a point pick (host_pick_point), but the script's next line is 'menu'"},
        {"a choice with no menu on show", [] { fake::get_menu_choice(&choice); }, "menu 1\n",
         "host_get_menu_choice while no menu is on show"},
        {"a key press not answered",
         [] { fake::wait_key(); }, "pick cancel\n",
         "test.session:1: the plug-in asks for a key press (host_wait_key), but the script's next line is 'pick'"},
        {"an answer never asked for", [] {}, "pick 1 2 3\n",
         "test.session:1: 'pick' was never asked for: the session ended before it"},
        {"an unknown text", [] { fake::show_prompt_id(4711); }, "",
         "host_show_prompt_id(4711): the host has no text 4711"},
        {"a menu of another size", [] { fake::show_menu(920, 9); }, "",
         "host_show_menu(920, 9): the host's menu 920 has 10 entries"},
        {"an unknown menu", [] { fake::show_menu(921, 10); }, "", "host_show_menu(921, 10): the host has no menu 921"},
        {"an unserved word",
         [] { reinterpret_cast<void (*)()>(fake::table[20])(); }, "",
         "the plug-in called word 20, which this host does not serve"},
        {"a reserved word", [] { reinterpret_cast<void (*)()>(fake::table[51])(); }, "",
         "word 51, which this host does not serve (a reserved word)"},
    };
    // Every case runs on the fixture's host. find() rather than equality lets the error carry more
    // text around the expected fragment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::session = c.session;
        const auto result = run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

// For fuzzing: what the script does not answer, a user who gives up answers.
TEST_F(Session, ALenientHostAnswersWhatTheScriptDoesNot) {
    static double point[3];
    static std::uint8_t pick_ok, input_ok, file_ok;
    static std::int16_t choice, dialog;
    static double value;
    static char path[80];
    // Every call here goes unanswered or is answered out of order in the script below, so it would
    // stop a strict host.
    fake::session = [] {
        fake::pick_point(point, &pick_ok);
        fake::show_menu(920, 10);
        fake::get_menu_choice(&choice);
        // Value is set before the call so the check of 7 shows that the default answer leaves the
        // caller's number untouched.
        value = 7;
        fake::input_real(10005, 0.0, 100.0, &value, &input_ok);
        fake::wait_key();
        std::snprintf(path, sizeof path, "X.NCI");
        fake::pick_file(0, "", path, ".NCI", "r", &file_ok);
        dialog = fake::run_dialog("zorb", 1, 1, 1, fake::get_dialog_parent(), 0, 0);
    };
    // Without this, the first unanswered request would stop the run exactly as in the strict cases
    // above.
    host_.answer_leniently(true);
    // The menu line answers nothing the plug-in asks at that point, and the
    // last pick is never asked for: both are passed over.
    const auto result = run("menu 4\npick 1 2 3\ndialog zorb\nkey\nevent 3 16\npick 9 9 9\n");
    ASSERT_TRUE(result.ok) << result.error;
    // The pick gets the default refusal, and a transcript line notes it. The menu choice still
    // comes out as 4, the script's menu answer.
    EXPECT_EQ(pick_ok, 0);
    EXPECT_EQ(choice, 4);
    EXPECT_EQ(input_ok, 0);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(file_ok, 0);
    EXPECT_EQ(dialog, 0);  // closed confirmed at the script's end
    EXPECT_TRUE(transcript_has("(no answer in the script for a point pick (host_pick_point): the default)"));
}

TEST_F(Session, AnsweredRequestsGiveTheScriptsValues) {
    static double point[3], step = 0.1;
    static std::uint8_t ok_point, ok_cancel, ok_step;
    static std::int16_t choices[3];
    fake::session = [] {
        fake::pick_point(point, &ok_point);
        // This reuses the first pick's buffer, so point[0] and point[2] still read 10 and -3.5
        // only if the cancel wrote nothing.
        fake::pick_point(point + 0, &ok_cancel);  // cancelled: point unchanged
        fake::show_menu(920, 10);
        // The three calls take menu 1, menu -1 and menu done in order. For this 10-entry menu,
        // done comes back as 11.
        for (auto& c : choices) fake::get_menu_choice(&c);
        // With the lower bound 0.0001, the script's "input 0" is refused and the field asks again.
        // So ok_step and step come from the 0.5 line, and the transcript prints the bounds as
        // 0.0001 .. 1e+38.
        fake::input_real(10005, 0.0001, 1.0e38, &step, &ok_step);
        fake::wait_key();
    };
    const auto result = run(R"(
        pick 10 20 -3.5
        pick cancel
        menu 1
        menu -1
        menu done
        input 0        # refused: below the bound, the field asks again
        input 0.5
        key
    )");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(ok_point, 1);
    EXPECT_EQ(ok_cancel, 0);
    EXPECT_EQ(point[0], 10);
    EXPECT_EQ(point[2], -3.5);
    EXPECT_EQ(choices[0], 1);
    EXPECT_EQ(choices[1], -1);
    EXPECT_EQ(choices[2], 11);
    EXPECT_EQ(ok_step, 1);
    EXPECT_EQ(step, 0.5);
    EXPECT_TRUE(transcript_has("input 0 refused: outside 0.0001 .. 1e+38"));
}

// The dialog, the texts and the menus are the definitions file's: another
// file, another wording and another dialog.
TEST_F(Session, TextsMenusAndTheDialogComeFromTheDefinitionsFile) {
    // Texts 920 to 922 are the entries of the 3-entry menu 920, and 921 is left empty. The
    // expected "1 Links | 3 Rechts" shows that an empty entry is not listed. In text 10000, %s
    // takes the message argument and %% gives a single percent sign.
    write_file("other.txt",
               "dialog zorb\n"
               "item 1 text    Datei\n"
               "item 2 button  Los\n"
               "text 10000 Fehlt: %s, 100%% sicher\n"
               "text 10005 Schritt\n"
               "text 10006 Lese den Werkzeugweg\n"
               "menu 920 3\n"
               "text 920 Links\n"
               "text 921\n"
               "text 922 Rechts\n");
    // From here on, the texts, menus and dialog all come from other.txt instead of the default
    // definitions.
    ASSERT_TRUE(host_.load_definitions((dir_ / "other.txt").string())) << host_.error();
    static std::vector<int> shown;
    // The vector is cleared because a static keeps its contents if the test is run again in the
    // same process.
    shown.clear();
    fake::session = [] {
        static char label[zorb::contract::host_text_size];
        static std::int16_t choice;
        fake::show_prompt_id(10006);
        fake::get_text(10005, label);
        // The label filled by get_text is shown as a plain prompt, which gives the transcript line
        // "prompt: Schritt".
        fake::show_prompt(label);
        fake::show_message(10000, "A.NCI");
        fake::show_menu(920, 3);
        fake::get_menu_choice(&choice);
        fake::run_dialog("zorb", 1, 1, 1, fake::get_dialog_parent(), 0, 0);
    };
    // Every item record the dialog passes to the plug-in is collected, in order.
    fake::on_item = [](zorb::contract::item_record r) { shown.push_back(r.item); };
    const auto result = run("menu 3\ndialog zorb\nevent 1 16 text B.NCI\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error;
    for (const char* line : {"prompt 10006: Lese den Werkzeugweg", "prompt: Schritt",
                             "message 10000: Fehlt: A.NCI, 100% sicher", "menu 920: 1 Links | 3 Rechts",
                             "menu choice 3 (Rechts)", "user: item 1 (Datei) typed \"B.NCI\""})
        EXPECT_TRUE(transcript_has(line)) << line << "\n" << host_.transcript_text();
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1}));  // the dialog's two items, then the event

    // A number item the file does not hold takes no number.
    EXPECT_FALSE(host_.load_script_text("event 4 16 real 40\n", "s"));
    // The event line is checked against the loaded definitions when the script loads, and
    // other.txt defines no number item.
    EXPECT_EQ(host_.error(), "s:1: item 4 takes no number: no item does");
}

TEST_F(Session, AnUnreadableDefinitionsFileRunsNothing) {
    write_file("bad.txt", "dialog zorb\nitem 1 edit Datei\n");
    const std::pair<std::string, std::string> cases[] = {
        {"missing.txt", "cannot read the host definitions "},
        {"bad.txt", "bad.txt:2: 'edit' is no kind"},
    };
    // The check rfind(error, 0) == 0 means the error starts with the expected text. After a failed
    // load, the same error also refuses every later script load and run.
    for (const auto& [name, error] : cases) {
        EXPECT_FALSE(host_.load_definitions((dir_ / name).string()));
        EXPECT_EQ(host_.error().rfind(error, 0), 0u) << host_.error();
        EXPECT_FALSE(host_.load_script_text("key\n", "s"));
        EXPECT_EQ(host_.run(fake::plugin()).error.rfind(error, 0), 0u);
    }
}

TEST_F(Session, CancelledInputLeavesTheValue) {
    static double step = 0.25;
    // ok starts at 9, so reading 0 afterwards proves the cancelled input wrote it.
    static std::uint8_t ok = 9;
    fake::session = [] { fake::input_real(10005, 0.0001, 1.0e38, &step, &ok); };
    ASSERT_TRUE(run("input cancel\n").ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(step, 0.25);
}

TEST_F(Session, RefusedTablesAndMissingHandBackFailTheChecks) {
    // A result of 0 makes the fake plug-in refuse the interface table.
    fake::result = 0;
    auto result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("refused the interface table"), std::string::npos) << result.error;

    // A non-zero result gets past the table check, and hand_back = false then leaves the screen
    // unreturned.
    fake::result = 3;
    fake::hand_back = false;
    result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("without handing the screen back"), std::string::npos) << result.error;
}

TEST_F(Session, WritingPastAHostBufferIsReported) {
    // This writes ext_part_size + 1 bytes, one past the buffer, and the host reports the overrun
    // after the session.
    fake::session = [] { std::memset(fake::nci_extension(), 'X', contract::ext_part_size + 1); };
    const auto result = run("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("wrote past the end of host_nci_extension"), std::string::npos) << result.error;
}

// Each case uses a fresh Host without the fixture, so only the script text decides the failure.
TEST(ScriptErrors, BadLinesAreNamedWithTheirLineNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Among the cases, state lines such as metric must come before any answer line, and values are
    // range-checked at load time.
    const Case cases[] = {
        {"metric maybe\n", "s:1: expected: metric on|off"},
        {"# comment\n\nfrobnicate\n", "s:3: unknown keyword 'frobnicate'"},
        {"pick 1 2\n", "s:1: expected: pick x y z|cancel"},
        {"pick 1 2 x\n", "s:1: 'x' is not a number"},
        {"menu 1\nmetric on\n", "s:2: 'metric' sets the host's state and must come before"},
        {"event 4 16 text ABC\n", "s:1: item 4 takes no text"},
        {"event 1 16 real 5\n", "s:1: item 1 takes no number"},
        {"close maybe\n", "s:1: 'maybe' is not a whole number"},
        {"view 8\n", "s:1: '8' is not a whole number from 0 to 7"},
        {"entity 0 0 0 1 1 1 colour\n", "s:1: expected: entity x1 y1 z1"},
        {"fail delete x\n", "s:1: expected: fail open|open-read|open-write|write|close"},
        {"choose-file \"C:\\NC\n", "s:1: a quoted text is not closed"},
        {"nci-extension .NCI12345\n", "s:1: nci-extension holds at most 7 characters"},
    };
    for (const Case& c : cases) {
        cam_host::Host host;
        EXPECT_FALSE(host.load_script_text(c.script, "s"));
        EXPECT_NE(host.error().find(c.error), std::string::npos) << c.script << " -> " << host.error();
        const auto result = host.run(fake::plugin());
        // The failed load also blocks the run, not just the load call.
        EXPECT_FALSE(result.ok);  // a host with a bad script runs nothing
    }
}

}  // namespace

namespace {

TEST_F(Session, APlugInThatLeavesAnotherCurrentDirectoryIsNoted) {
    std::filesystem::create_directories(dir_ / "WQIRO");
    const auto caller = std::filesystem::current_path();
    // The path is relative, so the plug-in moves into dir_/WQIRO, the directory created above.
    fake::session = [] { std::filesystem::current_path("WQIRO"); };
    ASSERT_TRUE(run("").ok);
    EXPECT_TRUE(transcript_has("current directory left at ")) << host_.transcript_text();
    // The host puts the caller's directory back after the session, besides noting where the
    // plug-in left it.
    EXPECT_EQ(std::filesystem::current_path(), caller);

    fake::session = [] {};
    ASSERT_TRUE(run("").ok);
    int notes = 0;
    // The transcript keeps the lines of earlier sessions, so exactly one note across both runs
    // shows that the second session, which left the directory alone, added none.
    for (const auto& line : host_.transcript()) notes += line.find("current directory left at ") != std::string::npos;
    EXPECT_EQ(notes, 1);
}

}  // namespace
