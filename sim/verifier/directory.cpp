// The verifier directory: find the job through CONFIG.INI, check it, write
// the report and the picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <system_error>

#include "cutting.hpp"
#include "part_picture.hpp"
#include "verifier.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include "path_map.hpp"
#endif

namespace zorb::verifier {

namespace fs = std::filesystem;

namespace {

bool read_bytes(const fs::path& path, std::string& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return !in.bad();
}

// A complete file or none: written aside, then renamed over the target.
bool write_whole(const fs::path& target, const std::string& text, std::ios::openmode mode) {
    fs::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, mode | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// The report with one more problem, its `picture:` line (when given) gone.
std::string with_problem(std::string report, const std::string& text, const std::string& picture_line) {
    if (const std::size_t at = report.find("\n" + picture_line); at != std::string::npos)
        report.erase(at + 1, picture_line.size());
    const std::size_t last = report.rfind("problems: ");
    if (last == std::string::npos) return report;
    const long count = std::strtol(report.c_str() + last + 10, nullptr, 10);
    return report.replace(last, std::string::npos,
                          "problem: " + text + "\nproblems: " + std::to_string(count + 1) + "\n");
}

Verdict no_job(std::string reason, Findings findings) {
    Verdict v;
    v.status = 2;
    findings.closing_problem(reason);
    v.report += findings_lines(findings);
    v.findings = std::move(findings);
    return v;
}

}  // namespace

namespace {


// Reads and checks; `job` is set as soon as CONFIG.INI names it.
Verdict verify_job(const Directory& dir, std::string& job, Findings& findings) {
    std::string bytes;
    if (!read_bytes(dir.native / "SYSTEM" / "CONFIG.INI", bytes))
        return no_job("no SYSTEM\\CONFIG.INI in " + dir.windows, findings);
    const Config config = check_config(bytes, {dir.windows}, findings);
    if (config.job.empty()) return no_job("CONFIG.INI names no job: RVP_Filename is missing or empty", findings);
    const std::string stp = config.job + ".STP";
    if (!read_bytes(dir.native / "TEMP" / stp, bytes))
        return no_job("no setup file TEMP\\" + stp + " in " + dir.windows, findings);
    job = config.job;
    const Setup setup = check_setup(bytes, stp, findings);
    bytes.clear();
    bytes.shrink_to_fit();

    // The toolpath: QiroPath (with its separator), the job name, the extension.
    const auto value = [&](const char* key) {
        const auto it = config.values.find(key);
        return it == config.values.end() ? std::string() : it->second;
    };
    const std::string ext = value("QiroInputExt");
    const std::string nci_name = config.job + (ext.empty() ? "" : "." + ext);
    const std::string nci = value("QiroPath") + nci_name;
    const fs::path native = dir.native_of ? dir.native_of(nci) : fs::path(nci);
    std::ifstream in;
    std::error_code error;
    if (native.empty())
        findings.problem("the toolpath " + nci + " is on a drive that has no directory here");
    else if (!fs::is_regular_file(native, error) || (in.open(native, std::ios::binary), !in))
        findings.problem("the toolpath " + nci + " cannot be read");

    // The first pass: the tool changes, the extent, what the moves sweep.
    Toolpath toolpath;
    toolpath.name = nci_name;
    const bool have_toolpath = in.is_open();
    const auto units = setup.values.find("Units");
    const double range = machine_range(units == setup.values.end() ? "" : units->second);
    Sweep_measure sweep(setup);
    if (have_toolpath) {
        Toolpath_reader reader(in, nci_name, range);
        Moves_in_box in_box(setup);
        Tool_check tools(setup, stp, nci_name);
        Toolpath_reader::Record record;
        while (reader.next(record)) {
            take_record(toolpath, record);
            if (record.kind == Toolpath_reader::Record::tool_change_record) {
                tools.take(record.change, findings);
                sweep.tool_change(record.change);
            } else {
                sweep.take(record.move);
                in_box.take(record.move);
            }
        }
        if (in.bad()) findings.problem("the toolpath " + nci + " cannot be read to its end");
        reader.finish(findings);
        tools.finish(findings);
        check_job(config, setup, &toolpath, findings);
        in_box.finish(nci_name, findings);
    } else {
        check_job(config, setup, nullptr, findings);
    }
    const Toolpath* path = have_toolpath ? &toolpath : nullptr;

    // The second pass: the cut and the plan view.
    std::optional<Job_cut> cut;
    if (path && Job_cut::possible(setup)) cut.emplace(config, setup, sweep.swept);
    Plan_picture plan(setup, path);
    if (have_toolpath) {
        in.clear();
        in.seekg(0);
        Toolpath_reader reader(in, nci_name, range);
        Tool_colours colours;
        Toolpath_reader::Record record;
        while (reader.next(record)) {
            if (record.kind == Toolpath_reader::Record::tool_change_record) {
                if (cut) cut->tool_change(record.change);
                plan.tool(cut ? cut->colour() : colours.of(record.change.number), record.change.diameter / 2);
            } else {
                if (cut) cut->take(record.move);
                plan.take(record.move);
            }
        }
        if (cut) cut->finish(nci_name, findings);
    }

    Verdict v;
    v.job = config.job;
    if (cut) {
        // A picture that cannot be made is told, never left out in silence.
        std::string why = "the PNG encoder failed";
        try {
            v.png = png_bytes(part_image(config.job, *setup.box(), cut->cut(), cut->summary(), findings,
                                         dir.max_picture_bytes));
        } catch (const std::bad_alloc&) {
            why = "out of memory";
        } catch (const std::length_error& e) {
            why = e.what();
        }
        if (v.png.empty()) findings.closing_problem("the picture " + config.job + ".png cannot be made: " + why);
    }
    v.status = findings.problem_count == 0 ? 0 : 1;
    v.report = report_text(config.job, config, setup, path, findings,
                           cut ? cut_report_lines(cut->cut(), cut->summary(), v.png.empty() ? "" : config.job + ".png")
                               : "");
    v.svg = plan.finish(config.job, setup, findings,
                        cut ? cut->summary().tools : std::vector<std::pair<int, std::string>>{});
    v.findings = std::move(findings);
    return v;
}

// A check that could not end: the report says why as its last problem and
// names no picture, so that none of an earlier run stays beside it.
Verdict stopped(const std::string& job, Findings findings, const std::string& cause) {
    if (job.empty()) return no_job("the check stopped: " + cause, std::move(findings));
    Verdict v;
    v.status = 1;
    v.job = job;
    findings.closing_problem("the check stopped: " + cause);
    v.report = "job: " + job + "\n" + findings_lines(findings, true);
    v.findings = std::move(findings);
    return v;
}

}  // namespace

Verdict verify_directory(const Directory& dir) {
    std::string job;
    Findings findings;
    try {
        return verify_job(dir, job, findings);
    } catch (const std::bad_alloc&) {
        return stopped(job, std::move(findings), "out of memory");
    } catch (const std::exception& e) {
        return stopped(job, std::move(findings), e.what());
    }
}

bool write_reports(const Directory& dir, const Verdict& verdict) {
    const fs::path temp = dir.native / "TEMP";
    if (verdict.job.empty()) {
        std::error_code error;
        if (!fs::is_directory(temp, error)) return true;  // nowhere to report
        return write_whole(temp / "QIRO.txt", verdict.report, std::ios::out);
    }
    // The pictures first: a waiter that sees the report finds them.
    // No picture of an earlier cut stays beside a report that names none.
    std::error_code ignored;
    if (verdict.png.empty()) fs::remove(temp / (verdict.job + ".png"), ignored);
    if (verdict.svg.empty()) fs::remove(temp / (verdict.job + ".svg"), ignored);
    const bool png = verdict.png.empty() ||
                     write_whole(temp / (verdict.job + ".png"), verdict.png, std::ios::out | std::ios::binary);
    const bool svg = verdict.svg.empty() ||
                     write_whole(temp / (verdict.job + ".svg"), verdict.svg, std::ios::out | std::ios::binary);
    // A picture that could not be written is a problem of the report, and
    // none of an earlier run stays in its place.
    std::string report = verdict.report;
    for (const auto& [written, name] : {std::pair{png, verdict.job + ".png"}, std::pair{svg, verdict.job + ".svg"}}) {
        if (written) continue;
        fs::remove(temp / name, ignored);
        report = with_problem(report, "the picture " + name + " cannot be written in TEMP", "picture: " + name + "\n");
    }
    const bool txt = write_whole(temp / (verdict.job + ".txt"), report, std::ios::out);
    return png && svg && txt;
}

int run_in_current_directory() {
    Directory dir;
    std::error_code error;
    dir.native = fs::current_path(error);
    if (error) {
        std::fprintf(stderr, "WQIRO: cannot get the current directory\n");
        return 2;
    }
#ifdef _WIN32
    // The plug-in names this directory, and the toolpath, in the ANSI code
    // page: the names in CONFIG.INI are its bytes, not UTF-8.
    char here[MAX_PATH];
    const DWORD n = ::GetCurrentDirectoryA(MAX_PATH, here);
    if (n == 0 || n >= MAX_PATH) {
        std::fprintf(stderr, "WQIRO: cannot get the current directory\n");
        return 2;
    }
    dir.windows.assign(here, n);
    if (dir.windows.size() > 3 && (dir.windows.back() == '\\' || dir.windows.back() == '/')) dir.windows.pop_back();
    dir.native_of = [](const std::string& path) {
        const int wide_size = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
        if (wide_size <= 0) return fs::path();
        std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), wide_size);
        wide.resize(static_cast<std::size_t>(wide_size - 1));
        return fs::path(wide);
    };
#else
    dir.windows = path_map::current_directory();
    dir.native_of = [](const std::string& path) { return fs::path(path_map::to_native(path)); };
#endif
    const Verdict verdict = verify_directory(dir);
    if (verdict.status == 2)
        for (const std::string& p : verdict.findings.problems) std::fprintf(stderr, "WQIRO: %s\n", p.c_str());
    if (!write_reports(dir, verdict)) {
        std::fprintf(stderr, "WQIRO: cannot write the report or a picture in TEMP\n");
        if (verdict.status == 0) return 1;  // as the report says, when it could be written
    }
    return verdict.status;
}

}  // namespace zorb::verifier
