// How a step of the plug-in says that it failed. A step returns an outcome:
// what it made, or the failure, which carries the text the user is to read
// and the file it names. The step itself tells nobody; the one caller that
// talks to the user (the dialog's action) shows the failure once.
#pragma once

#include <cstddef>
#include <utility>

#include "util/text.hpp"

namespace zorb {

// What a file or directory operation met, as Windows tells it. POSIX has no
// sharing violations: there a file is never `in_use`.
enum class file_fault {
    missing,    // no such file or directory
    read_only,  // the read-only mark, or no access
    in_use,     // open elsewhere without sharing (Qiro, a virus scanner)
    other,
};

inline constexpr std::size_t failure_path_size = 256;

// The platform layer's failures carry no text: the step that called it
// gives them the words the user reads.
struct failure {
    const char* text = "";  // the message; its `%s`, if any, stands for path
    char path[failure_path_size] = {};
    file_fault fault = file_fault::other;
};

// A failure with its text, naming path (cut to fit).
inline failure fail(const char* text, const char* path = "", file_fault fault = file_fault::other) {
    failure why{};
    why.text = text;
    why.fault = fault;
    text::copy(why.path, path);
    return why;
}

// The value of a step that makes nothing.
struct done_t {};
inline constexpr done_t done{};

template <class T = done_t>
class outcome {
public:
    // Implicit both, so that a step returns what it made or `fail(...)`.
    outcome(T value) : value_(std::move(value)) {}
    outcome(failure why) : failed_(true), why_(why) {}

    explicit operator bool() const { return !failed_; }

    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

    const failure& why() const { return why_; }

private:
    bool failed_ = false;
    T value_{};
    failure why_{};
};

}  // namespace zorb
