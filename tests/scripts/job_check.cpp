// Stands in for WQIRO.EXE in the fault table: started in Qiro's directory, it
// looks at the job it was started on and appends one line to STARTS.txt there:
// "complete" when every setup file in TEMP ends with its last section and
// SYSTEM\CONFIG.INI holds its header and its last key, else what is missing.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool ends_with_line_end(const std::string& text) { return !text.empty() && text.back() == '\n'; }

std::string problems() {
    std::string found;
    int setup_files = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("TEMP", error)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (extension != ".STP") continue;
        ++setup_files;
        const std::string text = bytes_of(entry.path());
        if (text.find("[LENGTH_OFFSET]") == std::string::npos || !ends_with_line_end(text))
            found += " incomplete " + entry.path().filename().string();
    }
    if (setup_files == 0) found += " no setup file";
    const std::string config = bytes_of(fs::path("SYSTEM") / "CONFIG.INI");
    if (config.rfind(";Config File v2.0", 0) != 0 || config.find("\nStopMode = ") == std::string::npos ||
        !ends_with_line_end(config))
        found += " incomplete CONFIG.INI";
    return found;
}

}  // namespace

int main() {
    const std::string found = problems();
    std::FILE* starts = std::fopen("STARTS.txt", "a");
    if (!starts) return 1;
    std::fprintf(starts, "%s\n", found.empty() ? "complete" : ("INCOMPLETE:" + found).c_str());
    return std::fclose(starts) == 0 ? 0 : 1;
}
