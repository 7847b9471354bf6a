// A broken rule stops the session without leaving the plug-in's frames: the
// service returns its refusal, every later one refuses, and the plug-in
// returns through its own code, its destructors included.
#include <cstdio>
#include <functional>
#include <string>

#include "host_fixture.hpp"

namespace {

using namespace zorb;

using StoppedSession = HostTest;

// The plug-in's clean-up: closes and removes its temporary file when the
// frame that made it goes.
struct TempFile {
    std::FILE* stream = nullptr;
    const char* name = "JOB.TMP";
    static inline bool ran = false;
    static inline int closed = 0;
    static inline bool removed = false;

    TempFile() {
        stream = fake::fopen(name, "w");
        fake::fprintf(stream, "half a job\n");
    }
    ~TempFile() {
        ran = true;
        closed = fake::fclose(stream);
        removed = std::remove(name) == 0;
    }
};

// Lines of the last session's transcript that start so (the host keeps the
// transcript from session to session).
std::size_t count_in_last_session(const std::vector<std::string>& lines, const std::string& start) {
    std::size_t n = 0;
    for (const std::string& line : lines) {
        if (line.rfind("session: ", 0) == 0) n = 0;
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return n;
}

TEST_F(StoppedSession, ThePluginsDestructorsRunAndTheFirstErrorStands) {
    struct Case {
        const char* what;
        std::function<void()> break_rule;
        const char* script;
        const char* error;
    };
    static double point[3];
    static std::uint8_t ok;
    const Case cases[] = {
        {"an unknown text", [] { fake::show_prompt_id(4711); }, "",
         "host_show_prompt_id(4711): the host has no text 4711"},
        {"an unserved word", [] { reinterpret_cast<void (*)()>(fake::table[20])(); }, "",
         "the plug-in called word 20, which this host does not serve"},
        {"a request the script does not answer", [] { fake::pick_point(point, &ok); }, "menu 1\n",
         "test.session:1: the plug-in asks for a point pick (host_pick_point), but the script's next line is "
         "'menu'"},
        {"a stream the host did not open", [] { fake::feof(reinterpret_cast<std::FILE*>(&ok)); }, "",
         "feof on a stream the host did not open"},
        {"a call after the hand-back",
         [] {
             fake::end_plugin();
             fake::show_prompt("too late");
         },
         "", "host_show_prompt called after host_end_plugin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile::ran = false;
        TempFile::closed = 0;
        TempFile::removed = false;
        static const Case* now;
        now = &c;
        fake::session = [] {
            TempFile job;
            now->break_rule();
            // Refused after the stop: no second error, nothing said.
            fake::show_prompt_id(4712);
            fake::show_prompt("after the stop");
        };
        const auto result = run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.returned);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        EXPECT_TRUE(TempFile::ran);
        EXPECT_EQ(TempFile::closed, EOF);  // a close after the stop counts as failed
        EXPECT_TRUE(TempFile::removed);    // the stream was let go, so the file could go
        EXPECT_FALSE(std::filesystem::exists(dir_ / "JOB.TMP"));
        EXPECT_EQ(count_in_last_session(host_.transcript(), "host stops: "), 1u);
        EXPECT_FALSE(transcript_has("after the stop"));
        EXPECT_FALSE(transcript_has("file written"));
        EXPECT_FALSE(transcript_has("host check fails"));
        ASSERT_FALSE(host_.trace().empty());
        EXPECT_EQ(host_.trace().back(), "host stops: " + result.error);
    }
}

// After a stop each service refuses the way a user who gives up, a failing
// disk or an empty drawing would, and no loop of the plug-in spins on it.
TEST_F(StoppedSession, RefusalsEndThePluginsLoops) {
    write_file("PART.NCI", "1\n0 1 2 3 4.\n1\n0 5 6 7 8.\n");
    struct Case {
        const char* what;
        std::function<bool(std::FILE*)> refused;  // true: the refusal, the loop ended
    };
    constexpr int enough = 100000;  // a loop that gets this far spins
    const Case cases[] = {
        {"the box-moving menu says done",
         [](std::FILE*) {
             std::int16_t choice = 0;
             int n = 0;
             do {
                 fake::show_menu(contract::text::move_menu, contract::move_menu_entries);
                 fake::get_menu_choice(&choice);
             } while (choice < contract::menu_done && ++n < enough);
             return n == 0;
         }},
        {"a reader meets the end of its file",
         [](std::FILE* f) {
             char line[80];
             int n = 0;
             while (fake::fgets(line, sizeof line, f) && ++n < enough) {}
             while (!fake::feof(f) && ++n < enough) {}
             return n == 0 && fake::fread(line, 1, sizeof line, f) == 0;
         }},
        {"the entity walk finds nothing",
         [](std::FILE*) {
             std::int32_t cursor = *fake::entity_scan_start();
             contract::line_entity e{};
             contract::entity_position position = 7;
             std::uint8_t found = 1;
             int n = 0;
             for (; n < enough; ++n) {
                 fake::next_entity(&cursor, &position, &e, 1, -1, &found);
                 if (found == 0) break;
             }
             return n == 0;
         }},
        {"asking again for a number, a point or a file is cancelled",
         [](std::FILE*) {
             double value = 2.5, point[3] = {};
             std::uint8_t ok = 1, picked = 1, chosen = 1, opened = 1;
             char path[contract::path_size] = "*.NCI";
             fake::input_real(contract::text::move_label, 0.0, 10.0, &value, &ok);
             fake::pick_point(point, &picked);
             std::FILE* file = fake::pick_file(0, "", path, ".NCI", "r", &chosen);
             std::FILE* other = fake::open_file("", "PART.NCI", "r", &opened);
             return ok == 0 && value == 2.5 && picked == 0 && chosen == 0 && !file && opened == 0 && !other &&
                    std::string(path) == "*.NCI";
         }},
        {"files neither open, exist nor take writes",
         [](std::FILE* f) {
             return !fake::fopen("PART.NCI", "r") && fake::file_exists("PART.NCI") == 0 &&
                    fake::fprintf(f, "x") < 0 && fake::fwrite("x", 1, 1, f) == 0;
         }},
        {"the dialog runs cancelled and a key press is not waited for",
         [](std::FILE*) {
             fake::wait_key();
             const std::int16_t result = fake::run_dialog("zorb", 1, 1, 1, 0, 0, 0);
             return result < 0 || (result & 0xFF) != 0;
         }},
        {"nothing is stored or drawn",
         [](std::FILE* f) {
             contract::line_entity e{};
             e.type = contract::entity_type_line;
             contract::entity_position position = 9;
             std::int32_t stored = 0, drawn = 0;
             fake::store_entity(&e, &position, 1, 0, 0, 0, 0, 0, 0, &stored);
             fake::plot_nci(f, 1, 0, 0, 1, fake::plot_text(), 0, &drawn);
             return position == 0 && stored != 0 && drawn != 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        static const Case* now;
        static bool refused;
        now = &c;
        refused = false;
        fake::session = [] {
            std::FILE* f = fake::fopen("PART.NCI", "r");
            fake::show_prompt_id(4711);  // the broken rule
            refused = now->refused(f);
            fake::fclose(f);
        };
        const auto result = run("");
        EXPECT_TRUE(refused);
        EXPECT_FALSE(result.returned);
        EXPECT_NE(result.error.find("the host has no text 4711"), std::string::npos) << result.error;
        EXPECT_EQ(host_.trace().back(), "host stops: " + result.error);
        EXPECT_TRUE(host_.entities().empty());
        EXPECT_TRUE(host_.toolpath().empty());
    }
}

// Stopped inside the item callback: the dialog shows no further item, runs
// no more of the script and comes back cancelled, not closed.
TEST_F(StoppedSession, AStopInsideTheDialogEndsItCancelled) {
    static int shown;
    static std::int16_t result;
    shown = 0;
    fake::session = [] { result = fake::run_dialog("zorb", 1, 1, 1, fake::get_dialog_parent(), 0, 0); };
    fake::on_item = [](contract::item_record r) {
        ++shown;
        fake::set_item(r.handle, r.item, 0x10);  // no such state
    };
    const auto run_result = run("dialog zorb\nevent 11 16\nclose confirm\n");
    EXPECT_FALSE(run_result.ok);
    EXPECT_NE(run_result.error.find("the host knows the states 0x20, 0x40 and 8"), std::string::npos)
        << run_result.error;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(result < 0 || (result & 0xFF) != 0) << result;
    EXPECT_FALSE(transcript_has("dialog zorb closes"));
    EXPECT_FALSE(transcript_has("user: item 11"));
}

}  // namespace
