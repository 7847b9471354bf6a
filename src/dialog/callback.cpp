#include <cmath>
#include <cstring>

#include "dialog/dialog_items.hpp"
#include "dialog/dialog_state.hpp"
#include "dialog/nci_choice.hpp"
#include "dialog/report.hpp"
#include "dialog/session.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "job/job_settings.hpp"
#include "toolpath/stock_box.hpp"
#include "util/text.hpp"

extern "C" {
char dlg_string[zorb::contract::dialog_string_size];
double dlg_real;
}

namespace zorb {

namespace {

// The axis of a size item: 0 X, 1 Y, 2 Z.
int axis_of(std::uint16_t item) {
    return item - dialog_item::size_x;
}

// The axis of a letter (either case): 0 X, 1 Y, 2 Z, -1 for any other.
int axis_of_letter(char axis) {
    switch (axis) {
    case 'X': case 'x': return 0;
    case 'Y': case 'y': return 1;
    case 'Z': case 'z': return 2;
    default: return -1;
    }
}

// What follows a new file, typed or chosen: it becomes the job, and the
// dialog shows it.
void after_new_file(job_settings& record, const contract::item_record& item) {
    show_job(record, current_dialog());
    show_record_in_dialog(item);
}

// The dialog shows the last accepted file again, the job that a run takes.
// Item 1 is shown by itself: a host's refresh may show what the user typed.
void show_last_file(const job_settings& record) {
    text::copy(dlg_string, record.nci_path);
    name_part(dlg_string);
    host::set_item(current_dialog(), dialog_item::file_name, contract::item_state::redisplay);
    host::refresh_dialog(current_dialog());
}

// Whether text is what item 1 shows for the job's file: the name part, which
// the host's split may have cut (to 15 characters). Confirmed unchanged, it
// names the same job, not a file of the cut name.
bool shows_current_file(const job_settings& record, const char* text) {
    char shown[contract::dialog_string_size];
    text::copy(shown, record.nci_path);
    name_part(shown);
    return std::strcmp(shown, text) == 0;
}

void file_name_typed(job_settings& record, const contract::item_record& item) {
    dlg_string[sizeof dlg_string - 1] = '\0';
    if (record.nci_path[0] != '\0' && shows_current_file(record, dlg_string)) return;
    host::complete_file_name(dlg_string, host::nci_directory(), host::nci_extension());
    dlg_string[sizeof dlg_string - 1] = '\0';
    if (host::file_exists(dlg_string) == 0) {
        host::show_message(contract::text::message_file_missing, record.nci_path);
        show_last_file(record);
    } else if (const outcome<> made = make_nci_path(dlg_string, record.nci_path); !made) {
        report_failure(made.why());
        show_last_file(record);
    } else {
        after_new_file(record, item);
    }
}

void choose_file(job_settings& record, const contract::item_record& item) {
    const outcome<bool> chosen = choose_nci_file(record.nci_path);
    if (!chosen) report_failure(chosen.why());
    else if (*chosen) after_new_file(record, item);
}

// The size of the stock box along an axis (0 X, 1 Y, 2 Z) with its margins;
// an axis the box does not have yet (a toolpath without a feed move) shows
// 0, not the 2e38 between the empty box's limits: there is a size to type.
double size_along(int axis) {
    const job_settings& r = settings();
    const box_axis_fields& f = box_axes[axis];
    if (!axis_is_set(r.*f.low, r.*f.high)) return 0.0;
    // The margins summed in the record's order, Z's top first, as always:
    // another order may differ in the last bit.
    const bool z = axis == 2;
    const double first_margin = z ? r.*f.margin_high : r.*f.margin_low;
    const double second_margin = z ? r.*f.margin_low : r.*f.margin_high;
    return std::fabs(r.*f.high - r.*f.low) + first_margin + second_margin;
}

// The item shows the box's size again, in place of a size it ignored.
void show_stock_size(const contract::item_record& item) {
    dlg_real = size_along(axis_of(item.item));
    host::set_item(item.handle, item.item, contract::item_state::redisplay);
}

// A size typed for one axis: the box takes it about its centre, and that
// axis's margins go (the size is the whole stock's).
void set_stock_size(job_settings& record, const contract::item_record& item) {
    const double size = dlg_real;
    if (!(size > 0.0) || !is_usable_length(size)) {
        show_stock_size(item);
        return;
    }
    const int axis = axis_of(item.item);
    double lengths[3] = {0.0, 0.0, 0.0};
    lengths[axis] = size;
    resize_stock_box(record, lengths[0], lengths[1], lengths[2]);
    record.*box_axes[axis].margin_low = record.*box_axes[axis].margin_high = 0.0;
    record.box_source = job_settings::box_set_by_hand;
    show_record_in_dialog(item);
}

// Any value is taken, negative ones included, but not one that no length can
// be (an infinity, NaN): that is ignored like a size of zero.
void set_allowance(double& allowance) {
    if (is_usable_length(dlg_real)) allowance = dlg_real;
}

void box_from_toolpath(job_settings& record, const contract::item_record& item) {
    hide_dialog(current_dialog());
    if (measure_toolpath(record)) {
        record.box_source = job_settings::box_from_toolpath;
        draw_stock_box(record, no_dialog, screen_redraw::yes);
        show_record_in_dialog(item);
    }
    show_dialog(current_dialog());
}

void box_picked(job_settings& record, const contract::item_record& item) {
    hide_dialog(current_dialog());
    if (pick_stock_box(record)) {
        record.box_source = job_settings::box_set_by_hand;
        record.allowance_x = record.allowance_y = record.allowance_z = 0.0;
        draw_stock_box(record, current_dialog(), screen_redraw::no);
    }
    show_dialog(current_dialog());
    show_record_in_dialog(item);
}

void work_item(const contract::item_record& item) {
    job_settings& record = settings();
    switch (item.item) {
    case dialog_item::file_name: file_name_typed(record, item); break;
    case dialog_item::choose_file: choose_file(record, item); break;
    case dialog_item::show_toolpath:
        hide_dialog(current_dialog());
        show_toolpath(record.nci_path);
        show_dialog(current_dialog());
        break;
    case dialog_item::size_x:
    case dialog_item::size_y:
    case dialog_item::size_z: set_stock_size(record, item); break;
    case dialog_item::allowance_x: set_allowance(record.allowance_x); break;
    case dialog_item::allowance_y: set_allowance(record.allowance_y); break;
    case dialog_item::allowance_z: set_allowance(record.allowance_z); break;
    case dialog_item::box_from_toolpath: box_from_toolpath(record, item); break;
    case dialog_item::box_picked: box_picked(record, item); break;
    case dialog_item::show_box:
        draw_stock_box(record, current_dialog(), screen_redraw::yes);
        show_record_in_dialog(item);
        break;
    case dialog_item::run: run_and_report(); break;  // it tells the user of any failure
    case dialog_item::move_box: move_stock_box(record, current_dialog()); break;
    default: break;  // 13, 14 and numbers outside the dialog
    }
}

}  // namespace

double stock_size(char axis) {
    const int a = axis_of_letter(axis);
    return a < 0 ? 0.0 : size_along(a);
}

void show_record_in_dialog(const contract::item_record& item) {
    using namespace contract::item_state;
    const job_settings& r = settings();
    const contract::dialog_handle handle = item.handle;
    // Items 1 to 12: the last, the box button, ends the items that show values.
    for (std::int32_t n = dialog_item::file_name; n <= dialog_item::show_box; ++n) {
        switch (n) {
        case dialog_item::file_name:
            text::copy(dlg_string, r.nci_path);
            name_part(dlg_string);
            break;
        case dialog_item::size_x: dlg_real = stock_size('X'); break;
        case dialog_item::size_y: dlg_real = stock_size('Y'); break;
        case dialog_item::size_z: dlg_real = stock_size('Z'); break;
        case dialog_item::allowance_x: dlg_real = r.allowance_x; break;
        case dialog_item::allowance_y: dlg_real = r.allowance_y; break;
        case dialog_item::allowance_z: dlg_real = r.allowance_z; break;
        case dialog_item::box_from_toolpath:
            host::set_item(handle, n, r.box_source == job_settings::box_from_toolpath ? chosen : not_chosen);
            break;
        case dialog_item::box_picked:
            host::set_item(handle, n, r.box_source == job_settings::box_set_by_hand ? chosen : not_chosen);
            break;
        default: break;  // 2, 3, 12: buttons
        }
        host::set_item(handle, n, redisplay);
    }
}

}  // namespace zorb

extern "C" void fncb_zorb(zorb::contract::item_record item) {
    using namespace zorb;
    current_dialog() = item.handle;
    if (item.event == contract::event::shown) {
        if (item.item == dialog_item::show_box) show_record_in_dialog(item);
    } else if (item.event == contract::event::worked || item.event == contract::event::worked_too) {
        work_item(item);
    }
}

#if !defined(_WIN32)
// The host may look the callback up under either name.
extern "C" ZORB_EXPORT void _fncb_zorb(zorb::contract::item_record item)
    __attribute__((alias("fncb_zorb")));
#endif
