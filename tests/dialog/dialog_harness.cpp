#include "dialog/dialog_harness.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "dialog/job_settings.hpp"
#include "dialog/stock_drawing.hpp"
#include "host/exports.hpp"
#include "host/services.hpp"
#include "toolpath/nci_fit.hpp"

#if !defined(_WIN32)
#include "path_map.hpp"
#endif

namespace fs = std::filesystem;

namespace dialog_test {

namespace {

std::function<void()>& session_body() {
    static std::function<void()> body;
    return body;
}

std::int32_t body_main(zorb::contract::word_t* table) {
    zorb::host::bind(table);
    session_body()();
    zorb::host::end_plugin();
    return 1;
}

std::string windows_form(const fs::path& native) {
#if defined(_WIN32)
    std::string text = native.string();
#else
    std::string text = zorb::path_map::to_windows(native.string());
#endif
    if (text.empty() || text.back() != '\\') text += '\\';
    return text;
}

}  // namespace

work_directory::work_directory() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    fs::path dir;
    do {
        dir = base / ("zd" + std::to_string(random() % 1000000));
    } while (fs::exists(dir));
    fs::create_directories(dir);
    native_ = dir.string();
    windows_ = windows_form(dir);
    for (const char* name : {"PART1.NCI", "OTHER.NCI"})
        fs::copy_file(fs::path(ZORB_FIXTURES) / "dialog" / name, dir / name);
}

work_directory::~work_directory() {
    std::error_code ignored;
    fs::remove_all(native_, ignored);
}

std::string work_directory::native_file(const std::string& name) const {
    return (fs::path(native_) / name).string();
}

void work_directory::write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(native_file(name), std::ios::binary);
    out << bytes;
}

std::string work_directory::read_file(const std::string& name) const {
    std::ifstream in(native_file(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool work_directory::has_file(const std::string& name) const { return fs::exists(native_file(name)); }

zorb::cam_host::Plugin linked_plugin() {
    zorb::cam_host::Plugin plugin;
    plugin.m_main = &m_main;
    plugin.item_callback = &fncb_zorb;
    plugin.dlg_string = dlg_string;
    plugin.dlg_real = &dlg_real;
    return plugin;
}

zorb::cam_host::RunResult run_session_script(zorb::cam_host::Host& host, const work_directory& work,
                                             const std::string& script) {
    host.set_work_directory(work.native());
    host.enable_trace(true);
    if (!host.load_script_text(script)) {
        zorb::cam_host::RunResult bad;
        bad.error = host.error();
        return bad;
    }
    return host.run(linked_plugin());
}

zorb::cam_host::RunResult run_in_session(zorb::cam_host::Host& host, const work_directory& work,
                                         const std::string& script, std::function<void()> body) {
    session_body() = std::move(body);
    zorb::cam_host::Plugin plugin = linked_plugin();
    plugin.m_main = &body_main;
    host.set_work_directory(work.native());
    host.enable_trace(true);
    if (!host.load_script_text(script)) {
        zorb::cam_host::RunResult bad;
        bad.error = host.error();
        return bad;
    }
    auto result = host.run(plugin);
    session_body() = nullptr;
    return result;
}

void reset_plugin_state() {
    zorb::settings() = {};
    zorb::box_move_totals() = {};
    zorb::current_dialog() = 0;
    zorb::nci_fit_reader() = {};
}

std::vector<zorb::cam_host::Entity> box_lines(const zorb::cam_host::Host& host) {
    std::vector<zorb::cam_host::Entity> lines;
    for (const auto& e : host.entities())
        if (e.line.tag == zorb::stock_box_tag) lines.push_back(e);
    return lines;
}

int transcript_count(const zorb::cam_host::Host& host, const std::string& text) {
    int n = 0;
    for (const std::string& line : host.transcript())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

std::vector<std::string> trace_of(const zorb::cam_host::Host& host, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : host.trace())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

std::string line_text(const zorb::cam_host::Entity& entity) {
    const auto& l = entity.line;
    char text[200];
    std::snprintf(text, sizeof text, "(%g, %g, %g)-(%g, %g, %g)", l.start[0], l.start[1], l.start[2],
                  l.end[0], l.end[1], l.end[2]);
    return text;
}

}  // namespace dialog_test
