// Whole sessions of the plug-in in the stand-in host, played from the input:
// the host's state and injected file faults, the file chosen, then dialog
// events on any item with any event code and typed value, with picks, menu
// choices, number inputs, chooser answers, key presses and verification runs
// among them; two sessions per input, as the host keeps the plug-in loaded.
// The host answers leniently (a request the input does not answer is given
// up by the user), so every stop of a session is one of the host's
// strictness checks failing, or a crash: a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "cam_host.hpp"
#include "dialog/dialog_state.hpp"
#include "fuzz_support.hpp"
#include "host/exports.hpp"
#include "job/job_settings.hpp"
#include "toolpath/nci_fit.hpp"

namespace fs = std::filesystem;

namespace {

const char* const nci_text =
    "1013\n0 2. 0. 0 0 0 0 0 1\n1001\nT1 0 0 1 1 0 0 0.5 0.5 0 0 0 0 0 0 0 0 0\n"
    "0\n0 0. 0. 10.\n1\n0 0. 0. 0. 10.\n1\n0 100. 10. -20. 10.\n"
    "1013\n0 1. 0.5 0 0 0 0 0 3\n1002\nT2 0 0 2 2\n2\n0 0 50. 5. 50. 0. -2. 10.\n";

void write(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The work directory as a user's machine has it: two toolpaths and Qiro's
// directory with an old CONFIG.INI. Its WQIRO.EXE is no program (starting it
// fails at once) unless the input makes it one.
const fs::path& work() {
    static const fs::path dir = [] {
        const fs::path d = fs::path(zorb_fuzz::scratch_directory()) / "w";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void lay_out_work(FuzzedDataProvider& in) {
    std::error_code ignored;
    fs::remove_all(work(), ignored);
    fs::create_directories(work() / "WQIRO" / "SYSTEM");
    if (in.ConsumeIntegralInRange(0, 7) != 0) fs::create_directories(work() / "WQIRO" / "TEMP");
    write(work() / "JOB.NCI", nci_text);
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: write(work() / "OTHER.NCI", "1013\n0 1e999 0 0 0 0 0 0 1\n1\n0 1 2 3 4\n"); break;
        case 1: write(work() / "OTHER.NCI", "1\n0 1e308 -1e308 1e308 0\n1\n0 -1e308 1e308 -1e308 0\n"); break;
        default: write(work() / "OTHER.NCI", in.ConsumeRandomLengthString(300)); break;
    }
    write(work() / "WQIRO" / "SYSTEM" / "CONFIG.INI",
          in.ConsumeBool() ? ";Config File v2.0, April 1994\nSysStep = 7\nQiroRes = fine\n"
                           : in.ConsumeRandomLengthString(300));
    write(work() / "WQIRO" / "WQIRO.EXE", "not a program\n");
    if (in.ConsumeIntegralInRange(0, 7) == 0) fs::remove_all(work() / "WQIRO", ignored);
    if (in.ConsumeIntegralInRange(0, 3) == 0) write(work() / "zorb.prm", in.ConsumeRandomLengthString(300));
}

std::string pick_of(FuzzedDataProvider& in, std::initializer_list<const char*> words) {
    const auto i = in.ConsumeIntegralInRange<std::size_t>(0, words.size() - 1);
    return *(words.begin() + i);
}

// A number as the script writes it; only a dialog field takes a non-finite
// one (picks and the host's number input give real numbers).
std::string number(FuzzedDataProvider& in, bool finite = true) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return pick_of(in, {"0", "-5", "40", "0.0001", "1e300", "-1e300"});
        case 1: return finite ? "1e-300" : pick_of(in, {"inf", "-inf", "nan"});
        case 2: return std::to_string(in.ConsumeIntegralInRange(-200, 200));
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", in.ConsumeFloatingPointInRange<double>(-1e6, 1e6));
            return text;
        }
    }
}

// Text typed into item 1: names that exist or not, long and odd ones.
std::string typed_name(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0: return pick_of(in, {"JOB", "OTHER.NCI", "NOPE", "{work}JOB.NCI", "WQIRO"});
        case 1: return std::string(in.ConsumeIntegralInRange(60, 200), 'L');
        default: {
            std::string t = in.ConsumeRandomLengthString(120);
            std::string clean;
            for (char c : t)
                if (c > ' ' && c != '"' && c != '#' && c != '{' && static_cast<unsigned char>(c) < 127) clean += c;
            return clean.empty() ? "X" : clean;
        }
    }
}

std::string fault_lines(FuzzedDataProvider& in) {
    std::string lines;
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        lines += "fail " + pick_of(in, {"open", "open-read", "open-write", "write", "close"}) + " " +
                 pick_of(in, {"zorb.prm", "JOB.NCI", "OTHER.NCI", "CONFIG.INI", "CONFIG.TMP", "JOB.STP", "*"}) + "\n";
    return lines;
}

// One session's script.
std::string script(FuzzedDataProvider& in) {
    std::string s = in.ConsumeBool() ? "metric on\n" : "metric off\n";
    s += "nci-directory {work}\nnci-extension .NCI\n";
    if (in.ConsumeBool()) s += "nci-name JOB\n";
    s += "view " + std::to_string(in.ConsumeIntegralInRange(0, 7)) + "\n";
    s += fault_lines(in);
    s += "choose-file " + pick_of(in, {"JOB.NCI", "JOB.NCI", "JOB.NCI", "OTHER.NCI", "NOPE.NCI", "cancel"}) + "\n";
    s += "dialog zorb\n";
    for (int steps = in.ConsumeIntegralInRange(0, 40); steps > 0 && in.remaining_bytes() > 0; --steps) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0: s += "choose-file " + pick_of(in, {"JOB.NCI", "OTHER.NCI", "NOPE.NCI", "cancel"}) + "\n"; break;
            case 1:
                s += in.ConsumeBool() ? "pick cancel\n" : "pick " + number(in) + " " + number(in) + " " + number(in) + "\n";
                break;
            case 2: s += "menu " + std::to_string(in.ConsumeIntegralInRange(0, 12)) + "\n"; break;
            case 3: s += in.ConsumeBool() ? "input cancel\n" : "input " + number(in) + "\n"; break;
            case 4: s += "key\n"; break;
            default: {
                const int item = in.ConsumeIntegralInRange(0, 20) > 18 ? in.ConsumeIntegralInRange(0, 40)
                                                                       : in.ConsumeIntegralInRange(1, 16);
                const int code = in.ConsumeIntegralInRange(0, 5) == 0 ? in.ConsumeIntegralInRange(-1, 300)
                                                                      : (in.ConsumeBool() ? 16 : 256);
                s += "event " + std::to_string(item) + " " + std::to_string(code);
                if (item == 1 && in.ConsumeBool()) s += " text \"" + typed_name(in) + "\"";
                if (item >= 4 && item <= 9 && in.ConsumeBool()) s += " real " + number(in, false);
                s += "\n";
            }
        }
    }
    if (in.ConsumeBool()) s += in.ConsumeBool() ? "close confirm\n" : "close cancel\n";
    return s;
}

void reset_plugin_state() {
    zorb::settings() = {};
    zorb::box_move_totals() = {};
    zorb::current_dialog() = 0;
    zorb::nci_fit_reader() = {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    reset_plugin_state();
    lay_out_work(in);
    zorb::cam_host::Host host;
    host.set_work_directory(work().string());
    host.answer_leniently(true);
    const zorb::cam_host::Plugin plugin{&m_main, &fncb_zorb, dlg_string, &dlg_real};
    for (int session = 0; session < 2; ++session) {
        const std::string text = script(in);
        if (!host.load_script_text(text, "fuzz.session")) {
            std::fprintf(stderr, "bad script: %s\n%s", host.error().c_str(), text.c_str());
            __builtin_trap();
        }
        const auto result = host.run(plugin);
        if (!result.ok) {
            std::fprintf(stderr, "host check: %s\n--- script\n%s--- transcript\n%s", result.error.c_str(),
                         text.c_str(), host.transcript_text().c_str());
            __builtin_trap();
        }
        for (const auto& d : host.displays())
            if (d.item >= 4 && d.item <= 9 && !std::isfinite(d.real)) {
                std::fprintf(stderr, "item %d shows %s\n", d.item, d.text.c_str());
                __builtin_trap();
            }
    }
    return 0;
}
