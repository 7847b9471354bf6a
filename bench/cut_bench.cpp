// The whole stand-in Qiro on large toolpaths: a job directory with a
// generated toolpath, a setup file with its tools and its stock, checked,
// cut and drawn as WQIRO.EXE does (both passes over the file with the
// stand-in's own reader). Two jobs at each size: the random toolpath of
// toolpath_bench (its moves wander through the stock: thousands of crashes,
// the stock the box of its feed moves), and a clean job (pockets, round
// pockets, a ball finish, drilled holes, no crash: the path a real job
// takes). Prints, for each, records a second by the wall clock and by CPU
// time, and the peak memory: the heap held at once during the run and the
// process's peak resident memory after it; the size of the plan-view SVG;
// and the report's lines of the cut. Memory flat from the smallest size to
// the largest shows that nothing held grows with the file.
//
//   cut_bench [--dir DIR] [--reps N] [--resolution WORD] [--job random|clean|both] [RECORDS...]
//   default 100000 1000000 4000000, FINE, both
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "cutting.hpp"
#include "nci_generator.hpp"
#include "process_stats.hpp"
#include "verifier.hpp"

namespace {

namespace fs = std::filesystem;
namespace zv = zorb::verifier;
using clock_type = std::chrono::steady_clock;

constexpr std::uint64_t seed = 20261212;

#if defined(_WIN32)
constexpr const char* platform = "Windows (i686 MinGW build)";
#else
constexpr const char* platform = "native";
#endif

bool write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string four(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The box of the moves' ends, widened by the largest tool radius (10), as
// "Box from toolpath" would set it; read with the stand-in's reader.
zv::Stock box_of(const fs::path& nci) {
    std::ifstream in(nci, std::ios::binary);
    zv::Toolpath_reader reader(in, "BIG.NCI");
    zv::Toolpath_reader::Record record;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    while (reader.next(record)) {
        if (record.kind != zv::Toolpath_reader::Record::move_record || record.move.kind == zv::Move::rapid) continue;
        for (int a = 0; a < 3; ++a)
            lo[a] = std::min(lo[a], record.move.to[a]), hi[a] = std::max(hi[a], record.move.to[a]);
    }
    zv::Stock stock;
    for (int a = 0; a < 2; ++a) stock.lower[a] = lo[a] - 10, stock.size[a] = hi[a] - lo[a] + 20;
    stock.lower[2] = lo[2];
    stock.size[2] = hi[2] - lo[2];
    return stock;
}

// CONFIG.INI and TEMP\BIG.STP for the generated toolpath in C:\JOBS.
bool write_job(const fs::path& verifier, const zv::Stock& s, const std::string& resolution, std::int64_t changes) {
    // The typical job's CONFIG.INI, naming this job and the resolution.
    std::ifstream in(ZORB_CONFIG_FIXTURE, std::ios::binary);
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"PART1.RVP", "BIG.RVP"},
                                   {"QiroRes = MEDIUM", "QiroRes = " + resolution}}) {
        const std::size_t at = config.find(from);
        if (at == std::string::npos) return false;
        config.replace(at, from.size(), to);
    }
    std::string setup = ";*SETUP FILE  (v2.0, April 1994)\n\n[SETUP]\nControl = D:\\QIRO\\WQIRO\\CONTROLS\\NCI.MCF\n"
                        "Units = MILLIMETERS\n\n[STOCK]\nSTOCK=BOX xyz0=[" +
                        four(s.lower[0]) + "," + four(s.lower[1]) + "," + four(s.lower[2]) + "] Lengths=[" +
                        four(s.size[0]) + "," + four(s.size[1]) + "," + four(s.size[2]) + "] \n\n[TOOLS]\n";
    // A line for each tool change: the generator's eight tools in turn; the
    // drill has a 118-degree point.
    static const char* const tools[] = {
        "Tool=T1 Type=FLAT D=20.0000 H=60.0000 Shank_D=20.0000 Shank_H=40.0000 \n",
        "Tool=T2 Type=BALL D=12.0000 H=36.0000 Shank_D=12.0000 Shank_H=24.0000 \n",
        "Tool=T3 Type=BULL D=10.0000 Corner_r=1.0000 H=30.0000 Shank_D=10.0000 Shank_H=20.0000 \n",
        "Tool=T4 Type=BALL D=6.0000 H=18.0000 Shank_D=6.0000 Shank_H=12.0000 \n",
        "Tool=T5 Type=DRILL D=8.5000 Alpha=62.0000 H=25.5000 Shank_D=8.5000 Shank_H=17.0000 \n",
        "Tool=T6 Type=BALL D=4.0000 H=12.0000 Shank_D=4.0000 Shank_H=8.0000 \n",
        "Tool=T7 Type=BULL D=16.0000 Corner_r=0.8000 H=48.0000 Shank_D=16.0000 Shank_H=32.0000 \n",
        "Tool=T8 Type=BALL D=2.0000 H=6.0000 Shank_D=2.0000 Shank_H=4.0000 \n"};
    for (std::int64_t k = 0; k < changes; ++k) setup += tools[k % 8];
    return write_text(verifier / "SYSTEM" / "CONFIG.INI", config) && write_text(verifier / "TEMP" / "BIG.STP", setup);
}

struct Run {
    double wall = 0, cpu = 0;
    std::size_t svg = 0, png = 0;
    std::string simulation;  // the report's cut lines
};

Run verify_once(const zv::Directory& dir) {
    Run run;
    const double cpu_start = zorb_bench::process_cpu_seconds();
    const auto start = clock_type::now();
    const zv::Verdict verdict = zv::verify_directory(dir);
    zv::write_reports(dir, verdict);
    run.wall = std::chrono::duration<double>(clock_type::now() - start).count();
    run.cpu = zorb_bench::process_cpu_seconds() - cpu_start;
    run.svg = verdict.svg.size();
    if (verdict.job.empty())
        run.simulation = "  no job: " + (verdict.findings.problems.empty() ? "?" : verdict.findings.problems.back()) + "\n";
    run.png = verdict.png.size();
    for (const char* key : {"simulation: ", "removed: ", "air: "}) {
        const std::size_t at = verdict.report.find(key);
        if (at != std::string::npos) run.simulation += "  " + verdict.report.substr(at, verdict.report.find('\n', at) - at + 1);
    }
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
    std::string jobs = "both";
    int reps = 1;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) {
            directory = argv[++i];
        } else if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--resolution" && i + 1 < argc) {
            resolution = argv[++i];
        } else if (a == "--job" && i + 1 < argc) {
            jobs = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            sizes.push_back(std::atoll(a.c_str()));
        } else {
            std::fputs("usage: cut_bench [--dir DIR] [--reps N] [--resolution WORD] [--job random|clean|both] "
                       "[RECORDS...]\n",
                       stderr);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {100000, 1000000, 4000000};
    const fs::path root = directory;
    const fs::path verifier = root / "QIRO" / "WQIRO";
    for (const char* sub : {"SYSTEM", "TEMP", "CONTROLS"}) fs::create_directories(verifier / sub);
    fs::create_directories(root / "JOBS");
    const zv::Directory dir{verifier, "D:\\QIRO\\WQIRO", [root](const std::string& path) {
                                if (path.rfind("C:\\JOBS\\", 0) != 0) return fs::path();
                                return root / "JOBS" / path.substr(8);
                            }};

    std::printf("the whole stand-in Qiro (checks, cut, pictures), %s; QiroRes %s; median of %d\n", platform,
                resolution.c_str(), reps);
    std::printf("%-7s %9s %8s %14s %14s %11s %13s %9s\n", "job", "records", "file MB", "rec/s wall", "rec/s CPU",
                "heap peak", "process peak", "SVG KB");
    for (const long long records : sizes) {
        for (const char* job : {"random", "clean"}) {
            if (jobs != "both" && jobs != job) continue;
            const bool clean = std::string(job) == "clean";
            const fs::path nci = root / "JOBS" / "BIG.NCI";
            zorb_bench::toolpath_facts facts;
            const bool written = clean ? zorb_bench::write_clean_toolpath(nci.string(), records, seed, facts)
                                       : zorb_bench::write_toolpath(nci.string(), records, seed, facts);
            zv::Stock stock;
            if (clean) {
                for (int a = 0; a < 3; ++a) stock.lower[a] = facts.stock_lower[a], stock.size[a] = facts.stock_size[a];
            } else if (written) {
                stock = box_of(nci);
            }
            if (!written || !write_job(verifier, stock, resolution, facts.tool_changes)) {
                std::fprintf(stderr, "cannot write the job in %s\n", directory.c_str());
                return 1;
            }
            const double megabytes = static_cast<double>(fs::file_size(nci)) / 1e6;
            const double count = static_cast<double>(facts.records);
            zorb_bench::reset_heap_peak();
            const std::size_t heap_before = zorb_bench::heap_in_use();
            std::vector<double> wall, cpu;
            Run run;
            for (int r = 0; r < reps; ++r) {
                run = verify_once(dir);
                wall.push_back(count / run.wall);
                cpu.push_back(count / std::max(run.cpu, 1e-9));
            }
            const std::size_t heap_peak = zorb_bench::heap_peak() - heap_before;
            std::printf("%-7s %9lld %8.1f %14.0f %14.0f %7zu KiB %9zu KiB %9.1f\n", job,
                        static_cast<long long>(facts.records), megabytes, median(wall), median(cpu), heap_peak / 1024,
                        zorb_bench::process_peak_kib(), static_cast<double>(run.svg) / 1e3);
            std::printf("%s", run.simulation.c_str());
            std::fflush(stdout);
        }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    std::printf("rec/s: records a second of the whole run (both passes, the report and the pictures written). heap "
                "peak: the most held on the heap at once during the runs of that job and size; process peak: the "
                "peak resident memory after them\n");
    return 0;
}
