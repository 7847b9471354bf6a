// Material removal: the stock as a height field (one top Z per cell of a
// grid over the stock's XY area), cut by each tool along the toolpath. A
// move is cut where it is: a cell is lowered to the lowest point the tool's
// underside reaches over it. Lengths are in the job's units throughout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// Cell sizes: the longer side of the stock over 100, 200, 400 or 800 for
// COARSE, MEDIUM, FINE and SUPERFINE (MEDIUM when the word is unknown),
// enlarged until the grid holds at most `cap` cells, and until a toolpath
// that sweeps `swept_area` (square units, see swept_area) takes at most
// `max_visits` cell visits: a cut's time is its cell visits.
constexpr std::size_t max_cells = std::size_t{1} << 22;  // 4 Mi cells, 20 MiB
constexpr double max_visits = 2.5e8;                     // some seconds
double cell_size_for(const std::string& resolution, double longer_side, double shorter_side,
                     std::size_t cap = max_cells, double swept_area = 0);

// The area the cutter of radius `radius` passes over in a move, as the cut
// visits it: its disc and the band along the move's length (an arc's length
// is its sweep times its radius). 0 for a move whose start is unknown.
double swept_area(const Move& move, double radius);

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
    // stock lies.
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

    // Whether the tool moving from a to b meets material anywhere under it,
    // more than the tolerance: exactly against the stock's own box where
    // the stock around is uncut (a footprint reaching into a cell, the
    // underside there under the top); by each cell's extent where it is cut
    // (a footprint reaching into the cell, the underside at its centre under
    // its height); an uncut cell beside a cut by its centre, as the cut
    // sees it. The underside is the lowest of the stretch of the move that
    // reaches the cell.
    bool meets(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b) const;
    // Whether the tip goes more than the tolerance under the stock's bottom
    // where the tool's footprint is over the stock in plan.
    bool reaches_under(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b) const;

private:
    struct Capsule;
    bool next_to_cut(int column, int row) const;
    Cut cut_relative(const Cutter& cutter, const std::array<double, 3>& a, const std::array<double, 3>& b,
                     std::uint8_t tool);
    template <typename Profile>
    Cut sweep(const std::array<double, 3>& a, const std::array<double, 3>& b, double r, std::uint8_t tool,
              Profile profile);
    std::size_t index(int column, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
    }
    int columns_ = 0, rows_ = 0;
    double cell_x_ = 1, cell_y_ = 1, x0_ = 0, y0_ = 0, top_ = 0, bottom_ = 0, stock_volume_ = 0;
    bool cylinder_ = false;
    std::vector<float> depth_;  // below the top
    std::vector<std::uint8_t> cut_by_;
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

    // A count and the first move counted.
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
    // stock.
    std::array<double, 3> start_of(const Move& move) const;
    Height_field field_;
    Cutter cutter_;
    bool has_cutter_ = false;
    std::uint8_t colour_ = 0;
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

// The first pass's measure of the cut: the area the moves sweep with
// their tools' shapes, which sets the least cell size.
class Sweep_measure {
public:
    explicit Sweep_measure(const Setup& setup) : lines_(setup) {}
    void tool_change(const Tool_change& change);
    void take(const Move& move);
    double swept = 0;

private:
    Tool_lines lines_;
    double radius_ = -1;
};

// The job's stock cut along its toolpath with the setup file's tools, the
// moves fed in order after the first pass; colours go by tool number.
class Job_cut {
public:
    // Nothing to cut when the setup file has no stock with a size.
    static bool possible(const Setup& setup);
    Job_cut(const Config& config, const Setup& setup, double swept);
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
