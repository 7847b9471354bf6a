// The job dialog "zorb" as the plug-in serves it: item numbers, the refresh
// that shows the record's values, and the stock size shown in items 4 to 6.
#pragma once

#include <cstdint>

#include "zorb/host_contract.hpp"

namespace zorb {

namespace dialog_item {
inline constexpr std::uint16_t file_name = 1;
inline constexpr std::uint16_t choose_file = 2;
inline constexpr std::uint16_t show_toolpath = 3;
inline constexpr std::uint16_t size_x = 4;
inline constexpr std::uint16_t size_y = 5;
inline constexpr std::uint16_t size_z = 6;
inline constexpr std::uint16_t allowance_x = 7;
inline constexpr std::uint16_t allowance_y = 8;
inline constexpr std::uint16_t allowance_z = 9;
inline constexpr std::uint16_t box_from_toolpath = 10;
inline constexpr std::uint16_t box_picked = 11;
inline constexpr std::uint16_t show_box = 12;
inline constexpr std::uint16_t run = 15;
inline constexpr std::uint16_t move_box = 16;
}  // namespace dialog_item

// Event codes of the item callback.
inline constexpr std::int32_t event_shown = 1;
inline constexpr std::int32_t event_worked = 0x10;
inline constexpr std::int32_t event_worked_too = 0x100;

// Item states of host::set_item.
inline constexpr std::int32_t item_redisplay = 8;
inline constexpr std::int32_t item_chosen = 0x20;
inline constexpr std::int32_t item_not_chosen = 0x40;

// Shows the record's values in items 1 to 12 of the dialog, placing each
// value in dlg_string or dlg_real just before that item is shown again.
void refresh_dialog(const contract::item_record& item);

// Size of the stock box along axis ('X', 'Y', 'Z', either case) with its
// margins and without allowances; 0 for an axis the box does not have yet
// and for any other letter.
double stock_size(char axis);

}  // namespace zorb
