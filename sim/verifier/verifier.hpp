// The stand-in verifier: reads a job as the plug-in leaves it in the verifier
// directory (SYSTEM\CONFIG.INI, TEMP\<job>.STP and the toolpath that
// CONFIG.INI names), checks every line of it and reports. Written from the
// file formats alone, so that it catches the plug-in's mistakes instead of
// repeating them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <memory>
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
    // "Alpha", degrees: 180 minus the included point angle (twice the stored
    // half angle from the axis, so the stored 57 is written 66 for a 114
    // degree point).
    double alpha = 0;
    bool has_alpha = false;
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
    // The first move of a file starts nowhere known: above the stock, over
    // its own end. The first after a tool change starts where the tool was,
    // retracted above the stock.
    bool has_from = false;
    bool after_tool_change = false;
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

// What one pass over a toolpath keeps: its tool changes and its extent in
// plan, never its moves.
struct Toolpath {
    std::string name;  // labels the messages ("PART1.NCI")
    std::vector<Tool_change> tools;
    long moves = 0;
    bool has_first_position = false;
    std::array<double, 2> first_position{};  // X, Y of the first move
    bool has_extent = false;
    std::array<double, 2> lower{}, upper{};  // X, Y of the moves' ends and their arcs' circles
};

// A toolpath's records one at a time, as a stream: the reader keeps the
// position, the pending tool definition and the line number, so that what
// the consumers hold is all that grows. Lines longer than `max_line` are
// read up to that length.
class Toolpath_reader {
public:
    static constexpr std::size_t max_line = 4096;
    Toolpath_reader(std::istream& in, std::string name);

    struct Record {
        enum Kind { move_record, tool_change_record } kind = move_record;
        Move move;
        Tool_change change;
    };
    // The next record that is a move or a tool change; false at the end.
    bool next(Record& record);
    // Adds what the pass found wrong with the lines (codes without a
    // number, lines cut short) to `findings`; call after the last record.
    void finish(Findings& findings) const;
    const std::string& name() const { return name_; }

private:
    bool line(std::string& text);
    std::istream& in_;
    std::string name_;
    std::string code_, fields_;
    long line_ = 0;  // lines read
    std::array<double, 3> at_{};
    bool has_position_ = false;
    bool changed_ = false;  // a tool change since the last move
    Tool_change pending_;
    bool defined_since_change_ = false;
    long bad_codes_ = 0, first_bad_ = 0, long_lines_ = 0, first_long_ = 0;
    std::string first_bad_text_;
};

// The first pass's consumer that builds the Toolpath summary.
void take_record(Toolpath& path, const Toolpath_reader::Record& record);

// Reads a whole toolpath held in memory (bytes as on disk) into its
// summary; `name` labels the messages.
Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings);

// The shape word a tool change gets from its diameter, corner radius and NCI
// tool type (the radii alone when the type is not known).
std::string expected_shape(const Tool_change& tool);

// ---- the job -----------------------------------------------------------

// Setup file against CONFIG.INI and the toolpath's tool changes and start.
void check_job(const Config& config, const Setup& setup, const Toolpath* toolpath, Findings& findings);

// Cutting moves whose end lies outside the stock box, fed one move at a
// time; its warning comes from finish().
class Moves_in_box {
public:
    explicit Moves_in_box(const Setup& setup);
    void take(const Move& move);
    void finish(const std::string& nci, Findings& findings) const;

private:
    const Stock* box_;
    long count_ = 0;
    int first_line_ = 0;
    std::array<double, 3> first_at_{};
};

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

// The report's text of a checked job. `simulation` holds the cut's lines,
// each ending in LF.
std::string report_text(const std::string& job, const Config& config, const Setup& setup, const Toolpath* toolpath,
                        const Findings& findings, const std::string& simulation = {});

// The plan view, TEMP\<job>.svg, drawn while the moves stream through: X to
// the right, Y up, the stock box, feed moves solid in their tool's colour,
// rapids dashed, drilled points as small circles, a legend and a scale. What
// falls within one pixel of what is drawn already is merged, so the
// picture's size is bounded whatever the toolpath's length; the picture says
// when it was simplified so.
class Plan_picture {
public:
    // `path` is the first pass's summary (its extent sets the scale).
    Plan_picture(const Setup& setup, const Toolpath* path);
    ~Plan_picture();
    Plan_picture(const Plan_picture&) = delete;
    Plan_picture& operator=(const Plan_picture&) = delete;
    // `colour` 1..254 is the tool's colour index, 0 for moves without a tool.
    void tool(std::uint8_t colour);
    void take(const Move& move);
    // The finished picture; `legend` holds (colour index, text) of the tools
    // that cut.
    std::string finish(const std::string& job, const Setup& setup, const Findings& findings,
                       const std::vector<std::pair<int, std::string>>& legend);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The colour of tool colour index 1..254, as "#rrggbb"'s three bytes:
// distinct for the first 100 tools.
std::array<std::uint8_t, 3> tool_rgb(int colour);

// Writes TEMP\<job>.png (when the stock was cut; else an old one is
// removed), TEMP\<job>.svg and then TEMP\<job>.txt (TEMP\QIRO.txt when no
// job was found), each under a temporary name renamed into place. False
// when a file could not be written.
bool write_reports(const Directory& dir, const Verdict& verdict);

// The program: the current directory is the verifier directory. Returns the
// exit status; says why on stderr when no job is found.
int run_in_current_directory();

}  // namespace zorb::verifier
