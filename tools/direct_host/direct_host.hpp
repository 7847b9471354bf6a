// The few host services the plug-in's readers and writers use, served
// straight by the C library on native paths: for the benchmarks and fuzz
// targets, which time or hammer one piece of the plug-in without a session of
// the stand-in host. A service left unbound crashes loudly when reached.
#pragma once

#include <string>

namespace zorb::direct_host {

// Binds fopen, fgets, feof, fprintf, fread, fwrite, fclose, sscanf,
// file_exists, open_file (directory + name), the prompt, dialog and message
// services (which do nothing) and the unit flag (inches). Idempotent.
void bind_services();

// Where open_file takes a name given with an empty directory (the plug-in's
// current directory); by default the process's own.
void set_open_file_directory(const std::string& directory);

}  // namespace zorb::direct_host
