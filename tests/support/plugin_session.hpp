// Runs the plug-in linked into a test against the stand-in CAM host: whole
// sessions through the real m_main, or a piece of the plug-in run inside a
// session (the table bound, the screen handed back afterwards) so that single
// operations meet the same strict host as the whole plug-in. Files live in a
// temporary work directory, which is the session's current directory.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "cam_host.hpp"
#include "toolpath/toolpath_scan.hpp"
#include "zorb/host_contract.hpp"

namespace zorb_test {

// A fresh temporary directory, removed again by the destructor. Its name is
// short: the plug-in's path buffers hold 79 characters.
class work_directory {
public:
    work_directory();
    ~work_directory();
    work_directory(const work_directory&) = delete;
    work_directory& operator=(const work_directory&) = delete;

    const std::string& native() const { return native_; }
    // As the plug-in sees it: Windows-style, with its trailing separator.
    const std::string& windows() const { return windows_; }

    // Names are relative to the directory and may hold a subdirectory ("SYSTEM/CONFIG.INI").
    std::string native_file(const std::string& name) const;
    void make_directory(const std::string& name) const;
    // Copies tests/fixtures/<relative> in under its own name.
    void copy_fixture(const std::string& relative) const;
    // Bytes as they are, both ways; reading a missing file gives "".
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;
    // Through the platform's text mode (CR LF on disk under Windows).
    void write_text(const std::string& name, const std::string& text) const;
    std::string read_text(const std::string& name) const;
    bool has_file(const std::string& name) const;
    // Makes name lead to /dev/full, where every write fails for want of space.
    // False where there is no such device (Windows).
    bool link_to_full_device(const std::string& name) const;

private:
    std::string native_;
    std::string windows_;
};

// The plug-in linked into the test: its m_main, fncb_zorb and data areas.
zorb::cam_host::Plugin linked_plugin();

// Loads the script, runs one session of the real m_main.
zorb::cam_host::RunResult run_session_script(zorb::cam_host::Host& host, const work_directory& work,
                                             const std::string& script);

// Loads the script, then runs body where m_main would run its session.
zorb::cam_host::RunResult run_in_session(zorb::cam_host::Host& host, const work_directory& work,
                                         const std::string& script, std::function<void()> body);

// Runs body in a session of a fresh host with this script (by default one
// that answers nothing) and fails the test when the host stops the session
// or a check at its end fails: a stream left open, an answer never asked for.
void in_session(const work_directory& work, const std::function<void()>& body, const std::string& script = "");

// Loads the script, runs dialog "zorb" in the session and runs body, with the
// dialog's handle, at the script's first event after the items were shown;
// the plug-in's own item callback is not called. The script holds the
// dialog's lines itself: "dialog zorb", "event 13 16", the answers body asks
// for, "close confirm".
zorb::cam_host::RunResult run_in_dialog(zorb::cam_host::Host& host, const work_directory& work,
                                        const std::string& script,
                                        std::function<void(zorb::contract::dialog_handle)> body);

// The plug-in's state as a freshly loaded library has it.
void reset_plugin_state();

// scan_toolpath's answer as a number a table can hold: read to its end, or
// the fault.
inline constexpr int scan_read = 0;
inline constexpr int scan_not_opened = 1;
inline constexpr int scan_too_many_tools = 2;
inline int scan_code(const zorb::outcome<zorb::done_t, zorb::scan_fault>& scanned) {
    if (scanned) return scan_read;
    return scanned.why() == zorb::scan_fault::not_opened ? scan_not_opened : scan_too_many_tools;
}

// How many transcript lines contain text.
int transcript_count(const zorb::cam_host::Host& host, const std::string& text);

// Trace lines that start with prefix, in order.
std::vector<std::string> trace_of(const zorb::cam_host::Host& host, const std::string& prefix);

// The calls of the named services, in order, as the trace has them without
// their results: "host_show_prompt_id(10002)", "host_pick_point()".
std::vector<std::string> calls_to(const zorb::cam_host::Host& host, std::initializer_list<const char*> services);

// The calls that reach the user (prompts, messages, menus, inputs, picks,
// the dialog hidden or shown), as calls_to gives them.
std::vector<std::string> screen_calls(const zorb::cam_host::Host& host);

// A way for a written file to end incomplete: a fault of the session's
// script, or (device_full) the file leading to /dev/full.
struct write_fault {
    const char* what;
    std::string script;
    bool device_full;
};

// The faults for a file of this name: every write fails, the close fails,
// and on POSIX the device is full.
std::vector<write_fault> write_faults(const std::string& file_name);

// The text with every LF turned into CR LF.
std::string with_crlf(const std::string& text);

// The bytes a text-mode write of text puts on disk: CR LF line ends on
// Windows, the text itself elsewhere.
std::string on_disk(const std::string& text);

// The bytes of tests/fixtures/<relative>; fails the test when it is missing.
std::string fixture(const std::string& relative);

}  // namespace zorb_test
