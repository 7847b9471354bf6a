// Every text a failure can show the user, in the order the run meets them,
// then those of the file choice. A `%s` stands for the path the failure
// names; a row with a host message number shows that host text instead.
#pragma once

#include "util/outcome.hpp"
#include "zorb/host_contract.hpp"

namespace zorb {

// The job settings, saved before anything else.
inline constexpr message text_settings_not_saved{"", contract::text::message_cannot_write};

// Where the run starts, and Qiro's directory below it.
inline constexpr message text_no_current_directory{"can't get current directory!"};
inline constexpr message text_home_too_long{"current directory path too long!"};
inline constexpr message text_no_qiro_directory{"can't find Qiro directory \"WQIRO\" !"};
inline constexpr message text_qiro_directory_unnamed{
    "Qiro directory has letters Windows can't pass on and no short name!"};

// The job's names and paths.
inline constexpr message text_qiro_directory_too_long{"Qiro directory path too long!"};
// A path that holds a blank (or another character CONFIG.INI's reader ends a
// value at) and has no short form.
inline constexpr message text_blank_in_path{"blank in path and no short name: %s"};
inline constexpr message text_name_too_long{"name too long for Qiro and no short name: %s"};
inline constexpr message text_extension_too_long{"NCI file extension too long for Qiro!"};
inline constexpr message text_no_name{"NCI file has no name!"};
inline constexpr message text_no_program{"can't find WQIRO.EXE in Qiro directory!"};
inline constexpr message text_no_stock{"no stock box: measure the toolpath or type its size!"};
inline constexpr message text_allowances_take_stock{"no stock left: the negative allowances take it all!"};

// The toolpath.
inline constexpr message text_setup_failed{"setup failed!"};
inline constexpr message text_too_many_tools{"more than 100 tool changes: Qiro takes at most 100!"};
inline constexpr message text_no_tool{"no tool change in the toolpath!"};
inline constexpr message text_other_file{"Qiro would not read %s: its name there leads elsewhere!"};

// The job's files.
inline constexpr message text_cannot_read{"can't read %s!"};
inline constexpr message text_not_text{"can't read %s: no setting found, save it as plain text!"};
inline constexpr message text_cannot_write{"can't write %s!"};
// Held open by another program past the run's retries: Qiro still running,
// or a virus scanner that takes its time.
inline constexpr message text_in_use{"%s is in use: close Qiro, or wait and run again!"};
// A failed run whose undo could not put the last setup file back either.
inline constexpr message text_last_setup_left{"run failed; the last setup file is left as %s!"};

// Starting Qiro, and the way back.
inline constexpr message text_no_start{"can't start WQIRO.EXE!"};
inline constexpr message text_no_way_home{"can't return to home directory!"};

// The NCI file chosen in the dialog. nci_path holds 79 characters: a longer
// path would be cut and then name no file at all.
inline constexpr message text_path_too_long{"NCI file path longer than 79 characters!"};
// A folder the code page cannot spell, with no short form that it can.
inline constexpr message text_no_full_path{"can't make the NCI file's full path!"};
// A path in Windows' device namespace with no drive letter or server.
inline constexpr message text_no_plain_path{"%s is no plain path: choose the file by its drive letter!"};

}  // namespace zorb
