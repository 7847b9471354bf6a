// A small host for the toolpath tests: the standard routines go to the C
// library, prompts and dialog calls are recorded, picks are answered from a
// queue. NCI texts are written to temporary files byte for byte.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace toolpath_test {

struct pick_answer {
    double x, y, z;
    bool ok;
};

struct fake_host {
    std::vector<std::string> calls;  // "clear_prompt", "prompt 10006", "show_dialog 7 0", ...
    std::deque<pick_answer> picks;   // a pick with none left is cancelled
    std::uint8_t metric = 0;
    bool refuse_open = false;        // open_file reports failure for an existing file
    int open_streams = 0;            // opened and not yet closed
};

// Clears the recorder and binds the fake's routines into the plug-in's table.
fake_host& bind_fake_host();
fake_host& host();

// A file in the temporary directory holding exactly `bytes`; removed again
// by the destructor. path() is what the plug-in is given.
class temp_file {
public:
    explicit temp_file(const std::string& bytes);
    ~temp_file();
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// The text with every LF turned into CR LF.
std::string with_crlf(const std::string& text);

// Contents of a fixture in tests/fixtures/toolpath.
std::string fixture(const char* name);

}  // namespace toolpath_test
