// One session of the job dialog: what each call of m_main runs.
#pragma once

#include <cstdint>

namespace zorb {

// The mode m_main runs its session in.
inline constexpr std::int32_t session_mode_entry = 1;

// mode 1 restores the settings, chooses the file and cleans the drawing up
// afterwards; confirmed receives 1 when the dialog was confirmed, else 0.
void run_session(std::int32_t mode, std::uint8_t* confirmed);

}  // namespace zorb
