// Every text the verification run can show, in the order the run meets its
// failures. A `%s` stands for the path the failure names.
#pragma once

namespace zorb {

// Where the run starts, and Qiro's directory below it.
inline constexpr const char text_no_current_directory[] = "can't get current directory!";
inline constexpr const char text_home_too_long[] = "current directory path too long!";
inline constexpr const char text_no_qiro_directory[] = "can't find Qiro directory \"WQIRO\" !";
inline constexpr const char text_qiro_directory_unnamed[] =
    "Qiro directory has letters Windows can't pass on and no short name!";

// The job's names and paths.
inline constexpr const char text_qiro_directory_too_long[] = "Qiro directory path too long!";
// A path that holds a blank (or another character CONFIG.INI's reader ends a
// value at) and has no short form.
inline constexpr const char text_blank_in_path[] = "blank in path and no short name: %s";
inline constexpr const char text_name_too_long[] = "name too long for Qiro and no short name: %s";
inline constexpr const char text_extension_too_long[] = "NCI file extension too long for Qiro!";
inline constexpr const char text_no_name[] = "NCI file has no name!";
inline constexpr const char text_no_program[] = "can't find WQIRO.EXE in Qiro directory!";
inline constexpr const char text_no_stock[] = "no stock box: measure the toolpath or type its size!";
inline constexpr const char text_allowances_take_stock[] = "no stock left: the negative allowances take it all!";

// The toolpath.
inline constexpr const char text_setup_failed[] = "setup failed!";
inline constexpr const char text_too_many_tools[] = "more than 100 tool changes: Qiro takes at most 100!";
inline constexpr const char text_no_tool[] = "no tool change in the toolpath!";
inline constexpr const char text_other_file[] = "Qiro would not read %s: its name there leads elsewhere!";

// The job's files.
inline constexpr const char text_cannot_read[] = "can't read %s!";
inline constexpr const char text_not_text[] = "can't read %s: no setting found, save it as plain text!";
inline constexpr const char text_cannot_write[] = "can't write %s!";
// Held open by another program past the run's retries: Qiro still running,
// or a virus scanner that takes its time.
inline constexpr const char text_in_use[] = "%s is in use: close Qiro, or wait and run again!";
// A failed run whose undo could not put the last setup file back either.
inline constexpr const char text_last_setup_left[] = "run failed; the last setup file is left as %s!";

// Starting Qiro, and the way back.
inline constexpr const char text_no_start[] = "can't start WQIRO.EXE!";
inline constexpr const char text_no_way_home[] = "can't return to home directory!";

}  // namespace zorb
