// Drives the job dialog through the stand-in CAM host: whole sessions through
// the real m_main, or a piece of the plug-in run inside a session (the table
// bound, the screen handed back afterwards) so that single operations meet
// the same host.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cam_host.hpp"

namespace dialog_test {

// A fresh temporary directory holding copies of the dialog's NCI fixtures
// (PART1.NCI, OTHER.NCI); removed again by the destructor.
class work_directory {
public:
    work_directory();
    ~work_directory();
    work_directory(const work_directory&) = delete;
    work_directory& operator=(const work_directory&) = delete;

    const std::string& native() const { return native_; }
    // As the plug-in sees it: Windows-style, with its trailing separator.
    const std::string& windows() const { return windows_; }
    std::string native_file(const std::string& name) const;
    void write_file(const std::string& name, const std::string& bytes) const;
    std::string read_file(const std::string& name) const;  // empty when missing
    bool has_file(const std::string& name) const;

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

// The plug-in's state as a freshly loaded library has it.
void reset_plugin_state();

// The drawing's entities tagged as stock box lines.
std::vector<zorb::cam_host::Entity> box_lines(const zorb::cam_host::Host& host);

// How many transcript lines contain text.
int transcript_count(const zorb::cam_host::Host& host, const std::string& text);

// Trace lines that start with prefix, in order.
std::vector<std::string> trace_of(const zorb::cam_host::Host& host, const std::string& prefix);

// A stock box line as "(x, y, z)-(x, y, z)".
std::string line_text(const zorb::cam_host::Entity& entity);

}  // namespace dialog_test
