// How the two NCI readers scale: the cost per record of a large toolpath
// against a small one. Both read line by line with fixed buffers, so the
// ratios should stay near 1; a reader that rescans or copies what it has read
// shows up as a ratio that grows with the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "job/job_settings.hpp"
#include "direct_host.hpp"
#include "toolpath/nci_fit.hpp"
#include "toolpath/toolpath_scan.hpp"

namespace {

namespace fs = std::filesystem;

// A toolpath of `moves` moves: a tool change every 1000 moves (up to 90
// tools), linear moves with an arc every tenth.
std::string toolpath_file(std::int64_t moves) {
    const fs::path path = fs::temp_directory_path() / ("zorb_bench_" + std::to_string(moves) + ".nci");
    if (fs::exists(path)) return path.string();
    std::ofstream out(path);
    for (std::int64_t i = 0; i < moves; ++i) {
        if (i % 1000 == 0 && i / 1000 < 90) {
            const auto tool = i / 1000 + 1;
            out << "1013\n0 0.5 0.1 0 1 0 0 0 1\n1001\nFLAT 0 0 " << tool << ' ' << tool
                << " 0 0 2000. 10. 0 0. 0. 0. 0. 0. 0. 0 0.\n";
        }
        const double x = static_cast<double>(i % 500) * 0.1, y = static_cast<double>(i % 300) * 0.1;
        if (i % 10 == 9)
            out << "2\n0 0 " << x << ' ' << y << " 0. 0. -0.25 10.\n";
        else
            out << "1\n0 " << x << ' ' << y << " -0.25 10.\n";
    }
    return path.string();
}

void fit(benchmark::State& state) {
    const std::string path = toolpath_file(state.range(0));
    zorb::job_settings record{};
    for (auto _ : state) benchmark::DoNotOptimize(static_cast<bool>(zorb::fit_stock_to_toolpath(record, path.c_str())));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void scan(benchmark::State& state) {
    const std::string path = toolpath_file(state.range(0));
    for (auto _ : state) {
        zorb::reset_toolpath_scan(1);
        benchmark::DoNotOptimize(zorb::scan_toolpath(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t small_file = 1 << 10;
constexpr std::int64_t large_file = 1 << 17;

BENCHMARK(fit)->Arg(small_file)->Arg(large_file);
BENCHMARK(scan)->Arg(small_file)->Arg(large_file);

// Keeps the time per record of each run, by benchmark name and file size.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            const std::int64_t records = std::stoll(run.run_name.args);
            per_record_[name][records] = run.GetAdjustedRealTime() / static_cast<double>(records);
        }
    }
    void print_ratios() const {
        std::printf("\ncost per record, %lld records against %lld (1.0 = linear):\n",
                    static_cast<long long>(large_file), static_cast<long long>(small_file));
        for (const auto& [name, sizes] : per_record_)
            if (sizes.count(small_file) && sizes.count(large_file))
                std::printf("  %-5s %.2f\n", name.c_str(), sizes.at(large_file) / sizes.at(small_file));
    }

private:
    std::map<std::string, std::map<std::int64_t, double>> per_record_;
};

}  // namespace

int main(int argc, char** argv) {
    zorb::direct_host::bind_services();
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
