// The toolpath and stock box operations the dialog calls.
#pragma once

#include "dialog/job_settings.hpp"

namespace zorb {

bool check_stock_box(job_settings& record);
bool pick_stock_box(job_settings& record);
void resize_stock_box(job_settings& record, double length_x, double length_y, double length_z);
bool fit_stock_to_toolpath(job_settings& record, const char* path, contract::dialog_handle handle,
                           bool show_prompt);

}  // namespace zorb
