// zorb-host: loads the plug-in, plays a session script and writes what the
// user would have seen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cam_host.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Printed to standard output for --help and to standard error for any usage mistake.
constexpr const char* usage =
    "usage: zorb-host [options] PLUGIN SCRIPT...\n"
    "  Loads PLUGIN (libzorb.so / zorb.dll), prints its version and runs one\n"
    "  session per SCRIPT.\n"
    "  --work DIR         current directory of the sessions (default: here)\n"
    "  --transcript FILE  what the user saw (default: standard output)\n"
    "  --trace FILE       every service call with its arguments\n"
    "  --entities FILE    the drawing's entities at the end\n"
    "  --svg FILE         the graphics window in the current view, as it was when\n"
    "                     the dialog closed (else at the end)\n"
    "  --call-limit N     stop a session after N service calls in a row that read\n"
    "                     nothing from a file (default 5000000; 0: never)\n"
    "  --definitions FILE the dialog, texts and menu the host holds for the\n"
    "                     plug-in (default: the package's host-definitions.txt\n"
    "                     of the tree zorb-host was built from)\n"
    "exit status: 0 every session ran as its script says; 1 a session stopped\n"
    "or failed a host check; 2 bad usage, script or plug-in.\n";

// Returns false, and reports on standard error, when the file cannot be opened or written; main
// turns this into exit status 2.
bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "zorb-host: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

#if defined(_WIN32)
// The plug-in's version as Windows shows it in the file's properties: the
// FileVersion string of its version resource, else the fixed file version.
std::string plugin_version(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return "unknown (no version resource)";
    std::vector<char> info(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data())) return "unknown (unreadable version resource)";
    void* value = nullptr;
    UINT length = 0;
    struct translation {
        WORD language, code_page;
    };
    // The first language/code-page pair picks the string table. For example, 0x0409 and 0x04b0
    // give the query "\StringFileInfo\040904b0\FileVersion".
    if (VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) && length >= sizeof(translation)) {
        const auto* first = static_cast<const translation*>(value);
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\FileVersion", first->language,
                      first->code_page);
        // length > 1 rejects a FileVersion string that holds only its terminator, so it falls back
        // to the fixed version.
        if (VerQueryValueA(info.data(), query, &value, &length) && length > 1)
            return std::string(static_cast<const char*>(value)) + " (version resource)";
    }
    // The fixed version packs four 16-bit parts into two words: dwFileVersionMS 0x00020003 and
    // dwFileVersionLS 0x00040005 print as 2.3.4.5.
    if (VerQueryValueA(info.data(), "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        char text[48];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u (version resource)", unsigned{HIWORD(fixed->dwFileVersionMS)},
                      unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                      unsigned{LOWORD(fixed->dwFileVersionLS)});
        return text;
    }
    return "unknown (no file version)";
}
#else
// A shared library carries no version resource: the version of the tree
// zorb-host was built from, which is the plug-in's when both come from it.
std::string plugin_version(const std::string&) { return ZORB_VERSION " (this build's)"; }
#endif

}  // namespace

int main(int argc, char** argv) {
    std::string work, transcript, trace, entities, svg, call_limit, definitions;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Points at the string that a value-taking option fills; null for any other argument.
        std::string* option = a == "--work" ? &work : a == "--transcript" ? &transcript : a == "--trace" ? &trace
                            : a == "--entities" ? &entities : a == "--svg" ? &svg
                            : a == "--call-limit" ? &call_limit : a == "--definitions" ? &definitions
                                                                                     : nullptr;
        // An option takes the next argument as its value. When it is the last argument, it falls
        // through to the usage error below.
        if (option && i + 1 < argc) {
            *option = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (option || (a.size() > 1 && a[0] == '-')) {
            std::fputs(usage, stderr);
            return 2;
        } else {
            positional.push_back(a);
        }
    }
    // The plug-in path and at least one script are required.
    if (positional.size() < 2) {
        std::fputs(usage, stderr);
        return 2;
    }

    long calls = zorb::cam_host::default_call_limit;
    if (!call_limit.empty()) {
        char* end = nullptr;
        // Base 10 only. The end check refuses trailing text such as "50k", and negative values are
        // refused; 0 passes.
        calls = std::strtol(call_limit.c_str(), &end, 10);
        if (*end != '\0' || calls < 0) {
            std::fputs(usage, stderr);
            return 2;
        }
    }

    std::string error;
    const auto library = zorb::cam_host::Library::load(positional[0], error);
    if (!library) {
        std::fprintf(stderr, "zorb-host: %s\n", error.c_str());
        return 2;
    }
    // Flushed so the line is out before the plug-in's code runs.
    std::printf("zorb-host: plug-in %s, version %s\n", positional[0].c_str(), plugin_version(positional[0]).c_str());
    std::fflush(stdout);
    zorb::cam_host::Host host;
    if (!definitions.empty()) host.load_definitions(definitions);
    // Checked even without --definitions, so a failure to read the default definitions also ends
    // with status 2.
    if (!host.error().empty()) {
        std::fprintf(stderr, "zorb-host: %s\n", host.error().c_str());
        return 2;
    }
    if (!work.empty()) host.set_work_directory(work);
    host.set_call_limit(calls);
    host.enable_trace(!trace.empty());
    // On standard output the transcript runs along with the session, so a
    // plug-in that crashes leaves what it showed before.
    if (transcript.empty()) host.echo_transcript(stdout);
    int status = 0;
    // Stops at the first session that fails, so later scripts do not run. A script that cannot be
    // loaded gives status 2 instead of 1.
    for (std::size_t s = 1; s < positional.size() && status == 0; ++s) {
        if (!host.load_script_file(positional[s])) {
            std::fprintf(stderr, "zorb-host: %s\n", host.error().c_str());
            status = 2;
            break;
        }
        // The same plug-in runs every session, and the host keeps its drawing and variables from
        // one session to the next.
        const auto result = host.run(library->plugin());
        if (!result.ok) {
            std::fprintf(stderr, "zorb-host: %s\n", result.error.c_str());
            status = 1;
        }
    }

    // The outputs are written even after a failure, so they show what led to it. &= evaluates
    // every write, and a session's status outranks a failed write.
    bool written = true;
    if (!transcript.empty()) written &= write_file(transcript, host.transcript_text());
    if (!trace.empty()) written &= write_file(trace, host.trace_text());
    if (!entities.empty()) written &= write_file(entities, host.entities_text());
    if (!svg.empty()) written &= write_file(svg, host.svg());
    return status != 0 ? status : written ? 0 : 2;
}
