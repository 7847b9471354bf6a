// zorb.prm: the 236-byte image of the job settings record, kept between
// sessions. Read at the start of every session, written by the verification
// run.
#pragma once

#include <cstdint>

#include "dialog/job_settings.hpp"

namespace zorb {

inline constexpr const char* parameter_file_name = "zorb.prm";

enum parameter_direction : std::int32_t {
    parameter_read = 0,
    parameter_write = 1,
};

// Reads (direction 0) or writes (direction 1) the record; any other direction
// does nothing at all. ok is the flag host::open_file sets; a write that
// fails or a close that fails sets it back to 0. A read starts from
// the defaults (keeping the step), so a short file leaves the rest of the
// record at its defaults. A failed write shows message 10004.
void parameter_file(std::int32_t direction, job_settings& record, std::uint8_t* ok);

}  // namespace zorb
