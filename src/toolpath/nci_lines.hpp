// Line reading shared by the two NCI readers. Lines are read with the host's
// fgets, so a line longer than the buffer comes in pieces. A carriage return
// before the line feed is no part of the line on any platform: Windows text
// mode drops it, and so does this reader, even when the CR is the last
// character a full buffer can take. A UTF-8 byte-order mark that an editor
// put before the first line is no part of it either.
#pragma once

#include <cstddef>
#include <cstdio>

namespace zorb {

class nci_lines {
public:
    explicit nci_lines(std::FILE* stream) : stream_(stream) {}

    // The next line or piece into buffer (size bytes, terminated), line feed
    // kept; null at end of file.
    char* read(char* buffer, int size);
    // Characters of the last line or piece read, its line feed included.
    std::size_t length() const { return length_; }
    // The same line or piece, measured only as far as max_length: length()
    // is exact when it is at most max_length, else max_length + 1 (and a CR
    // before the line feed of such a longer line may stay). Spares
    // measuring lines whose length only matters when short.
    char* read_up_to(char* buffer, int size, std::size_t max_length);
    // The same line or piece for a reader to which CR and LF are both white
    // space: a CR before the line feed may stay, and length() is not set.
    // Spares measuring every line.
    char* read_for_fields(char* buffer, int size);

private:
    // Measures a line just read, drops a CR before its line feed and looks
    // past a CR that ends a full buffer.
    char* finish(char* buffer, int size);
    void look_past_cr(char* cr);
    std::FILE* stream_;
    char carry_ = 0;  // a character read ahead past a piece that ended in CR
    std::size_t length_ = 0;
    bool first_ = true;
};

// The record code of a code line: its integer value as strtol reads it
// (white space, sign, digits up to the first other character).
long code_of(const char* line);

}  // namespace zorb
