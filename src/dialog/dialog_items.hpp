// The job dialog "zorb" as the plug-in serves it: item numbers, the refresh
// that shows the record's values, and the stock size shown in items 4 to 6.
// The events and item states are the contract's.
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

// Shows the record's values in items 1 to 12 of the dialog, placing each
// value in dlg_string or dlg_real just before that item is shown again.
// (host::refresh_dialog only redisplays what the items hold.)
void show_record_in_dialog(const contract::item_record& item);

// Size of the stock box along axis ('X', 'Y', 'Z', either case) with its
// margins and without allowances; 0 for an axis the box does not have yet
// and for any other letter.
double stock_size(char axis);

}  // namespace zorb
