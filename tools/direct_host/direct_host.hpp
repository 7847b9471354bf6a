// The few host services the plug-in's readers and writers use, served
// straight by the C library on native paths: for the benchmarks and fuzz
// targets, which time or hammer one piece of the plug-in without a session of
// the stand-in host. A service left unbound crashes loudly when reached.
#pragma once

#include <string>

namespace zorb::direct_host {

// Binds fopen (natively, Windows-style paths on Z: made native), fgets,
// feof, fprintf, fread, fwrite, fclose, sscanf, file_exists, open_file
// (directory + name), split_path, make_vector, vector_angle, the prompt,
// dialog, key and message services (which do nothing), and the host
// variables of the job build: the unit flag (inches), the NCI file name and
// the view (the top view). Idempotent.
void bind_services();

// The host's current NCI file (cut to the host's 80 characters).
void set_nci_name(const char* path);

// Where open_file takes a name given with an empty directory (the plug-in's
// current directory); by default the process's own.
void set_open_file_directory(const std::string& directory);

}  // namespace zorb::direct_host
