// The names Qiro is given for the job's files. CONFIG.INI ends a value at its
// first blank, control character or "=", and its fields are fixed: a path
// that Qiro could not read back as written would send it to another file.
// Such a path is given in its short (8.3) form, where Windows has one, or the
// run is refused.
#pragma once

#include <cstddef>

namespace zorb {

// A path that holds a blank (or another character CONFIG.INI's reader ends a
// value at) and has no short form.
inline constexpr const char text_blank_in_path[] = "blank in path and no short name: %s";

// The verifier directory, even in its short form, leaves no room in
// CONFIG.INI's fields for the job's paths.
inline constexpr const char text_qiro_directory_too_long[] = "Qiro directory path too long!";

// True when CONFIG.INI's reader takes the text back whole.
bool carried_whole(const char* text);

// What Qiro is told of the NCI file: QiroPath + name + "." + extension is the
// chosen file.
struct nci_names {
    char directory[80];  // with its trailing separator (QiroPath)
    char name[80];       // the file's whole name, without its extension
    char extension[5];   // without its point (QiroInputExt)
};

// The form of a directory that Qiro can take, into form (size characters):
// the directory itself when `fits` accepts it, else its short form when that
// fits. False when neither does.
bool qiro_form(const char* path, char* form, std::size_t size, bool (*fits)(const char*, std::size_t));

// The NCI file's names, each in its own form. room_for_name is how many
// characters the job name may have in the fields that hold it. Null when
// they are good, else the text that tells the user why not (with `%s` for
// the file's path). A name of 8.3 size that finds no room is refused for the
// verifier directory's length, not for the name.
const char* make_nci_names(const char* nci_path, std::size_t room_for_name, nci_names& names);

}  // namespace zorb
