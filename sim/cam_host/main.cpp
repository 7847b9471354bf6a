// zorb-host: loads the plug-in, plays a session script and writes what the
// user would have seen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cam_host.hpp"

namespace {

constexpr const char* usage =
    "usage: zorb-host [options] PLUGIN SCRIPT...\n"
    "  Loads PLUGIN (libzorb.so / zorb.dll) and runs one session per SCRIPT.\n"
    "  --work DIR         current directory of the sessions (default: here)\n"
    "  --transcript FILE  what the user saw (default: standard output)\n"
    "  --trace FILE       every service call with its arguments\n"
    "  --entities FILE    the drawing's entities at the end\n"
    "  --svg FILE         the graphics window in the current view, as it was when\n"
    "                     the dialog closed (else at the end)\n"
    "  --call-limit N     stop a session after N service calls in a row that read\n"
    "                     nothing from a file (default 5000000; 0: never)\n"
    "exit status: 0 every session ran as its script says; 1 a session stopped\n"
    "or failed a host check; 2 bad usage, script or plug-in.\n";

bool write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::fprintf(stderr, "zorb-host: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    std::string work, transcript, trace, entities, svg, call_limit;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string* option = a == "--work" ? &work : a == "--transcript" ? &transcript : a == "--trace" ? &trace
                            : a == "--entities" ? &entities : a == "--svg" ? &svg
                            : a == "--call-limit" ? &call_limit : nullptr;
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
    if (positional.size() < 2) {
        std::fputs(usage, stderr);
        return 2;
    }

    long calls = zorb::cam_host::default_call_limit;
    if (!call_limit.empty()) {
        char* end = nullptr;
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
    zorb::cam_host::Host host;
    if (!work.empty()) host.set_work_directory(work);
    host.set_call_limit(calls);
    host.enable_trace(!trace.empty());
    // On standard output the transcript runs along with the session, so a
    // plug-in that crashes leaves what it showed before.
    if (transcript.empty()) host.echo_transcript(stdout);
    int status = 0;
    for (std::size_t s = 1; s < positional.size() && status == 0; ++s) {
        if (!host.load_script_file(positional[s])) {
            std::fprintf(stderr, "zorb-host: %s\n", host.error().c_str());
            status = 2;
            break;
        }
        const auto result = host.run(library->plugin());
        if (!result.ok) {
            std::fprintf(stderr, "zorb-host: %s\n", result.error.c_str());
            status = 1;
        }
    }

    bool written = true;
    if (!transcript.empty()) written &= write_file(transcript, host.transcript_text());
    if (!trace.empty()) written &= write_file(trace, host.trace_text());
    if (!entities.empty()) written &= write_file(entities, host.entities_text());
    if (!svg.empty()) written &= write_file(svg, host.svg());
    return status != 0 ? status : written ? 0 : 2;
}
