// The stand-in Qiro's whole check of a job from untrusted bytes: CONFIG.INI,
// the setup file and the toolpath, in that order, parted by the byte 0x1E.
// The setup file is written under the job name CONFIG.INI gives (when it
// makes a plain file name) and every toolpath path maps to the third part,
// so mutations reach all three readers, the cut and both pictures. The grid
// is held COARSE and the part's picture is made for one input in 32, so
// a run costs milliseconds. The stand-in's promise is
// the oracle: whatever the input, the report ends with "problems: N", N
// counts every problem, and the exit status agrees with it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.hpp"
#include "verifier.hpp"

namespace {

namespace fs = std::filesystem;
namespace v = zorb::verifier;

constexpr char part_separator = '\x1e';

// The next part of the input, up to a separator or the end.
std::string next_part(const std::string& bytes, std::size_t& from) {
    if (from > bytes.size()) return {};
    std::size_t end = bytes.find(part_separator, from);
    if (end == std::string::npos) end = bytes.size();
    std::string part = bytes.substr(from, end - from);
    from = end + 1;
    return part;
}

// The value of QiroRes made COARSE, wherever the key stands.
void coarse_grid(std::string& config) {
    const std::string key = "QiroRes = ";
    for (std::size_t at = config.find(key); at != std::string::npos; at = config.find(key, at + 1)) {
        const std::size_t value = at + key.size();
        const std::size_t end = config.find_first_of("\r\n", value);
        config.replace(value, (end == std::string::npos ? config.size() : end) - value, "COARSE");
    }
}

bool plain_name(const std::string& name) {
    if (name.empty() || name.size() > 40) return false;
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

void write(const fs::path& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) __builtin_trap();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) __builtin_trap();
    std::fclose(f);
}

long count_lines(const std::string& report, const std::string& start) {
    long n = 0;
    for (std::size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) {
        if (report.compare(at, start.size(), start) == 0) ++n;
        if (report.find('\n', at) == std::string::npos) break;
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes = zorb_fuzz::as_text(data, size);
    std::size_t from = 0;
    std::string config = next_part(bytes, from);
    const std::string setup = next_part(bytes, from);
    const std::string toolpath = next_part(bytes, from);
    coarse_grid(config);

    const fs::path root = fs::path(zorb_fuzz::scratch_directory()) / "WQIRO";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root / "SYSTEM");
    fs::create_directories(root / "TEMP");
    const std::string windows = "D:\\QIRO\\WQIRO";
    write(root / "SYSTEM" / "CONFIG.INI", config);
    v::Findings scratch;
    const std::string job = v::check_config(config, {windows}, scratch).job;
    if (plain_name(job)) write(root / "TEMP" / (job + ".STP"), setup);
    const fs::path nci = fs::path(zorb_fuzz::scratch_directory()) / "T.NCI";
    write(nci, toolpath);

    // Drawing and encoding the part's picture is nine tenths of a run: it is
    // made for one input in 32 (by length), refused by its size bound for
    // the rest, which the report must then tell as a problem.
    v::Directory dir{root, windows, [nci](const std::string&) { return nci; }};
    if (size % 32 != 0) dir.max_picture_bytes = 0;
    const v::Verdict verdict = v::verify_directory(dir);

    // The report ends with "problems: N", N the problems found.
    const std::string& report = verdict.report;
    const long n = verdict.findings.problem_count;
    const std::string last = "problems: " + std::to_string(n) + "\n";
    if (report.size() < last.size() || report.compare(report.size() - last.size(), last.size(), last) != 0)
        __builtin_trap();
    if (count_lines(report, "problems: ") != 1) __builtin_trap();
    // Every problem is listed, or counted on the "not listed" line.
    const long listed = count_lines(report, "problem: ");
    if (listed != static_cast<long>(verdict.findings.problems.size())) __builtin_trap();
    if (listed < n && count_lines(report, "not listed: " + std::to_string(n - listed) + " more problem(s)") != 1)
        __builtin_trap();
    // The exit status agrees: 0 clean, 1 problems, 2 no job (and a problem
    // saying so).
    const bool agrees = verdict.status == 0   ? n == 0 && !verdict.job.empty()
                        : verdict.status == 1 ? n > 0 && !verdict.job.empty()
                        : verdict.status == 2 ? n > 0 && verdict.job.empty()
                                              : false;
    if (!agrees) __builtin_trap();
    return 0;
}
