// The dialog "zorb" as the host runs it: shown events, the script's events
// with their values, item states and what each redisplay captures.
#include <cstring>
#include <functional>

#include "host_fixture.hpp"

namespace {

using namespace zorb;

using Dialog = HostTest;

// The fake session runs the dialog and keeps its result.
std::int16_t dialog_result;
// Runs the dialog "zorb" the way the plug-in's session would, and keeps the host's answer in
// dialog_result so a test can check it after run returns.
void run_zorb_dialog() {
    dialog_result = fake::run_dialog("zorb", 1, 1, 1, fake::get_dialog_parent(), 0, 0);
}

// Before any event of the script, the host sends each of the 16 items its shown event (event 1) in
// item order; only then do the script's events come, each carrying the value the script gave it.
TEST_F(Dialog, ItemsGetTheShownEventThenTheScriptsEventsWithTheirValues) {
    struct Seen {
        int item;
        int event;
        std::string text;
        double real;
    };
    // Static so that the callback, a lambda without captures, can reach it; cleared because it
    // lives across tests.
    static std::vector<Seen> seen;
    seen.clear();
    fake::session = run_zorb_dialog;
    // Copies dlg_string and dlg_real during the callback, since the host sets them only for the
    // event being delivered.
    fake::on_item = [](contract::item_record r) {
        seen.push_back({r.item, r.event, fake::dlg_string, fake::dlg_real});
    };
    const auto result = run(R"(
        dialog zorb
        event 1 16 text "PART 2"
        event 5 256 real 40
        event 17 2
        close confirm
    )");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(dialog_result, 0);
    // 16 shown events plus the script's three events make 19 records.
    ASSERT_EQ(seen.size(), 16u + 3u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(seen[i].item, i + 1);
        EXPECT_EQ(seen[i].event, 1);
    }
    EXPECT_EQ(seen[16].item, 1);
    EXPECT_EQ(seen[16].event, 16);
    EXPECT_EQ(seen[16].text, "PART 2");
    EXPECT_EQ(seen[17].item, 5);
    EXPECT_EQ(seen[17].event, 256);
    EXPECT_EQ(seen[17].real, 40);
    EXPECT_EQ(seen[18].item, 17);
}

TEST_F(Dialog, CloseGivesTheResult) {
    // confirm closes with 0 and cancel with 2; a number after close is given back unchanged, even
    // -1 or 256.
    const std::pair<const char*, std::int16_t> cases[] = {
        {"close confirm", 0}, {"close cancel", 2}, {"close -1", -1}, {"close 256", 256}};
    for (const auto& [line, expected] : cases) {
        fake::session = run_zorb_dialog;
        const auto result = run(std::string("dialog zorb\n") + line + "\n");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(dialog_result, expected) << line;
    }
}

TEST_F(Dialog, SetItemEightCapturesTheValueAtThatMoment) {
    // The plug-in's refresh: each numeric item's value goes into dlg_real
    // just before its set_item(8); a later change must not show.
    fake::session = run_zorb_dialog;
    fake::on_item = [](contract::item_record r) {
        // Works only in item 12's shown event, so the refresh happens once, partway through the
        // shown events.
        if (r.event != 1 || r.item != 12) return;
        std::snprintf(fake::dlg_string, sizeof fake::dlg_string, "PART1.NCI");
        fake::set_item(r.handle, 1, 8);
        // Item 4 gets 42, item 5 gets 52.5 and so on up to 94.5 for item 9; each redisplay must
        // keep the dlg_real it found at that moment.
        for (int item = 4; item <= 9; ++item) {
            fake::dlg_real = item * 10.5;
            fake::set_item(r.handle, item, 8);
        }
        // Changed after the loop: if any display read dlg_real later than its set_item(8), items 4
        // to 9 would show -1 and the checks below would fail.
        fake::dlg_real = -1;
        // The state is set before each redisplay, so item 10 is expected to show "chosen" and item
        // 11 "not chosen".
        fake::set_item(r.handle, 10, 0x20);
        fake::set_item(r.handle, 10, 8);
        fake::set_item(r.handle, 11, 0x40);
        fake::set_item(r.handle, 11, 8);
    };
    const auto result = run("dialog zorb\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(host_.displays_of(1).size(), 1u);
    EXPECT_EQ(host_.displays_of(1)[0].text, "PART1.NCI");
    for (int item = 4; item <= 9; ++item) {
        const auto shown = host_.displays_of(item);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].real, item * 10.5) << item;
    }
    EXPECT_EQ(host_.displays_of(10)[0].text, "chosen");
    EXPECT_EQ(host_.displays_of(11)[0].text, "not chosen");
    EXPECT_EQ(host_.item_state(10), 0x20);
    EXPECT_EQ(host_.item_state(11), 0x40);
    // The transcript names item 5 by its label and shows 52.5, which is 5 times 10.5, as text.
    EXPECT_TRUE(transcript_has("dialog item 5 (Stock size Y) shows \"52.5\""));
}

TEST_F(Dialog, ARefreshShowsWhatTheUserTypedLast) {
    // The plug-in shows 40 in item 5, the user types 55 and the plug-in
    // redisplays the whole dialog without setting the item again.
    fake::session = run_zorb_dialog;
    // The plug-in sets 40 in item 5 only once, during its shown event; every event 16 after that
    // only asks for a redisplay.
    fake::on_item = [](contract::item_record r) {
        if (r.event == 1 && r.item == 5) {
            fake::dlg_real = 40;
            fake::set_item(r.handle, 5, 8);
        } else if (r.event == 16) {
            fake::refresh_dialog(r.handle);
        }
    };
    const auto result = run("dialog zorb\nevent 5 16 real 55\nevent 1 16 text PART2.NCI\nclose confirm\n");
    ASSERT_TRUE(result.ok) << result.error;
    // The first redisplay shows 55, what the user typed, not the 40 the plug-in set; the second
    // one also lists the text typed into item 1.
    EXPECT_TRUE(transcript_has("dialog redisplayed: [5 55]"));
    EXPECT_TRUE(transcript_has("dialog redisplayed: [1 PART2.NCI] [5 55]"));
}

TEST_F(Dialog, WhatARealDialogRefusesStopsTheRun) {
    struct Case {
        const char* what;
        std::function<void()> session;
        std::function<void(contract::item_record)> on_item;
        const char* script;
        const char* error;
    };
    // Each case is a session a real dialog would refuse; the run must fail, the session must not
    // return, and the error must contain the text given.
    const Case cases[] = {
        {"the script ends while the dialog is open", run_zorb_dialog, nullptr, "dialog zorb\nevent 3 16\n",
         "test.session:2: the script ends here, but dialog zorb is open"},
        {"an answer while the dialog waits for events", run_zorb_dialog, nullptr, "dialog zorb\nmenu 1\n",
         "test.session:2: 'menu' answers nothing: dialog zorb waits for an event or a close"},
        {"an event on a dialog left hidden", run_zorb_dialog,
         [](contract::item_record r) {
             // The dialog is hidden during item 16's event, so the script's event 3 on the next
             // line has nothing the user could work.
             if (r.item == 16 && r.event == 16) fake::show_dialog(r.handle, 0);
         },
         "dialog zorb\nevent 16 16\nevent 3 16\nclose confirm\n",
         "test.session:3: the user cannot work dialog zorb: the plug-in hid it"},
        {"a dialog the script does not expect", [] { fake::run_dialog("zorb", 1, 1, 1, 0, 0, 0); }, nullptr,
         "pick cancel\n", "test.session:1: the plug-in asks for dialog \"zorb\" to run"},
        {"another dialog name", [] { fake::run_dialog("other", 1, 1, 1, 0, 0, 0); }, nullptr, "dialog other\n",
         "host_run_dialog(other): the host has only the dialog \"zorb\""},
        {"a wrong handle", run_zorb_dialog,
         [](contract::item_record r) { fake::set_item(r.handle + 1, 1, 8); }, "dialog zorb\nclose confirm\n",
         "host_set_item with handle"},
        {"hiding with handle 0", [] { fake::show_dialog(0, 0); }, nullptr, "",
         "host_show_dialog(0) while no dialog is running"},
        {"a point pick while the dialog covers the graphics window", run_zorb_dialog,
         [](contract::item_record r) {
             // Only in event 16, so the pick comes while the dialog is still covering the graphics
             // window.
             if (r.event != 16) return;
             double point[3];
             std::uint8_t ok = 0;
             fake::pick_point(point, &ok);
         },
         "dialog zorb\nevent 11 16\npick 1 2 3\nclose confirm\n",
         "host_pick_point while dialog zorb is shown"},
        {"an unknown item state", run_zorb_dialog,
         [](contract::item_record r) { fake::set_item(r.handle, 1, 0x10); }, "dialog zorb\nclose confirm\n",
         "the host knows the states 0x20, 0x40 and 8"},
    };
    // SCOPED_TRACE puts the case's name into any failure; session and on_item are replaced on
    // every pass, so no callback from one case carries into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::session = c.session;
        fake::on_item = c.on_item;
        const auto result = run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.returned);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

// Each rule the host enforces is a tag of the contract header, and the
// error of a broken rule cites it.
TEST_F(Dialog, ABrokenRuleCitesTheContractsTag) {
    using contract::moment;
    // Static so that the lambdas without captures below can pass their addresses to the host.
    static double point[3];
    static std::uint8_t ok;
    static std::int16_t choice;
    struct Case {
        const char* what;
        std::function<void()> session;
        std::function<void(contract::item_record)> on_item;
        const char* script;
        std::string tag;
    };
    const Case cases[] = {
        {"a pick while the dialog is shown", run_zorb_dialog,
         [](contract::item_record r) {
             if (r.event == contract::event::worked) fake::pick_point(point, &ok);
         },
         "dialog zorb\nevent 11 16\npick 1 2 3\nclose confirm\n", contract::tag_of(moment::dialog_hidden)},
        {"set_item outside run_dialog", [] { fake::set_item(0x2A31, 1, contract::item_state::redisplay); }, nullptr,
         "", contract::tag_of(moment::inside_run_dialog)},
        {"set_item with another handle", run_zorb_dialog,
         [](contract::item_record r) { fake::set_item(r.handle + 1, 1, contract::item_state::redisplay); },
         "dialog zorb\nclose confirm\n", contract::tag_of(moment::inside_run_dialog)},
        {"a menu choice before show_menu", [] { fake::get_menu_choice(&choice); }, nullptr, "menu 1\n",
         contract::tag_of(moment::after_show_menu)},
        {"a menu choice after reset_menu",
         [] {
             // The menu is shown and then reset, so the choice after the reset counts as asked
             // before any show_menu.
             fake::show_menu(contract::text::move_menu, contract::move_menu_entries);
             fake::reset_menu();
             fake::get_menu_choice(&choice);
         },
         nullptr, "menu 1\n", contract::tag_of(moment::after_show_menu)},
        {"a dialog run from the item callback", run_zorb_dialog,
         [](contract::item_record r) {
             // A second run_dialog inside the first dialog's callback breaks the rule that no
             // dialog is running.
             if (r.event == contract::event::worked) run_zorb_dialog();
         },
         "dialog zorb\nevent 3 16\nclose confirm\n", contract::tag_of(moment::no_dialog_running)},
        {"a call after end_plugin",
         [] {
             fake::end_plugin();
             fake::clear_prompt();
         },
         nullptr, "", contract::tag_of(moment::before_end)},
        {"end_plugin twice",
         [] {
             fake::end_plugin();
             fake::end_plugin();
         },
         nullptr, "", contract::tag_of(moment::last_call)},
        {"a callback that leaves the dialog hidden", run_zorb_dialog,
         [](contract::item_record r) {
             if (r.event == contract::event::worked) fake::show_dialog(r.handle, contract::dialog_hide);
         },
         "dialog zorb\nevent 16 16\nclose confirm\n", contract::tag_dialog_shown_on_return},
        {"a stream left open", [] { fake::fopen("left.txt", "w"); }, nullptr, "", contract::tag_m_main_leaves_clean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::session = c.session;
        fake::on_item = c.on_item;
        const auto result = run(c.script);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.tag), std::string::npos) << result.error;
    }
    // With no session and hand_back cleared, even an empty run must fail and cite the rule tagged
    // tag_m_main_leaves_clean.
    fake::session = nullptr;
    fake::hand_back = false;
    const auto result = run("");
    EXPECT_NE(result.error.find(contract::tag_m_main_leaves_clean), std::string::npos) << result.error;
}

}  // namespace

namespace {

TEST_F(Dialog, ThePictureShowsTheDrawingAsTheDialogClosed) {
    static zorb::contract::entity_position position;
    fake::session = [] {
        std::int32_t result = 0;
        zorb::contract::line_entity e{};
        e.type = zorb::contract::entity_type_line;
        e.colour = 10;
        e.level = 1;
        e.line_style = 1;
        e.tag = 999;
        e.end[0] = 10;
        // The entity goes in before the dialog runs, so it is part of the drawing the whole time
        // the dialog is open.
        fake::store_entity(&e, &position, 1, 10, 1, 0, 0, 1 | (999 << 16), 0, &result);
        run_zorb_dialog();
        // Deleted only after the dialog has closed, so the drawing is empty when the run ends.
        fake::delete_entity(position, 1, 0);  // the session erases its box
    };
    ASSERT_TRUE(run("dialog zorb\nclose confirm\n").ok);
    // The drawing is empty at the end, yet the picture still has the line's stroke: the picture
    // keeps the drawing as it was when the dialog closed, not as it is at the end.
    EXPECT_TRUE(host_.entities().empty());
    EXPECT_NE(host_.svg().find("stroke=\"#55ff55\""), std::string::npos);
}

}  // namespace
