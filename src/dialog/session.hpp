// One session of the job dialog: what each call of m_main runs.
#pragma once

#include <cstdint>

#include "job/job_settings.hpp"

namespace zorb {

// The mode m_main runs its session in.
inline constexpr std::int32_t session_mode_entry = 1;

// mode 1 restores the settings, chooses the file and cleans the drawing up
// afterwards; confirmed receives 1 when the dialog was confirmed, else 0.
void run_session(std::int32_t mode, std::uint8_t* confirmed);

// The box rebuilt from the record's toolpath; true when it was read and the
// box is valid.
bool measure_toolpath(job_settings& record);

// The record's NCI file becomes the job: the host's current file and the
// dialog's text, with the box measured from it (box_from_toolpath) and drawn,
// and the toolpath drawn. A dialog other than no_dialog is hidden meanwhile.
void show_job(job_settings& record, contract::dialog_handle dialog);

}  // namespace zorb
