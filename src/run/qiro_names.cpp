#include "run/qiro_names.hpp"

#include <cstring>

#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/qiro_layout.hpp"
#include "run/run_texts.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The file name part of a path (after its last separator).
const char* file_part(const char* path) {
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) part = p + 1;
    return part;
}

// The name part of a file name: up to its last point. A leading point
// belongs to the name (".PART.NCI" is ".PART" with "NCI"), and a name that
// is only an extension (".NCI") has none.
std::size_t name_length(const char* file) {
    const char* point = std::strrchr(file, '.');
    return point ? static_cast<std::size_t>(point - file) : std::strlen(file);
}

const char* extension_part(const char* file) {
    const char* point = std::strrchr(file, '.');
    return point ? point + 1 : "";
}

bool extension_fits(const char* file) {
    return std::strlen(extension_part(file)) < sizeof nci_names::extension;
}

// A file name split into names; false when the name takes more than room
// characters or the extension does not fit.
bool split_name(const char* file, std::size_t room, nci_names& names) {
    const std::size_t length = name_length(file);
    if (length > room || length >= sizeof names.name || !extension_fits(file)) return false;
    std::memcpy(names.name, file, length);
    names.name[length] = '\0';
    return text::copy(names.extension, extension_part(file));
}

bool name_fits(const char* file, std::size_t room, nci_names& names) {
    return carried_whole(file) && split_name(file, room, names);
}

// The longest name of an 8.3 name: one that fits wherever Windows names files.
constexpr std::size_t short_name_length = 8;

bool directory_fits(const char* directory, std::size_t size) {
    return carried_whole(directory) && std::strlen(directory) < size;
}

// The short form of a directory given with its trailing separator.
bool short_directory(const char* directory, char* form, std::size_t size) {
    char bare[qiro::path_size];
    text::copy(bare, directory);
    const std::size_t length = std::strlen(bare);
    const bool trailing = length > 1 && is_separator(bare[length - 1]) && bare[length - 2] != ':';
    if (trailing) bare[length - 1] = '\0';
    char shorter[qiro::path_size];
    return platform::short_path(bare, shorter, sizeof shorter) &&
           text::format(form, size, trailing ? "%s\\" : "%s", shorter);
}

// The NCI file's directory as QiroPath takes it: itself when CONFIG.INI
// carries it whole and it fits, else its short form when that does.
bool qiro_directory(const char* directory, char (&form)[sizeof nci_names::directory]) {
    if (directory_fits(directory, sizeof form)) return text::copy(form, directory);
    char short_form[qiro::path_size];
    return short_directory(directory, short_form, sizeof short_form) && directory_fits(short_form, sizeof form) &&
           text::copy(form, short_form);
}

// Why no form of the file's name fits, of forms (the name and its short
// form, if any): the shortest form Qiro could read, if any, tells whether
// the name or the room is too short.
const message& refusal_of(const char* const (&forms)[2]) {
    const char* readable = nullptr;
    for (const char* form : forms)
        if (form && carried_whole(form) && extension_fits(form) &&
            (!readable || name_length(form) < name_length(readable)))
            readable = form;
    if (readable) return name_length(readable) <= short_name_length ? text_qiro_directory_too_long : text_name_too_long;
    const bool some_form_carried = carried_whole(forms[0]) || (forms[1] && carried_whole(forms[1]));
    return some_form_carried ? text_extension_too_long : text_blank_in_path;
}

}  // namespace

void directory_of(const char* path, char* directory, std::size_t size) {
    char part[contract::path_size], name[contract::name_part_size], extension[contract::ext_part_size];
    host::split_path(path, part, name, extension);
    part[sizeof part - 1] = '\0';
    text::copy(directory, size, part);
}

bool carried_whole(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 32 || *p == '=') return false;
    return true;
}

outcome<nci_names> make_nci_names(const char* nci_path, std::size_t room_for_name) {
    nci_names names{};
    char directory[contract::path_size];
    directory_of(nci_path, directory, sizeof directory);

    // The whole name, not the host's name part, which is cut to 15.
    const char* file = file_part(nci_path);
    if (name_length(file) == 0) return fail(text_no_name, nci_path);

    // The file's own name, else the short form of it; its directory is
    // settled apart, below.
    char short_form[qiro::path_size];
    const bool has_short = platform::short_path(nci_path, short_form, sizeof short_form);
    const char* const forms[2] = {file, has_short ? file_part(short_form) : nullptr};
    bool placed = false;
    for (const char* form : forms)
        if (!placed && form && name_fits(form, room_for_name, names)) placed = true;
    if (!placed) return fail(refusal_of(forms), nci_path);
    if (!qiro_directory(directory, names.directory)) return fail(text_blank_in_path, nci_path);
    return names;
}

}  // namespace zorb
