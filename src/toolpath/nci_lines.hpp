// Line reading shared by the two NCI readers. Lines are read with the host's
// fgets, so a line longer than the buffer comes in pieces. A carriage return
// before the line feed is no part of the line on any platform: Windows text
// mode drops it, and so does this reader, even when the CR is the last
// character a full buffer can take. A UTF-8 byte-order mark that an editor
// put before the first line is no part of it either.
#pragma once

#include <cstdio>

namespace zorb {

class nci_lines {
public:
    explicit nci_lines(std::FILE* stream) : stream_(stream) {}

    // The next line or piece into buffer (size bytes, terminated), line feed
    // kept; null at end of file.
    char* read(char* buffer, int size);

private:
    std::FILE* stream_;
    char carry_ = 0;  // a character read ahead past a piece that ended in CR
    bool first_ = true;
};

}  // namespace zorb
