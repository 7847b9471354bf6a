// A seeded generator of realistic NCI toolpaths: what a post writes for a
// large mould job. The same seed and record count give the same file on every
// platform (the numbers come from the raw engine, not from a distribution).
#pragma once

#include <cstdint>
#include <string>

namespace zorb_bench {

struct toolpath_facts {
    std::int64_t records = 0;       // code line + parameter line pairs
    std::int64_t tool_changes = 0;  // records 1001
    std::int64_t bytes = 0;
    // The stock the toolpath is made for (write_clean_toolpath only).
    double stock_lower[3] = {0, 0, 0};
    double stock_size[3] = {0, 0, 0};
};

// Writes `records` records to path in text mode (CR LF on Windows, as a post
// there writes them): tool blocks (1013 then 1001, eight tools used in turn,
// each several times), rapids, linear moves, arcs, cycle points (81), points
// with a second depth (100), and the records the readers skip (80, 1000,
// 1003, 1004, 1011, 1012), every real with four decimals. False when the
// file cannot be written.
bool write_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts);

// A clean job of the same eight tools on a stock 300 x 200 x 50 (top at Z
// 0): what a post writes for real machining, with no rapid through the
// stock. Flat and bull end mills clear rectangular pockets level by level
// (zigzag lines, then their outline) and round pockets (a helix down, then
// full circles outward); ball end mills finish a wavy surface in passes
// along X; the drill drills rows of holes with cycle points (81 and 100).
// Rapids run at Z 5 over the stock, or down to 1 above the level the same
// pocket's last pass left; every descent into the stock is a feed. Tool
// changes (eight tools in turn, as write_toolpath's) come between
// operations, about 40 in a file. `facts` gets the stock.
bool write_clean_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts);

}  // namespace zorb_bench
