// The stock box as wire-frame lines in the host's drawing, and the loop in
// which the user moves it step by step.
#pragma once

#include <cstdint>

#include "job/job_settings.hpp"

namespace zorb {

// Every line the plug-in adds carries the contract's stock box tag.
using contract::stock_box_tag;

// Colours and line styles of the two boxes.
inline constexpr std::int32_t full_stock_colour = 10;
inline constexpr std::int32_t full_stock_style = 1;
inline constexpr std::int32_t bare_stock_colour = 15;  // without allowances
inline constexpr std::int32_t bare_stock_style = 2;

// The handle that says: no dialog to hide while drawing.
inline constexpr contract::dialog_handle no_dialog = 0;

// Whether the screen is redrawn once the box lines are in place.
enum class screen_redraw : bool { no, yes };

// Replaces the box lines by those of record: the full stock, and inside it
// the stock without allowances when the allowances do not sum to zero. A
// dialog other than no_dialog is hidden meanwhile.
void draw_stock_box(const job_settings& record, contract::dialog_handle dialog, screen_redraw redraw);

// Adds the twelve edges of the full stock of record (box, margins and
// allowances), in the given colour and line style.
void add_box_lines(const job_settings& record, std::int32_t colour, std::int32_t line_style);

// Deletes every entity tagged stock_box_tag.
void erase_stock_box();

// True when the drawing holds an entity tagged stock_box_tag.
bool stock_box_present();

// The moving loop: the move menu moves the box by nudge_step along X, Y or
// Z, shows the toolpath or asks for a new step, until the user is done
// (contract::menu_done or above).
void move_stock_box(job_settings& record, contract::dialog_handle handle);

}  // namespace zorb
