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

// Findings of one kind: the same message but for its numbers and quoted
// texts ("tool T# of the toolpath (PART1.NCI line #) is missing").
struct Finding_group {
    std::string kind;
    std::string first;  // the first finding's whole text
    long count = 0;
};

// What a check found. Problems make the job malformed; warnings are told
// but do not count (a stock box picked smaller than the toolpath, say).
// Memory stays flat however many there are: the first `max_listed` texts of
// each are kept, the rest counted, and all of them grouped by kind (at most
// `max_groups` kinds each, later kinds counted apart).
struct Findings {
    static constexpr std::size_t max_listed = 500;
    static constexpr std::size_t max_groups = 64;
    std::vector<std::string> problems;  // the first max_listed
    std::vector<std::string> warnings;
    long problem_count = 0;
    long warning_count = 0;
    std::vector<Finding_group> problem_groups, warning_groups;
    long problems_ungrouped = 0, warnings_ungrouped = 0;  // beyond max_groups kinds
    void problem(std::string text) { add(text, problems, problem_count, problem_groups, problems_ungrouped); }
    void warning(std::string text) { add(text, warnings, warning_count, warning_groups, warnings_ungrouped); }
    // A problem listed however many came before (the last listed gives way):
    // why the check stopped, a picture that could not be made.
    void closing_problem(const std::string& text) {
        problem(text);
        if (problems.back() != text) problems.back() = text;
    }

private:
    static void add(std::string& text, std::vector<std::string>& listed, long& count,
                    std::vector<Finding_group>& groups, long& ungrouped);
};

// A finding's kind: its text with digit runs as "#" and quoted texts as "".
std::string finding_kind(const std::string& text);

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

// What one pass over a toolpath keeps: counts, its start and its extent in
// plan, never its moves or tool changes.
struct Toolpath {
    std::string name;  // labels the messages ("PART1.NCI")
    long tool_changes = 0;
    long moves = 0;
    bool has_first_position = false;
    std::array<double, 2> first_position{};  // X, Y of the first move
    bool has_extent = false;
    std::array<double, 2> lower{}, upper{};  // X, Y of the moves' ends and their arcs' circles
};

// The machine's range: a coordinate farther than this from 0 on any axis
// is no machine's (±10 m: 10000 MILLIMETERS, 393.7 INCHES; millimetres when
// the units are not known).
double machine_range(const std::string& units);

// A toolpath's records one at a time, as a stream: the reader keeps the
// position, the pending tool definition and the line number, so that what
// the consumers hold is all that grows. Lines longer than `max_line` are
// read up to that length. A record it cannot read (cut short, numbers that
// do not parse, a move beyond `range`) is not handed on, and finish() tells
// how many there were and the first.
class Toolpath_reader {
public:
    static constexpr std::size_t max_line = 4096;
    Toolpath_reader(std::istream& in, std::string name, double range = machine_range(""));

    struct Record {
        enum Kind { move_record, tool_change_record } kind = move_record;
        Move move;
        Tool_change change;
    };
    // The next record that is a move or a tool change; false at the end.
    bool next(Record& record);
    // Adds what the pass found wrong with the records and lines to
    // `findings`; call after the last record.
    void finish(Findings& findings) const;
    const std::string& name() const { return name_; }

private:
    // A count of lines or records and the first.
    struct Tally {
        long count = 0;
        long first_line = 0;
        std::string first_text;
        void add(long line, std::string text);
    };
    bool line(std::string& text);
    std::istream& in_;
    std::string name_;
    double range_;
    std::string code_, fields_;
    long line_ = 0;  // lines read
    std::array<double, 3> at_{};
    bool has_position_ = false;
    bool changed_ = false;  // a tool change since the last move
    Tool_change pending_;
    bool defined_since_change_ = false;
    long moves_ = 0;
    long unended_ = 0;  // the code line the file ends after
    Tally bad_codes_, short_records_, unreadable_, nul_lines_, far_moves_;
    long long_lines_ = 0, first_long_ = 0;
};

// The first pass's consumer that builds the Toolpath summary.
void take_record(Toolpath& path, const Toolpath_reader::Record& record);

// Reads a whole toolpath held in memory (bytes as on disk) into its
// summary; `name` labels the messages.
Toolpath read_toolpath(const std::string& bytes, const std::string& name, Findings& findings,
                       double range = machine_range(""));

// The shape word a tool change gets from its diameter, corner radius and NCI
// tool type (the radii alone when the type is not known).
std::string expected_shape(const Tool_change& tool);

// ---- the job -----------------------------------------------------------

// Setup file against CONFIG.INI and the toolpath's start.
void check_job(const Config& config, const Setup& setup, const Toolpath* toolpath, Findings& findings);

class Tool_lines;

// The toolpath's tool changes against the setup file, fed one at a time as
// the first pass reads them: each change's tool line, its diameter, shape
// and diameter offset; at the end the offsets beyond the changes and the
// tool lines no change used. What it holds is the setup file's tool lines,
// never the changes.
class Tool_check {
public:
    // `stp` and `nci` label the messages.
    Tool_check(const Setup& setup, std::string stp, std::string nci);
    ~Tool_check();
    Tool_check(const Tool_check&) = delete;
    Tool_check& operator=(const Tool_check&) = delete;
    void take(const Tool_change& change, Findings& findings);
    void finish(Findings& findings) const;

private:
    const Setup& setup_;
    std::string stp_, nci_;
    std::unique_ptr<Tool_lines> lines_;
    long changes_ = 0;
};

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

// The part's picture: its legend holds at most max_legend_lines (findings
// go by kind, many tools in a grid), so its size is bounded before it is
// drawn: 800 pixels wide, the plot at most 520 high, 24 a legend line.
constexpr std::size_t max_legend_lines = 60;
constexpr std::size_t max_picture_bytes = 800 * (20 + 520 + 20 + 24 * max_legend_lines + 20) * 3;

struct Directory {
    std::filesystem::path native;  // where the files are
    std::string windows;           // how Windows names it, no trailing separator
    // Native path of an absolute Windows path found in CONFIG.INI (QiroPath);
    // empty when it cannot be mapped.
    std::function<std::filesystem::path(const std::string&)> native_of;
    // The most bytes the part's picture may take (its pixels); a larger one
    // is not made, and the report says so.
    std::size_t max_picture_bytes = verifier::max_picture_bytes;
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

// The report's closing lines: every listed problem and warning (the
// warnings first when asked), how many more there are, and `problems: N`.
std::string findings_lines(const Findings& findings, bool warnings_first = false);

// The plan view, TEMP\<job>.svg, drawn while the moves stream through: X to
// the right, Y up, the stock box, feed moves solid in their tool's colour,
// rapids dashed, drilled and plunged points as circles of the tool's size
// around them, a legend and a scale. What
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
    // `colour` 1..254 is the tool's colour index, 0 for moves without a
    // tool; `radius` (job units) sizes the circles of its drilled points.
    void tool(std::uint8_t colour, double radius = 0);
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
// colours kept apart for the eye (OKLab distance at least 0.06 among the
// first 100 tools); 0 is the grey of moves without a tool.
std::array<std::uint8_t, 3> tool_rgb(int colour);

// OKLab distance under which two tool colours are near: the pictures mark
// the later tool's cuts and swatch with stripes.
constexpr double near_colours = 0.05;

// The first colour index before `colour` whose colour is near it; 0 none.
int near_earlier_colour(int colour);

// " (<mark>: its colour is near T2's)" when the earlier tool of a near
// colour is among `tools` (colour index, "T2 FLAT ..."), " (<mark>)" when
// it is not; "" for a colour near none.
std::string near_colour_note(int colour, const std::vector<std::pair<int, std::string>>& tools, const char* mark);

// Writes TEMP\<job>.png (when the stock was cut; else an old one is
// removed), TEMP\<job>.svg and then TEMP\<job>.txt (TEMP\QIRO.txt when no
// job was found), each under a temporary name renamed into place. False
// when a file could not be written.
bool write_reports(const Directory& dir, const Verdict& verdict);

// The program: the current directory is the verifier directory. Returns the
// exit status; says why on stderr when no job is found.
int run_in_current_directory();

}  // namespace zorb::verifier
