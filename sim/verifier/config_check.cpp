// CONFIG.INI as the plug-in rewrites it: seven header lines, then the 31
// written keys in their fixed order, empty lines where the value formats put
// them, values in their forms and repaired ranges, nothing else.
#include <algorithm>
#include <array>
#include <cctype>

#ifdef _WIN32
#include <windows.h>
#endif

#include "keyed_lines.hpp"
#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

namespace {

// Each rule below pairs one of these lists with lo and hi, which for a word key are positions in
// its list. For example, TurboRes with 1..2 allows MEDIUM or FINE.
constexpr std::array<const char*, 5> resolutions{"COARSE", "MEDIUM", "FINE", "SUPERFINE", "HYPERFINE"};
constexpr std::array<const char*, 2> controls{"FANUC", "EIA"};
constexpr std::array<const char*, 2> switches{"OFF", "ON"};
constexpr std::array<const char*, 2> units{"INCHES", "MILLIMETERS"};

// The file's first seven lines are compared with these byte for byte, so the spelling and the
// padding of 21 and 20 spaces must stay exactly as written.
const std::array<std::string, 7> header{
    ";Config File v2.0, April 1994",
    "",
    ";Resolution available values" + std::string(21, ' ') + "are COARSE, MEDIUM, FINE, SUPERFINE and HIPERFINE",
    ";Available units are :" + std::string(21, ' ') + "MILLIMETERS or INCHES",
    ";VolRemoved, Undo and ParsedFlag can be ON or OFF",
    std::string(20, ' ') + ";DefaultControl can be FANUC or EIA for Darnop.",
    "",
};

// Text capacities count the terminator; "\n" in a value format is an empty
// line after the key's line.
const Key_rule rules[] = {
    {.key = "SysDrive", .form = Form::drive},
    {.key = "NextDrive", .form = Form::drive, .blank_after = true},
    {.key = "Project_Name", .form = Form::text, .capacity = 80},
    {.key = "RVP_Filename", .form = Form::text, .capacity = 80},
    {.key = "QiroInputExt", .form = Form::text, .capacity = 5},
    {.key = "QiroPath", .form = Form::text, .capacity = 80, .blank_after = true},
    {.key = "DarnopInputFilename", .form = Form::text, .capacity = 85},
    {.key = "DarnopInputExtension", .form = Form::text, .capacity = 8},
    {.key = "DarnopInputPath", .form = Form::text, .capacity = 85, .blank_after = true},
    {.key = "PrevRes", .form = Form::word, .words = resolutions, .lo = 0, .hi = 2},
    {.key = "QiroRes", .form = Form::word, .words = resolutions, .lo = 0, .hi = 3},
    {.key = "TurboRes", .form = Form::word, .words = resolutions, .lo = 1, .hi = 2},
    {.key = "DefaultControl", .form = Form::word, .words = controls, .lo = 0, .hi = 1},
    {.key = "ControlFilename", .form = Form::text, .capacity = 85, .blank_after = true},
    {.key = "ControlABCcodes", .form = Form::axis_codes, .blank_after = true},
    {.key = "TurboStep", .form = Form::integer, .lo = 1, .hi = 999999},
    {.key = "SysStep", .form = Form::integer, .lo = 1, .hi = 999999, .blank_after = true},
    {.key = "DefaultUnits", .form = Form::word, .words = units, .lo = 0, .hi = 1},
    {.key = "AlbFilename", .form = Form::text, .capacity = 85},
    {.key = "AlbLastNCLine", .form = Form::integer, .blank_after = true},
    {.key = "ParsedFlag", .form = Form::word, .words = switches, .lo = 0, .hi = 1},
    {.key = "SysPsi", .form = Form::real, .format = "%3.1f"},
    {.key = "SysFita", .form = Form::real, .format = "%3.1f"},
    {.key = "SysLightPsi", .form = Form::real, .format = "%3.1f", .lo = -120, .hi = 120},
    {.key = "SysLightFita", .form = Form::real, .format = "%3.1f"},
    {.key = "FeedLevel", .form = Form::real, .format = "%5.1f", .lo = 0, .hi = 10000},
    {.key = "VolRemoved", .form = Form::word, .words = switches, .lo = 0, .hi = 1},
    {.key = "MillTime", .form = Form::word, .words = switches, .lo = 0, .hi = 1},
    {.key = "SpindleCheck", .form = Form::word, .words = switches, .lo = 0, .hi = 1},
    {.key = "VideoMode", .form = Form::text, .capacity = 10},
    {.key = "StopMode", .form = Form::bits},
};

// The file name part of a Windows path without its extension.
std::string name_part(const std::string& path) {
    // Backslash, slash and colon all count as separators, so "C:JOB.RVP" gives "JOB". A path with
    // none of them is kept whole.
    const std::size_t slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last dot is cut: "A.B.RVP" gives "A.B", and a name without a dot stays as it is.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// Only text's characters are raised with toupper, so tail must already be upper case: ".RVP"
// matches ".rvp", but a tail of ".rvp" never matches letters.
bool ends_with_ignoring_case(const std::string& text, const std::string& tail) {
    if (text.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
    return true;
}

}  // namespace

// Problems are added to findings and the check goes on past them. The header is checked first,
// then the keys from just after it, then any lines left over. After that, each value is cut to
// what Qiro reads, and the paths are checked against the verifier directory. The result holds the
// cut values and the job name.
Config check_config(const std::string& bytes, const Config_expectations& expect, Findings& findings) {
    const std::string name = "CONFIG.INI";
    const std::vector<std::string> lines = split_lines(bytes, name, findings);

    for (std::size_t i = 0; i < header.size(); ++i) {
        if (i >= lines.size()) {
            findings.problem(name + ": the header ends after " + std::to_string(lines.size()) + " lines");
            break;
        }
        if (lines[i] != header[i])
            findings.problem(at_line(name, i) + "header line differs, expected " + in_quotes(header[i]));
    }
    // For a file shorter than the header, the keys start at its end, so check_keyed_lines gets an
    // empty range rather than one past the lines.
    const std::size_t first = std::min(header.size(), lines.size());
    const Keyed_lines keyed = check_keyed_lines(lines, first, lines.size(), rules, name, false, findings);
    // keyed.next is the line after the last one the rules took; anything from there on is reported
    // as extra.
    for (std::size_t p = keyed.next; p < lines.size(); ++p)
        findings.problem(at_line(name, p) + "unexpected line after StopMode " + in_quotes(lines[p]));

    // Qiro's reader ends a value at its first blank, control character or
    // "=": what it reads is the value up to there.
    Config config;
    config.values = keyed.values;
    // Every byte up to 32 splits, space and tab included, so "C:\MY DIR\X" is read as "C:\MY".
    const auto splits = [](char c) { return static_cast<unsigned char>(c) <= 32 || c == '='; };
    for (auto& [key, value] : config.values) {
        // Leading separators are skipped first. Only a value with something after its first word,
        // like "  ABC DEF" (read as "ABC"), is reported and replaced.
        const auto start = std::find_if_not(value.begin(), value.end(), splits);
        const auto end = std::find_if(start, value.end(), splits);
        if (end == value.end()) continue;
        findings.problem(at_line(name, keyed.line_of.at(key)) + key + " = " + value + ": Qiro reads only " +
                         in_quotes(std::string(start, end)));
        // From here on, the checks below and the caller see the value as Qiro reads it.
        value = std::string(start, end);
    }
    // A key missing from the file gives null, so each check below skips it instead of reporting it
    // again.
    const auto value_of = [&](const char* key) -> const std::string* {
        const auto it = config.values.find(key);
        return it == config.values.end() ? nullptr : &it->second;
    };
    if (const std::string* mode = value_of("VideoMode"); mode && mode->empty())
        findings.problem(at_line(name, keyed.line_of.at("VideoMode")) + "VideoMode is empty: Qiro has no screen mode");
    // line_of.at throws for a key never seen; where is only called after value_of has found the
    // key.
    const auto where = [&](const char* key) { return at_line(name, keyed.line_of.at(key)) + key + " = "; };

    // The job values name the verifier directory.
    std::string dir = expect.verifier_dir;
#ifdef _WIN32
    // Windows names a directory by its long or its short (8.3) form; a job
    // that names it by the short one names the same directory.
    if (const std::string* project = value_of("Project_Name");
        project && !same_path(project->substr(0, dir.size()), dir)) {
        // Only the first dir.size() characters of Project_Name were compared above, so a long-form
        // prefix match keeps dir as it is.
        char short_form[MAX_PATH];
        // GetShortPathNameA returns 0 on failure, or the size it needs when the buffer is too
        // small; only 0 < n < MAX_PATH is a complete short form, else dir stays long.
        const DWORD n = ::GetShortPathNameA(dir.c_str(), short_form, MAX_PATH);
        if (n > 0 && n < MAX_PATH) dir = short_form;
    }
#endif
    const auto expect_path = [&](const char* key, const std::string& wanted) {
        const std::string* value = value_of(key);
        if (value && !same_path(*value, wanted)) findings.problem(where(key) + *value + ": expected " + wanted);
    };
    // This runs only for a directory with a drive letter. The letter is raised, so "c:\VER"
    // expects "C:"; other directory forms skip the drive check.
    if (dir.size() >= 2 && dir[1] == ':') {
        const std::string drive{static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0]))), ':'};
        for (const char* key : {"SysDrive", "NextDrive"}) {
            const std::string* value = value_of(key);
            if (value && *value != drive)
                findings.problem(where(key) + *value + ": expected the current drive " + drive);
        }
    }
    // With dir "C:\VER" this expects "C:\VER\TEMP\NCI.PRJ".
    expect_path("Project_Name", dir + "\\TEMP\\NCI.PRJ");
    expect_path("ControlFilename", dir + "\\CONTROLS\\NCI.MCF");

    // The job is taken from the value even when the check below fails, so the caller always gets a
    // name part, possibly empty.
    if (const std::string* rvp = value_of("RVP_Filename")) {
        config.job = name_part(*rvp);
        const std::string folder = dir + "\\TEMP\\";
        // The value must be longer than the folder, start with it, and have no separator after it.
        // "C:\VER\TEMP\JOB.RVP" passes with job "JOB"; "C:\VER\TEMP\SUB\A.RVP" fails;
        // "C:\VER\TEMP\.RVP" fails on the empty job.
        const bool in_temp = rvp->size() > folder.size() && same_path(rvp->substr(0, folder.size()), folder) &&
                             rvp->find_first_of("\\/", folder.size()) == std::string::npos;
        if (!in_temp || !ends_with_ignoring_case(*rvp, ".RVP") || config.job.empty())
            findings.problem(where("RVP_Filename") + *rvp + ": expected " + folder + "<job>.RVP");
    }
    if (const std::string* path = value_of("QiroPath")) {
        // The empty test comes first, so back() is never read from an empty string.
        if (path->empty() || (path->back() != '\\' && path->back() != '/'))
            findings.problem(where("QiroPath") + *path + ": expected the toolpath's directory with its separator");
    }
    if (const std::string* ext = value_of("QiroInputExt")) {
        // "NCI" passes; ".NCI", or one with a slash or backslash, fails.
        if (ext->find_first_of(".\\/ ") != std::string::npos)
            findings.problem(where("QiroInputExt") + *ext + ": expected an extension without its point");
    }
    // The values are returned even when problems were found; findings says whether the file
    // passed.
    return config;
}

}  // namespace zorb::verifier
