// Choosing the NCI toolpath file, the name shown for it, and drawing the
// toolpath in the host's graphics window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "job/job_settings.hpp"
#include "util/outcome.hpp"
#include "zorb/host_contract.hpp"

namespace zorb {

// Lets the user choose the NCI file with the host's chooser, parented to the
// current dialog. path holds the proposal (a path or a pattern) on entry and
// the chosen full path when the answer is true; a cancel (false) leaves it
// unchanged. A chosen path the host gave relative is made full; one that
// cannot be fails, with path unchanged. The chooser's stream is handed to
// the host's NCI stream and closed again at once: the toolpath is read later
// by path.
outcome<bool> choose_nci_file(char (&path)[contract::path_size]);

// Makes name (an NCI file's name as the host completed it, relative or
// not) the full path that nci_path holds: relative to the current directory,
// where the host found the file, so that the run, which works in WQIRO,
// names the same file. On failure (the path does not fit 79 characters, or
// cannot be made) path is unchanged.
outcome<> make_nci_path(const char* name, char (&path)[contract::path_size]);

// Replaces a path in text (a buffer of size characters) by its name and
// extension: C:\JOBS\PART1.NCI becomes PART1.NCI.
void name_part(char* text, std::size_t size);

template <std::size_t N>
void name_part(char (&text)[N]) {
    name_part(text, N);
}

// The record's nci_path becomes the host's current NCI file and the text of
// the dialog's file item (its name part), and the box is to come from the
// toolpath again (box_source 0).
void take_nci_file(job_settings& record);

// Draws the toolpath of the NCI file at path, as a fresh picture unless the
// stock box lines are in the drawing. A missing file shows message 10001
// with its path.
void show_toolpath(const char* path);

}  // namespace zorb
