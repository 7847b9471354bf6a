// The host's state behind the Host API, shared by the services (services.cpp)
// and the session runner (host.cpp).
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cam_host.hpp"
#include "definitions.hpp"
#include "script.hpp"

// The host formats with the C library's printf, which on MinGW is its own
// C99 one (size_t as %zu works there too).
// (clang, which builds the fuzz targets, knows that format as printf).
#if defined(__clang__)
#define ZORB_HOST_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ZORB_HOST_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#endif

namespace zorb::cam_host {

// Nonzero handles, of the host's choosing.
inline constexpr contract::dialog_handle main_window_handle = 0x0100;
inline constexpr contract::dialog_handle zorb_dialog_handle = 0x2A31;

// The trace keeps at most this many lines.
inline constexpr std::size_t trace_limit = 1'000'000;

struct OpenStream {
    int id = 0;
    std::string path;       // as the plug-in named it
    std::string full_path;  // with the current directory before a relative path
    std::string mode;
    std::vector<std::size_t> write_faults;  // indices of the faults on its writes
    std::vector<std::size_t> close_faults;  // and on its close
    bool write_failed = false;              // some write was made to fail
    int writes = 0;
};

struct Host::Impl {
    // Set up by the API.
    std::string work_directory;  // native; empty: the current directory
    bool tracing = false;
    bool lenient = false;  // see Host::answer_leniently
    std::FILE* echo = nullptr;  // transcript lines also go here as they happen
    std::optional<Script> script;
    std::string script_error;
    HostDefinitions definitions;  // the dialog, texts and menus the host holds
    std::string definitions_error;  // why they could not be read; the host then runs nothing

    // Kept from session to session, as the real host keeps them.
    HostVariables vars;
    std::vector<Entity> drawing;
    std::vector<bool> alive;  // per drawing entry: not deleted
    std::vector<ItemDisplay> displays;
    std::map<int, int> item_states;
    std::map<int, ItemDisplay> shown;  // what each item shows now
    std::vector<Move> toolpath;
    std::optional<std::vector<Entity>> drawing_at_close;  // as the last dialog closed
    std::vector<std::string> transcript;
    std::vector<std::string> trace;

    // One session.
    Script run;  // the script with its placeholders expanded
    std::size_t next_step = 0;
    Plugin plugin;
    std::vector<contract::word_t> table;
    std::map<std::FILE*, OpenStream> streams;
    int stream_count = 0;
    bool menu_on_show = false;
    std::int32_t menu_shown = 0;  // the menu host_show_menu showed last
    bool dialog_running = false;
    bool dialog_hidden = false;
    bool ended = false;  // host_end_plugin was called
    long calls = 0;  // since the last read that returned data
    long call_limit = default_call_limit;  // see Host::set_call_limit
    std::string error;
    bool stopped = false;  // a rule was broken: every later request is refused

    Impl();

    // Printf-style lines for the transcript and the trace; the trace takes
    // nothing after "host stops".
    void say(const char* format, ...) ZORB_HOST_PRINTF(2, 3);
    void note(const char* format, ...) ZORB_HOST_PRINTF(2, 3);

    // Stops the session: records the error (the first one stands), says it
    // in the transcript and the trace, and returns. The caller then returns
    // its refusal, as every later service of the session does, so that the
    // plug-in unwinds through its own code; run() reports the error.
    void fail(const char* format, ...) ZORB_HOST_PRINTF(2, 3);

    // Line of the script's last step (0 when it has none).
    int last_line() const;

    // The script's next step, which must be of this kind; else fail. A
    // lenient host answers a request the next step does not answer with the
    // kind's default (a cancel, "done", a key press) and leaves that step.
    // Once stopped it gives that default too: callers check stopped.
    const Step& expect(Step::Kind kind, const char* request);

    // Makes the user's moves of files outside the CAM system that come next
    // in the script (move-file), before the host takes the next answer; a
    // move that cannot be made stops the session.
    void take_file_moves();
};

// The running session's host: the services reach their state through it.
extern Host::Impl* active_host;

// Fills the interface table: version, the served routines and variables,
// and a trap in every other word from 10 on.
void build_table(Host::Impl& host);

// Puts the pattern into the guard bytes behind the host's text buffers, and
// names the first buffer whose guard was overwritten (null when none).
void set_guards(HostVariables& vars);
const char* broken_guard(const HostVariables& vars);

// Text with its control characters written as \n, \r, \xNN; quoted.
std::string quoted(const char* text);

}  // namespace zorb::cam_host
