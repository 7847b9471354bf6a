#include "toolpath/fake_host.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/services.hpp"

#ifndef _WIN32
#include "path_map.hpp"
#endif

namespace toolpath_test {

namespace {

namespace contract = zorb::contract;

// Shared by every fake routine and by host(); bind_fake_host replaces its contents but not its
// address, so the bound metric pointer stays valid.
fake_host the_host;

// Native absolute paths are used as they are; Windows-style ones are mapped.
std::string native(const char* path) {
#ifdef _WIN32
    return path;
#else
    // On POSIX a leading '/' marks an already native path, such as a temp_file path, which passes
    // through unmapped.
    if (path[0] == '/') return path;
    return zorb::path_map::to_native(path);
#endif
}

std::FILE* fake_fopen(const char* path, const char* mode) {
    std::FILE* stream = std::fopen(native(path).c_str(), mode);
    // Only successful opens are counted, so open_streams returns to zero once each opened stream
    // has been closed once.
    if (stream != nullptr) ++the_host.open_streams;
    return stream;
}

int fake_fclose(std::FILE* stream) {
    --the_host.open_streams;
    return std::fclose(stream);
}

char* fake_fgets(char* buffer, int size, std::FILE* stream) { return std::fgets(buffer, size, stream); }

std::uint8_t fake_file_exists(const char* path) {
    // Existing means openable for reading; the probe is closed with std::fclose directly, so
    // open_streams is never touched.
    std::FILE* stream = std::fopen(native(path).c_str(), "rb");
    if (stream == nullptr) return 0;
    std::fclose(stream);
    return 1;
}

std::FILE* fake_open_file(const char* directory, const char* name, const char* mode, std::uint8_t* ok) {
    *ok = 0;
    // The refusal comes before any open, so an existing file reads as unopenable and no stream is
    // counted.
    if (the_host.refuse_open) return nullptr;
    // The two parts are joined with no separator, so directory must end with one.
    const std::string path = std::string(directory) + name;
    std::FILE* stream = fake_fopen(path.c_str(), mode);
    *ok = stream != nullptr ? 1 : 0;
    return stream;
}

void fake_clear_prompt() { the_host.calls.push_back("clear_prompt"); }
void fake_reset_menu() { the_host.calls.push_back("reset_menu"); }
void fake_show_prompt_id(std::int32_t text) {
    the_host.calls.push_back("prompt " + std::to_string(text));
}
void fake_show_dialog(contract::dialog_handle handle, std::int32_t show) {
    the_host.calls.push_back("show_dialog " + std::to_string(handle) + " " + std::to_string(show));
}
void fake_pick_point(double* point, std::uint8_t* ok) {
    the_host.calls.push_back("pick");
    *ok = 0;
    // An empty queue, or an answer with ok false, is a cancelled pick: ok stays 0 and point is
    // left as it was.
    if (the_host.picks.empty()) return;
    const pick_answer a = the_host.picks.front();
    the_host.picks.pop_front();
    if (!a.ok) return;
    point[0] = a.x;
    point[1] = a.y;
    point[2] = a.z;
    *ok = 1;
}

// Fn is named explicitly as the contract's function type, so a routine of another signature fails
// to compile.
template <class Fn>
void bind(std::size_t word, Fn* routine) {
    zorb::host::bindings()[word] = reinterpret_cast<contract::word_t>(routine);
}

}  // namespace

fake_host& host() { return the_host; }

fake_host& bind_fake_host() {
    the_host = fake_host{};
    namespace w = contract::word;
    bind<contract::fn::fopen>(w::fopen, fake_fopen);
    bind<contract::fn::fclose>(w::fclose, fake_fclose);
    bind<contract::fn::fgets>(w::fgets, fake_fgets);
    bind<contract::fn::sscanf>(w::sscanf, std::sscanf);
    bind<contract::fn::file_exists>(w::file_exists, fake_file_exists);
    bind<contract::fn::open_file>(w::open_file, fake_open_file);
    bind<contract::fn::clear_prompt>(w::clear_prompt, fake_clear_prompt);
    bind<contract::fn::reset_menu>(w::reset_menu, fake_reset_menu);
    bind<contract::fn::show_prompt_id>(w::show_prompt_id, fake_show_prompt_id);
    bind<contract::fn::show_dialog>(w::show_dialog, fake_show_dialog);
    bind<contract::fn::pick_point>(w::pick_point, fake_pick_point);
    // metric is bound by address rather than as a routine, so the plug-in reads the_host.metric as
    // the test sets it.
    zorb::host::bindings()[w::metric_flag] = reinterpret_cast<contract::word_t>(&the_host.metric);
    return the_host;
}

temp_file::temp_file(const std::string& bytes) {
    // Short names keep the path within the 79 characters of nci_path; the
    // test's name keeps concurrent test processes apart.
    static int serial = 0;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test_name;
    if (test != nullptr) test_name = std::string(test->test_suite_name()) + "." + test->name();
    char name[64];
    // For example, the second temp_file gives zorb_tp_<8 hex digits of the test-name hash>_2.nci;
    // serial counts across the whole process.
    std::snprintf(name, sizeof name, "zorb_tp_%08lx_%d.nci",
                  static_cast<unsigned long>(std::hash<std::string>{}(test_name) & 0xFFFFFFFFu),
                  ++serial);
    path_ = (std::filesystem::temp_directory_path() / name).string();
    // Binary mode writes the bytes unchanged, so CR LF texts reach the reader as given.
    std::ofstream out(path_, std::ios::binary);
    out << bytes;
}

temp_file::~temp_file() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when the file is already gone.
    std::filesystem::remove(path_, ignored);
}

std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        // "a\nb" becomes "a\r\nb"; a CR already before an LF gets a second CR.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string fixture(const char* name) {
    std::ifstream in(std::string(ZORB_FIXTURES) + "/toolpath/" + name, std::ios::binary);
    // EXPECT rather than ASSERT: a missing fixture records a failure naming it, but the test goes
    // on.
    EXPECT_TRUE(in.good()) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace toolpath_test
