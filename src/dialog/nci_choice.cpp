/*
 * Turns a chosen or typed NCI file name into the full path that the job record keeps, and draws
 * that file. choose_nci_file runs the host's chooser and passes its answer to make_nci_path.
 * make_nci_path strips a Windows namespace prefix through make_plain, asks the platform for a full
 * path and checks that the path fits the record's field. name_part cuts a path down to the name
 * and extension that the file item shows.
 */
#include "dialog/nci_choice.hpp"

#include <cstdio>
#include <cstring>

#include "dialog/dialog_state.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "job/job_settings.hpp"
#include "platform/platform.hpp"
#include "run/run_texts.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

// A path in Windows' own namespaces ("\\?\D:\JOBS", "\\.\UNC\server\share")
// in its plain form (D:\JOBS, \\server\share), which Qiro and CONFIG.INI
// can take; false for one that has none (a device, a volume by its GUID).
// Any other path is left as it is.
bool make_plain(const char* name, char (&plain)[contract::dialog_string_size]) {
    // Both prefixes are four characters long, so rest below starts just after either one; the
    // comparison is case-sensitive for the prefix itself.
    const bool prefixed = std::strncmp(name, "\\\\?\\", 4) == 0 || std::strncmp(name, "\\\\.\\", 4) == 0;
    if (!prefixed) return text::copy(plain, name);
    const char* rest = name + 4;
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (is_letter(rest[0]) && rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/')) return text::copy(plain, rest);
    // rest + 4 skips the "UNC\" part, and the format below puts the leading double backslash back
    // in front of the server name.
    const bool unc = (rest[0] == 'U' || rest[0] == 'u') && (rest[1] == 'N' || rest[1] == 'n') &&
                     (rest[2] == 'C' || rest[2] == 'c') && rest[3] == '\\' && rest[4] != '\0';
    if (unc) return text::format(plain, sizeof plain, "\\\\%s", rest + 4);
    return false;
}

}  // namespace

outcome<> make_nci_path(const char* name, char (&path)[contract::path_size]) {
    char plain[contract::dialog_string_size];
    if (!make_plain(name, plain)) return fail(text_no_plain_path, name);
    char full[contract::dialog_string_size];
    if (const platform::file_outcome<> made = platform::full_path(plain, full, sizeof full); !made)
        return fail(text_no_full_path, name, made.why().os_error);
    // The full path needs room for its terminator in the record's field, so a length equal to the
    // field's size fails as well.
    if (std::strlen(full) >= sizeof path) return fail(text_path_too_long, full);
    text::copy(path, full);
    return done;
}

outcome<bool> choose_nci_file(char (&path)[contract::path_size]) {
    char proposal[contract::path_size];
    text::copy(proposal, path);
    std::uint8_t chosen = 0;
    std::FILE* stream = host::pick_file(current_dialog(), host::nci_directory(), proposal,
                                        host::nci_extension(), "r", &chosen);
    // On a cancel, path keeps its old text and the host's NCI stream and open flag are not
    // touched.
    if (chosen == 0) return false;
    proposal[sizeof proposal - 1] = '\0';
    // The host's NCI stream goes through an open/closed cycle, as if the
    // host had opened the file itself; nothing keeps it open.
    *host::nci_stream() = stream;
    *host::nci_open() = 1;
    if (stream != nullptr) host::fclose(stream);
    *host::nci_open() = 0;
    char full[contract::path_size];
    // The full path is built in a local buffer so that a failure here leaves the caller's path
    // unchanged.
    if (const outcome<> made = make_nci_path(proposal, full); !made) return made.why();
    text::copy(path, full);
    return true;
}

void name_part(char* text, std::size_t size) {
    char directory[contract::path_size] = {};
    char name[contract::name_part_size] = {};
    char extension[contract::ext_part_size] = {};
    host::split_path(text, directory, name, extension);
    // Each part is terminated at its last byte, so the format below stops inside each buffer.
    name[sizeof name - 1] = '\0';
    extension[sizeof extension - 1] = '\0';
    text::format(text, size, "%s%s", name, extension);
}

void take_nci_file(job_settings& record) {
    text::copy(host::nci_name(), contract::path_size, record.nci_path);
    text::copy(dlg_string, record.nci_path);
    name_part(dlg_string);
    record.box_source = job_settings::box_from_toolpath;
}

void show_toolpath(const char* path) {
    if (host::file_exists(path) == 0) {
        host::show_message(contract::text::message_file_gone, path);
        return;
    }
    std::FILE* stream = host::fopen(path, "rt");
    if (stream == nullptr) return;
    host::extra_text()[0] = '\0';
    host::plot_text()[0] = '\0';
    // fresh is 1 only when no stock box line is in the drawing, so a box drawn earlier is kept
    // when the toolpath is plotted.
    const std::int32_t fresh = stock_box_present() ? 0 : 1;
    std::int32_t result = 0;
    host::plot_nci(stream, fresh, 0, 0, 1, host::plot_text(), 0, &result);
    host::fclose(stream);
}

}  // namespace zorb
