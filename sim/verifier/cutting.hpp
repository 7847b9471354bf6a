// Material removal: the stock as a height field (one top Z per cell of a
// grid over the stock's XY area), cut by each tool along the toolpath. A
// move is cut where it is: a cell is lowered to the lowest point the tool's
// underside reaches over it. Lengths are in the job's units throughout.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "verifier.hpp"

namespace zorb::verifier {

// A tool's cutting end, its tip at the programmed point.
struct Cutter {
    enum Shape { flat, ball, bull, drill } shape = flat;
    double radius = 0;
    double corner_radius = 0;  // bull
    double point_angle = 180;  // drill: the included angle in degrees; 180 (or 0) cuts flat
    // How far the underside rises at `d` from the axis (0 <= d <= radius).
    double rise(double d) const;
};

// The cutter of a setup file's tool line; false for a type that cuts
// nothing here (the tool holder, shapes without a simulated profile, a
// diameter of 0). A drill's point angle is 180 minus its Alpha.
bool cutter_of(const Setup_tool& tool, Cutter& cutter);

// What the moves sweep over the stock, as the cut and the crash test visit
// it: each sweep's footprint (a disc and the band along a path) has an area,
// a perimeter and counts as a piece, and the cells of side c that a sweep
// looks at (those the footprint meets) number at most area / c^2 + 1.5
// perimeter / c + 4: their centres lie in the footprint widened by half a
// cell each way, whose area is at most area + c (width in X + width in Y) +
// c^2, the two widths together at most perimeter / sqrt 2.
// A helix or a spiral is cut as chords within a 200th of a cell of it:
// their number falls as the square root of the cell, and the work of their
// discs is kept apart, as at cells of 1 (`chord_` terms).
struct Sweep_work {
    double area = 0, perimeter = 0, pieces = 0;
    double chord_area = 0, chord_perimeter = 0, chord_pieces = 0;
    void add(const Sweep_work& w, double times = 1) {
        area += times * w.area, perimeter += times * w.perimeter, pieces += times * w.pieces;
        chord_area += times * w.chord_area, chord_perimeter += times * w.chord_perimeter;
        chord_pieces += times * w.chord_pieces;
    }
    double visits(double cell) const {
        const double chords = 1 / std::sqrt(cell);
        return (area + chords * chord_area) / (cell * cell) + 1.5 * (perimeter + chords * chord_perimeter) / cell +
               4 * (pieces + chords * chord_pieces);
    }
};

// Cell sizes: the longer side of the stock over 100, 200, 400 or 800 for
// COARSE, MEDIUM, FINE and SUPERFINE (MEDIUM when the word is unknown),
// enlarged until the grid holds at most `cap` cells, and until a toolpath
// whose work is `work` (see Sweep_work) takes at most `max_visits` cell
// visits: a cut's time is its cell visits. The form with `swept_area`
// counts that area alone.
constexpr std::size_t max_cells = std::size_t{1} << 22;  // 4 Mi cells, 36 MiB (9 bytes a cell)
constexpr double max_visits = 2.5e8;                     // some seconds
double cell_size_for(const std::string& resolution, double longer_side, double shorter_side,
                     std::size_t cap = max_cells, double swept_area = 0);
double cell_size_for(const std::string& resolution, double longer_side, double shorter_side, std::size_t cap,
                     const Sweep_work& work);

// The work of a move of a cutter of radius `radius`: its disc and the band
// along its length, once for the cut and once more for the crash test of a
// rapid. An arc's length is its sweep times its radius; a level arc, or a
// helix the cut takes as one (`exact_helix`, see exact_arc), is one sweep;
// any other helix, or a spiral, is cut as chords, each sweeping its disc.
// `start_moved`: the cut starts the move at another height than its start
// (after a tool change, or a cycle point). With a stock, only what lies over
// the stock counts: the path is clipped to the stock's box widened by the
// radius in plan, and a move that stays above the stock's top costs nothing.
// None for a move whose start is unknown. swept_area() is its area.
Sweep_work swept_work(const Move& move, double radius, const Stock* stock = nullptr, bool exact_helix = false,
                      bool start_moved = false);
double swept_area(const Move& move, double radius, const Stock* stock = nullptr);

// An arc cut as chords deviating at most `deviation` from it: their count
// (1 to 4096) and, in `error`, how far they do deviate.
int arc_chords(double sweep, double radius, double deviation, double& error);
// Whether the cut takes an arc as one, exactly: its radii at its ends within
// a 256th of a cell, and level, or a helix of any cutter but a bull end;
// else as the chords of a helix or a spiral.
bool exact_arc(const Cutter& cutter, double r0, double r1, double z0, double z1, double cell);

// The finer model of the crash test: `fine_samples` samples a side (at
// first) in each cell whose surface is uneven (the cells a cut removed only
// in part: walls, islands, every cut's edge; those a ramp, a helix, a ball,
// a bull's corner or a drill's point shaped; those a cylinder's circle
// crosses), the cells of one even level held as that level. It is thinned (every other
// sample kept, halving the samples a side, down to 2) when it would hold
// more than `max_fine_bytes`, or when `max_fine_work` more samples have been
// evaluated since it last was: memory and time stay bounded, and the crash
// tolerance that the report states grows with it.
constexpr int fine_samples = 16;
constexpr std::size_t max_fine_bytes = std::size_t{64} << 20;
constexpr double max_fine_work = 2.5e8;

class Height_field {
public:
    static constexpr std::uint8_t uncut = 0;
    static constexpr std::uint8_t outside = 255;  // not stock (beyond a cylinder)

    // A box, or a cylinder in its bounding box masked to its circle; the
    // stock's sizes are above 0.
    Height_field(const Stock& stock, double cell);
    // Depth below the top (and so volume) that counts as a cut: the files
    // give four decimals.
    static constexpr double tolerance = 1e-4;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The grid spans the stock's XY area exactly: cells are near square.
    double cell_x() const { return cell_x_; }
    double cell_y() const { return cell_y_; }
    double x0() const { return x0_; }
    double y0() const { return y0_; }
    double top() const { return top_; }
    double bottom() const { return bottom_; }
    double stock_volume() const { return stock_volume_; }
    // Row-major from the lower-left cell; rows run along +Y. Kept as the
    // depth below the top, so that four decimals hold however far from 0 the
    // stock lies. The height at the cell's centre (what the volume and the
    // picture take), and the tool that cut it there.
    double height(int column, int row) const { return top_ - static_cast<double>(depth_[index(column, row)]); }
    std::uint8_t cut_by(int column, int row) const { return cut_by_[index(column, row)]; }

    struct Cut {
        double removed = 0;         // volume taken by this cut
        bool below_bottom = false;  // the tool reached under the stock's bottom over the stock
    };
    // A cell's centre.
    double x_of(int column) const { return x0_ + (column + 0.5) * cell_x_; }
    double y_of(int row) const { return y0_ + (row + 0.5) * cell_y_; }

    // The tool's tip moving level at `z` from (ax, ay) to (bx, by); `tool`
    // (1..254) marks the cells it lowers.
    Cut cut_level(const Cutter& cutter, double ax, double ay, double bx, double by, double z, std::uint8_t tool);
    // From a to b in a straight line, Z changing on the way; a move without
    // a length is a plunge, cut at its lower end.
    Cut cut_line(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b,
                 std::uint8_t tool);
    // An arc: the tip along the circle of `radius` about (cx, cy) from the
    // angle `start` (radians) turning `sweep` (0 < sweep <= 2 pi)
    // counterclockwise, its height going evenly from `z` to `z_end`. Cut
    // exactly, not as chords: level for any cutter, a helix (z_end != z)
    // for any but a bull end (nothing is cut for one).
    struct Arc {
        double cx = 0, cy = 0, radius = 0, start = 0, sweep = 0, z = 0, z_end = 0;
    };
    Cut cut_arc(const Cutter& cutter, const Arc& arc, std::uint8_t tool);

    // Whether the tool moving from a to b meets material anywhere under it:
    // whether, at one of the finer model's samples more than the tolerance
    // inside its footprint, its underside is more than the tolerance under
    // the surface the cuts left (see crash_tolerance). The underside at a
    // point is the lowest of the move's path over it; the surface at a
    // sample is exact, the least of every cut's underside there.
    bool meets(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b);
    // Whether the tip goes more than the tolerance under the stock's bottom
    // where the tool's footprint is over the stock in plan.
    bool reaches_under(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b) const;

    // The distance to which the crash test is exact: a rapid whose tool
    // goes deeper than this into material that remains (the overlap holds
    // a ball of this diameter) is found; one that clears material by more
    // than it is never a crash. A tenth of a cell or less while the finer
    // model keeps its 16 samples a side and no path was cut more than a
    // 200th of a cell off its own.
    double crash_tolerance() const;
    int samples_per_side() const { return n_; }
    // The most a cut's shape stood off the path it was given (a helix's
    // chords, an arc whose ends lie at slightly different radii).
    void note_path_error(double error) { path_error_ = std::max(path_error_, error); }
    // Thins the finer model when its work since it last was thinned
    // exceeds max_fine_work; called between moves.
    void settle();
    // Work done: cells visited by cuts and crash tests, and samples of the
    // finer model evaluated.
    double visits() const { return visits_; }
    double fine_work() const { return fine_work_total_; }

private:
    template <typename Path>
    Cut sweep(const Path& path, std::uint8_t tool);
    template <typename Profile>
    Cut sweep_line(const std::array<double, 3>& a, const std::array<double, 3>& b, double r, double flat_r,
                   std::uint8_t tool, Profile profile);
    template <typename Profile>
    Cut sweep_arc(const Arc& arc, double r, double flat_r, std::uint8_t tool, Profile profile);
    template <typename Profile>
    bool meets_line(const std::array<double, 3>& a, const std::array<double, 3>& b, double r, Profile profile);
    std::size_t index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }
    // The finer model's slots: [least depth, greatest depth, n x n depths
    // row by row], the sample (i, j) of a cell at its centre plus
    // ((i - n/2) cell_x / n, (j - n/2) cell_y / n).
    std::size_t slot_size() const { return 2 + static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_); }
    float* slot(std::uint32_t s) {
        const std::size_t k = s - 1;
        return chunks_[k / slots_per_chunk_].get() + (k % slots_per_chunk_) * slot_size();
    }
    std::uint32_t new_slot(float depth);   // thins the model first when it is full
    std::uint32_t take_slot(float depth);
    void free_slot(std::size_t cell);
    static void settle_slot(float* s, std::size_t samples);
    void thin();
    int columns_ = 0, rows_ = 0;
    double cell_x_ = 1, cell_y_ = 1, x0_ = 0, y0_ = 0, top_ = 0, bottom_ = 0, stock_volume_ = 0;
    bool cylinder_ = false;
    std::vector<float> depth_;  // below the top, at the cells' centres; a cell of one level is that level
    std::vector<std::uint8_t> cut_by_;
    std::vector<std::uint32_t> slot_;  // 0: the cell is of one level, depth_; else its finer samples
    int n_ = fine_samples;
    std::size_t slots_per_chunk_ = 1;
    std::vector<std::unique_ptr<float[]>> chunks_;
    std::uint32_t slots_used_ = 0;      // slots handed out, free ones included
    std::vector<std::uint32_t> free_;   // slots given back
    double path_error_ = 0;
    double visits_ = 0, fine_work_total_ = 0, fine_work_ = 0;  // fine_work_: since the last thinning
};

// Streams moves through a height field: one pass, each move cut as it
// comes, so that nothing but the field grows with the job.
class Toolpath_cut {
public:
    Toolpath_cut(const Stock& stock, double cell) : field_(stock, cell) {}
    // The tool of the moves that follow, `colour` 1..254 marking its cells;
    // none (nullptr) leaves them uncut. The retract of a tool change is the
    // next move's: it starts above the stock (Move::after_tool_change).
    void set_tool(const Cutter* cutter, std::uint8_t colour);
    void cut(const Move& move);

    const Height_field& field() const { return field_; }

    // A count and the first move counted (its start as the cut took it).
    struct Tally {
        long count = 0;
        Move first;
        void add(const Move& move) {
            if (count++ == 0) first = move;
        }
    };
    long cutting_moves = 0;  // linear feed moves, arcs and points, with a tool
    long rapid_moves = 0;    // with a tool
    Tally air;               // cutting moves that removed nothing
    Tally crashes;           // rapids that meet material
    Tally below_bottom;      // cutting moves under the stock's bottom
    double removed = 0;      // volume
    std::array<double, 256> removed_by{};  // volume by colour

private:
    // Where a move starts: the first move of the file over its own end and
    // the first after a tool change where the tool was, both above the
    // stock; after a cycle point at the height the tool came to the point
    // from.
    std::array<double, 3> start_of(const Move& move) const;
    Height_field field_;
    Cutter cutter_;
    bool has_cutter_ = false;
    std::uint8_t colour_ = 0;
    bool after_point_ = false;  // the last move was a cycle point
    double return_z_ = 0;       // the height the cycle returned the tool to
};

// What the report and the pictures tell of the cut.
struct Cut_summary {
    std::string resolution;       // QiroRes as written
    bool cells_enlarged = false;  // for a long toolpath, beyond the resolution's size
    std::string units;            // the setup file's Units
    // "T1 FLAT D=10.0000", by colour - 1; the tools that removed material.
    std::vector<std::pair<int, std::string>> tools;
};

// The setup file's tool line of each tool change, the one matching that the
// job check and the cut share: the line at the change's position when its
// number matches, else the first unused line with the number. Fed the
// changes in order.
class Tool_lines {
public:
    explicit Tool_lines(const Setup& setup);
    const Setup_tool* next(const Tool_change& change);
    // The lines no change has taken so far, in file order.
    std::vector<const Setup_tool*> unused() const;

private:
    std::vector<const Setup_tool*> lines_;
    std::vector<bool> used_;
    std::size_t changes_ = 0;
};

// The colour index (1..254) of each tool number in turn, the first number
// seen getting 1; every tool past the 253rd shares 254. The cut and a plan
// view without a cut colour the tools alike.
class Tool_colours {
public:
    std::uint8_t of(int number);
    // How many numbers have a colour of their own.
    std::size_t count() const { return numbers_.size(); }

private:
    std::vector<int> numbers_;
};

// The first pass's measure of the cut: the work of the moves with their
// tools' shapes over the stock (see swept_work), which sets the least cell
// size.
class Sweep_measure {
public:
    explicit Sweep_measure(const Setup& setup) : lines_(setup), stock_(setup.box()) {}
    void tool_change(const Tool_change& change);
    void take(const Move& move);
    Sweep_work swept;

private:
    Tool_lines lines_;
    const Stock* stock_;
    double radius_ = -1;
    bool exact_helix_ = false;  // the cut takes the cutter's helices as one
    bool after_point_ = false;  // the last move was a cycle point
};

// The job's stock cut along its toolpath with the setup file's tools, the
// moves fed in order after the first pass; colours go by tool number.
class Job_cut {
public:
    // Nothing to cut when the setup file has no stock with a size.
    static bool possible(const Setup& setup);
    Job_cut(const Config& config, const Setup& setup, const Sweep_work& swept);
    void tool_change(const Tool_change& change);
    void take(const Move& move);
    // The colour index of the moves that follow (0 none).
    std::uint8_t colour() const { return colour_; }
    // Adds the simulation's warnings to `findings`, and a problem when no
    // cutting move comes over the stock.
    void finish(const std::string& nci, Findings& findings);

    const Toolpath_cut& cut() const { return cut_; }
    const Cut_summary& summary() const { return summary_; }

private:
    Tool_lines lines_;
    Tool_colours colours_;
    std::vector<std::string> tool_texts_;   // by colour - 1
    Cut_summary summary_;
    Toolpath_cut cut_;
    std::uint8_t colour_ = 0;
    bool changed_ = false;      // a tool change came
    bool has_shape_ = false;    // the current tool has a simulated shape
    std::string current_tool_;  // "T5 SPHERE D=..." or "T5 (not in the setup file)"
    Toolpath_cut::Tally before_first_change_;
    Toolpath_cut::Tally without_shape_;
    std::string first_without_shape_;
};

// The report's lines of the cut, each ending in LF; `picture` is the
// picture's file name, empty when there is none.
std::string cut_report_lines(const Toolpath_cut& cut, const Cut_summary& summary, const std::string& picture);

}  // namespace zorb::verifier
