// Bounded text into fixed buffers: every copy or format into a buffer of the
// plug-in goes through these, so nothing is ever written past its end.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace zorb::text {

// Copies at most size-1 characters of from, always terminated. Overlap-safe.
// Returns true when the whole text fitted.
bool copy(char* to, std::size_t size, const char* from);

template <std::size_t N>
bool copy(char (&to)[N], const char* from) {
    return copy(to, N, from);
}

// snprintf into a buffer: the text is cut to fit and always terminated.
// Returns true when the whole text fitted.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
bool format(char* to, std::size_t size, const char* format_text, ...);

bool vformat(char* to, std::size_t size, const char* format_text, std::va_list args);

}  // namespace zorb::text
