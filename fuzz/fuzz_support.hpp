// What every fuzz target shares: a scratch directory for the files the
// readers open. The host services come from zorb::direct_host (they run
// without the stand-in host, so a service a reader should not reach stays
// unbound and crashes loudly).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "direct_host.hpp"

namespace zorb_fuzz {

// A short directory of its own under the temporary directory, ending in '/',
// made on first use and kept for the run (the readers' path buffers hold 79
// characters).
const std::string& scratch_directory();

// Writes bytes to <scratch directory><name> and answers its path.
std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size);

// The bytes of <scratch directory><name>; "" when it cannot be read.
std::string read_scratch_file(const char* name);

// The bytes as one NUL-terminated text (embedded NULs are kept and simply cut
// the text short, as they would for a reader).
std::string as_text(const std::uint8_t* data, std::size_t size);

}  // namespace zorb_fuzz
