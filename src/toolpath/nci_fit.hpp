// The toolpath measurement: reads an NCI file record by record and makes the
// stock box of the job settings record enclose the toolpath, remembering for
// each face how much tool radius stands beyond it (the margins).
#pragma once

#include <cstddef>
#include <cstdint>

#include "job/job_settings.hpp"
#include "platform/platform.hpp"
#include "toolpath/nci_lines.hpp"
#include "zorb/host_contract.hpp"

namespace zorb {

// Size of the fit reader's line buffer; longer lines come in pieces and then
// no longer pair up.
inline constexpr std::size_t nci_fit_line_size = 1024;

// Reader state that lives as long as the plug-in and is not reset by a fit:
// moves before the first tool definition of a file use the previous file's
// tool. Zero when the plug-in is loaded.
struct nci_fit_state {
    double x, y, z;       // current position
    double diameter;      // of the last tool definition (1013)
    std::int32_t depth_flag;
    std::int32_t tool_type;  // 3: drill
};
nci_fit_state& nci_fit_reader();

// Empties the box (allowances, nudge step and the path kept), reads the whole
// file, with text 10006 on the prompt line meanwhile, and answers with
// check_stock_box: whether the box is valid. Fails, with nothing changed or
// shown, when the file is missing or can't be opened.
outcome<bool, platform::file_failure> fit_stock_to_toolpath(job_settings& record, const char* path);

// One record: a code line and its parameter line, taken strictly in pairs.
// False at end of file (a code line without its parameter line is dropped).
bool read_nci_record(job_settings& record, nci_lines& lines, char (&line)[nci_fit_line_size]);

// The per-code parse and update. A field that fails to convert stops that
// line's scan and leaves the later targets as they were.
void apply_nci_parameters(job_settings& record, long code, const char* line);

// Widens the box to hold (x, y, z); a side that moves takes the current tool
// radius as its margin (0 for Z with the depth flag set or a drill).
void widen_stock_box(job_settings& record, double x, double y, double z);

}  // namespace zorb
