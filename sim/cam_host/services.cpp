// The host services, with exactly the contract's types. Each one records its
// call, checks what a real host would refuse and acts on the host's state.
// Once a broken rule has stopped the session (Impl::fail), every service
// gives its refusal without acting: a cancel, "done", a failed file call, no
// entity. The plug-in's loops end on those, so it unwinds through its own
// code and clean-up.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "drawing.hpp"
#include "files.hpp"
#include "impl.hpp"

namespace zorb::cam_host {

Host::Impl* active_host = nullptr;

namespace {

using Impl = Host::Impl;

// ---------------------------------------------------------------------------
// The host's texts, menus and dialog layout: the definitions file's.

const char* text_of(const Impl& h, std::int32_t number) {
    const std::string* text = h.definitions.text(number);
    return text ? text->c_str() : nullptr;
}

// The kind of a dialog item; an item the dialog does not hold is a label
// (it shows nothing).
ItemKind kind_of(const Impl& h, int item) {
    const DialogItem* d = h.definitions.item(item);
    return d ? d->kind : ItemKind::label;
}

using contract::menu_done;
using contract::item_state::chosen;
using contract::item_state::not_chosen;
using contract::item_state::redisplay;

// The tag a broken rule of the contract cites.
const char* tag(contract::moment m) { return contract::tag_of(m); }

// The moments this host checks, as the contract's rows give them: a row that
// changes its moment stops here until its check follows.
using contract::moment;
static_assert(contract::when::end_plugin == moment::last_call);
static_assert(contract::when::get_menu_choice == moment::after_show_menu);
static_assert(contract::when::pick_point == moment::dialog_hidden);
static_assert(contract::when::run_dialog == moment::no_dialog_running);
static_assert(contract::when::set_item == moment::inside_run_dialog);
static_assert(contract::when::refresh_dialog == moment::inside_run_dialog);
static_assert(contract::when::show_dialog == moment::inside_run_dialog);

const char* label_of(const Impl& h, int item) {
    const DialogItem* d = h.definitions.item(item);
    return d ? d->label.c_str() : "?";
}

// ---------------------------------------------------------------------------
// Helpers every service uses.

// The running host, with this call counted; a call outside a session or
// after the plug-in handed the screen back stops the run, and so does a run
// of more than call_limit calls that read nothing. The caller refuses when
// h.stopped (this call's stop or an earlier one's).
Impl& host_for(const char* service) {
    Impl* h = active_host;
    if (!h) {
        std::fprintf(stderr, "zorb-host: %s called outside a session %s\n", service,
                     tag(moment::before_end));
        std::abort();
    }
    if (h->stopped) return *h;
    if (++h->calls > h->call_limit && h->call_limit > 0)
        h->fail("more than %ld service calls without reading anything: the plug-in seems to be stuck in a loop "
                "(last: %s)",
                h->call_limit, service);
    else if (h->ended)
        h->fail("%s called after host_end_plugin: the screen belongs to the host again %s", service,
                tag(std::strcmp(service, "host_end_plugin") == 0 ? contract::when::end_plugin : moment::before_end));
    return *h;
}

// The host's record of a stream it opened; null (the session stopped) for
// any other.
OpenStream* stream_of(Impl& h, std::FILE* stream, const char* service) {
    const auto found = h.streams.find(stream);
    if (found == h.streams.end()) {
        h.fail("%s on a stream the host did not open or that is already closed (%p)", service,
               static_cast<void*>(stream));
        return nullptr;
    }
    return &found->second;
}

bool writes(const char* mode) { return std::strpbrk(mode, "wa+") != nullptr; }

// Opens a file for the plug-in the way the host's file services do: the
// script's faults first, then the disk. The stream is registered.
// Counts one operation against a fault that names it; true when this one is
// to fail (every one, or the fault's n-th).
bool strikes(Fault& f) {
    ++f.seen;
    return f.occurrence == 0 || f.seen == f.occurrence;
}

std::FILE* open_for_plugin(Impl& h, const std::string& path, const char* mode) {
    for (Fault& f : h.run.faults) {
        const bool kind = f.kind == Fault::open || (f.kind == Fault::open_read && !writes(mode)) ||
                          (f.kind == Fault::open_write && writes(mode));
        if (kind && fault_names(f, path) && strikes(f)) {
            h.say("(fault, line %d) opening %s with \"%s\" fails", f.line, path.c_str(), mode);
            return nullptr;
        }
    }
    std::string native_mode;
    for (const char* m = mode; *m; ++m) {
#if defined(_WIN32)
        native_mode += *m;
#else
        if (*m != 't') native_mode += *m;  // text mode is the only mode here
#endif
    }
    const std::string native = native_path(path);
    // A file with the read-only mark does not open for writing, as on
    // Windows, even for root (natively, and under Wine run as root).
#if defined(_WIN32)
    constexpr unsigned write_bits = _S_IWRITE;
#else
    constexpr unsigned write_bits = S_IWUSR | S_IWGRP | S_IWOTH;
#endif
    struct stat info {};
    if (writes(mode) && !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & write_bits) == 0) {
        errno = EACCES;
        return nullptr;
    }
    std::FILE* stream = native.empty() ? nullptr : std::fopen(native.c_str(), native_mode.c_str());
    if (!stream) return nullptr;
    OpenStream s;
    s.id = ++h.stream_count;
    s.path = path;
    s.full_path = path;
    if (is_relative(path)) s.full_path = windows_directory(".") + path;
    s.mode = mode;
    for (std::size_t i = 0; i < h.run.faults.size(); ++i) {
        const Fault& f = h.run.faults[i];
        if (f.kind == Fault::write && fault_names(f, path)) s.write_faults.push_back(i);
        if (f.kind == Fault::close && fault_names(f, path)) s.close_faults.push_back(i);
    }
    h.streams[stream] = s;
    return stream;
}

std::string stream_name(Impl& h, std::FILE* stream) {
    const auto found = h.streams.find(stream);
    if (found == h.streams.end()) return "(unknown stream)";
    char id[16];
    std::snprintf(id, sizeof id, "#%d ", found->second.id);
    return id + found->second.path;
}

// The services on the running dialog take the handle the item callback got;
// false when the session is stopped.
bool check_handle(Impl& h, contract::dialog_handle handle, const char* service) {
    const char* rule = tag(moment::inside_run_dialog);
    if (!h.dialog_running) h.fail("%s(%d) while no dialog is running %s", service, handle, rule);
    else if (handle != zorb_dialog_handle)
        h.fail("%s with handle %d, but dialog zorb runs with handle %d %s", service, handle, zorb_dialog_handle,
               rule);
    return !h.stopped;
}

std::string real_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// ---------------------------------------------------------------------------
// Standard routines. On POSIX fopen takes Windows-style paths through the
// drive mapping; every stream must be one the host opened.

// Counts a write on the stream; true when the script makes this one fail.
bool write_strikes(Impl& h, OpenStream& s) {
    ++s.writes;
    bool fails = false;
    for (std::size_t i : s.write_faults) fails = strikes(h.run.faults[i]) || fails;
    s.write_failed = s.write_failed || fails;
    return fails;
}

// After a stop a stream of the host's is still let go, quietly and as a
// failed close, so that the plug-in can remove its file (Windows does not
// delete an open one).
int host_fclose(std::FILE* stream) {
    Impl& h = host_for("fclose");
    if (h.stopped) {
        if (h.streams.erase(stream) != 0) std::fclose(stream);
        return EOF;
    }
    const OpenStream* open = stream_of(h, stream, "fclose");
    if (!open) return EOF;
    const OpenStream s = *open;
    h.streams.erase(stream);
    int result = std::fclose(stream);
    bool close_fails = false;
    for (std::size_t i : s.close_faults) close_fails = strikes(h.run.faults[i]) || close_fails;
    if (close_fails) {
        h.say("(fault) closing %s fails", s.path.c_str());
        result = EOF;
    }
    h.note("fclose(#%d %s) -> %d after %d writes", s.id, s.path.c_str(), result, s.writes);
    // "r+" may write but need not: a file counts as written when it was.
    const bool written = std::strpbrk(s.mode.c_str(), "wa") != nullptr || s.writes > 0;
    if (written && !s.write_failed) h.say("file written: %s", s.full_path.c_str());
    return result;
}

int host_feof(std::FILE* stream) {
    Impl& h = host_for("feof");
    const OpenStream* s = h.stopped ? nullptr : stream_of(h, stream, "feof");
    if (!s) return 1;  // nothing more to read
    const int id = s->id;
    const int result = std::feof(stream);
    h.note("feof(#%d) -> %d", id, result);
    return result;
}

char* host_fgets(char* buffer, int size, std::FILE* stream) {
    Impl& h = host_for("fgets");
    const OpenStream* s = h.stopped ? nullptr : stream_of(h, stream, "fgets");
    if (!s) return nullptr;
    const int id = s->id;
    char* result = std::fgets(buffer, size, stream);
    if (result) h.calls = 0;  // progress: the runaway guard starts again
    if (h.tracing) h.note("fgets(%d, #%d) -> %s", size, id, result ? quoted(result).c_str() : "null");
    return result;
}

std::FILE* host_fopen(const char* path, const char* mode) {
    Impl& h = host_for("fopen");
    if (!h.stopped && (!path || !mode)) h.fail("fopen with a null %s", path ? "mode" : "path");
    if (h.stopped) return nullptr;
    std::FILE* stream = open_for_plugin(h, path, mode);
    if (h.tracing) h.note("fopen(%s, \"%s\") -> %s", quoted(path).c_str(), mode, stream_name(h, stream).c_str());
    return stream;
}

int host_fprintf(std::FILE* stream, const char* format, ...) {
    Impl& h = host_for("fprintf");
    OpenStream* open = h.stopped ? nullptr : stream_of(h, stream, "fprintf");
    if (!open) return -1;
    OpenStream& s = *open;
    if (write_strikes(h, s)) {
        h.say("(fault) writing to %s fails", s.path.c_str());
        h.note("fprintf(#%d, %s) -> -1", s.id, quoted(format).c_str());
        return -1;
    }
    std::va_list args;
    va_start(args, format);
    const int result = std::vfprintf(stream, format, args);
    va_end(args);
    h.note("fprintf(#%d, %s) -> %d", s.id, quoted(format).c_str(), result);
    return result;
}

std::size_t host_fread(void* to, std::size_t size, std::size_t count, std::FILE* stream) {
    Impl& h = host_for("fread");
    const OpenStream* s = h.stopped ? nullptr : stream_of(h, stream, "fread");
    if (!s) return 0;
    const int id = s->id;
    const std::size_t result = std::fread(to, size, count, stream);
    if (result != 0) h.calls = 0;  // progress
    h.note("fread(%zu, %zu, #%d) -> %zu", size, count, id, result);
    return result;
}

std::size_t host_fwrite(const void* from, std::size_t size, std::size_t count, std::FILE* stream) {
    Impl& h = host_for("fwrite");
    OpenStream* open = h.stopped ? nullptr : stream_of(h, stream, "fwrite");
    if (!open) return 0;
    OpenStream& s = *open;
    if (write_strikes(h, s)) {
        h.say("(fault) writing to %s fails", s.path.c_str());
        h.note("fwrite(%zu, %zu, #%d) -> 0", size, count, s.id);
        return 0;
    }
    const std::size_t result = std::fwrite(from, size, count, stream);
    h.note("fwrite(%zu, %zu, #%d) -> %zu", size, count, s.id, result);
    return result;
}

int host_sprintf(char* to, const char* format, ...) {
    Impl& h = host_for("sprintf");
    if (h.stopped) {
        if (to) to[0] = '\0';  // an empty text rather than none
        return 0;
    }
    std::va_list args;
    va_start(args, format);
    const int result = std::vsprintf(to, format, args);
    va_end(args);
    if (h.tracing) h.note("sprintf(%s) -> %s", quoted(format).c_str(), quoted(to).c_str());
    return result;
}

int host_sscanf(const char* from, const char* format, ...) {
    Impl& h = host_for("sscanf");
    if (h.stopped) return EOF;  // nothing converted
    std::va_list args;
    va_start(args, format);
    const int result = std::vsscanf(from, format, args);
    va_end(args);
    if (h.tracing) h.note("sscanf(%s, %s) -> %d", quoted(from).c_str(), quoted(format).c_str(), result);
    return result;
}

// ---------------------------------------------------------------------------
// Geometry.

void host_copy_point(double* to, const double* from) {
    Impl& h = host_for("host_copy_point");
    if (h.stopped) {
        to[0] = to[1] = to[2] = 0;
        return;
    }
    std::memmove(to, from, 3 * sizeof(double));
    h.note("host_copy_point(%g, %g, %g)", to[0], to[1], to[2]);
}

// Radians in (-pi, pi], counter-clockwise from +x toward +y; 0 for (0, 0).
double host_vector_angle(const double* vector) {
    Impl& h = host_for("host_vector_angle");
    if (h.stopped) return 0;
    double angle = std::atan2(vector[1], vector[0]);
    if (angle <= -3.14159265358979323846) angle = 3.14159265358979323846;
    h.note("host_vector_angle(%g, %g) -> %.17g", vector[0], vector[1], angle);
    return angle;
}

void host_make_vector(double x, double y, double* vector) {
    Impl& h = host_for("host_make_vector");
    if (h.stopped) {
        vector[0] = vector[1] = 0;
        return;
    }
    vector[0] = x;
    vector[1] = y;
    h.note("host_make_vector(%g, %g)", x, y);
}

// ---------------------------------------------------------------------------
// The screen.

void host_reset_menu() {
    Impl& h = host_for("host_reset_menu");
    if (h.stopped) return;
    h.menu_on_show = false;
    h.note("host_reset_menu()");
}

void host_clear_prompt() {
    Impl& h = host_for("host_clear_prompt");
    if (h.stopped) return;
    h.note("host_clear_prompt()");
}

void host_redraw_screen() {
    Impl& h = host_for("host_redraw_screen");
    if (h.stopped) return;
    h.note("host_redraw_screen()");
    int lines = 0, tagged = 0;
    for (std::size_t i = 0; i < h.drawing.size(); ++i) {
        if (!h.alive[i]) continue;
        ++lines;
        if (h.drawing[i].line.tag == contract::stock_box_tag) ++tagged;
    }
    h.say("graphics window redrawn: %d lines in the drawing, %d of them tagged %d (the stock box)", lines, tagged,
          contract::stock_box_tag);
}

void host_end_plugin() {
    Impl& h = host_for("host_end_plugin");
    if (h.stopped) return;
    h.note("host_end_plugin()");
    h.say("the plug-in ends; the host takes the screen back");
    h.ended = true;
}

void host_show_prompt(const char* text) {
    Impl& h = host_for("host_show_prompt");
    if (h.stopped) return;
    h.note("host_show_prompt(%s)", quoted(text).c_str());
    h.say("prompt: %s", text);
}

void host_show_prompt_id(std::int32_t number) {
    Impl& h = host_for("host_show_prompt_id");
    const char* text = h.stopped ? nullptr : text_of(h, number);
    if (!text) {
        h.fail("host_show_prompt_id(%d): the host has no text %d", number, number);
        return;
    }
    h.note("host_show_prompt_id(%d)", number);
    h.say("prompt %d: %s", number, text);
}

void host_get_text(std::int32_t number, char* buffer) {
    Impl& h = host_for("host_get_text");
    const char* text = h.stopped ? nullptr : text_of(h, number);
    if (!text) {
        h.fail("host_get_text(%d): the host has no text %d", number, number);
        if (buffer) buffer[0] = '\0';
        return;
    }
    std::snprintf(buffer, contract::host_text_size, "%s", text);
    h.note("host_get_text(%d) -> %s", number, quoted(buffer).c_str());
}

void host_show_message(std::int32_t number, const char* argument) {
    Impl& h = host_for("host_show_message");
    const char* message = h.stopped ? nullptr : text_of(h, number);
    if (!message) {
        h.fail("host_show_message(%d): the host has no text %d", number, number);
        return;
    }
    // The wording's one %s (if any) takes the argument; %% is a %.
    std::string shown;
    for (const char* c = message; *c; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            shown += argument ? argument : "";
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            shown += '%';
            ++c;
        } else {
            shown += *c;
        }
    }
    h.note("host_show_message(%d, %s)", number, argument ? quoted(argument).c_str() : "null");
    h.say("message %d: %s", number, shown.c_str());
}

void host_wait_key() {
    Impl& h = host_for("host_wait_key");
    if (h.stopped) return;
    h.expect(Step::key, "a key press (host_wait_key)");
    if (h.stopped) return;
    h.note("host_wait_key()");
    h.say("key pressed");
}

void host_show_menu(std::int32_t menu, std::int32_t entries) {
    Impl& h = host_for("host_show_menu");
    if (h.stopped) return;
    const auto held = h.definitions.menus.find(menu);
    if (held == h.definitions.menus.end())
        h.fail("host_show_menu(%d, %d): the host has no menu %d", menu, entries, menu);
    else if (entries != held->second)
        h.fail("host_show_menu(%d, %d): the host's menu %d has %d entries", menu, entries, menu, held->second);
    if (h.stopped) return;
    h.menu_on_show = true;
    h.menu_shown = menu;
    h.note("host_show_menu(%d, %d)", menu, entries);
    std::string line = "menu " + std::to_string(menu) + ":";
    bool first = true;
    for (int i = 0; i < entries; ++i) {
        const char* entry = text_of(h, menu + i);
        if (!*entry) continue;
        line += std::string(first ? " " : " | ") + std::to_string(i + 1) + " " + entry;
        first = false;
    }
    h.say("%s", line.c_str());
}

void host_get_menu_choice(std::int16_t* choice) {
    Impl& h = host_for("host_get_menu_choice");
    *choice = menu_done;  // the refusal: the user is done
    if (h.stopped) return;
    if (!h.menu_on_show) {
        h.fail("host_get_menu_choice while no menu is on show (host_show_menu first) %s",
               tag(contract::when::get_menu_choice));
        return;
    }
    const Step& step = h.expect(Step::menu, "a menu choice (host_get_menu_choice)");
    if (h.stopped) return;
    *choice = static_cast<std::int16_t>(step.number);
    const std::int32_t entries = h.definitions.menus.at(h.menu_shown);
    const char* entry = step.number >= 1 && step.number <= entries ? text_of(h, h.menu_shown + step.number - 1)
                        : step.number >= menu_done                ? "done"
                                                                  : "no entry";
    h.note("host_get_menu_choice() -> %d", *choice);
    h.say("menu choice %d (%s)", *choice, entry);
}

void host_input_real(std::int32_t number, double min, double max, double* value, std::uint8_t* ok) {
    Impl& h = host_for("host_input_real");
    *ok = 0;  // the refusal: cancelled, the proposal kept
    const char* text = h.stopped ? nullptr : text_of(h, number);
    if (!text) {
        h.fail("host_input_real(%d, ...): the host has no text %d", number, number);
        return;
    }
    h.note("host_input_real(%d, %.17g, %.17g, %.17g)", number, min, max, *value);
    h.say("input: %s [%s .. %s], now %s", text, real_text(min).c_str(), real_text(max).c_str(),
          real_text(*value).c_str());
    for (;;) {
        const Step& step = h.expect(Step::input, "a number (host_input_real)");
        if (h.stopped) return;
        if (step.cancel) {
            *ok = 0;
            h.say("input cancelled");
            return;
        }
        const double v = step.values[0];
        if (v >= min && v <= max) {
            *value = v;
            *ok = 1;
            h.say("input: %s", real_text(v).c_str());
            return;
        }
        // The input field refuses the value and asks again.
        h.say("input %s refused: outside %s .. %s", real_text(v).c_str(), real_text(min).c_str(),
              real_text(max).c_str());
    }
}

void host_pick_point(double* point, std::uint8_t* ok) {
    Impl& h = host_for("host_pick_point");
    *ok = 0;  // the refusal: cancelled
    if (h.stopped) return;
    // The dialog covers the graphics window: the user picks only once it is hidden.
    if (h.dialog_running && !h.dialog_hidden) {
        h.fail("host_pick_point while dialog zorb is shown: it covers the graphics window (hide it first) %s",
               tag(contract::when::pick_point));
        return;
    }
    const Step& step = h.expect(Step::pick, "a point pick (host_pick_point)");
    if (h.stopped) return;
    if (step.cancel) {
        h.note("host_pick_point() -> cancelled");
        h.say("point pick cancelled");
        return;
    }
    std::memcpy(point, step.values, 3 * sizeof(double));
    *ok = 1;
    h.note("host_pick_point() -> (%g, %g, %g)", point[0], point[1], point[2]);
    h.say("point picked: (%g, %g, %g)", point[0], point[1], point[2]);
}

// ---------------------------------------------------------------------------
// Files.

std::uint8_t host_file_exists(const char* path) {
    Impl& h = host_for("host_file_exists");
    if (!h.stopped && !path) h.fail("host_file_exists with a null path");
    if (h.stopped) return 0;
    const std::uint8_t result = file_exists(path) ? 1 : 0;
    h.note("host_file_exists(%s) -> %d", quoted(path).c_str(), result);
    return result;
}

std::FILE* host_open_file(const char* directory, const char* name, const char* mode, std::uint8_t* ok) {
    Impl& h = host_for("host_open_file");
    if (ok) *ok = 0;  // the refusal: not opened
    if (!h.stopped && (!directory || !name || !mode || !ok)) h.fail("host_open_file with a null argument");
    if (h.stopped) return nullptr;
    std::FILE* stream = open_for_plugin(h, std::string(directory) + name, mode);
    *ok = stream ? 1 : 0;
    if (h.tracing)
        h.note("host_open_file(%s, %s, \"%s\") -> %s, ok %d", quoted(directory).c_str(), quoted(name).c_str(), mode,
               stream_name(h, stream).c_str(), *ok);
    return stream;
}

void host_split_path(const char* path, char* directory, char* name, char* extension) {
    Impl& h = host_for("host_split_path");
    if (h.stopped) {
        for (char* part : {directory, name, extension})
            if (part) part[0] = '\0';
        return;
    }
    split_path(path, directory, name, extension);
    if (h.tracing)
        h.note("host_split_path(%s) -> %s, %s, %s", quoted(path).c_str(), quoted(directory).c_str(),
               quoted(name).c_str(), quoted(extension).c_str());
}

void host_complete_file_name(char* name, const char* directory, const char* extension) {
    Impl& h = host_for("host_complete_file_name");
    if (h.stopped) return;  // the name as it was
    if (!memchr(name, '\0', contract::dialog_string_size)) {
        h.fail("host_complete_file_name: the name is not terminated within %zu characters",
               contract::dialog_string_size);
        return;
    }
    if (h.tracing) h.note("host_complete_file_name(%s, %s, %s)", quoted(name).c_str(), quoted(directory).c_str(),
                          quoted(extension).c_str());
    complete_file_name(name, contract::dialog_string_size, directory, extension);
    if (h.tracing) h.note("  -> %s", quoted(name).c_str());
}

// The chooser: a relative answer is taken in the chooser's directory. The
// chosen path must fit the caller's 80 characters.
std::FILE* host_pick_file(contract::dialog_handle parent, const char* directory, char* path,
                          const char* extension, const char* mode, std::uint8_t* ok) {
    Impl& h = host_for("host_pick_file");
    *ok = 0;  // the refusal: cancelled
    if (h.stopped) return nullptr;
    if (!memchr(path, '\0', contract::path_size)) {
        h.fail("host_pick_file: the proposal is not terminated within %zu characters", contract::path_size);
        return nullptr;
    }
    h.note("host_pick_file(%d, %s, %s, %s, \"%s\")", parent, quoted(directory).c_str(), quoted(path).c_str(),
           quoted(extension).c_str(), mode);
    h.say("file chooser opens at %s (directory %s, files *%s)", path, directory, extension);
    const Step& step = h.expect(Step::choose_file, "a file from the file chooser (host_pick_file)");
    if (h.stopped) return nullptr;
    if (step.cancel) {
        h.note("  -> cancelled");
        h.say("file chooser cancelled");
        return nullptr;
    }
    const bool relative = is_relative(step.text);
    const std::size_t length = (relative ? std::strlen(directory) : 0) + step.text.size();
    if (length >= contract::path_size) {
        h.fail("%s:%d: the chosen path has %zu characters; the chooser's buffer holds %zu", h.run.name.c_str(),
               step.line, length, contract::path_size - 1);
        return nullptr;
    }
    std::snprintf(path, contract::path_size, "%s%s", relative ? directory : "", step.text.c_str());
    std::FILE* stream = open_for_plugin(h, path, mode);
    *ok = stream ? 1 : 0;
    if (h.tracing) h.note("  -> %s, ok %d", stream_name(h, stream).c_str(), *ok);
    if (stream) h.say("file chosen: %s", path);
    else h.say("file chosen: %s, but it cannot be opened", path);
    return stream;
}

// ---------------------------------------------------------------------------
// The dialog.

contract::dialog_handle host_get_dialog_parent() {
    Impl& h = host_for("host_get_dialog_parent");
    if (h.stopped) return 0;  // no window
    h.note("host_get_dialog_parent() -> %d", main_window_handle);
    return main_window_handle;
}

// Shows what an item holds now: its text, its number or its state.
ItemDisplay capture(Impl& h, int item) {
    ItemDisplay d;
    d.item = item;
    d.state = h.item_states.count(item) ? h.item_states[item] : 0;
    switch (kind_of(h, item)) {
        case ItemKind::text:
            d.text.assign(h.plugin.dlg_string, strnlen(h.plugin.dlg_string, contract::dialog_string_size));
            break;
        case ItemKind::number:
            d.real = *h.plugin.dlg_real;
            d.text = real_text(d.real);
            break;
        case ItemKind::choice:
            d.text = d.state == chosen ? "chosen" : d.state == not_chosen ? "not chosen" : "unset";
            break;
        case ItemKind::button:
        case ItemKind::label:
            break;
    }
    return d;
}

void host_set_item(contract::dialog_handle handle, std::int32_t item, std::int32_t state) {
    Impl& h = host_for("host_set_item");
    if (h.stopped || !check_handle(h, handle, "host_set_item")) return;
    if (!h.definitions.item(item))
        h.fail("host_set_item: dialog zorb has no item %d", item);
    else if (state != chosen && state != not_chosen && state != redisplay)
        h.fail("host_set_item(%d, %d, 0x%X): the host knows the states 0x20, 0x40 and 8", handle, item, state);
    if (h.stopped) return;
    h.note("host_set_item(%d, %d, 0x%X)", handle, item, state);
    if (state != redisplay) {
        h.item_states[item] = state;
        return;
    }
    if (kind_of(h, item) == ItemKind::text && !memchr(h.plugin.dlg_string, '\0', contract::dialog_string_size)) {
        h.fail("host_set_item(%d, 1, 8): dlg_string is not terminated", handle);
        return;
    }
    h.displays.push_back(capture(h, item));
    h.shown[item] = h.displays.back();
    h.say("dialog item %d (%s) shows %s", item, label_of(h, item), quoted(h.displays.back().text.c_str()).c_str());
}

void host_refresh_dialog(contract::dialog_handle handle) {
    Impl& h = host_for("host_refresh_dialog");
    if (h.stopped || !check_handle(h, handle, "host_refresh_dialog")) return;
    h.note("host_refresh_dialog(%d)", handle);
    std::string line = "dialog redisplayed:";
    for (const auto& [item, d] : h.shown)
        if (!d.text.empty()) line += " [" + std::to_string(item) + " " + d.text + "]";
    h.say("%s", line.c_str());
}

void host_show_dialog(contract::dialog_handle handle, std::int32_t show) {
    Impl& h = host_for("host_show_dialog");
    if (h.stopped || !check_handle(h, handle, "host_show_dialog")) return;
    if (show != contract::dialog_hide && show != contract::dialog_show) {
        h.fail("host_show_dialog(%d, %d): show is 0 or 1", handle, show);
        return;
    }
    h.dialog_hidden = show == contract::dialog_hide;
    h.note("host_show_dialog(%d, %d)", handle, show);
    h.say(show ? "dialog shown" : "dialog hidden");
}

void call_item(Impl& h, int item, std::int32_t event) {
    contract::item_record record{};
    record.handle = zorb_dialog_handle;
    record.item = static_cast<std::uint16_t>(item);
    record.event = event;
    h.note("fncb_zorb(%d, item %d, event %d)", record.handle, item, event);
    h.plugin.item_callback(record);
}

// The dialog opens if the host holds it, none runs yet and the script
// expects it; each of its items is then shown. False when it does not open
// (the session stopped).
bool open_dialog(Impl& h, const char* name) {
    if (!name)
        h.fail("host_run_dialog with a null name");
    else if (h.dialog_running)
        h.fail("host_run_dialog(\"%s\") while dialog zorb is already running %s", name,
               tag(contract::when::run_dialog));
    else if (h.definitions.dialog != name)
        h.fail("host_run_dialog(%s): the host has only the dialog \"%s\"", name, h.definitions.dialog.c_str());
    if (h.stopped) return false;
    const Step& open = h.expect(Step::dialog, "dialog \"zorb\" to run (host_run_dialog)");
    if (h.stopped) return false;
    if (open.text != name)
        h.fail("%s:%d: the script expects dialog \"%s\", the plug-in runs \"%s\"", h.run.name.c_str(), open.line,
               open.text.c_str(), name);
    return !h.stopped;
}

// Once the session stops no more items are shown.
void show_items(Impl& h) {
    h.say("dialog zorb opens");
    h.dialog_running = true;
    h.dialog_hidden = false;
    for (const auto& entry : h.definitions.items) {
        if (h.stopped) return;
        call_item(h, entry.first, contract::event::shown);
    }
}

// The user's next act on the open dialog: an event or a close. Null when a
// lenient host's script has nothing more for the dialog (it then closes,
// confirmed), and when the session has stopped. The dialog must be shown
// for the user to act on it.
const Step* next_dialog_step(Impl& h) {
    if (!h.stopped) h.take_file_moves();
    if (h.stopped) return nullptr;
    // A lenient host drops what answers nothing here and closes at the end.
    while (h.lenient && h.next_step < h.run.steps.size() && h.run.steps[h.next_step].kind != Step::event &&
           h.run.steps[h.next_step].kind != Step::close)
        ++h.next_step;
    if (h.lenient && h.next_step >= h.run.steps.size()) {
        if (h.dialog_hidden)
            h.fail("the user cannot close dialog zorb: the plug-in hid it and did not show it again %s",
                   contract::tag_dialog_shown_on_return);
        return nullptr;
    }
    if (h.next_step >= h.run.steps.size()) {
        h.fail("%s:%d: the script ends here, but dialog zorb is open: close it with 'close confirm' or "
               "'close cancel'",
               h.run.name.c_str(), h.last_line());
        return nullptr;
    }
    const Step& step = h.run.steps[h.next_step];
    if (step.kind != Step::event && step.kind != Step::close)
        h.fail("%s:%d: '%s' answers nothing: dialog zorb waits for an event or a close", h.run.name.c_str(),
               step.line, step_name(step.kind));
    else if (h.dialog_hidden)
        h.fail("%s:%d: the user cannot work dialog zorb: the plug-in hid it and did not show it again %s",
               h.run.name.c_str(), step.line, contract::tag_dialog_shown_on_return);
    if (h.stopped) return nullptr;
    ++h.next_step;
    return &step;
}

// What the user typed goes into dlg_string or dlg_real, as a real dialog
// leaves it there before the callback, and is what the item holds now: a
// later host_refresh_dialog shows it, whatever the plug-in makes of it.
void take_user_input(Impl& h, const Step& step) {
    if (step.has_text) {
        std::snprintf(h.plugin.dlg_string, contract::dialog_string_size, "%s", step.text.c_str());
        h.say("user: item %d (%s) typed %s, event %d", step.number, label_of(h, step.number),
              quoted(step.text.c_str()).c_str(), step.code);
    } else if (step.has_real) {
        *h.plugin.dlg_real = step.values[0];
        h.say("user: item %d (%s) set to %s, event %d", step.number, label_of(h, step.number),
              real_text(step.values[0]).c_str(), step.code);
    } else {
        h.say("user: item %d (%s), event %d", step.number, label_of(h, step.number), step.code);
    }
    if ((step.has_text || step.has_real) &&
        (kind_of(h, step.number) == ItemKind::text || kind_of(h, step.number) == ItemKind::number))
        h.shown[step.number] = capture(h, step.number);
}

// What host_run_dialog gives once the session has stopped, as 'close cancel'.
constexpr std::int16_t cancelled = 2;

// The dialog closes with the script's result; the drawing as it closes is
// the picture's.
std::int16_t close_dialog(Impl& h, std::int32_t close_number) {
    const auto result = static_cast<std::int16_t>(close_number);
    h.dialog_running = false;
    h.drawing_at_close.emplace();
    for (std::size_t i = 0; i < h.drawing.size(); ++i)
        if (h.alive[i]) h.drawing_at_close->push_back(h.drawing[i]);
    h.note("host_run_dialog -> %d", result);
    const bool confirmed = result >= 0 && (result & 0xFF) == 0;
    h.say("dialog zorb closes: %s (result %d)", confirmed ? "confirmed" : "cancelled", result);
    return result;
}

// Runs dialog "zorb": each of its items gets the shown event as the dialog
// opens, then the script's events, until the script closes it.
std::int16_t host_run_dialog(const char* name, std::int32_t mode, std::int32_t a, std::int32_t b,
                             contract::dialog_handle parent, std::int32_t c, std::int32_t d) {
    Impl& h = host_for("host_run_dialog");
    if (h.stopped || !open_dialog(h, name)) return cancelled;
    h.note("host_run_dialog(\"%s\", %d, %d, %d, %d, %d, %d)", name, mode, a, b, parent, c, d);
    show_items(h);
    std::int32_t close_number = 0;  // confirmed, when a lenient host's script ends
    while (const Step* step = next_dialog_step(h)) {
        if (step->kind == Step::close) {
            close_number = step->number;
            break;
        }
        take_user_input(h, *step);
        call_item(h, step->number, step->code);
    }
    if (h.stopped) {
        // Stopped inside the dialog: it goes without a word, cancelled.
        h.dialog_running = false;
        return cancelled;
    }
    return close_dialog(h, close_number);
}

// ---------------------------------------------------------------------------
// The drawing.

bool has_type(std::int32_t mask, std::int32_t type) {
    return type >= 1 && type <= 31 && (mask & (1 << (type - 1))) != 0;
}

void host_store_entity(contract::line_entity* entity, contract::entity_position* position, std::int32_t a,
                       std::int32_t colour, std::int32_t level, std::int32_t b, std::int32_t c,
                       std::int32_t style_tag, std::int32_t d, std::int32_t* result) {
    Impl& h = host_for("host_store_entity");
    // The refusal: nothing stored, no position and a nonzero result.
    *position = 0;
    *result = 1;
    if (h.stopped) return;
    // The record is stored as given; the arguments say the same again and
    // must agree with it.
    const auto style = static_cast<std::int16_t>(style_tag & 0xFFFF);
    const auto tag = static_cast<std::int16_t>((style_tag >> 16) & 0xFFFF);
    if (entity->type != contract::entity_type_line)
        h.fail("host_store_entity: entity type %d; this host stores lines (type 2)", entity->type);
    else if (colour < 0 || colour > 255 || level < 0 || level > 255)
        h.fail("host_store_entity: colour %d or level %d outside 0..255", colour, level);
    else if (entity->colour != colour || entity->level != level || entity->line_style != style ||
             entity->tag != tag)
        h.fail("host_store_entity: the record says colour %d level %d style %d tag %d, the arguments "
               "colour %d level %d style %d tag %d",
               entity->colour, entity->level, entity->line_style, entity->tag, colour, level, style, tag);
    if (h.stopped) return;
    Entity e;
    e.line = *entity;
    e.position = static_cast<contract::entity_position>(h.drawing.size() + 1);
    h.drawing.push_back(e);
    h.alive.push_back(true);
    *position = e.position;
    *result = 0;
    h.note("host_store_entity(%d, colour %d, level %d, %d, %d, style %d tag %d, %d) -> position %d "
           "(%g, %g, %g)-(%g, %g, %g)",
           a, colour, level, b, c, e.line.line_style, e.line.tag, d, e.position, e.line.start[0], e.line.start[1],
           e.line.start[2], e.line.end[0], e.line.end[1], e.line.end[2]);
}

// Scans from *cursor (a position; the first is *host_entity_scan_start).
void host_next_entity(std::int32_t* cursor, contract::entity_position* position, contract::line_entity* entity,
                      std::int32_t a, std::int32_t mask, std::uint8_t* found) {
    Impl& h = host_for("host_next_entity");
    *found = 0;  // the refusal: the scan is over
    if (h.stopped) return;
    const std::int32_t first = h.vars.entity_scan_start;
    const auto end = static_cast<std::int32_t>(h.drawing.size()) + 1;
    if (*cursor < first || *cursor > end) {
        h.fail("host_next_entity: cursor %d is not a scan cursor (scans start at *host_entity_scan_start = %d)",
               *cursor, first);
        return;
    }
    for (std::int32_t p = *cursor; p < end; ++p) {
        const Entity& e = h.drawing[static_cast<std::size_t>(p - 1)];
        if (!h.alive[static_cast<std::size_t>(p - 1)] || !has_type(mask, e.line.type)) continue;
        *position = p;
        *entity = e.line;
        *cursor = p + 1;
        *found = 1;
        h.note("host_next_entity(%d, 0x%X) -> position %d, tag %d", a, mask, p, e.line.tag);
        return;
    }
    *cursor = end;
    h.note("host_next_entity(%d, 0x%X) -> none", a, mask);
}

void host_delete_entity(contract::entity_position position, std::int32_t a, std::int32_t b) {
    Impl& h = host_for("host_delete_entity");
    if (h.stopped) return;
    const auto index = static_cast<std::size_t>(position) - 1;
    if (position < 1 || index >= h.drawing.size() || !h.alive[index]) {
        h.fail("host_delete_entity(%d): no entity at position %d", position, position);
        return;
    }
    h.alive[index] = false;
    h.note("host_delete_entity(%d, %d, %d)", position, a, b);
}

void host_plot_nci(std::FILE* stream, std::int32_t fresh, std::int32_t a, std::int32_t b, std::int32_t c,
                   char* text, std::int32_t d, std::int32_t* result) {
    Impl& h = host_for("host_plot_nci");
    *result = 1;  // the refusal: nothing drawn
    const OpenStream* open = h.stopped ? nullptr : stream_of(h, stream, "host_plot_nci");
    if (!open) return;
    const OpenStream& s = *open;
    if (text != h.vars.plot_text && text != h.vars.extra_text) {
        h.fail("host_plot_nci: the text is not one of the host's text buffers");
        return;
    }
    if (fresh) h.toolpath.clear();
    const PlotCount n = read_toolpath(stream, h.toolpath);
    *result = 0;
    h.note("host_plot_nci(#%d, %d, %d, %d, %d, %d) -> %d records", s.id, fresh, a, b, c, d, n.records);
    h.say("toolpath drawn from %s%s: %d rapid, %d feed and %d arc moves", s.path.c_str(),
          fresh ? "" : " (added to the picture)", n.rapid, n.feed, n.arcs);
}

// ---------------------------------------------------------------------------
// The interface table.

// Every word the host does not serve holds its own trap, so that a call
// names the word.
template <std::size_t W>
void trap() {
    Impl& h = host_for("an unserved word");
    if (h.stopped) return;
    h.fail("the plug-in called word %zu, which this host does not serve%s", W,
           contract::is_reserved(W) ? " (a reserved word)" : "");
}

template <std::size_t... W>
constexpr std::array<void (*)(), sizeof...(W)> make_traps(std::index_sequence<W...>) {
    return {&trap<W>...};
}

constexpr auto traps = make_traps(std::make_index_sequence<contract::table_words>());

template <class Fn>
contract::word_t routine_word(Fn* f) {
    return reinterpret_cast<contract::word_t>(f);
}

template <class T>
contract::word_t data_word(T* variable) {
    return reinterpret_cast<contract::word_t>(variable);
}

template <class T>
T* first_of(T& variable) {
    return &variable;
}

template <class T, std::size_t N>
T* first_of(T (&array)[N]) {
    return &array[0];
}

}  // namespace

void build_table(Impl& h) {
    h.table.assign(contract::table_words, 0);
    h.table[0] = contract::interface_version;
    for (std::size_t w = contract::first_service_word; w < contract::table_words; ++w)
        h.table[w] = reinterpret_cast<contract::word_t>(traps[w]);
    // The function types are the contract's: a service of another type does
    // not compile.
#define ZORB_SERVE(w, name, ...) h.table[w] = routine_word<contract::fn::name>(&host_##name);
    ZORB_STANDARD_ROUTINES(ZORB_SERVE)
#undef ZORB_SERVE
#define ZORB_SERVE(w, name, ...) h.table[w] = routine_word<contract::fn::name>(&host_##name);
    ZORB_HOST_ROUTINES(ZORB_SERVE)
#undef ZORB_SERVE
    // Data words point to the host's variables, of the contract's types.
#define ZORB_VARIABLE(w, name, type) h.table[w] = data_word<type>(first_of(h.vars.name));
    ZORB_HOST_DATA(ZORB_VARIABLE)
#undef ZORB_VARIABLE
}

}  // namespace zorb::cam_host
