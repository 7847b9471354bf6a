// The names Qiro is given for the job's files. CONFIG.INI ends a value at its
// first blank, control character or "=", and its fields are fixed: a path
// that Qiro could not read back as written would send it to another file.
// Such a path is given in its short (8.3) form, where Windows has one, or the
// run is refused.
#pragma once

#include <cstddef>

#include "config/verifier_config.hpp"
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
    char directory[sizeof verifier_config::QiroPath];  // with its trailing separator
    char name[sizeof verifier_config::RVP_Filename];    // the file's whole name, without its extension
    char extension[sizeof verifier_config::QiroInputExt];  // without its point
};

// The NCI file's names, each in its own form. room_for_name is how many
// characters the job name may have in the fields that hold it (the caller
// has made sure the verifier directory leaves that much). The failure names
// the file and tells why Qiro could not take it; a name of 8.3 size that
// finds no room is refused for the verifier directory's length, not for the
// name.
outcome<nci_names> make_nci_names(const char* nci_path, std::size_t room_for_name);

}  // namespace zorb
