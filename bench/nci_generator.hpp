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
};

// Writes `records` records to path in text mode (CR LF on Windows, as a post
// there writes them): tool blocks (1013 then 1001, eight tools used in turn,
// each several times), rapids, linear moves, arcs, cycle points (81), points
// with a second depth (100), and the records the readers skip (80, 1000,
// 1003, 1004, 1011, 1012), every real with four decimals. False when the
// file cannot be written.
bool write_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts);

}  // namespace zorb_bench
