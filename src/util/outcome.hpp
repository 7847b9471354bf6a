// How a step of the plug-in answers: what it made, or why it failed. The
// step itself tells nobody; the one caller that talks to the user (the
// dialog's action) shows the failure once. An outcome must be looked at
// ([[nodiscard]]), and a failure has no value to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "util/text.hpp"

namespace zorb {

// A text the user can be told: a row of the run's text table, made at
// compile time, never from a buffer. text is a printf form whose `%s`, if
// any, stands for the failure's path; a non-zero host_text is one of the
// host's messages, shown with the path instead of the text.
struct message {
    const char* text;
    std::int32_t host_text;

    consteval explicit message(const char* words) : text(words), host_text(0) {}
    consteval message(const char* words, std::int32_t host_message) : text(words), host_text(host_message) {}
};

// As long as the dialog's text: the longest path the plug-in is given.
inline constexpr std::size_t failure_path_size = 1024;

// Why a step failed, as the user is to be told: the text, the file it names,
// and the operating system's error code behind it (0: none), which a trace
// may show but the message never does.
struct failure {
    const message* text;
    char path[failure_path_size];
    std::uint32_t os_error;
};

// A failure with its text, naming path (cut to fit).
inline failure fail(const message& text, const char* path = "", std::uint32_t os_error = 0) {
    failure why{&text, {}, os_error};
    text::copy(why.path, path);
    return why;
}

// The value of a step that makes nothing.
struct done_t {};
inline constexpr done_t done{};

// What a step made (T), or why it failed (E). Reading the value of a
// failure, or the failure of a value, ends the program: it is a fault of
// the code that asks, never of the user's input.
template <class T = done_t, class E = failure>
class [[nodiscard]] outcome {
public:
    // Implicit both, so that a step returns what it made or its failure.
    outcome(T value) : failed_(false) { new (&value_) T(std::move(value)); }
    outcome(E why) : failed_(true) { new (&why_) E(std::move(why)); }
    outcome(const outcome& other) : failed_(other.failed_) {
        if (failed_) new (&why_) E(other.why_);
        else new (&value_) T(other.value_);
    }
    outcome& operator=(const outcome& other) {
        if (this != &other) {
            destroy();
            failed_ = other.failed_;
            if (failed_) new (&why_) E(other.why_);
            else new (&value_) T(other.value_);
        }
        return *this;
    }
    ~outcome() { destroy(); }

    explicit operator bool() const { return !failed_; }

    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& why() const {
        if (!failed_) std::abort();
        return why_;
    }

private:
    T& value() {
        if (failed_) std::abort();
        return value_;
    }
    const T& value() const {
        if (failed_) std::abort();
        return value_;
    }
    void destroy() {
        if (failed_) why_.~E();
        else value_.~T();
    }

    bool failed_;
    union {
        T value_;
        E why_;
    };
};

}  // namespace zorb
