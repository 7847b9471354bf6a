#include "support/plugin_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <random>
#include <sstream>

#include "config/verifier_config.hpp"
#include "dialog/dialog_state.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "job/job_settings.hpp"
#include "setup/setup_record.hpp"
#include "toolpath/nci_fit.hpp"
#include "toolpath/toolpath_scan.hpp"

#if !defined(_WIN32)
#include "path_map.hpp"
#endif

namespace fs = std::filesystem;

namespace zorb_test {

namespace {

// What runs in place of m_main's session, and of the item callback.
std::function<void()>& session_body() {
    // A static, so the plain function pointer body_main can reach the test's closure;
    // run_in_session sets it before each run and clears it after.
    static std::function<void()> body;
    return body;
}

std::function<void(zorb::contract::dialog_handle)>& dialog_body() {
    static std::function<void(zorb::contract::dialog_handle)> body;
    return body;
}

// Binds the host's service table before the body, so host calls inside it go to this session, and
// ends the plug-in afterwards; returns 1 whatever the body did.
std::int32_t body_main(zorb::contract::word_t* table) {
    zorb::host::bind(table);
    session_body()();
    zorb::host::end_plugin();
    return 1;
}

// Opens the dialog named zorb under the host's dialog parent; the test body runs later, from
// dialog_callback.
std::int32_t dialog_main(zorb::contract::word_t* table) {
    zorb::host::bind(table);
    zorb::host::run_dialog("zorb", 0, 1, 1, zorb::host::get_dialog_parent(), 0, 0);
    zorb::host::end_plugin();
    return 1;
}

// Event 1 is the shown event every item gets as the dialog opens.
void dialog_callback(zorb::contract::item_record record) {
    if (record.event == 1 || !dialog_body()) return;
    // Moved out and cleared before it runs, so the body runs at most once however many events
    // follow, and run_in_dialog can tell whether it ran.
    auto body = std::move(dialog_body());
    dialog_body() = nullptr;
    body(record.handle);
}

std::string windows_form(const fs::path& native) {
#if defined(_WIN32)
    std::string text = native.string();
#else
    std::string text = zorb::path_map::to_windows(native.string());
#endif
    // Always ends in a backslash; an empty mapping result becomes a lone backslash.
    if (text.empty() || text.back() != '\\') text += '\\';
    return text;
}

std::string read_stream(std::ifstream& in) {
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Loads the script and runs the plug-in; a script error is the run's error.
zorb::cam_host::RunResult run_plugin(zorb::cam_host::Host& host, const work_directory& work,
                                     const std::string& script, const zorb::cam_host::Plugin& plugin) {
    host.set_work_directory(work.native());
    host.enable_trace(true);
    // A script that fails to load skips the run, and the returned result carries the host's error.
    if (!host.load_script_text(script)) {
        zorb::cam_host::RunResult bad;
        bad.error = host.error();
        return bad;
    }
    return host.run(plugin);
}

}  // namespace

work_directory::work_directory() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    fs::path dir;
    do {
        // Tries names zw0 to zw999999, for example zw123456, until one does not exist yet.
        dir = base / ("zw" + std::to_string(random() % 1000000));
    } while (fs::exists(dir));
    fs::create_directories(dir);
    native_ = dir.string();
    windows_ = windows_form(dir);
}

work_directory::~work_directory() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(native_, ignored);
}

std::string work_directory::native_file(const std::string& name) const {
    // Forward slashes in names such as TEMP/JOB.STP work on both platforms.
    return (fs::path(native_) / name).string();
}

void work_directory::make_directory(const std::string& name) const { fs::create_directories(native_file(name)); }

void work_directory::copy_fixture(const std::string& relative) const {
    const fs::path from = fs::path(ZORB_FIXTURES) / relative;
    // Keeps only the fixture's file name, dropping its subdirectories; copy_file throws when that
    // file already exists.
    fs::copy_file(from, fs::path(native_) / from.filename());
}

void work_directory::write_file(const std::string& name, const std::string& bytes) const {
    // Binary, so the bytes land unchanged; write_text instead lets text mode write CR LF on
    // Windows.
    std::ofstream out(native_file(name), std::ios::binary);
    out << bytes;
}

std::string work_directory::read_file(const std::string& name) const {
    std::ifstream in(native_file(name), std::ios::binary);
    return read_stream(in);
}

void work_directory::write_text(const std::string& name, const std::string& text) const {
    std::ofstream out(native_file(name));
    out << text;
}

std::string work_directory::read_text(const std::string& name) const {
    std::ifstream in(native_file(name));
    return read_stream(in);
}

bool work_directory::has_file(const std::string& name) const { return fs::exists(native_file(name)); }

bool work_directory::link_to_full_device(const std::string& name) const {
#if defined(_WIN32)
    (void)name;
    return false;
#else
    // Every write through the symlink fails for lack of space; false on Windows or without
    // /dev/full, and callers then skip that fault.
    if (!fs::exists("/dev/full")) return false;
    fs::remove(native_file(name));
    fs::create_symlink("/dev/full", native_file(name));
    return true;
#endif
}

zorb::cam_host::Plugin linked_plugin() {
    zorb::cam_host::Plugin plugin;
    // The library's real entry points and dialog variables; the run helpers copy this and override
    // m_main or the callback.
    plugin.m_main = &m_main;
    plugin.item_callback = &fncb_zorb;
    plugin.dlg_string = dlg_string;
    plugin.dlg_real = &dlg_real;
    return plugin;
}

zorb::cam_host::RunResult run_session_script(zorb::cam_host::Host& host, const work_directory& work,
                                             const std::string& script) {
    return run_plugin(host, work, script, linked_plugin());
}

zorb::cam_host::RunResult run_in_session(zorb::cam_host::Host& host, const work_directory& work,
                                         const std::string& script, std::function<void()> body) {
    session_body() = std::move(body);
    zorb::cam_host::Plugin plugin = linked_plugin();
    plugin.m_main = &body_main;
    auto result = run_plugin(host, work, script, plugin);
    // Cleared after the run so a later session cannot call a stale closure.
    session_body() = nullptr;
    return result;
}

void in_session(const work_directory& work, const std::function<void()>& body, const std::string& script) {
    // A fresh Host each call; a failed run adds a test failure with the host's error, and the body
    // must report its own result through its closure.
    zorb::cam_host::Host host;
    const auto result = run_in_session(host, work, script, body);
    EXPECT_TRUE(result.ok) << result.error;
}

zorb::cam_host::RunResult run_in_dialog(zorb::cam_host::Host& host, const work_directory& work,
                                        const std::string& script,
                                        std::function<void(zorb::contract::dialog_handle)> body) {
    dialog_body() = std::move(body);
    zorb::cam_host::Plugin plugin = linked_plugin();
    plugin.m_main = &dialog_main;
    plugin.item_callback = &dialog_callback;
    auto result = run_plugin(host, work, script, plugin);
    // Still set means the host never sent an event other than the shown one.
    if (dialog_body()) {
        ADD_FAILURE() << "the dialog's body never ran: the script has no event after \"dialog zorb\"";
        dialog_body() = nullptr;
    }
    return result;
}

void reset_plugin_state() {
    zorb::settings() = {};
    zorb::box_move_totals() = {};
    zorb::current_dialog() = 0;
    std::fill(std::begin(dlg_string), std::end(dlg_string), '\0');
    dlg_real = 0.0;
    zorb::nci_fit_reader() = {};
    // The scan's own record is not const: only its readers see it so.
    const_cast<zorb::scan_state&>(zorb::scan_results()) = {};
    zorb::config() = {};
    zorb::shared_control() = {};
    zorb::setup_record& setup = zorb::setup();
    // The pointer is saved before the record is reassigned and put back after; the table's
    // max_tools entries are refilled with default records first.
    zorb::tool_record* const tools = setup.tools;  // the library's own table, kept
    std::fill(tools, tools + zorb::max_tools, zorb::tool_record{});
    setup = {};
    setup.tools = tools;
}

// Counts lines that contain text, so a line holding it twice counts once.
int transcript_count(const zorb::cam_host::Host& host, const std::string& text) {
    int n = 0;
    for (const std::string& line : host.transcript())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

std::vector<std::string> trace_of(const zorb::cam_host::Host& host, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : host.trace())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

std::vector<std::string> calls_to(const zorb::cam_host::Host& host, std::initializer_list<const char*> services) {
    std::vector<std::string> calls;
    for (const std::string& line : host.trace()) {
        // The service name is everything before the first '(', and the kept call drops its " -> "
        // result part: "host_show_prompt(x) -> 1" becomes "host_show_prompt(x)".
        const std::string name = line.substr(0, line.find('('));
        for (const char* service : services) {
            if (name != service) continue;
            calls.push_back(line.substr(0, line.find(" -> ")));
            break;
        }
    }
    return calls;
}

std::vector<std::string> screen_calls(const zorb::cam_host::Host& host) {
    return calls_to(host, {"host_clear_prompt", "host_reset_menu", "host_show_prompt", "host_show_prompt_id",
                           "host_show_message", "host_wait_key", "host_show_menu", "host_get_menu_choice",
                           "host_input_real", "host_pick_point", "host_show_dialog"});
}

std::vector<write_fault> write_faults(const std::string& file_name) {
    std::vector<write_fault> faults = {
        {"every write fails", "fail write " + file_name, false},
        {"the close fails", "fail close " + file_name, false},
    };
#if !defined(_WIN32)
    // No script: the caller links the file to /dev/full instead.
    faults.push_back({"the device is full", "", true});
#endif
    return faults;
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A CR goes before every LF, even one already after a CR: "a\r\n" becomes "a\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string on_disk(const std::string& text) {
#if defined(_WIN32)
    return with_crlf(text);
#else
    return text;
#endif
}

std::string fixture(const std::string& relative) {
    // Read in binary so the fixture's exact bytes come back; a fixture that cannot be opened fails
    // the test and gives empty text.
    std::ifstream in(fs::path(ZORB_FIXTURES) / relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return read_stream(in);
}

}  // namespace zorb_test
