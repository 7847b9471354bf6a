#include "nci_generator.hpp"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <random>

namespace zorb_bench {

namespace {

// Four decimals, the way posts write them: "-12.3456", "0.2500".
struct real4 {
    std::int64_t ten_thousandths;
};

int put(char* at, real4 v) {
    const std::int64_t a = v.ten_thousandths < 0 ? -v.ten_thousandths : v.ten_thousandths;
    return std::sprintf(at, "%s%" PRId64 ".%04" PRId64, v.ten_thousandths < 0 ? "-" : "", a / 10000, a % 10000);
}

class writer {
public:
    explicit writer(std::FILE* f) : f_(f) {}
    // One record: the code line, then the fields joined by blanks.
    template <class... T>
    void record(int code, const T&... fields) {
        char line[512];
        int n = std::sprintf(line, "%d\n", code);
        bool first = true;
        ((n += field(line + n, fields, first)), ...);
        line[n++] = '\n';
        bytes += n;  // on Windows text mode adds a CR per line
        std::fwrite(line, 1, static_cast<std::size_t>(n), f_);
        ++records;
    }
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

struct tool {
    int number;
    real4 diameter, corner;
    int type;  // 1 mill, 3 drill
    const char* name;
};

constexpr tool tools[] = {
    {1, {200000}, {0}, 1, "FLAT_20"},   {2, {120000}, {60000}, 1, "BALL_12"},
    {3, {100000}, {10000}, 1, "BULL_10"}, {4, {60000}, {30000}, 1, "BALL_6"},
    {5, {85000}, {0}, 3, "DRILL_8.5"}, {6, {40000}, {20000}, 1, "BALL_4"},
    {7, {160000}, {8000}, 1, "BULL_16"}, {8, {20000}, {10000}, 1, "BALL_2"},
};
constexpr int tool_count = sizeof tools / sizeof tools[0];

}  // namespace

bool write_toolpath(const std::string& path, std::int64_t records, std::uint64_t seed, toolpath_facts& facts) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::mt19937_64 random(seed);
    // A coordinate within +-limit ten-thousandths, moving by small steps.
    const auto step = [&random](std::int64_t& at, std::int64_t span, std::int64_t limit) {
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
        if (since_change >= block && records - w.records > 12) {
            const tool& t = tools[changes % tool_count];
            w.record(1013, 0, t.diameter, t.corner, 0, zero, zero, zero, zero, t.type);
            w.record(1001, t.name, 1, 0, t.number, t.number, t.number, 0, real4{20000000}, real4{5000000}, 0, zero,
                     zero, zero, zero, zero, zero, 0, zero);
            w.record(1000, t.name, 1, 0, t.number, t.number, t.number, 0, real4{20000000}, real4{5000000}, 0,
                     zero, zero, zero, zero, zero, zero, 0, zero);
            w.record(1003, real4{x}, real4{y}, real4{500000});
            w.record(0, 0, real4{x}, real4{y}, real4{500000}, feed);
            ++changes;
            since_change = 0;
            continue;
        }
        const std::uint64_t kind = random() % 100;
        step(x, 25000, 1500000);
        step(y, 25000, 1000000);
        step(z, 2000, 600000);
        if (kind < 70) {
            w.record(1, 0, real4{x}, real4{y}, real4{-z}, feed);
        } else if (kind < 85) {
            const int direction = kind % 2 == 0 ? 2 : 3;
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
            if (w.records < records) w.record(1004, 0, 0, 0);
        }
        ++since_change;
    }
    // On the disk before anything is timed: write-back going on meanwhile
    // would disturb the measurements.
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
#if defined(_WIN32)
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    std::fclose(f);
    facts.records = w.records;
    facts.tool_changes = changes;
    facts.bytes = w.bytes;
    return ok;
}

}  // namespace zorb_bench
