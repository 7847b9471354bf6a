// Differential: the plug-in's own reading of numbers and fields against the
// C library's sscanf and strtod, on the exact formats the NCI readers use.
// Any text where they differ in a field taken, the field that stops the
// line, a target left untouched or a value's bits is a crash.
//
// The plug-in follows the Windows runtime where it and glibc disagree, so
// texts in those corners are not compared here (the Windows build's
// equivalence table checks them against msvcrt): "inf" and "nan" (glibc reads
// them), "0x" (glibc reads hexadecimal), an exponent mark after a number with
// no digits after it (glibc takes the number, Windows fails the field), and,
// for the formats that store a %d, a digit run of 19 or more (glibc
// saturates, Windows wraps modulo 2^32).
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "toolpath/toolpath_scan.hpp"
#include "util/numbers.hpp"

namespace {

using zorb::numbers::field_scanner;

constexpr double unset_real = -7777.25;
constexpr std::int32_t unset_int = -77;

struct targets {
    double real[5] = {unset_real, unset_real, unset_real, unset_real, unset_real};
    std::int32_t integer[2] = {unset_int, unset_int};

    bool operator==(const targets& o) const {
        for (int i = 0; i < 5; ++i)
            if (std::bit_cast<std::uint64_t>(real[i]) != std::bit_cast<std::uint64_t>(o.real[i])) return false;
        return integer[0] == o.integer[0] && integer[1] == o.integer[1];
    }
};

struct format {
    bool stores_int;
    void (*ours)(const char* line, targets& t);
    void (*theirs)(const char* line, targets& t);
};

const format formats[] = {
    {false, [](const char* l, targets& t) { field_scanner(l).read(t.real[0]).read(t.real[1]).read(t.real[2]); },
     [](const char* l, targets& t) { std::sscanf(l, "%lf%lf%lf", &t.real[0], &t.real[1], &t.real[2]); }},
    {false,
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().read(t.real[0]).read(t.real[1]).read(t.real[2]).read(t.real[3]);
     },
     [](const char* l, targets& t) {
         std::sscanf(l, "%*d%lf%lf%lf%lf", &t.real[0], &t.real[1], &t.real[2], &t.real[3]);
     }},
    {false,
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().skip_int().read(t.real[0]).read(t.real[1]).skip_real().skip_real().read(
             t.real[2]);
     },
     [](const char* l, targets& t) { std::sscanf(l, "%*d%*d%lf%lf%*lf%*lf%lf", &t.real[0], &t.real[1], &t.real[2]); }},
    {true,
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().read(t.real[0]).read(t.real[1]).read(t.integer[0]).skip_token().skip_token()
             .skip_token().skip_token().read(t.integer[1]);
     },
     [](const char* l, targets& t) {
         std::sscanf(l, "%*d%lf%lf%d%*s%*s%*s%*s%d", &t.real[0], &t.real[1], &t.integer[0], &t.integer[1]);
     }},
    {true, [](const char* l, targets& t) { field_scanner(l).read(t.integer[0]).read(t.real[0]).read(t.integer[1]); },
     [](const char* l, targets& t) { std::sscanf(l, "%d%lf%d", &t.integer[0], &t.real[0], &t.integer[1]); }},
};

bool contains_word(const std::string& text, const char* word) {
    const std::size_t n = std::strlen(word);
    for (std::size_t i = 0; i + n <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == word[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// glibc's strtod reads more of this text than the Windows runtime.
bool strtod_differs(const std::string& t) {
    return contains_word(t, "inf") || contains_word(t, "nan") || contains_word(t, "0x");
}

// glibc's sscanf reads this text differently from the Windows runtime.
bool sscanf_differs(const std::string& t) {
    if (strtod_differs(t)) return true;
    for (std::size_t i = 1; i < t.size(); ++i) {
        if ((t[i] != 'e' && t[i] != 'E') || !(is_digit(t[i - 1]) || t[i - 1] == '.')) continue;
        std::size_t k = i + 1;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        if (k >= t.size() || !is_digit(t[k])) return true;
    }
    return false;
}

bool has_long_digit_run(const std::string& t) {
    int run = 0;
    for (char c : t) {
        run = is_digit(c) ? run + 1 : 0;
        if (run >= 19) return true;
    }
    return false;
}

// nci_field as it was first written: a copy of the line into the scan's
// 132-byte buffer, the fields walked, strtod from the field's start, then
// single precision.
float reference_field(int n, const char* line) {
    if (n < 1) return 0.0f;
    char copy[132];
    std::snprintf(copy, sizeof copy, "%s", line);
    const char* start = copy;
    int count = 1;
    if (copy[0] != '\0') {
        for (const char* p = copy + 1; count < n && *p != '\0'; ++p) {
            if (*p == ' ' && (is_digit(p[1]) || p[1] == '-' || p[1] == '.')) {
                start = p + 1;
                ++count;
            }
        }
    }
    if (count < n) return 0.0f;
    return zorb::numbers::to_float(std::strtod(start, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text = std::string(reinterpret_cast<const char*>(data), size).c_str();  // to the first NUL
    const char* line = text.c_str();

    if (!sscanf_differs(text)) {
        const bool long_run = has_long_digit_run(text);
        for (const format& f : formats) {
            if (f.stores_int && long_run) continue;
            targets ours, theirs;
            f.ours(line, ours);
            f.theirs(line, theirs);
            if (!(ours == theirs)) __builtin_trap();
        }
    }
    if (!strtod_differs(text)) {
        const double ours = zorb::numbers::decimal_value(line);
        const double theirs = std::strtod(line, nullptr);
        if (std::bit_cast<std::uint64_t>(ours) != std::bit_cast<std::uint64_t>(theirs)) __builtin_trap();
        for (int n = 1; n <= 12; ++n)
            if (std::bit_cast<std::uint32_t>(zorb::nci_field(n, line)) !=
                std::bit_cast<std::uint32_t>(reference_field(n, line)))
                __builtin_trap();
    }
    return 0;
}
