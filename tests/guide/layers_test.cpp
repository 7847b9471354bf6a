// The plug-in's folders are floors: a file includes only from its own floor
// or those below, and the README's map lists them as they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the ground up.
const std::vector<std::string> floors = {"util",     "platform", "host", "job",    "toolpath",
                                         "setup",    "config",   "run",  "dialog", "entry"};

int floor_of(const std::string& folder) {
    const auto at = std::find(floors.begin(), floors.end(), folder);
    return at == floors.end() ? -1 : static_cast<int>(at - floors.begin());
}

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Layers, NoIncludeRunsUpAFloor) {
    const fs::path src = fs::path(ZORB_SOURCE_DIR) / "src";
    const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z_]+)/)");
    int files = 0;
    for (const auto& folder : fs::directory_iterator(src)) {
        if (!folder.is_directory()) continue;
        const std::string name = folder.path().filename().string();
        const int floor = floor_of(name);
        ASSERT_GE(floor, 0) << "src/" << name << " stands on no floor: place it in the list and the README's map";
        for (const auto& file : fs::directory_iterator(folder.path())) {
            std::istringstream lines(text_of(file.path()));
            std::string line;
            std::smatch match;
            ++files;
            while (std::getline(lines, line)) {
                if (std::regex_search(line, match, include) && floor_of(match[1]) >= 0) {
                    EXPECT_LE(floor_of(match[1]), floor)
                        << file.path().lexically_relative(src).generic_string() << " reaches up: " << line;
                }
            }
        }
    }
    EXPECT_GT(files, 0);
}

TEST(Layers, TheReadmesMapListsTheFloorsFromTheTop) {
    const std::string readme = text_of(fs::path(ZORB_SOURCE_DIR) / "README.md");
    const std::regex folder(R"(\n {4}src/([a-z_]+)/)");
    std::vector<std::string> listed;
    for (std::sregex_iterator it(readme.begin(), readme.end(), folder), end; it != end; ++it)
        listed.push_back((*it)[1]);
    EXPECT_EQ(listed, std::vector<std::string>(floors.rbegin(), floors.rend()));
}

}  // namespace
