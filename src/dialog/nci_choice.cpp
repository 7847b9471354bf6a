#include "dialog/nci_choice.hpp"

#include <cstdio>
#include <cstring>

#include "dialog/job_settings.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "platform/platform.hpp"
#include "run/verification_run.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {
using contract::text::message_file_missing;

// nci_path holds 79 characters: a longer path would be cut and then name no
// file at all.
constexpr const char* text_path_too_long = "NCI file path longer than 79 characters!";
// A folder the code page cannot spell, with no short form that it can.
constexpr const char* text_no_full_path = "can't make the NCI file's full path!";
}  // namespace

outcome<> make_nci_path(const char* name, char (&path)[contract::path_size]) {
    char full[contract::dialog_string_size];
    if (!platform::full_path(name, full, sizeof full)) return fail(text_no_full_path, name);
    if (std::strlen(full) >= sizeof path) return fail(text_path_too_long, full);
    text::copy(path, full);
    return done;
}

void choose_nci_file(char* path, std::uint8_t* ok) {
    char proposal[contract::path_size];
    text::copy(proposal, path);
    std::FILE* stream = host::pick_file(current_dialog(), host::nci_directory(), proposal,
                                        host::nci_extension(), "r", ok);
    if (*ok == 0) return;
    proposal[sizeof proposal - 1] = '\0';
    // The host's NCI stream goes through an open/closed cycle, as if the
    // host had opened the file itself; nothing keeps it open.
    *host::nci_stream() = stream;
    *host::nci_open() = 1;
    if (stream != nullptr) host::fclose(stream);
    *host::nci_open() = 0;
    char full[contract::path_size];
    if (const outcome<> made = make_nci_path(proposal, full); !made) {
        report_failure(made.why());
        *ok = 0;
        return;
    }
    text::copy(path, contract::path_size, full);
}

void name_part(char* text, std::size_t size) {
    char directory[contract::path_size] = {};
    char name[contract::name_part_size] = {};
    char extension[contract::ext_part_size] = {};
    host::split_path(text, directory, name, extension);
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
        host::show_message(message_file_missing, "");
        return;
    }
    std::FILE* stream = host::fopen(path, "rt");
    if (stream == nullptr) return;
    host::extra_text()[0] = '\0';
    host::plot_text()[0] = '\0';
    const std::int32_t fresh = stock_box_present() ? 0 : 1;
    std::int32_t result = 0;
    host::plot_nci(stream, fresh, 0, 0, 1, host::plot_text(), 0, &result);
    host::fclose(stream);
}

}  // namespace zorb
