/*
 * Writes two kinds of seeded NCI toolpath, each record being a code line followed by a line of
 * blank-separated fields: a random walk that ignores the stock, and a clean job of pockets,
 * surface passes and holes. Both go through one writer, which formats a record in a stack buffer
 * and counts records and bytes. Both insert a tool block from the eight-tool table whenever a
 * block's worth of records has passed. Coordinates are carried as whole ten-thousandths, so the
 * four-decimal text is exact and the same on every platform, and the file is flushed to disk
 * before the facts are filled in.
 */
#include "nci_generator.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <random>

namespace zorb_bench {

namespace {

// Four decimals, the way posts write them: "-12.3456", "0.2500".
struct real4 {
    // Whole ten-thousandths of a millimetre, so printing never rounds: 123456 is 12.3456.
    std::int64_t ten_thousandths;
};

// Prints the sign by hand and the magnitude as whole and fractional parts, since -0.5 split by /
// and % alone would lose its sign: -5000 gives a = 5000, then "-", 0 and "5000", so "-0.5000";
// 2500 gives "0.2500". Returns the characters written.
int put(char* at, real4 v) {
    const std::int64_t a = v.ten_thousandths < 0 ? -v.ten_thousandths : v.ten_thousandths;
    return std::sprintf(at, "%s%" PRId64 ".%04" PRId64, v.ten_thousandths < 0 ? "-" : "", a / 10000, a % 10000);
}

class writer {
public:
    // Wraps a FILE that the caller opens and later closes; records and bytes are totals over every
    // record written through it.
    explicit writer(std::FILE* f) : f_(f) {}
    // One record: the code line, then the fields joined by blanks.
    template <class... T>
    void record(int code, const T&... fields) {
        char line[512];
        // The code and its newline go first; the fold expression below appends each field in
        // order, and lead puts a blank before all but the first.
        int n = std::sprintf(line, "%d\n", code);
        bool first = true;
        ((n += field(line + n, fields, first)), ...);
        // sprintf added no newline after the last field, so this one is counted in n before the
        // write.
        line[n++] = '\n';
        bytes += n;  // on Windows text mode adds a CR per line
        std::fwrite(line, 1, static_cast<std::size_t>(n), f_);
        ++records;
    }
    // Read by the generators' loops to stop at the requested count, and copied into the facts at
    // the end.
    std::int64_t records = 0;
    std::int64_t bytes = 0;

private:
    static int field(char* at, real4 v, bool& first) {
        const int blank = lead(at, first);
        return blank + put(at + blank, v);
    }
    static int field(char* at, int v, bool& first) {
        const int blank = lead(at, first);
        return blank + std::sprintf(at + blank, "%d", v);
    }
    static int field(char* at, const char* v, bool& first) {
        const int blank = lead(at, first);
        return blank + std::sprintf(at + blank, "%s", v);
    }
    // Writes nothing before a record's first field and one blank before each later one, returning
    // the characters written so that field can offset its text past them.
    static int lead(char* at, bool& first) {
        if (first) {
            first = false;
            return 0;
        }
        *at = ' ';
        return 1;
    }
    std::FILE* f_;
};

// One entry of the tool table: diameter and corner radius are in ten-thousandths, so a ball end
// mill is one whose corner is half its diameter.
struct tool {
    int number;
    real4 diameter, corner;
    int type;  // 1 mill, 3 drill
    const char* name;
};

// Used in turn by both generators, indexed by the tool change count modulo tool_count, so the
// ninth change is T1 again.
constexpr tool tools[] = {
    {1, {200000}, {0}, 1, "FLAT_20"},   {2, {120000}, {60000}, 1, "BALL_12"},
    {3, {100000}, {10000}, 1, "BULL_10"}, {4, {60000}, {30000}, 1, "BALL_6"},
    {5, {85000}, {0}, 3, "DRILL_8.5"}, {6, {40000}, {20000}, 1, "BALL_4"},
    {7, {160000}, {8000}, 1, "BULL_16"}, {8, {20000}, {10000}, 1, "BALL_2"},
};
constexpr int tool_count = sizeof tools / sizeof tools[0];

// The toolpath file, written through a large buffer.
std::FILE* open_buffered(const std::string& path) {
    // Text mode, so on Windows each newline reaches the file as CR LF.
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return nullptr;
    // setvbuf is called before any write to f, as the standard requires.
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    return f;
}

// On the disk before anything is timed: write-back going on meanwhile
// would disturb the measurements.
bool finish_file(std::FILE* f) {
    // Flushes the stdio buffer and then asks the system to commit the file; any earlier write
    // error, or either step failing, makes the result false, and the file is closed in every case.
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
#if defined(_WIN32)
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    std::fclose(f);
    return ok;
}

// A tool's definition (1013) and its change (1001).
void write_tool(writer& w, const tool& t) {
    // Apart from the table's diameter, corner, type, name and number, both records carry fixed
    // values; the reals are written with four decimals like every other field.
    const real4 zero{0};
    w.record(1013, 0, t.diameter, t.corner, 0, zero, zero, zero, zero, t.type);
    w.record(1001, t.name, 1, 0, t.number, t.number, t.number, 0, real4{20000000}, real4{5000000}, 0, zero, zero,
             zero, zero, zero, zero, 0, zero);
}

}  // namespace

// Writes exactly `records` records when the count is positive and none otherwise: every branch
// writes one record, and the two branches that write more are taken only when there is room left.
bool write_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts) {
    std::FILE* f = open_buffered(path);
    if (f == nullptr) return false;
    std::mt19937_64 random(seed);
    // A coordinate within +-limit ten-thousandths, moving by small steps.
    const auto step = [&random](std::int64_t& at, std::int64_t span, std::int64_t limit) {
        // Adds a step drawn from the 2*span+1 values -span..span, then clamps to +-limit. For X
        // this is at most 2.5 mm a move within +-150 mm, for Y the same step within +-100 mm, and
        // for Z 0.2 mm within +-60 mm.
        at += static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(2 * span + 1)) - span;
        if (at > limit) at = limit;
        if (at < -limit) at = -limit;
    };
    writer w(f);
    std::int64_t x = 0, y = 0, z = 0;
    const real4 feed{12000000};
    const real4 zero{0};
    // Tool blocks every few thousand records: about 40 tool changes in a 1M
    // file, the eight tools used in turn.
    const std::int64_t block = records / 40 > 2000 ? records / 40 : 2000;
    std::int64_t changes = 0;
    std::int64_t since_change = block;
    while (w.records < records) {
        // A tool block is five records (1013, 1001, 1000, 1003 and a rapid) and is started only
        // with more than 12 records left, so the count is never overshot. Since since_change
        // starts at block, the first pass writes one. For example, 1000000 records give a block of
        // 25000, while for 40000 records 40000/40 = 1000 is raised to the floor of 2000.
        if (since_change >= block && records - w.records > 12) {
            const tool& t = tools[changes % tool_count];
            write_tool(w, t);
            w.record(1000, t.name, 1, 0, t.number, t.number, t.number, 0, real4{20000000}, real4{5000000}, 0,
                     zero, zero, zero, zero, zero, zero, 0, zero);
            // This record and the rapid after it place the new tool at Z 50 over the current X and
            // Y.
            w.record(1003, real4{x}, real4{y}, real4{500000});
            w.record(0, 0, real4{x}, real4{y}, real4{500000}, feed);
            ++changes;
            since_change = 0;
            continue;
        }
        // kind picks the record: 0-69 a linear feed, 70-84 an arc, 85-89 a rapid to Z 25, 90-93 a
        // cycle point, 94-96 a point with a second depth, and one value each for 80, 1011 and the
        // 1012 with 1004 pair. The walk advances before every kind.
        const std::uint64_t kind = random() % 100;
        step(x, 25000, 1500000);
        step(y, 25000, 1000000);
        step(z, 2000, 600000);
        if (kind < 70) {
            w.record(1, 0, real4{x}, real4{y}, real4{-z}, feed);
        } else if (kind < 85) {
            const int direction = kind % 2 == 0 ? 2 : 3;
            // Even kinds give code 2 and odd kinds code 3; the centre is a fixed offset from the
            // end point.
            w.record(direction, 0, 0, real4{x}, real4{y}, real4{x - 12345}, real4{y + 6789}, real4{-z}, feed);
        } else if (kind < 90) {
            w.record(0, 0, real4{x}, real4{y}, real4{250000}, feed);
        } else if (kind < 94) {
            w.record(81, 0, real4{x}, real4{y}, real4{-z}, real4{10000}, real4{-z - 50000}, zero, zero, zero,
                     zero, zero, zero);
        } else if (kind < 97) {
            w.record(100, 0, real4{x}, real4{y}, real4{-z}, real4{-z - 20000});
        } else if (kind < 98) {
            w.record(80, 0, real4{x}, real4{y});
        } else if (kind < 99) {
            w.record(1011, 0, zero, zero, zero);
        } else {
            w.record(1012, 1, 2, 3);
            // The second record of this pair is left out when it would pass `records`.
            if (w.records < records) w.record(1004, 0, 0, 0);
        }
        ++since_change;
    }
    const bool ok = finish_file(f);
    facts.records = w.records;
    facts.tool_changes = changes;
    facts.bytes = w.bytes;
    return ok;
}

namespace {

// Millimetres to the ten-thousandths the writer takes.
real4 mm(double v) { return real4{static_cast<std::int64_t>(std::llround(v * 10000))}; }

}  // namespace

bool write_clean_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts) {
    std::FILE* f = open_buffered(path);
    if (f == nullptr) return false;
    std::mt19937_64 random(seed);
    // A real in [lo, hi) from the raw engine, the same on every platform.
    const auto uniform = [&random](double lo, double hi) {
        // The top 53 bits of a draw, scaled by 2 to the -53, give a fraction in [0, 1) with every
        // bit exact, so the value depends only on the engine, whose output sequence the standard
        // fixes.
        return lo + (hi - lo) * static_cast<double>(random() >> 11) * 0x1.0p-53;
    };
    writer w(f);
    const double sx = 300, sy = 200, depth = 50;
    const double safe = 5;  // rapids over the stock
    const real4 feed{12000000};
    const real4 zero{0};
    const auto rapid = [&](double x, double y, double z) { w.record(0, 0, mm(x), mm(y), mm(z), feed); };
    const auto line = [&](double x, double y, double z) { w.record(1, 0, mm(x), mm(y), mm(z), feed); };
    // Counterclockwise to (x, y) about (cx, cy).
    const auto arc = [&](double x, double y, double cx, double cy, double z) {
        w.record(3, 0, 0, mm(x), mm(y), mm(cx), mm(cy), mm(z), feed);
    };
    // Uses the same block rule as write_toolpath, but since_change counts the records of whole
    // operations. A tool change therefore comes only between operations, and the last operation
    // may run past `records`; facts.records gets the true count.
    const std::int64_t block = records / 40 > 2000 ? records / 40 : 2000;
    std::int64_t changes = 0, since_change = block;
    double at_x = 0, at_y = 0;
    const tool* current = nullptr;
    while (w.records < records) {
        if (since_change >= block && records - w.records > 12) {
            const tool& t = tools[changes % tool_count];
            write_tool(w, t);
            w.record(1003, mm(at_x), mm(at_y), mm(50));
            rapid(at_x, at_y, 50);
            current = &t;
            ++changes;
            since_change = 0;
        }
        const std::int64_t before = w.records;
        // The tool radius in millimetres: a diameter of 200000 ten-thousandths gives 10.
        const double r = static_cast<double>(current->diameter.ten_thousandths) / 20000;
        // BALL tools have a corner of half the diameter (60000 against 120000); flat and bull
        // tools do not, and go to the pockets below.
        const bool ball = current->corner.ten_thousandths * 2 == current->diameter.ten_thousandths;
        if (current->type == 3) {
            // A row of holes, 2 to 14 deep, by cycle points; now and then a
            // point with a second depth.
            const double y = uniform(r + 5, sy - r - 5), x0 = uniform(r + 5, sx / 2);
            // 3 to 12 holes, spaced at most three radii apart and narrowed so that the row ends
            // before the far side.
            const int holes = 3 + static_cast<int>(random() % 10);
            const double pitch = std::min(3 * r, (sx - r - 5 - x0) / holes);
            rapid(x0, y, safe);
            // When even that spacing is not more than a diameter, no hole is written and only the
            // first rapid remains.
            for (int k = 0; k < holes && pitch > 2 * r; ++k) {
                const double x = x0 + k * pitch, z = -uniform(2, 14);
                rapid(x, y, safe);
                // Every fourth hole is a point with a second depth 1 below the first; the others
                // are 81 cycle points carrying 1 and z - 0.5.
                if (k % 4 == 3)
                    w.record(100, 0, mm(x), mm(y), mm(z), mm(z - 1));
                else
                    w.record(81, 0, mm(x), mm(y), mm(z), mm(1), mm(z - 0.5), zero, zero, zero, zero, zero, zero);
                at_x = x, at_y = y;
            }
        } else if (ball) {
            // A wavy surface 1 to 7 under the top, in passes 0.4 diameters
            // apart along X, each ended by a rapid up and over.
            const double w_x = uniform(20, 80), w_y = uniform(10, 40);
            const double x0 = uniform(r, sx - r - w_x), y0 = uniform(r, sy - r - w_y);
            // Passes are 0.8 radii (0.4 diameters) apart in Y.
            const double step = 0.4 * 2 * r;
            const auto surface = [](double x, double y) {
                return -4 - 3 * std::sin(x / 17) * std::cos(y / 13);
            };
            // Each pass is points+1 feeds at 2 mm in X, on a surface that lies between Z -7 and
            // -1.
            const int points = static_cast<int>(w_x / 2);
            // Passes stop at the far edge, or once the operation has written 4000 records; the
            // test comes before each pass, so the last pass may go past 4000.
            for (double y = y0; y <= y0 + w_y && w.records - before < 4000; y += step) {
                rapid(x0, y, safe);
                rapid(x0, y, 1);
                for (int k = 0; k <= points; ++k) line(x0 + 2 * k, y, surface(x0 + 2 * k, y));
                rapid(x0 + 2 * points, y, safe);
                at_x = x0 + 2 * points, at_y = y;
            }
        } else if (random() % 3 != 0) {
            // A rectangular pocket, 2 deep a level: zigzag lines 0.6
            // diameters apart, then the outline; into each level from 1 above
            // the last.
            const double w_x = uniform(4 * r, 90), w_y = uniform(4 * r, 60);
            const double x0 = uniform(r + 2, sx - r - 2 - w_x), y0 = uniform(r + 2, sy - r - 2 - w_y);
            const double x1 = x0 + w_x, y1 = y0 + w_y, step = 0.6 * 2 * r;
            // The depth lies in [2, 20); the levels go down 2 at a time to it.
            const double bottom = -uniform(2, 20);
            rapid(x0, y0, safe);
            double last = 0;
            // The last level is clamped to the bottom, and last equal to the bottom ends the loop:
            // for a bottom of -5 the levels are -2, -4 and -5.
            for (double z = -2; last > bottom; z -= 2) {
                z = std::max(z, bottom);
                // The first level is entered from Z 1 and each later one from 1 above the level
                // before, so the descent into the stock is always the feed that follows.
                rapid(x0, y0, last + 1);
                line(x0, y0, z);
                bool forward = true;
                for (double y = y0; y < y1; y += step) {
                    line(forward ? x1 : x0, y, z);
                    line(forward ? x1 : x0, std::min(y + step, y1), z);
                    forward = !forward;
                }
                line(forward ? x1 : x0, y1, z);
                line(x0, y1, z);
                line(x0, y0, z);
                line(x1, y0, z);
                line(x1, y1, z);
                line(x0, y1, z);
                rapid(x0, y1, safe);
                rapid(x0, y0, safe);
                last = z;
            }
            at_x = x0, at_y = y0;
        } else {
            // A round pocket: a helix down a turn a level, then full circles
            // outward.
            const double radius = uniform(2 * r, 40);
            const double cx = uniform(radius + 2, sx - radius - 2), cy = uniform(radius + 2, sy - radius - 2);
            // Rings are 1.2 radii apart; inner is the radius of the start ring, and radius - r is
            // the ring at which the tool's edge touches the wall.
            const double step = 0.6 * 2 * r, inner = std::min(0.5 * r, radius - r);
            const double bottom = -uniform(2, 16);
            rapid(cx + inner, cy, safe);
            double last = 0;
            for (double z = -2; last > bottom; z -= 2) {
                z = std::max(z, bottom);
                rapid(cx + inner, cy, last + 1);
                line(cx + inner, cy, last);
                // An arc from the start point back to itself at a lower Z is a full turn down from
                // last to z; the second arc is a full circle at z.
                arc(cx + inner, cy, cx, cy, z);  // the helix
                arc(cx + inner, cy, cx, cy, z);
                // The bound radius - r + step lets one ring past the wall be tried, and the min
                // clamps it, so when rings are written the last one is at the wall.
                for (double rr = inner + step; rr < radius - r + step; rr += step) {
                    const double ring = std::min(rr, radius - r);
                    line(cx + ring, cy, z);
                    arc(cx + ring, cy, cx, cy, z);
                }
                rapid(cx + radius - r, cy, safe);
                rapid(cx + inner, cy, safe);
                last = z;
            }
            at_x = cx + inner, at_y = cy;
        }
        // Each operation ends at the safe height over its last point, which is where the next
        // operation or tool block starts.
        rapid(at_x, at_y, safe);
        // Counts only the operation's own records; any tool block was written before `before` was
        // taken.
        since_change += w.records - before;
    }
    const bool ok = finish_file(f);
    facts.records = w.records;
    facts.tool_changes = changes;
    facts.bytes = w.bytes;
    // The stock the clean moves were laid out in: 300 by 200, with its top at Z 0 and its bottom
    // at -50.
    facts.stock_lower[0] = 0, facts.stock_lower[1] = 0, facts.stock_lower[2] = -depth;
    facts.stock_size[0] = sx, facts.stock_size[1] = sy, facts.stock_size[2] = depth;
    return ok;
}

}  // namespace zorb_bench
