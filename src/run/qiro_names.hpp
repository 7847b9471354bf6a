// The names Qiro is given for the job's files. CONFIG.INI ends a value at its
// first blank, control character or "=", and its fields are fixed: a path
// that Qiro could not read back as written would send it to another file.
// Such a path is given in its short (8.3) form, where Windows has one, or the
// run is refused.
#pragma once

#include <cstddef>

#include "util/outcome.hpp"

namespace zorb {

// The directory of a path as the host splits it, with its trailing
// separator, cut to size. (The job's name and extension are the file's own,
// not the host's cut parts: make_nci_names.)
void directory_of(const char* path, char* directory, std::size_t size);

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
// characters the job name may have in the fields that hold it. The failure
// names the file and tells why Qiro could not take it; a name of 8.3 size
// that finds no room is refused for the verifier directory's length, not
// for the name.
outcome<nci_names> make_nci_names(const char* nci_path, std::size_t room_for_name);

}  // namespace zorb
