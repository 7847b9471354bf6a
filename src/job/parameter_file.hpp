// zorb.prm: the 236-byte image of the job settings record, kept between
// sessions in the host's current directory. Read at the start of every
// session, written by the verification run.
#pragma once

#include <cstdint>

#include "job/job_settings.hpp"
#include "platform/platform.hpp"

namespace zorb {

inline constexpr const char* parameter_file_name = "zorb.prm";

enum parameter_direction : std::int32_t {
    parameter_read = 0,
    parameter_write = 1,
};

// Reads (direction 0) or writes (direction 1) the record; any other
// direction does nothing at all. A read starts from the defaults (keeping
// the step), so a short file leaves the rest of the record at its defaults,
// and a file that cannot be opened leaves all of it there. A write that
// cannot open, write all of the record or close the file fails: the run
// must not go on with settings that are not saved. The failure names the
// file by its full path.
platform::file_outcome<> parameter_file(std::int32_t direction, job_settings& record);

}  // namespace zorb
