// The drawing: entity store, scan and delete as the stock box uses them;
// the toolpath that plot_nci keeps; the picture; the angle convention.
#include <cmath>
#include <cstring>
#include <numbers>

#include "drawing.hpp"
#include "host_fixture.hpp"

namespace {

using namespace zorb;

using Drawing = HostTest;
// The angle cases compare against fractions of this constant with EXPECT_DOUBLE_EQ, so the
// expected values add no rounding of their own.
constexpr double pi = std::numbers::pi;

// A line record filled as store_entity's arguments will say it again.
contract::line_entity line(double x0, double x1, int colour = 10, int level = 1, int style = 1, int tag = 999) {
    // The record is value-initialised, so every field not set below is zero, including the y and z
    // of both ends; line(1, 2) therefore runs from (1, 0, 0) to (2, 0, 0).
    contract::line_entity e{};
    e.type = contract::entity_type_line;
    e.attribute = 1;
    // Colour and level are narrowed to bytes, and style and tag to 16-bit integers, so larger
    // arguments would wrap.
    e.colour = static_cast<std::uint8_t>(colour);
    e.level = static_cast<std::uint8_t>(level);
    e.line_style = static_cast<std::int16_t>(style);
    e.tag = static_cast<std::int16_t>(tag);
    e.start[0] = x0;
    e.end[0] = x1;
    return e;
}

// What the plug-in's erase does: scan from the start cursor, delete all tagged 999.
void erase_tagged_999() {
    // The cursor has to start from the host's scan-start value; the misuse test shows that a
    // cursor of 0 stops the run.
    std::int32_t cursor = *fake::entity_scan_start();
    contract::entity_position position = 0;
    contract::line_entity found_entity{};
    std::uint8_t found = 0;
    for (;;) {
        // The loop ends only when the host clears found, and an entity is deleted while this
        // cursor is still in use, which the first test shows is allowed.
        fake::next_entity(&cursor, &position, &found_entity, 1, 0x1FFF, &found);
        if (!found) break;
        // A matching tag is enough: an entity the user drew with tag 999 is deleted along with the
        // plug-in's own.
        if (found_entity.tag == 999) fake::delete_entity(position, 1, 0);
    }
}

// The script adds two entities and the session stores three. Deleting every entity tagged 999
// removes the user's line and the session's first two, which leaves the script's tag-998 line and
// the session's untagged one, in that order.
TEST_F(Drawing, StoredLinesAreScannedAndTheTagged999AreDeletedTheUsersToo) {
    static contract::entity_position positions[3];
    fake::session = [] {
        std::int32_t result = 0;
        // The script's "level 5" has already run when the session reads the current level.
        const int level = *fake::current_level();
        contract::line_entity e = line(0, 1, 10, level, 1, 999);
        // This argument packs the style into the low 16 bits and the tag into the high 16: 1 |
        // (999 << 16) means style 1 with tag 999, and it must agree with the record.
        fake::store_entity(&e, &positions[0], 1, 10, level, 0, 0, 1 | (999 << 16), 0, &result);
        e = line(1, 2, 15, level, 2, 999);
        fake::store_entity(&e, &positions[1], 1, 15, level, 0, 0, 2 | (999 << 16), 0, &result);
        // Level 4 is given here instead of the current level, so the survivor's level shows that
        // the stored level is this one and not 5.
        e = line(2, 3, 3, 4, 1, 0);
        fake::store_entity(&e, &positions[2], 1, 3, 4, 0, 0, 1, 0, &result);  // not tagged
        erase_tagged_999();
    };
    const auto result = run(R"(
        level 5
        entity 0 0 0 5 5 0 colour 12 tag 999    # the user's own, tagged 999
        entity 0 0 0 0 5 0 colour 2 tag 998
    )");
    ASSERT_TRUE(result.ok) << result.error;
    const auto living = host_.entities();
    ASSERT_EQ(living.size(), 2u);
    EXPECT_EQ(living[0].line.tag, 998);
    EXPECT_EQ(living[1].line.tag, 0);
    EXPECT_EQ(living[1].line.colour, 3);
    EXPECT_EQ(living[1].line.level, 4);
    EXPECT_EQ(living[1].line.start[0], 2);
    // The script's two entities hold positions 1 and 2, so the session's three stores receive 3, 4
    // and 5.
    EXPECT_EQ(positions[0], 3);  // after the script's two
    EXPECT_EQ(positions[2], 5);
}

TEST_F(Drawing, StoreKeepsTheRecordWhoseFieldsTheArgumentsRepeat) {
    fake::session = [] {
        std::int32_t result = 0;
        contract::entity_position position = 0;
        contract::line_entity e = line(0, 1, 10, 6, 2, 999);
        // Style 2 appears in both the record and the packed argument, 2 | (999 << 16), so the
        // store is accepted.
        fake::store_entity(&e, &position, 1, 10, 6, 0, 0, 2 | (999 << 16), 0, &result);
    };
    ASSERT_TRUE(run("").ok);
    const auto e = host_.entities().at(0).line;
    EXPECT_EQ(e.colour, 10);
    EXPECT_EQ(e.level, 6);
    EXPECT_EQ(e.line_style, 2);
    EXPECT_EQ(e.tag, 999);
    // The text form lists colour, style, tag and level, then the two end points.
    EXPECT_NE(host_.entities_text().find("colour 10 style 2 tag 999 level 6 from (0, 0, 0) to (1, 0, 0)"),
              std::string::npos);
}

// Each case runs after a script that adds one entity, so position 1 exists before the session
// starts.
TEST_F(Drawing, MisusedScansAndDeletesStopTheRun) {
    struct Case {
        std::function<void()> session;
        const char* error;
    };
    const Case cases[] = {
        {[] {
             std::int32_t cursor = 0;  // not read from host_entity_scan_start
             contract::entity_position p = 0;
             contract::line_entity e{};
             std::uint8_t found = 0;
             fake::next_entity(&cursor, &p, &e, 1, 0x1FFF, &found);
         },
         "host_next_entity: cursor 0 is not a scan cursor"},
        {[] {
             // The first call deletes the script's entity. The second finds nothing at position 1,
             // and that stops the run.
             fake::delete_entity(1, 1, 0);
             fake::delete_entity(1, 1, 0);
         },
         "host_delete_entity(1): no entity at position 1"},
        {[] {
             std::int32_t result = 0;
             contract::entity_position p = 0;
             contract::line_entity e = line(0, 1, 10, 1, 1, 999);
             // The record says style 1 but the packed argument says style 2, and the error quotes
             // both sides.
             fake::store_entity(&e, &p, 1, 10, 1, 0, 0, 2 | (999 << 16), 0, &result);
         },
         "host_store_entity: the record says colour 10 level 1 style 1 tag 999, the arguments colour 10 "
         "level 1 style 2 tag 999"},
        {[] {
             std::int32_t result = 0;
             contract::entity_position p = 0;
             contract::line_entity e = line(0, 1, 10, 1, 1, 0);
             // Any type other than the line type is refused.
             e.type = 5;
             fake::store_entity(&e, &p, 1, 10, 1, 0, 0, 1, 0, &result);
         },
         "entity type 5; this host stores lines"},
    };
    for (const Case& c : cases) {
        fake::session = c.session;
        const auto result = run("entity 0 0 0 1 1 1\n");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
}

// The file holds pairs of lines, a code and then its parameters. The first pair gives no move.
// Code 0 gives a rapid to z 10, 1 a feed from x 0 to x 10, 3 a counter-clockwise arc with centre y
// 5 and end y 10, and 2 a clockwise arc that starts at x 10 and ends at z -2.
TEST_F(Drawing, PlotNciKeepsRapidsFeedsAndArcs) {
    // Windows line ends too: the reader must not mind a CR.
    write_file("T.NCI",
               "1013\r\n0 6. 0. 0 0 0 0 0 1\r\n"
               "0\r\n0 0. 0. 10. -2\r\n"
               "1\r\n0 10. 0. -1. 300.\r\n"
               "3\r\n0 0 10. 10. 10. 5. -1. 300.\r\n"
               "2\r\n0 0 0. 10. 5. 10. -2. 300.\r\n"
               "1\r\n");  // a code line without its parameters is dropped
    fake::session = [] {
        std::FILE* f = fake::fopen("T.NCI", "rt");
        // Both host text buffers are emptied before plot_nci runs, and plot_text is also passed to
        // it as an argument.
        fake::extra_text()[0] = '\0';
        fake::plot_text()[0] = '\0';
        std::int32_t result = 0;
        fake::plot_nci(f, 1, 0, 0, 1, fake::plot_text(), 0, &result);
        fake::fclose(f);
    };
    ASSERT_TRUE(run("").ok);
    const auto& moves = host_.toolpath();
    // The file has five codes after the first pair, but the last one has no parameter line, so
    // only four moves result.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_EQ(moves[0].kind, cam_host::Move::rapid);
    EXPECT_EQ(moves[0].end[2], 10);
    EXPECT_EQ(moves[1].kind, cam_host::Move::feed);
    EXPECT_EQ(moves[1].start[0], 0);
    EXPECT_EQ(moves[1].end[0], 10);
    EXPECT_EQ(moves[2].kind, cam_host::Move::arc_ccw);
    EXPECT_EQ(moves[2].centre[1], 5);
    EXPECT_EQ(moves[2].end[1], 10);
    EXPECT_EQ(moves[3].kind, cam_host::Move::arc_cw);
    EXPECT_EQ(moves[3].start[0], 10);
    EXPECT_EQ(moves[3].end[2], -2);
    // The summary counts moves by kind, with both arc directions counted together as arcs.
    EXPECT_TRUE(transcript_has("1 rapid, 1 feed and 2 arc moves"));

    // The picture from above: the rapid dashed, the arcs as arcs, the box
    // line in its colour and style; an unmeasured box is left out.
    const std::string svg = host_.svg();
    EXPECT_NE(svg.find("stroke=\"#55ffff\" stroke-dasharray=\"4 4\""), std::string::npos);
    EXPECT_NE(svg.find(" A "), std::string::npos);
}

// No host is needed here: render_svg takes the entities, an empty toolpath, a 3x3 view matrix and
// 0.
TEST(Picture, BoxLinesKeepColourAndStyleAndFarLinesAreLeftOut) {
    std::vector<cam_host::Entity> entities(3);
    entities[0].line = line(0, 10);
    entities[0].line.colour = 10;
    entities[0].line.line_style = 1;
    entities[1].line = line(0, 10);
    entities[1].line.colour = 15;
    entities[1].line.line_style = 2;
    // With ends at ±1e38, past the 1e30 limit the picture reports, this line is counted as left
    // out instead of being drawn.
    entities[2].line = line(-1e38, 1e38);
    // The identity matrix gives the view from above, with x and y unchanged.
    const double top[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::string svg = cam_host::render_svg(entities, {}, top, 0);
    // Colour 10 is drawn as #55ff55 and colour 15 as #ffffff; style 1 has no dash pattern and
    // style 2 uses "8 5".
    EXPECT_NE(svg.find("stroke=\"#55ff55\"/>"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#ffffff\" stroke-dasharray=\"8 5\"/>"), std::string::npos);
    EXPECT_NE(svg.find("1 entities beyond 1e30 left out"), std::string::npos);
}

// The angle runs counter-clockwise from +x. (-1, -0.0) gives pi and not -pi, so the range is
// closed at pi, and the zero vector gives 0.
TEST_F(Drawing, VectorAngleIsCounterClockwiseFromXInMinusPiToPi) {
    struct Case {
        double x, y, angle;
    };
    static const Case cases[] = {
        {1, 0, 0},          {0, 1, pi / 2}, {-1, 0, pi}, {-1, -0.0, pi},
        {0, -1, -pi / 2}, {1, 1, pi / 4}, {0, 0, 0},
    };
    // The results are static so that the lambda, which captures nothing, can fill them during the
    // run and the test can read them afterwards.
    static double got[std::size(cases)];
    fake::session = [] {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            double v[2];
            fake::make_vector(cases[i].x, cases[i].y, v);
            got[i] = fake::vector_angle(v);
        }
    };
    ASSERT_TRUE(run("").ok);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(got[i], cases[i].angle) << cases[i].x << ", " << cases[i].y;
}

}  // namespace
