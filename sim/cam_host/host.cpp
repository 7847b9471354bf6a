// The session runner: one interface table per run, m_main, and the checks a
// session must pass when m_main returns without the host having stopped it.
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "drawing.hpp"
#include "system_calls.hpp"
#include "files.hpp"
#include "impl.hpp"

namespace zorb::cam_host {

namespace {

// Fill value of each host buffer's sixteen guard bytes; any other byte found there after a session
// is reported as a write past that buffer.
constexpr unsigned char guard_byte = 0xA5;

std::string formatted(const char* format, std::va_list args) {
    std::va_list copy;
    // The first vsnprintf consumes its list, so the length is measured with a copy and the
    // original is kept for the write.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    // size + 1 lets vsnprintf write its NUL into the string's terminator slot; a negative length,
    // from an encoding error, gives an empty text.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

constexpr double standard_views[4][9] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1},   // top
    {1, 0, 0, 0, 0, 1, 0, -1, 0},  // front: from -y
    {0, 1, 0, 0, 0, 1, 1, 0, 0},   // right side: from +x
    // isometric, seen from (1, -1, 1)
    {0.70710678118654752, 0.70710678118654752, 0, -0.40824829046386302, 0.40824829046386302,
     0.81649658092772603, 0.57735026918962576, -0.57735026918962576, 0.57735026918962576},
};

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole(const std::string& native) {
    // Binary mode, so report_watched compares the exact bytes.
    std::ifstream in(native, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

}  // namespace

std::string quoted(const char* text) {
    std::string q = "\"";
    for (const char* p = text; *p; ++p) {
        // Bytes from 128 up pass through unchanged, and other control bytes become \xNN. Example:
        // a tab becomes \x09.
        const auto c = static_cast<unsigned char>(*p);
        if (c == '\n') q += "\\n";
        else if (c == '\r') q += "\\r";
        else if (c == '"') q += "\\\"";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            q += hex;
        } else q += static_cast<char>(c);
    }
    return q + "\"";
}

void set_guards(HostVariables& v) {
    // Each guard is 16 bytes, and this list must name the same buffers as broken_guard.
    for (char* g : {v.nci_name_guard, v.nci_directory_guard, v.nci_extension_guard, v.plot_text_guard,
                    v.extra_text_guard})
        std::memset(g, guard_byte, 16);
}

const char* broken_guard(const HostVariables& v) {
    const std::pair<const char*, const char*> guards[] = {
        {"host_nci_name", v.nci_name_guard},         {"host_nci_directory", v.nci_directory_guard},
        {"host_nci_extension", v.nci_extension_guard}, {"host_plot_text", v.plot_text_guard},
        {"host_extra_text", v.extra_text_guard},
    };
    // Buffers are checked in a fixed order, and the first broken one is named.
    for (const auto& [name, guard] : guards)
        for (int i = 0; i < 16; ++i)
            if (static_cast<unsigned char>(guard[i]) != guard_byte) return name;
    return nullptr;
}

Host::Impl::Impl() {
    // View slots beyond the four standard views start as the top view.
    for (std::size_t v = 0; v < view_count; ++v)
        std::memcpy(&vars.view_table[v * 9], standard_views[v < 4 ? v : 0], sizeof standard_views[0]);
    std::snprintf(vars.nci_extension, sizeof vars.nci_extension, ".NCI");
    set_guards(vars);
}

void Host::Impl::say(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    transcript.push_back(formatted(format, args));
    va_end(args);
    // Each line is flushed as it is written, so the echo is current while the plug-in is still
    // running.
    if (echo) {
        std::fprintf(echo, "%s\n", transcript.back().c_str());
        std::fflush(echo);
    }
}

void Host::Impl::note(const char* format, ...) {
    // Once the trace holds trace_limit lines, one marker is added, making it one line longer, and
    // every later note returns at the first test. Nothing is traced after the host has stopped.
    if (!tracing || stopped || trace.size() > trace_limit) return;
    if (trace.size() == trace_limit) {
        trace.push_back("(the trace is cut here)");
        return;
    }
    std::va_list args;
    va_start(args, format);
    trace.push_back(formatted(format, args));
    va_end(args);
}

void Host::Impl::fail(const char* format, ...) {
    // Only the first failure is kept; later ones return here, so error names the cause of the
    // stop.
    if (stopped) return;
    std::va_list args;
    va_start(args, format);
    error = formatted(format, args);
    va_end(args);
    stopped = true;
    say("host stops: %s", error.c_str());
    if (tracing) trace.push_back("host stops: " + error);
}

int Host::Impl::last_line() const { return run.steps.empty() ? 0 : run.steps.back().line; }

namespace {

const Step& default_answer(Step::Kind kind) {
    // The array is indexed by kind, so these entries must stay in the order of their kinds in
    // Step::Kind. The defaults cancel a file choice, a pick and an input, and finish a menu with
    // menu_done.
    static const Step answers[] = {
        [] { Step s; s.kind = Step::choose_file; s.cancel = true; return s; }(),
        [] { Step s; s.kind = Step::pick; s.cancel = true; return s; }(),
        [] { Step s; s.kind = Step::menu; s.number = contract::menu_done; return s; }(),
        [] { Step s; s.kind = Step::input; s.cancel = true; return s; }(),
        [] { Step s; s.kind = Step::key; return s; }(),
        [] { Step s; s.kind = Step::dialog; s.text = "zorb"; return s; }(),
        [] { Step s; s.kind = Step::event; return s; }(),
        [] { Step s; s.kind = Step::close; return s; }(),
    };
    return answers[kind];
}

}  // namespace

void Host::Impl::take_file_moves() {
    // Each move-file step just ahead of the next answer is carried out, in script order, before
    // the plug-in gets that answer; a failing move stops the session.
    while (next_step < run.steps.size() && run.steps[next_step].kind == Step::move_file) {
        const Step& step = run.steps[next_step++];
        std::error_code failed;
        std::filesystem::rename(native_path(step.text), native_path(step.to), failed);
        if (failed) {
            fail("%s:%d: move-file: %s cannot be moved to %s", run.name.c_str(), step.line, step.text.c_str(),
                 step.to.c_str());
            return;
        }
        say("user: moves %s to %s, outside the CAM system", step.text.c_str(), step.to.c_str());
    }
}

const Step& Host::Impl::expect(Step::Kind kind, const char* request) {
    // Pending move-file steps run first; a failure among them sets stopped, which the next check
    // sees.
    if (!stopped) take_file_moves();
    if (stopped) return default_answer(kind);
    // Lenient mode answers a missing or mismatched step with the default without consuming it, so
    // that step can still answer a later request.
    if (lenient && (next_step >= run.steps.size() || run.steps[next_step].kind != kind)) {
        say("(no answer in the script for %s: the default)", request);
        return default_answer(kind);
    }
    if (next_step >= run.steps.size()) {
        if (run.steps.empty())
            fail("%s: the script has no answers, but the plug-in asks for %s", run.name.c_str(), request);
        else
            fail("%s:%d: the script ends here, but the plug-in asks for %s", run.name.c_str(), last_line(), request);
        return default_answer(kind);
    }
    // Returned by reference into run.steps, valid until the next run copies the script again.
    const Step& step = run.steps[next_step];
    if (step.kind != kind) {
        fail("%s:%d: the plug-in asks for %s, but the script's next line is '%s'", run.name.c_str(), step.line,
             request, step_name(step.kind));
        return default_answer(kind);
    }
    ++next_step;
    return step;
}

// ---------------------------------------------------------------------------

Host::Host() : impl_(std::make_unique<Impl>()) { load_definitions(default_definitions_path()); }
Host::~Host() = default;

void Host::set_work_directory(const std::string& native_directory) { impl_->work_directory = native_directory; }
void Host::enable_trace(bool on) { impl_->tracing = on; }
void Host::echo_transcript(std::FILE* stream) { impl_->echo = stream; }
void Host::set_call_limit(long calls) { impl_->call_limit = calls; }
void Host::answer_leniently(bool on) { impl_->lenient = on; }

bool Host::load_definitions(const std::string& path) {
    // On failure both the definitions and the script are cleared, and the definitions' error
    // becomes the one error() returns; load_script_text refuses while it stays set.
    impl_->definitions_error.clear();
    if (read_definitions(path, impl_->definitions, impl_->definitions_error)) return true;
    impl_->definitions = HostDefinitions{};
    impl_->script.reset();
    impl_->script_error = impl_->definitions_error;
    return false;
}

const HostDefinitions& Host::definitions() const { return impl_->definitions; }

bool Host::load_script_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        impl_->script.reset();
        impl_->script_error = "cannot read the script " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::filesystem::path p(path);
    if (!load_script_text(text.str(), p.filename().string())) return false;
    // Made from the path itself: a narrow copy of it would lose the letters
    // the code page has not.
    impl_->script->directory = windows_directory(std::filesystem::absolute(p).parent_path());
    return true;
}

bool Host::load_script_text(std::string_view text, const std::string& name, const std::string& directory) {
    // A definitions error refuses every script until definitions load again.
    if (!impl_->definitions_error.empty()) {
        impl_->script.reset();
        impl_->script_error = impl_->definitions_error;
        return false;
    }
    impl_->script = parse_script(text, name, impl_->definitions, impl_->script_error);
    if (!impl_->script) return false;
    impl_->script_error.clear();
    // An empty directory is filled in with the work directory at run time.
    impl_->script->directory = directory.empty() ? std::string{} : windows_directory(directory);
    return true;
}

const std::string& Host::error() const { return impl_->script_error; }

namespace {

// Why the host cannot run a session at all; empty when it can.
std::string refusal(const Host::Impl& h, const Plugin& plugin) {
    // Checked in order: a loaded script, the four plug-in entry points, then no other running
    // session.
    if (!h.script) return h.script_error.empty() ? "no script loaded" : h.script_error;
    if (!plugin.m_main || !plugin.item_callback || !plugin.dlg_string || !plugin.dlg_real)
        return "the plug-in lacks one of m_main, fncb_zorb, dlg_string, dlg_real";
    // The file-move hooks report to the one active_host, so only one session can run at a time.
    if (active_host) return "a session is already running";
    return {};
}

// The script with its placeholders expanded for the work directory, and the
// host's variables and drawing as the script sets them; the error when a
// text does not fit the host's variable.
std::string take_script(Host::Impl& h, const std::string& work) {
    // The loaded script is copied, so placeholder expansion and the run's consumption of steps
    // leave it ready for another run.
    h.run = *h.script;
    // A script loaded without a directory takes the work directory for this run.
    if (h.run.directory.empty()) h.run.directory = work;
    expand_placeholders(h.run, work);
    const std::pair<const std::optional<std::string>*, std::pair<char*, std::size_t>> texts[] = {
        {&h.run.nci_directory, {h.vars.nci_directory, sizeof h.vars.nci_directory}},
        {&h.run.nci_name, {h.vars.nci_name, sizeof h.vars.nci_name}},
        {&h.run.nci_extension, {h.vars.nci_extension, sizeof h.vars.nci_extension}},
    };
    for (const auto& [value, buffer] : texts) {
        if (!*value) continue;
        // Each text needs room for its NUL: a buffer of 16 holds at most 15 characters.
        if ((*value)->size() >= buffer.second)
            return h.run.name + ": " + **value + " does not fit the host's " + std::to_string(buffer.second) +
                   " characters";
        std::snprintf(buffer.first, buffer.second, "%s", (*value)->c_str());
    }
    if (h.run.metric) h.vars.metric_flag = *h.run.metric;
    if (h.run.level) h.vars.current_level = *h.run.level;
    if (h.run.view) h.vars.view_number = *h.run.view;
    // View matrices given by the script replace their slots in view_table, nine numbers per view.
    for (const auto& v : h.run.view_matrices) std::memcpy(&h.vars.view_table[v.view * 9], v.m, sizeof v.m);
    for (const ScriptEntity& e : h.run.entities) {
        Entity entity;
        entity.line = e.line;
        // Positions start at 1 and continue from the drawing's current size; alive grows
        // alongside, so the two stay index for index.
        entity.position = static_cast<contract::entity_position>(h.drawing.size() + 1);
        h.drawing.push_back(entity);
        h.alive.push_back(true);
    }
    return {};
}

// A fresh session's state and interface table.
void start_session(Host::Impl& h, const Plugin& plugin, const std::string& work) {
    h.plugin = plugin;
    // Resets every per-session field before build_table fills the interface table the plug-in
    // receives.
    h.next_step = 0;
    h.drawing_at_close.reset();
    h.streams.clear();
    h.menu_on_show = false;
    h.dialog_running = false;
    h.dialog_hidden = false;
    h.ended = false;
    h.calls = 0;
    h.error.clear();
    h.stopped = false;
    build_table(h);
    h.say("session: %s, work directory %s", h.run.name.c_str(), work.c_str());
}

// The watched files as the session found them (absent: nullopt).
using watched_files = std::vector<std::pair<std::string, std::optional<std::string>>>;

watched_files read_watched(const Host::Impl& h) {
    watched_files watched;
    for (const std::string& name : h.run.watched) {
        std::string native = native_path(name);
        // Relative names are taken against the current directory, which run has already moved to
        // the work directory.
        if (is_relative(name)) native = (std::filesystem::current_path() / native).string();
        watched.emplace_back(native, read_whole(native));
    }
    return watched;
}

void report_watched(Host::Impl& h, const watched_files& watched) {
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const auto now = read_whole(watched[i].first);
        const char* name = h.run.watched[i].c_str();
        // The optionals compare equal when both are absent or both hold the same bytes, so a file
        // absent before and after is unchanged, and one absent before but present now is created.
        if (now == watched[i].second) h.say("watched file %s: unchanged", name);
        else if (!now) h.say("watched file %s: removed", name);
        else h.say("watched file %s: %s, %zu bytes", name, watched[i].second ? "changed" : "created", now->size());
    }
}

// What m_main's result means, by the contract.
void say_result(Host::Impl& h, std::int32_t result) {
    // The low byte decides, and 0 means refusal. Example: 256 has low byte 0 and reads as a
    // refusal, while 2 reads as a finished session with two streams.
    if ((result & 0xFF) == 0)
        h.say("m_main returned %d (the plug-in refused the interface version)", result);
    else
        h.say("m_main returned %d (the session is over; %d is the count of the plug-in's open standard "
              "streams, which it flushed)",
              result, result);
}

// The checks of a session whose m_main returned; the first failure, or
// empty.
std::string check_returned(Host::Impl& h, std::int32_t result, const std::string& work) {
    // The plug-in changes directory while it builds a job; the user's
    // session must find itself where it was.
    std::error_code failed;
    // A directory left elsewhere is only noted in the transcript, not counted as a failure.
    const std::string left = windows_directory(std::filesystem::current_path(failed));
    if (left != work) h.say("current directory left at %s, not %s", left.c_str(), work.c_str());
    std::string problem;
    // Only the first problem is reported, in this order: a refused table, unanswered script steps
    // (except in lenient mode), streams left open, and the screen not handed back.
    if ((result & 0xFF) == 0) {
        problem = "the plug-in refused the interface table (word 0 now holds " + std::to_string(h.table[0]) + ")";
    } else if (h.next_step < h.run.steps.size() && !h.lenient) {
        const Step& s = h.run.steps[h.next_step];
        problem = h.run.name + ":" + std::to_string(s.line) + ": '" + step_name(s.kind) +
                  "' was never asked for: the session ended before it";
    } else if (!h.streams.empty()) {
        problem = "the plug-in left " + std::to_string(h.streams.size()) + " file(s) open:";
        for (const auto& [stream, s] : h.streams) problem += " " + s.path;
        problem += std::string(" ") + contract::tag_m_main_leaves_clean;
    } else if (!h.ended) {
        problem = std::string("m_main returned without handing the screen back (host_end_plugin) ") +
                  contract::tag_m_main_leaves_clean;
    }
    if (!problem.empty()) h.say("host check fails: %s", problem.c_str());
    return problem;
}

// A write past one of the host's text buffers; empty when none.
std::string check_guards(Host::Impl& h) {
    const char* buffer = broken_guard(h.vars);
    if (!buffer) return {};
    const std::string problem = std::string("the plug-in wrote past the end of ") + buffer;
    h.say("host check fails: %s", problem.c_str());
    // The guards are rewritten, so the next session reports only its own overrun.
    set_guards(h.vars);
    return problem;
}

// The streams the plug-in left open are closed for it.
void close_left_streams(Host::Impl& h) {
    for (const auto& [stream, s] : h.streams) std::fclose(stream);
    h.streams.clear();
    // dialog_running is cleared along with the streams, so the next session starts without one.
    h.dialog_running = false;
}

}  // namespace

RunResult Host::run(const Plugin& plugin) {
    Impl& h = *impl_;
    RunResult result;
    result.error = refusal(h, plugin);
    if (!result.error.empty()) return result;

    // The session's current directory.
    std::error_code failed;
    // The caller's directory, restored at every exit after this point; if this call fails the path
    // is empty and the later restores fail quietly.
    const std::filesystem::path previous = std::filesystem::current_path(failed);
    if (!h.work_directory.empty()) {
        std::filesystem::current_path(h.work_directory, failed);
        if (failed) {
            result.error = "cannot enter the work directory " + h.work_directory;
            return result;
        }
    }
    // The work directory in Windows form, as the transcript and the script's placeholders use it.
    const std::string work = windows_directory(std::filesystem::current_path());

    result.error = take_script(h, work);
    if (!result.error.empty()) {
        // The script could not be taken, so the caller's directory is put back before returning.
        std::filesystem::current_path(previous, failed);
        return result;
    }
    start_session(h, plugin, work);
    const watched_files watched = read_watched(h);
    watch_system_calls(nullptr);
    // active_host is set only around m_main, so moves made outside the call pass through
    // unrecorded.
    active_host = &h;
    result.m_main_result = plugin.m_main(h.table.data());
    active_host = nullptr;
    // A host that stopped the session has already recorded its own error, so the return checks run
    // only when it did not stop.
    result.returned = !h.stopped;

    if (!result.returned) {
        result.error = h.error;
    } else {
        say_result(h, result.m_main_result);
        result.error = check_returned(h, result.m_main_result, work);
    }
    // Guards are checked either way, and an overrun becomes the error only when nothing failed
    // before.
    const std::string overrun = check_guards(h);
    if (result.error.empty()) result.error = overrun;
    // Streams left open are closed before the watched files are read again, so that fclose flushes
    // buffered writes to disk first.
    close_left_streams(h);
    report_watched(h, watched);
    std::filesystem::current_path(previous, failed);
    result.ok = result.error.empty();
    return result;
}

const std::vector<std::string>& Host::transcript() const { return impl_->transcript; }
const std::vector<std::string>& Host::trace() const { return impl_->trace; }

std::vector<Entity> Host::entities() const {
    std::vector<Entity> living;
    // Entities with alive false stay in drawing, so positions keep their numbers; only living ones
    // are returned.
    for (std::size_t i = 0; i < impl_->drawing.size(); ++i)
        if (impl_->alive[i]) living.push_back(impl_->drawing[i]);
    return living;
}

const std::vector<ItemDisplay>& Host::displays() const { return impl_->displays; }

std::vector<ItemDisplay> Host::displays_of(int item) const {
    std::vector<ItemDisplay> of;
    for (const ItemDisplay& d : impl_->displays)
        if (d.item == item) of.push_back(d);
    return of;
}

int Host::item_state(int item) const {
    const auto found = impl_->item_states.find(item);
    // An item never given a state reads as 0.
    return found == impl_->item_states.end() ? 0 : found->second;
}

const std::vector<Move>& Host::toolpath() const { return impl_->toolpath; }
HostVariables& Host::variables() { return impl_->vars; }
const HostVariables& Host::variables() const { return impl_->vars; }

std::string Host::transcript_text() const { return joined(impl_->transcript); }
std::string Host::trace_text() const { return joined(impl_->trace); }

std::string Host::entities_text() const {
    std::string text;
    char line[400];
    for (const Entity& e : entities()) {
        const contract::line_entity& l = e.line;
        std::snprintf(line, sizeof line,
                      "%d: type %d colour %d style %d tag %d level %d from (%.6g, %.6g, %.6g) to (%.6g, %.6g, %.6g)\n",
                      e.position, l.type, l.colour, l.line_style, l.tag, l.level, l.start[0], l.start[1], l.start[2],
                      l.end[0], l.end[1], l.end[2]);
        text += line;
    }
    return text;
}

std::string Host::svg() const {
    const HostVariables& v = impl_->vars;
    // A view number outside the table draws view 0, and the drawing as it stood at close is
    // preferred when one was kept.
    const int view = v.view_number >= 0 && static_cast<std::size_t>(v.view_number) < view_count ? v.view_number : 0;
    return render_svg(impl_->drawing_at_close ? *impl_->drawing_at_close : entities(), impl_->toolpath,
                      &v.view_table[view * 9], view);
}

}  // namespace zorb::cam_host
