// The stand-in Qiro's material removal on large toolpaths: moves cut a
// second and the memory it holds. The generated toolpath (the same one as
// toolpath_bench's) is read in blocks of records with the stand-in's own
// reader and streamed through one height field over the toolpath's box, as
// "Box from toolpath" would set it; each tool is cut with the shape its
// tool definition gives. Prints, for each size, the median over the
// repetitions of the cut alone and of reading plus cut, in moves a second
// by the wall clock and by CPU time, and the peak memory: the heap held at
// once (the height field, one block of records) and the process's peak
// resident memory after that size's runs.
//
//   cut_bench [--dir DIR] [--reps N] [--resolution WORD] [RECORDS...]   default 1000000 4000000, FINE
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cutting.hpp"
#include "nci_generator.hpp"
#include "process_stats.hpp"

namespace {

namespace fs = std::filesystem;
namespace zv = zorb::verifier;
using clock_type = std::chrono::steady_clock;

constexpr std::uint64_t seed = 20261212;
constexpr std::size_t block_records = 10000;

#if defined(_WIN32)
constexpr const char* platform = "Windows (i686 MinGW build)";
#else
constexpr const char* platform = "native";
#endif

// Blocks of whole records, each read by the stand-in's toolpath reader; the
// first move of a block starts where the last block ended.
class Block_reader {
public:
    explicit Block_reader(const std::string& path) : in_(path, std::ios::binary) {}
    bool next(zv::Toolpath& path) {
        bytes_.clear();
        std::size_t lines = 0;
        while (lines < 2 * block_records && std::getline(in_, line_)) {
            bytes_ += line_;
            bytes_ += '\n';
            ++lines;
        }
        if (lines == 0) return false;
        zv::Findings ignored;
        path = zv::read_toolpath(bytes_, "BIG.NCI", ignored);
        if (started_ && !path.moves.empty()) {
            path.moves.front().from = at_;
            path.moves.front().has_from = true;
        }
        if (!path.moves.empty()) {
            at_ = path.moves.back().to;
            started_ = true;
        }
        return true;
    }

private:
    std::ifstream in_;
    std::string bytes_, line_;
    std::array<double, 3> at_{};
    bool started_ = false;
};

// The generator's tools as their definitions give them: type 3 a drill
// (118-degree point), else a ball, flat or bull by the corner radius.
zv::Cutter cutter_of_change(const zv::Tool_change& change) {
    zv::Setup_tool tool;
    tool.diameter = change.diameter;
    tool.corner_radius = change.corner_radius;
    tool.type = zv::expected_shape(change);
    tool.point_angle = 118;
    tool.has_point_angle = true;
    zv::Cutter cutter;
    zv::cutter_of(tool, cutter);
    return cutter;
}

// The box of the cutting moves' ends, widened by the largest tool radius,
// and the area the moves sweep (what sets the least cell size).
zv::Stock box_of(const std::string& path, double& swept) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    double radius = 0, largest = 0;
    swept = 0;
    Block_reader reader(path);
    zv::Toolpath block;
    while (reader.next(block)) {
        std::size_t next_change = 0;
        for (const zv::Move& m : block.moves) {
            while (next_change < block.tools.size() && block.tools[next_change].line < m.line) {
                radius = block.tools[next_change++].diameter / 2;
                largest = std::max(largest, radius);
            }
            if (radius > 0) swept += zv::swept_area(m, radius);
            if (m.kind == zv::Move::rapid) continue;
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], m.to[a]), hi[a] = std::max(hi[a], m.to[a]);
        }
    }
    radius = largest;
    zv::Stock stock;
    stock.shape = "BOX";
    stock.sized = true;
    for (int a = 0; a < 2; ++a) stock.lower[a] = lo[a] - radius, stock.size[a] = hi[a] - lo[a] + 2 * radius;
    stock.lower[2] = lo[2];
    stock.size[2] = hi[2] - lo[2];
    return stock;
}

struct Run {
    double cut_wall = 0, cut_cpu = 0, all_wall = 0, all_cpu = 0;
    long moves = 0, crashes = 0, air = 0;
    double removed = 0;
};

Run cut_once(const std::string& path, const zv::Stock& stock, double cell) {
    Run run;
    const double cpu_start = zorb_bench::process_cpu_seconds();
    const auto start = clock_type::now();
    zv::Toolpath_cut cut(stock, cell);
    std::vector<zv::Cutter> cutters;
    Block_reader reader(path);
    zv::Toolpath block;
    while (reader.next(block)) {
        const double block_cpu = zorb_bench::process_cpu_seconds();
        const auto block_start = clock_type::now();
        std::size_t next_change = 0;
        for (const zv::Move& move : block.moves) {
            while (next_change < block.tools.size() && block.tools[next_change].line < move.line) {
                cutters.assign(1, cutter_of_change(block.tools[next_change]));
                cut.set_tool(&cutters[0], static_cast<std::uint8_t>(block.tools[next_change].number));
                ++next_change;
            }
            cut.cut(move);
        }
        run.cut_wall += std::chrono::duration<double>(clock_type::now() - block_start).count();
        run.cut_cpu += zorb_bench::process_cpu_seconds() - block_cpu;
        run.moves += static_cast<long>(block.moves.size());
    }
    run.all_wall = std::chrono::duration<double>(clock_type::now() - start).count();
    run.all_cpu = zorb_bench::process_cpu_seconds() - cpu_start;
    run.crashes = cut.crashes.count;
    run.air = cut.air.count;
    run.removed = cut.removed;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = (fs::temp_directory_path() / "zorb_cut_bench").string();
    std::string resolution = "FINE";
    int reps = 3;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) {
            directory = argv[++i];
        } else if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--resolution" && i + 1 < argc) {
            resolution = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            sizes.push_back(std::atoll(a.c_str()));
        } else {
            std::fputs("usage: cut_bench [--dir DIR] [--reps N] [--resolution WORD] [RECORDS...]\n", stderr);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000000, 4000000};
    fs::create_directories(directory);

    std::printf("material removal of the stand-in Qiro, %s; QiroRes %s; median of %d\n", platform,
                resolution.c_str(), reps);
    std::printf("%9s %9s %8s %13s %9s %12s %12s %12s %12s %11s %13s\n", "records", "moves", "file MB", "grid",
                "cell", "cut/s wall", "cut/s CPU", "all/s wall", "all/s CPU", "heap peak", "process peak");
    for (const long long records : sizes) {
        const std::string path = (fs::path(directory) / ("CUT" + std::to_string(records) + ".NCI")).string();
        zorb_bench::toolpath_facts facts;
        if (!zorb_bench::write_toolpath(path, records, seed, facts)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;
        double swept = 0;
        const zv::Stock stock = box_of(path, swept);
        const double cell = zv::cell_size_for(resolution, std::max(stock.size[0], stock.size[1]),
                                              std::min(stock.size[0], stock.size[1]), zv::max_cells, swept);
        const zv::Height_field grid(stock, cell);

        zorb_bench::reset_heap_peak();
        const std::size_t heap_before = zorb_bench::heap_in_use();
        std::vector<double> cut_wall, cut_cpu, all_wall, all_cpu;
        Run run;
        for (int r = 0; r < reps; ++r) {
            run = cut_once(path, stock, cell);
            const double moves = static_cast<double>(run.moves);
            cut_wall.push_back(moves / run.cut_wall);
            cut_cpu.push_back(moves / std::max(run.cut_cpu, 1e-9));
            all_wall.push_back(moves / run.all_wall);
            all_cpu.push_back(moves / std::max(run.all_cpu, 1e-9));
        }
        const std::size_t heap_peak = zorb_bench::heap_peak() - heap_before;
        std::printf("%9lld %9ld %8.1f %6d x %-6d %9.4f %12.0f %12.0f %12.0f %12.0f %7zu KiB %9zu KiB\n", records,
                    run.moves, megabytes, grid.columns(), grid.rows(), grid.cell_x(), median(cut_wall),
                    median(cut_cpu), median(all_wall), median(all_cpu), heap_peak / 1024,
                    zorb_bench::process_peak_kib());
        std::printf("%9s stock %.1f x %.1f x %.1f; swept %.3g square units, so cells of at least %.4f; removed "
                    "%.1f; %ld rapid(s) through material; %ld cutting move(s) in air\n",
                    "", stock.size[0], stock.size[1], stock.size[2], swept, std::sqrt(swept / zv::max_visits),
                    run.removed, run.crashes, run.air);
        fs::remove(path);
    }
    std::printf("cut/s: moves a second of the cut alone; all/s: reading the blocks and cutting. heap peak: the most "
                "held on the heap at once (the height field and one block of %zu records); process peak: the "
                "peak resident memory after that size\n",
                block_records);

    return 0;
}
