// The cost of reading a large toolpath, against its floor: a bare pass that
// only reads every line of the same file with the host's fgets. For each file
// size it times, repetitions interleaved, the bare pass, the measurement
// (fit_stock_to_toolpath), the job build's scan (scan_toolpath) and the whole
// job build, and prints for each the median of its ratios to the bare pass
// of the same repetition; then the plug-in's peak memory at each size. The
// host services are the C library's own (tools/direct_host): natively glibc,
// built for Windows the Windows runtime.
//
//   toolpath_bench [--dir DIR] [--reps N] [RECORDS...]   default 1000000 4000000
//   toolpath_bench --write FILE RECORDS                   only write a toolpath
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "job/job_settings.hpp"
#include "direct_host.hpp"
#include "host/services.hpp"
#include "nci_generator.hpp"
#include "process_stats.hpp"
#include "toolpath/nci_fit.hpp"
#include "toolpath/toolpath_scan.hpp"
#include "run/job_build.hpp"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr std::uint64_t seed = 20261212;

#if defined(_WIN32)
constexpr const char* platform = "Windows (i686 MinGW build, Windows runtime)";
constexpr char separator = '\\';
#else
constexpr const char* platform = "native (glibc)";
constexpr char separator = '/';
#endif

// The floor: every line with the host's fgets into the fit reader's buffer.
long bare_pass(const std::string& path) {
    std::FILE* f = zorb::host::fopen(path.c_str(), "r");
    if (f == nullptr) return -1;
    char line[zorb::nci_fit_line_size];
    long lines = 0;
    while (zorb::host::fgets(line, static_cast<int>(sizeof line), f) != nullptr) ++lines;
    zorb::host::fclose(f);
    return lines;
}

bool fit(const std::string& path, zorb::job_settings& record) {
    zorb::nci_fit_reader() = {};
    record = {};
    const auto fitted = zorb::fit_stock_to_toolpath(record, path.c_str());
    return fitted && *fitted;
}

bool scan(const std::string& path) {
    zorb::reset_toolpath_scan(1);
    return static_cast<bool>(zorb::scan_toolpath(path.c_str()));
}

// The whole job build of a verification run (build_job), in the current
// directory, which holds TEMP and SYSTEM as the verifier's directory does.
int job_build(const std::string& path) {
    zorb::direct_host::set_nci_name(path.c_str());
    return zorb::build_job(zorb::identify_chosen_file(path.c_str())) ? 0 : 1;
}

double seconds_of(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Wall-clock and CPU seconds of each run of one reader.
struct samples {
    std::vector<double> wall, cpu;
};

template <class F>
void timed(samples& into, F&& f) {
    const double cpu_start = zorb_bench::process_cpu_seconds();
    const auto start = clock_type::now();
    f();
    into.wall.push_back(seconds_of(clock_type::now() - start));
    into.cpu.push_back(zorb_bench::process_cpu_seconds() - cpu_start);
}

// The bare pass's median seconds, and for each reader the median of its
// ratios to the bare pass of the same repetition (pairs taken close together
// in time keep the ratio when the machine's speed drifts).
struct medians {
    double bare = 0, fit = 0, scan = 0, job = 0;
};

medians of(const std::vector<double>& bare, const std::vector<double>& fit, const std::vector<double>& scan,
           const std::vector<double>& job) {
    std::vector<double> fit_ratio, scan_ratio, job_ratio;
    for (std::size_t i = 0; i < bare.size(); ++i) {
        fit_ratio.push_back(fit[i] / bare[i]);
        scan_ratio.push_back(scan[i] / bare[i]);
        job_ratio.push_back(job[i] / bare[i]);
    }
    return {median(bare), median(fit_ratio), median(scan_ratio), median(job_ratio)};
}

struct size_result {
    std::int64_t records = 0;
    double megabytes = 0;
    medians wall, cpu;
    std::size_t heap_peak = 0;                    // bytes the readers held at their peak
    std::size_t process_peak_kib = 0;             // after this size's runs
    bool results_ok = false;
};

size_result measure(const std::string& directory, std::int64_t records, int reps) {
    size_result r;
    r.records = records;
    const std::string path = directory + "NCI" + std::to_string(records) + ".NCI";
    zorb_bench::toolpath_facts facts;
    if (!zorb_bench::write_toolpath(path, records, seed, facts)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    r.megabytes = static_cast<double>(fs::file_size(path)) / 1e6;

    samples bare, fits, scans, jobs;
    for (samples* v : {&bare, &fits, &scans, &jobs}) {
        v->wall.reserve(static_cast<std::size_t>(reps));
        v->cpu.reserve(static_cast<std::size_t>(reps));
    }
    zorb_bench::reset_heap_peak();
    const std::size_t heap_before = zorb_bench::heap_in_use();

    // One untimed round warms the page cache and checks what the readers found.
    zorb::job_settings record{};
    const long lines = bare_pass(path);
    const bool valid = fit(path, record);
    const bool scanned = scan(path);
    const zorb::scan_state& s = zorb::scan_results();
    const int built = job_build(path);
    r.results_ok = lines == 2 * facts.records && valid && scanned && built == 0 &&
                   s.tool_count == std::min<std::int64_t>(facts.tool_changes, zorb::scan_tool_capacity) &&
                   s.first_position_set && record.x_min < record.x_max;
    std::printf("  %lld records, %.1f MB: %ld lines; box X %.4f..%.4f Y %.4f..%.4f Z %.4f..%.4f; "
                "%d tools, first position (%.4f, %.4f)%s\n",
                static_cast<long long>(records), r.megabytes, lines, record.x_min, record.x_max, record.y_min,
                record.y_max, record.z_bottom, record.z_top, s.tool_count, static_cast<double>(s.first_x),
                static_cast<double>(s.first_y), r.results_ok ? "" : "  <-- UNEXPECTED");

    for (int i = 0; i < reps; ++i) {
        timed(bare, [&] { bare_pass(path); });
        timed(fits, [&] { fit(path, record); });
        timed(scans, [&] { scan(path); });
        timed(jobs, [&] { job_build(path); });
    }
    r.heap_peak = zorb_bench::heap_peak() - heap_before;
    r.process_peak_kib = zorb_bench::process_peak_kib();
    r.wall = of(bare.wall, fits.wall, scans.wall, jobs.wall);
    r.cpu = of(bare.cpu, fits.cpu, scans.cpu, jobs.cpu);
    fs::remove(path);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::string directory = (fs::temp_directory_path() / "zorb_bench").string();
    int reps = 9;
    std::vector<std::int64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--write" && i + 2 < argc) {
            zorb_bench::toolpath_facts facts;
            const bool ok = zorb_bench::write_toolpath(argv[i + 1], std::atoll(argv[i + 2]), seed, facts);
            std::printf("%s: %lld records, %lld tool changes\n", argv[i + 1], static_cast<long long>(facts.records),
                        static_cast<long long>(facts.tool_changes));
            return ok ? 0 : 1;
        } else if (a == "--dir" && i + 1 < argc) {
            directory = argv[++i];
        } else if (a == "--reps" && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (a[0] != '-') {
            sizes.push_back(std::atoll(a.c_str()));
        } else {
            std::fputs("usage: toolpath_bench [--dir DIR] [--reps N] [RECORDS...] | --write FILE RECORDS\n", stderr);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000000, 4000000};

    zorb::direct_host::bind_services();
    // The job build writes TEMP\<job>.STP and SYSTEM\CONFIG.INI below the
    // current directory, as it does in the verifier's directory.
    fs::create_directories(fs::path(directory) / "TEMP");
    fs::create_directories(fs::path(directory) / "SYSTEM");
    fs::current_path(directory);
    if (directory.back() != separator && directory.back() != '/') directory += separator;

    std::printf("NCI readers against a bare fgets pass, %s; median of %d\n", platform, reps);
    {  // a first job build, as a session's first run
        const std::string tiny = directory + "TINY.NCI";
        zorb_bench::toolpath_facts facts;
        zorb_bench::write_toolpath(tiny, 100, seed, facts);
        job_build(tiny);
        fs::remove(tiny);
    }
    std::vector<size_result> results;
    results.reserve(sizes.size());
    for (const std::int64_t n : sizes) results.push_back(measure(directory, n, reps));

    bool all_ok = true;
    for (const size_result& r : results) all_ok = all_ok && r.results_ok;
    const auto table = [&results](const char* title, medians size_result::*which) {
        std::printf("\n%s\n%10s %9s %9s %8s %8s %10s %11s %13s\n", title, "records", "file MB", "bare s", "fit",
                    "scan", "job build", "heap peak", "process peak");
        for (const size_result& r : results) {
            const medians& m = r.*which;
            std::printf("%10lld %9.1f %9.3f %7.2fx %7.2fx %9.2fx %9zu B %9zu KiB\n",
                        static_cast<long long>(r.records), r.megabytes, m.bare, m.fit, m.scan, m.job, r.heap_peak,
                        r.process_peak_kib);
        }
    };
    table("wall clock (median of each repetition's ratio):", &size_result::wall);
    table("CPU time of the process (median of each repetition's ratio; what other processes take is not in it):",
          &size_result::cpu);
    std::printf("heap peak: the most the readers and the job build held on the heap at once; process "
                "peak: the process's peak resident memory after that size's runs\n");
    std::printf("targets: fit <= 2.00x, scan <= 1.50x, job build <= 2.00x; the same peak memory at every size\n");
    return all_ok ? 0 : 1;
}
