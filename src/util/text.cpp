/*
 * Bounded copy and printf-style formatting into fixed buffers: each writes at most size bytes with
 * the terminator and returns whether the whole text fitted.
 */
#include "util/text.hpp"

#include <cstdio>
#include <cstring>

namespace zorb::text {

bool copy(char* to, std::size_t size, const char* from) {
    if (size == 0) return false;
    const std::size_t length = std::strlen(from);
    // Copying "abcdef" into size 4 gives n = 3, so "abc" and false.
    const std::size_t n = length < size ? length : size - 1;
    std::memmove(to, from, n);
    to[n] = '\0';
    return n == length;
}

bool vformat(char* to, std::size_t size, const char* format_text, std::va_list args) {
    if (size == 0) return false;
    const int n = std::vsnprintf(to, size, format_text, args);
    if (n < 0) {
        to[0] = '\0';
        return false;
    }
    // vsnprintf returns the full length wanted, so n equal to size means the last character was
    // cut.
    return static_cast<std::size_t>(n) < size;
}

bool format(char* to, std::size_t size, const char* format_text, ...) {
    std::va_list args;
    va_start(args, format_text);
    const bool fitted = vformat(to, size, format_text, args);
    va_end(args);
    return fitted;
}

}  // namespace zorb::text
