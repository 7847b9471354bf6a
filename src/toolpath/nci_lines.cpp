#include "toolpath/nci_lines.hpp"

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
    const std::size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
        buffer[n - 2] = '\n';
        buffer[n - 1] = '\0';
    } else if (n >= 1 && buffer[n - 1] == '\r' && n == static_cast<std::size_t>(size - 1)) {
        // The buffer is full and ends in CR: look one character ahead.
        char next[2] = {};
        if (host::fgets(next, 2, stream_) != nullptr) {
            if (next[0] == '\n')
                buffer[n - 1] = '\n';
            else
                carry_ = next[0];
        }
    }
    if (first_) {
        first_ = false;
        if (std::strncmp(buffer, "\xEF\xBB\xBF", 3) == 0) std::memmove(buffer, buffer + 3, std::strlen(buffer + 3) + 1);
    }
    return buffer;
}

}  // namespace zorb
