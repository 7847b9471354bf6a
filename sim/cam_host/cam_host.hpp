// The stand-in CAM host: serves the whole host interface table to the zorb
// plug-in and plays a user's session from a script.
//
//   zorb::cam_host::Host host;
//   host.set_work_directory(temp_dir);          // zorb.prm etc. land here
//   host.load_script_text(R"(
//       nci-directory {work}
//       choose-file {work}PART1.NCI
//       dialog zorb
//       event 5 16 real 40
//       close confirm
//   )");
//   auto result = host.run({&m_main, &fncb_zorb, dlg_string, &dlg_real});
//   // or: auto lib = Library::load("libzorb.so", error); host.run(lib->plugin());
//   EXPECT_TRUE(result.ok) << result.error;
//   host.displays_of(5), host.entities(), host.variables().nci_name ...
//
// A strict host: a request the script holds no answer for, a service the
// host does not serve, a stream the host did not open, a dialog call with a
// wrong handle, ... stop the run with an error that names the script line
// and the request. The script format is described in README.md beside this
// header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions.hpp"
#include "zorb/host_contract.hpp"

namespace zorb::cam_host {

// The plug-in's exports, however they were found.
struct Plugin {
    contract::m_main_fn* m_main = nullptr;
    contract::item_callback_fn* item_callback = nullptr;
    char* dlg_string = nullptr;  // contract::dialog_string_size characters
    double* dlg_real = nullptr;
};

// A plug-in library loaded by path (dlopen / LoadLibrary); unloaded when
// destroyed. The callback is looked up as fncb_zorb, else _fncb_zorb.
class Library {
public:
    // Null with `error` set when the library or one of its exports is missing.
    static std::unique_ptr<Library> load(const std::string& path, std::string& error);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const Plugin& plugin() const { return plugin_; }

private:
    Library() = default;
    void* handle_ = nullptr;
    Plugin plugin_;
};

// A runaway plug-in is stopped after this many service calls in a row that
// read nothing from a file: a plug-in reading a large toolpath makes
// progress at every line, one stuck in a loop makes none.
inline constexpr long default_call_limit = 5'000'000;

inline constexpr std::size_t view_count = 8;  // views 0..7 in host_view_table

// The host variables behind the data words. Text buffers are followed by
// guard bytes so that a write past their end is reported.
struct HostVariables {
    std::int32_t entity_scan_start = 1;  // entity positions count from 1
    std::int16_t view_number = 0;
    std::uint8_t current_level = 1;
    std::uint8_t metric_flag = 0;
    // Nine doubles per view, row-major: screen x = m0 x + m1 y + m2 z,
    // screen y = m3 x + m4 y + m5 z, depth toward the viewer = m6 x + m7 y + m8 z.
    // 0 top (identity), 1 front, 2 right side, 3 isometric; 4..7 top.
    double view_table[view_count * 9] = {};
    std::FILE* nci_stream = nullptr;
    std::uint8_t nci_open = 0;
    char nci_name[contract::path_size] = {};
    char nci_name_guard[16] = {};
    char nci_directory[contract::path_size] = {};
    char nci_directory_guard[16] = {};
    char nci_extension[contract::ext_part_size] = {};
    char nci_extension_guard[16] = {};
    char plot_text[contract::host_text_size] = {};
    char plot_text_guard[16] = {};
    char extra_text[contract::host_text_size] = {};
    char extra_text_guard[16] = {};
};

// One entity of the drawing; position is what next_entity reports.
struct Entity {
    contract::entity_position position = 0;
    contract::line_entity line{};
};

// What a dialog item showed at one host_set_item(..., 8).
struct ItemDisplay {
    int item = 0;
    std::string text;  // item 1: the text; numbers: "%g" of real; choices: "chosen" / "not chosen"
    double real = 0;   // items 4..9: dlg_real at that moment
    int state = 0;     // the item's kept state: 0x20 chosen, 0x40 not chosen, 0 never set
};

// One move of the toolpath that host_plot_nci drew.
struct Move {
    enum Kind { rapid, feed, arc_cw, arc_ccw } kind = rapid;
    double start[3] = {};
    double end[3] = {};
    double centre[2] = {};  // arcs: centre X, Y
};

struct RunResult {
    bool ok = false;            // the session ran to its end as the script says
    std::string error;          // why not: "demo.session:12: ..." or a host check
    bool returned = false;      // m_main returned unstopped (false: the host stopped the session)
    std::int32_t m_main_result = 0;  // what m_main returned, after a stop too
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The session runs with this native directory as the current directory
    // (restored afterwards); {work} in scripts expands to it. Default: the
    // current directory at run time.
    void set_work_directory(const std::string& native_directory);
    // Record every service call with its arguments (see trace()).
    void enable_trace(bool on);
    // Also write each transcript line to this stream as it happens (null: off).
    void echo_transcript(std::FILE* stream);
    // Stop a session after this many service calls in a row that read
    // nothing from a file (default default_call_limit; 0: never).
    void set_call_limit(long calls);
    // For fuzzing: a request that the script's next line does not answer gets
    // the answer a user who gives up would give (chooser and pick cancelled,
    // menu "done", number input cancelled, a key press) instead of stopping
    // the run; lines that answer nothing while the dialog waits are skipped,
    // the dialog closes confirmed when the script ends, and unused lines are
    // no error. Every other check stays.
    void answer_leniently(bool on);

    // The dialog "zorb", the texts and the menus the host holds, read from a
    // definitions file (the format is in its header). A new host reads
    // default_definitions_path(); this replaces them. False, with error()
    // set, when the file cannot be read or has a bad line: the host then
    // loads no script and runs nothing. Load them before the script, which
    // is checked against the dialog's items.
    bool load_definitions(const std::string& path);
    const HostDefinitions& definitions() const;

    // Parse a session script. {script} expands to the directory of the file
    // (for text: `directory`, default the work directory). False, with
    // error() set, on a bad line; run() then refuses to start.
    bool load_script_file(const std::string& path);
    bool load_script_text(std::string_view text, const std::string& name = "script",
                          const std::string& directory = "");
    const std::string& error() const;

    // One session: a fresh interface table, m_main, then the end checks
    // (script used up, no stream left open, host buffers intact). The
    // drawing, item states and host variables carry over to the next run,
    // the way the real host keeps them while the plug-in stays loaded.
    RunResult run(const Plugin& plugin);

    // What the user saw, one line per event.
    const std::vector<std::string>& transcript() const;
    // Every service call with its arguments and result (when enabled).
    const std::vector<std::string>& trace() const;
    // The drawing's living entities, in storing order.
    std::vector<Entity> entities() const;
    // Every host_set_item(..., 8), in order; or those of one item.
    const std::vector<ItemDisplay>& displays() const;
    std::vector<ItemDisplay> displays_of(int item) const;
    int item_state(int item) const;  // 0x20 / 0x40, 0 when never set
    // The toolpath of the last picture (host_plot_nci, fresh 1 starts anew).
    const std::vector<Move>& toolpath() const;
    HostVariables& variables();
    const HostVariables& variables() const;

    // Output files' contents.
    std::string transcript_text() const;
    std::string trace_text() const;
    std::string entities_text() const;
    // The graphics window in the current view, as the user last saw it with
    // the dialog open (when the last run closed a dialog; the session then
    // erases its stock box), else as it is now.
    std::string svg() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zorb::cam_host
