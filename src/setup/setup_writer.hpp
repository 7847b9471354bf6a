// The setup file writer: one walk over the setup key table writes the whole
// .STP file from the setup record; stock and tool lines come from the record
// field table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.hpp"

namespace zorb {

// Writes the setup record to the file name (text mode: the platform's line
// ends); the job build writes it beside its place first. Sets
// Default_Height, the z of SpindleOrigin, Bottom_Z and ToolHolder first.
// Fails unless the file was opened, every line written and the file closed;
// the failure names the file, in_use when another program holds it. A file
// left by a failure is the caller's to remove.
platform::file_outcome<> write_setup_file(const char* name);

// Text of an encoded tool number: "T" and the digits (value modulo 1e8), with
// a point before the last value / 1e8 of them: 12 -> "T12",
// 100000125 -> "T12.5". Cut to size (32 is always enough).
void format_tool_number(char* buffer, std::size_t size, std::int32_t value);

}  // namespace zorb
