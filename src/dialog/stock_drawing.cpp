/*
 * Draws the stock box as twelve lines tagged as box lines, finds and erases them by that tag, and
 * lets the user nudge the box through a menu. draw_stock_box erases earlier box lines and adds the
 * box widened by allowances and margins. When the allowances do not sum to zero, it also adds a
 * second box without them, in its own colour and style. for_each_box_line walks the drawing for
 * both erase_stock_box and stock_box_present. move_stock_box shifts the record's limits and
 * redraws after each move.
 */
#include "dialog/stock_drawing.hpp"

#include "dialog/dialog_state.hpp"
#include "dialog/nci_choice.hpp"
#include "host/services.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr std::int32_t every_entity_type = 0x1FFF;

// The move menu's entries: 1 to 6 move the box by the step, + then - along
// X, Y and Z; 7 and 9 do nothing.
constexpr std::int16_t last_move_entry = 6;
constexpr std::int16_t entry_show_toolpath = 8;
constexpr std::int16_t entry_new_step = 10;

// What each axis's moves add up to, X, Y, Z.
constexpr double move_totals::* const moved_along[3] = {&move_totals::x, &move_totals::y, &move_totals::z};
// The step prints with four decimals, so 0.0001 is the smallest step the prompt shows as nonzero;
// both bounds go to the host's input of a new step.
constexpr double smallest_step = 0.0001;
constexpr double largest_step = 9.999999999999998e37;  // just below 1.0e38

// The prompt holds the label (a host text) and four numbers of up to 1e38
// with four decimals: room for all of it, and cut rather than overrun.
constexpr std::size_t prompt_size = contract::host_text_size + 5 * 48;

void store_line(contract::line_entity& line, const double* from, const double* to,
                std::int32_t colour, std::int32_t line_style) {
    host::copy_point(line.start, from);
    host::copy_point(line.end, to);
    contract::entity_position position = 0;
    std::int32_t result = 0;
    // The low 16 bits carry the line style and the tag is shifted into the high bits, so the
    // stored style word marks the entity as a box line too.
    const std::int32_t style_tag =
        (line_style & 0xFFFF) | static_cast<std::int32_t>(static_cast<std::uint32_t>(stock_box_tag) << 16);
    host::store_entity(&line, &position, 1, colour, static_cast<std::int32_t>(line.level), 0, 0,
                       style_tag, 0, &result);
}

void show_prompt_text(const char* prompt) {
    host::reset_menu();
    host::clear_prompt();
    host::show_prompt(prompt);
}

}  // namespace

void add_box_lines(const job_settings& record, std::int32_t colour, std::int32_t line_style) {
    // Each limit moves outward by both the allowance and the margin: x_min 10, allowance 1 and
    // margin 2 give xlo 7.
    const double xlo = record.x_min - record.allowance_x - record.margin_x_min;
    const double xhi = record.x_max + record.allowance_x + record.margin_x_max;
    const double ylo = record.y_min - record.allowance_y - record.margin_y_min;
    const double yhi = record.y_max + record.allowance_y + record.margin_y_max;
    const double ztop = record.z_top + record.allowance_z + record.margin_z_top;
    const double zbot = record.z_bottom - record.margin_z_bottom - record.allowance_z;

    // Top face P0..P3, bottom face P4..P7 below them.
    double p[8][3] = {
        {xlo, yhi, ztop}, {xhi, yhi, ztop}, {xhi, ylo, ztop}, {xlo, ylo, ztop},
    };
    // Each bottom corner copies its top corner and changes only Z, so P4 lies under P0 and so on,
    // which the side edges below rely on.
    for (int i = 0; i < 4; ++i) {
        host::copy_point(p[i + 4], p[i]);
        p[i + 4][2] = zbot;
    }

    contract::line_entity line{};
    line.type = contract::entity_type_line;
    line.attribute = 1;
    line.colour = static_cast<std::uint8_t>(colour);
    line.level = *host::current_level();
    line.line_style = static_cast<std::int16_t>(line_style);
    line.tag = stock_box_tag;
    line.attribute_20 = 0;
    line.attribute_28 = 0;

    constexpr int edges[12][2] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 0},  // top
        {4, 5}, {5, 6}, {6, 7}, {7, 4},  // bottom
        {0, 4}, {1, 5}, {2, 6}, {3, 7},  // sides
    };
    for (const auto& edge : edges) store_line(line, p[edge[0]], p[edge[1]], colour, line_style);
}

namespace {

// Walks the drawing from the host's scan start and hands the position of each
// entity tagged as a stock box line to visit, until visit answers false.
template <class Visit>
void for_each_box_line(Visit visit) {
    std::int32_t cursor = *host::entity_scan_start();
    contract::line_entity entity{};
    contract::entity_position position = 0;
    std::uint8_t found = 0;
    for (;;) {
        host::next_entity(&cursor, &position, &entity, 1, every_entity_type, &found);
        if (found == 0) return;
        // Entities of every type are read and only the tag picks out box lines; a visit that
        // answers false ends the walk early.
        if (entity.tag == stock_box_tag && !visit(position)) return;
    }
}

}  // namespace

void erase_stock_box() {
    for_each_box_line([](contract::entity_position position) {
        host::delete_entity(position, 1, 0);
        return true;
    });
}

bool stock_box_present() {
    bool present = false;
    for_each_box_line([&present](contract::entity_position) {
        present = true;
        return false;
    });
    return present;
}

void draw_stock_box(const job_settings& record, contract::dialog_handle dialog, screen_redraw redraw) {
    hide_dialog(dialog);
    // Earlier box lines are erased first, so repeated calls do not pile up boxes in the drawing.
    erase_stock_box();
    add_box_lines(record, full_stock_colour, full_stock_style);
    if (record.allowance_x + record.allowance_y + record.allowance_z != 0.0) {
        // The inner box is drawn from a copy with its allowances zeroed, so the record itself
        // keeps its allowances.
        job_settings bare = record;
        bare.allowance_x = bare.allowance_y = bare.allowance_z = 0.0;
        add_box_lines(bare, bare_stock_colour, bare_stock_style);
    }
    if (redraw == screen_redraw::yes) {
        host::redraw_screen();
        host::reset_menu();
    }
    show_dialog(dialog);
}

void move_stock_box(job_settings& record, contract::dialog_handle handle) {
    hide_dialog(handle);
    char label[contract::host_text_size] = {};
    host::get_text(contract::text::move_label, label);
    label[sizeof label - 1] = '\0';

    move_totals& totals = box_move_totals();
    char prompt[prompt_size];
    std::int16_t choice = 0;
    do {
        text::format(prompt, sizeof prompt, "%s: %.4lf   X %.4lf  Y %.4lf  Z %.4lf", label,
                     record.nudge_step, totals.x, totals.y, totals.z);
        show_prompt_text(prompt);
        host::show_menu(contract::text::move_menu, contract::move_menu_entries);
        host::get_menu_choice(&choice);

        if (choice >= 1 && choice <= last_move_entry) {
            // Entries pair up by axis: 1 and 2 are X, 3 and 4 are Y, 5 and 6 are Z. An odd entry
            // moves by +step and an even one by -step, so choice 4 gives axis 1 (Y) and -step.
            const int axis = (choice - 1) / 2;
            const double step = choice % 2 == 1 ? record.nudge_step : -record.nudge_step;
            record.*box_axes[axis].low += step;
            record.*box_axes[axis].high += step;
            totals.*moved_along[axis] += step;
            // There is no full redraw and no dialog handling here, because the dialog stays hidden
            // for the whole loop.
            draw_stock_box(record, no_dialog, screen_redraw::no);
        } else if (choice == entry_show_toolpath) {
            show_toolpath(record.nci_path);
        } else if (choice == entry_new_step) {
            std::uint8_t ok = 0;
            host::input_real(contract::text::move_label, smallest_step, largest_step, &record.nudge_step, &ok);
            text::format(prompt, sizeof prompt, "%s: %.4lf", label, record.nudge_step);
            show_prompt_text(prompt);
        }
    } while (choice < contract::menu_done);
    // The loop ends on any choice at or above menu_done, and only then is the dialog shown again.
    show_dialog(handle);
}

}  // namespace zorb
