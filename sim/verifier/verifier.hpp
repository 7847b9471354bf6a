// The stand-in verifier: reads a job as the plug-in leaves it in the verifier
// directory (SYSTEM\CONFIG.INI, TEMP\<job>.STP and the toolpath that
// CONFIG.INI names), checks every line of it and reports. Written from the
// file formats alone, so that it catches the plug-in's mistakes instead of
// repeating them.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zorb::verifier {

// What a check found. Problems make the job malformed; warnings are told
// but do not count (a stock box picked smaller than the toolpath, say).
struct Findings {
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    void problem(std::string text) { problems.push_back(std::move(text)); }
    void warning(std::string text) { warnings.push_back(std::move(text)); }
};

// ---- CONFIG.INI --------------------------------------------------------

// What the job values of CONFIG.INI must be: the verifier directory as
// Windows names it, without a trailing separator ("D:\QIRO\WQIRO").
struct Config_expectations {
    std::string verifier_dir;
};

struct Config {
    std::map<std::string, std::string> values;  // key -> value text as written
    std::string job;                            // from RVP_Filename; empty when none
};

// Checks the whole file (bytes as on disk) and collects its values.
Config check_config(const std::string& bytes, const Config_expectations& expect, Findings& findings);

// ---- setup file --------------------------------------------------------

struct Stock {
    std::string shape;              // "BOX", "CYLINDER" or "STOCK"
    std::array<double, 3> lower{};  // "xyz0"
    std::array<double, 3> size{};   // "Lengths", or Diameter/Height of a cylinder
    bool sized = false;             // a box or a cylinder with all its fields
    int line = 0;
};

struct Setup_tool {
    std::string number;  // "THOLDER" or the text after "T" ("12", "12.5")
    std::string type;    // the type word
    double diameter = 0;
    double corner_radius = 0;
    bool has_corner_radius = false;
    double point_angle = 0;  // "Alpha": a drill's included point angle, degrees
    bool has_point_angle = false;
    int line = 0;
};

struct Setup {
    std::map<std::string, std::string> values;  // key lines: key -> value text
    std::vector<Stock> stocks;
    std::vector<Setup_tool> tools;                      // in file order, the tool holder included
    std::map<int, std::array<double, 3>> work_offsets;  // G index -> x, y, z
    std::map<int, double> diameter_offsets;             // D index -> value
    std::map<int, double> length_offsets;               // H index -> value
    const Stock* box() const;                           // the first stock with a size, or none
};

// Checks the whole file (bytes as on disk). `name` labels the messages
// ("PART1.STP").
Setup check_setup(const std::string& bytes, const std::string& name, Findings& findings);

// ---- toolpath ----------------------------------------------------------

struct Move {
    enum Kind { rapid, feed, arc_cw, arc_ccw, point } kind = feed;
    std::array<double, 3> from{};
    bool has_from = false;  // the first move of a file starts nowhere known
    std::array<double, 3> to{};
    std::array<double, 2> centre{};  // arcs
    double second_depth = 0;         // a point with a second depth (record 100)
    bool has_second_depth = false;
    int line = 0;  // of the record's code line
};

// One tool change with the tool definition that came before it.
struct Tool_change {
    int number = 0;
    int d_number = 0;
    bool defined = false;  // a tool definition preceded this change
    double diameter = 0;
    double corner_radius = 0;
    int tool_type = 0;
    bool type_known = false;  // the type field can be found by position
    int line = 0;
};

struct Toolpath {
    std::string name;  // labels the messages ("PART1.NCI")
    std::vector<Move> moves;
    std::vector<Tool_change> tools;
    bool has_first_position = false;
    std::array<double, 2> first_position{};  // X, Y of the first move
};

// Reads an NCI file (bytes as on disk); `name` labels the messages.
Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings);

// The shape word a tool change gets from its diameter, corner radius and NCI
// tool type (the radii alone when the type is not known).
std::string expected_shape(const Tool_change& tool);

// ---- the job -----------------------------------------------------------

// Setup file against CONFIG.INI and the toolpath.
void check_job(const Config& config, const Setup& setup, const Toolpath* toolpath, Findings& findings);

struct Directory {
    std::filesystem::path native;  // where the files are
    std::string windows;           // how Windows names it, no trailing separator
    // Native path of an absolute Windows path found in CONFIG.INI (QiroPath);
    // empty when it cannot be mapped.
    std::function<std::filesystem::path(const std::string&)> native_of;
};

struct Verdict {
    int status = 0;      // 0 clean, 1 problems, 2 no job found
    std::string job;     // empty when none was found
    std::string report;  // the text of TEMP\<job>.txt (or TEMP\QIRO.txt)
    std::string svg;     // the picture; empty when no job was found
    std::string png;     // the machined part; empty when the stock was not cut
    Findings findings;
};

// Reads and checks the job in a verifier directory; writes nothing.
Verdict verify_directory(const Directory& dir);

// The report's text and the picture of a checked job.
// `simulation` holds the cut's lines, each ending in LF.
std::string report_text(const std::string& job, const Config& config, const Setup& setup, const Toolpath* toolpath,
                        const Findings& findings, const std::string& simulation = {});
std::string picture(const std::string& job, const Setup& setup, const Toolpath* toolpath, const Findings& findings);

// Writes TEMP\<job>.png (when the stock was cut; else an old one is
// removed), TEMP\<job>.svg and then TEMP\<job>.txt (TEMP\QIRO.txt when no
// job was found), each under a temporary name renamed into place. False
// when a file could not be written.
bool write_reports(const Directory& dir, const Verdict& verdict);

// The program: the current directory is the verifier directory. Returns the
// exit status; says why on stderr when no job is found.
int run_in_current_directory();

}  // namespace zorb::verifier
