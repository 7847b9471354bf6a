#include "toolpath/nci_lines.hpp"

#include <cstdlib>
#include <cstring>

#include "host/services.hpp"

namespace zorb {

char* nci_lines::read(char* buffer, int size) {
    if (size < 2) return nullptr;
    int used = 0;
    if (carry_ != 0) {
        buffer[used++] = carry_;
        buffer[used] = '\0';
        carry_ = 0;
    }
    if (used < size - 1 && host::fgets(buffer + used, size - used, stream_) == nullptr) {
        if (used == 0) return nullptr;
        buffer[used] = '\0';
    }
    return finish(buffer, size);
}

void nci_lines::look_past_cr(char* cr) {
    // A full buffer ends in CR: the line ends there when LF follows; any
    // other character starts the next piece.
    char next[2] = {};
    if (host::fgets(next, 2, stream_) == nullptr) return;
    if (next[0] == '\n')
        *cr = '\n';
    else
        carry_ = next[0];
}

char* nci_lines::finish(char* buffer, int size) {
    std::size_t n = std::strlen(buffer);
    length_ = n;
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
        buffer[n - 2] = '\n';
        buffer[n - 1] = '\0';
        length_ = n - 1;
    } else if (n >= 1 && buffer[n - 1] == '\r' && n == static_cast<std::size_t>(size - 1)) {
        look_past_cr(buffer + n - 1);
    }
    if (first_) {
        first_ = false;
        if (std::strncmp(buffer, "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(buffer, buffer + 3, std::strlen(buffer + 3) + 1);
            length_ -= 3;
        }
    }
    return buffer;
}

char* nci_lines::read_up_to(char* buffer, int size, std::size_t max_length) {
    const std::size_t look = max_length + 2;  // a CR LF at the end counts as one character
    if (carry_ != 0 || first_ || size < 2 || look + 2 > static_cast<std::size_t>(size)) return read(buffer, size);
    // A piece shorter than the buffer leaves this byte alone (see read_for_fields).
    buffer[size - 2] = '\0';
    if (host::fgets(buffer, size, stream_) == nullptr) return nullptr;
    bool ends = buffer[size - 2] != '\0';  // a full piece: measured whole, for the CR at its end
    for (std::size_t i = 0; i < look && !ends; ++i) ends = buffer[i] == '\0';
    if (ends) return finish(buffer, size);
    length_ = max_length + 1;
    return buffer;
}

char* nci_lines::read_for_fields(char* buffer, int size) {
    if (carry_ != 0 || first_ || size < 2) return read(buffer, size);
    // A piece shorter than the buffer leaves this byte alone: then there is
    // no CR at the buffer's end to look past, and nothing to measure.
    buffer[size - 2] = '\0';
    if (host::fgets(buffer, size, stream_) == nullptr) return nullptr;
    if (buffer[size - 2] == '\0') return buffer;
    const std::size_t n = std::strlen(buffer);
    if (n == static_cast<std::size_t>(size - 1) && buffer[n - 1] == '\r') look_past_cr(buffer + n - 1);
    return buffer;
}

long code_of(const char* line) {
    // The usual code line, a few digits and its line feed, without strtol.
    long value = 0;
    int digits = 0;
    const char* p = line;
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) value = value * 10 + (*p - '0');
    if (digits > 0 && (*p == '\n' || *p == '\0' || (*p == '\r' && p[1] == '\n'))) return value;
    return std::strtol(line, nullptr, 10);
}

}  // namespace zorb
