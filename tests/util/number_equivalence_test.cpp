// The plug-in's own number and field reading against the C runtime it stands
// in for: the formats the NCI readers use, run through the runtime's sscanf
// and strtod and through field_scanner and decimal_value, must take the same
// fields, stop at the same field and give the same values to the bit.
//
// In the Windows build (under Wine) the reference is the Windows runtime
// itself, msvcrt.dll's sscanf and strtod, looked up by name (MinGW's own
// stdio would stand in for them otherwise). Natively it is glibc, except on
// the rows where the two runtimes disagree: glibc reads "nan", "inf" and
// hexadecimal, takes "1e" as 1 and saturates a %d beyond the long range,
// where the Windows runtime does not; the plug-in follows the Windows
// runtime, so natively those rows are checked against the Windows results
// written in the table (which the Windows build checks against msvcrt).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/numbers.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using zorb::numbers::field_scanner;

#if defined(_WIN32)
#define ZORB_CDECL __cdecl
#else
#define ZORB_CDECL
#endif
using sscanf_fn = int(ZORB_CDECL*)(const char*, const char*, ...);
using strtod_fn = double(ZORB_CDECL*)(const char*, char**);

struct runtime {
    sscanf_fn sscanf;
    strtod_fn strtod;
    bool is_windows;
};

runtime reference() {
#if defined(_WIN32)
    HMODULE crt = LoadLibraryA("msvcrt.dll");
    return {reinterpret_cast<sscanf_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "sscanf"))),
            reinterpret_cast<strtod_fn>(reinterpret_cast<void*>(GetProcAddress(crt, "strtod"))), true};
#else
    return {&std::sscanf, &std::strtod, false};
#endif
}

constexpr double unset_real = -7777.25;
constexpr std::int32_t unset_int = -77;

// The targets of one scan, each left at its unset value until taken.
struct targets {
    double real[5] = {unset_real, unset_real, unset_real, unset_real, unset_real};
    std::int32_t integer[2] = {unset_int, unset_int};
};

bool same(const targets& a, const targets& b) {
    for (int i = 0; i < 5; ++i)
        if (std::bit_cast<std::uint64_t>(a.real[i]) != std::bit_cast<std::uint64_t>(b.real[i])) return false;
    return a.integer[0] == b.integer[0] && a.integer[1] == b.integer[1];
}

std::string shown(const targets& t) {
    char text[256];
    std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g %.17g | %d %d", t.real[0], t.real[1], t.real[2],
                  t.real[3], t.real[4], t.integer[0], t.integer[1]);
    return text;
}

// The formats the fit reader scans its records with, and the same scan
// through field_scanner.
struct format {
    const char* text;
    void (*ours)(const char* line, targets& t);
    void (*theirs)(sscanf_fn scan, const char* line, targets& t);
};

const format formats[] = {
    {"%lf%lf%lf",  // record 11
     [](const char* l, targets& t) { field_scanner(l).read(t.real[0]).read(t.real[1]).read(t.real[2]); },
     [](sscanf_fn s, const char* l, targets& t) { s(l, "%lf%lf%lf", &t.real[0], &t.real[1], &t.real[2]); }},
    {"%*d%lf%lf%lf%lf",  // records 1 and 100
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().read(t.real[0]).read(t.real[1]).read(t.real[2]).read(t.real[3]);
     },
     [](sscanf_fn s, const char* l, targets& t) {
         s(l, "%*d%lf%lf%lf%lf", &t.real[0], &t.real[1], &t.real[2], &t.real[3]);
     }},
    {"%*d%*d%lf%lf%*lf%*lf%lf",  // arcs, their centre skipped
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().skip_int().read(t.real[0]).read(t.real[1]).skip_real().skip_real().read(
             t.real[2]);
     },
     [](sscanf_fn s, const char* l, targets& t) {
         s(l, "%*d%*d%lf%lf%*lf%*lf%lf", &t.real[0], &t.real[1], &t.real[2]);
     }},
    {"%*d%lf%lf%d%*s%*s%*s%*s%d",  // record 1013
     [](const char* l, targets& t) {
         field_scanner(l).skip_int().read(t.real[0]).read(t.real[1]).read(t.integer[0]).skip_token().skip_token()
             .skip_token().skip_token().read(t.integer[1]);
     },
     [](sscanf_fn s, const char* l, targets& t) {
         s(l, "%*d%lf%lf%d%*s%*s%*s%*s%d", &t.real[0], &t.real[1], &t.integer[0], &t.integer[1]);
     }},
    {"%d%lf%d",
     [](const char* l, targets& t) { field_scanner(l).read(t.integer[0]).read(t.real[0]).read(t.integer[1]); },
     [](sscanf_fn s, const char* l, targets& t) { s(l, "%d%lf%d", &t.integer[0], &t.real[0], &t.integer[1]); }},
};

std::string long_digits(const char* head, int zeros, const char* tail) {
    return std::string(head) + std::string(static_cast<std::size_t>(zeros), '0') + tail;
}

// Texts on which the runtimes agree: each is scanned with every format and
// read with decimal_value, against the reference runtime.
TEST(NumberEquivalence, FieldsAndValuesAreTheRuntimes) {
    // An integer field of 19 digits or more would be read differently by a
    // %d (glibc saturates, Windows wraps): the long ones follow a short one.
    const std::string overlong_mantissa = long_digits("0 1", 400, " 2");
    const std::string overlong_fraction = long_digits("0.", 330, "1 2");
    const std::string halfway = long_digits("9007199254740993.", 300, "1");  // just above a tie
    const std::string long_zero_fraction = long_digits("-0.", 500, " 7");
    const char* texts[] = {
        // as posts write them
        "0 12.3456 -45.6789 -2.5000 1200.0000", "0 0 -0.6705 -8.0555 -1.9050 -7.3766 -0.0732 1200.0000",
        "0 10.0000 0.0000 0 0.0000 0.0000 0.0000 0.0000 1", "1 2 3", "5.", "-.5 .25 +7",
        // signs, exponents, leading and trailing points
        "+1.5 -0 -0.0 +.5e1 1.e2", "1e5 1E-5 2e+3 -3E+0 .5e-3", "00012 0001.2500 -000.000",
        // what stops a field: junk after a number, a sign or point alone
        "12abc 5", "1.5.6 7", "1,5 2", "1-2 3", "- 1 2", "+ 1", ". 5", "-. 3", "+-1 2", "e5 1", "1 2 x 3",
        "3 4 FLAT 5", "7\xA0" "8 9",
        // more digits than a double holds, and exact halfway cases
        "0.1 0.2 0.30000000000000004", "9007199254740993 9007199254740992.5", "1.7976931348623157e308",
        "2.2250738585072011e-308 2.2250738585072014e-308", overlong_mantissa.c_str(), overlong_fraction.c_str(),
        halfway.c_str(), long_zero_fraction.c_str(), "0 123456789012345678901234567890 1",
        // denormals, and beyond the double range both ways
        "4.9e-324 2.4703282292062328e-324 2.4703282292062327e-324", "1e-320 -5e-310", "1e-400 -1e-400 1",
        "1e309 -1e309 1e400", "1e0400 1e99999999999 0.5e-2147483649",
        // the float range the scan narrows to
        "3.4028234663852886e38 3.4028235677973366e38 -3.5e38", "1.17549435e-38 1e-45 7e-46",
        // integers for %d, up to and just past int32
        "2147483647 -2147483648 2147483648", "-2147483649 4294967297 99999999999", "12.7 3 4",
        // white space, empty and blank lines
        "", " ", "\t", "\r\n", "  \t 1 \t2\v3\f4\r5\n", "1\r\n", "\n",
    };
    const runtime crt = reference();
    ASSERT_NE(crt.sscanf, nullptr);
    ASSERT_NE(crt.strtod, nullptr);
    for (const char* text : texts) {
        for (const format& f : formats) {
            targets ours, theirs;
            f.ours(text, ours);
            f.theirs(crt.sscanf, text, theirs);
            EXPECT_TRUE(same(ours, theirs)) << "\"" << text << "\" with " << f.text << "\n  ours:    " << shown(ours)
                                            << "\n  runtime: " << shown(theirs);
        }
        const double ours = zorb::numbers::decimal_value(text);
        const double theirs = crt.strtod(text, nullptr);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(theirs))
            << "\"" << text << "\": " << ours << " against strtod's " << theirs;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(zorb::numbers::to_float(ours)),
                  std::bit_cast<std::uint32_t>(zorb::numbers::to_float(theirs)))
            << text;
    }
}

// Texts on which glibc reads more than the Windows runtime. The plug-in
// reads them as Windows does: the expected values here are msvcrt's, which
// the Windows build checks; natively glibc is not asked.
TEST(NumberEquivalence, WhereRuntimesDisagreeTheWindowsRuntimeIsFollowed) {
    struct Case {
        const char* text;
        int taken;          // reals stored by "%lf%lf%lf"
        double reals[3];    // their values
        double strtod;      // decimal_value, as the Windows strtod reads it
    };
    const Case cases[] = {
        {"nan 1 2", 0, {}, 0.0},                  // glibc: NaN, 1, 2
        {"-INF 1", 0, {}, 0.0},                   // glibc: -inf, 1
        {"infinity", 0, {}, 0.0},
        {"0x1A 5", 1, {0.0}, 0.0},                // glibc: 26, 5; Windows stops at the x
        {"-0x1p3 2", 1, {-0.0}, -0.0},            // glibc: -8, 2
        {"1e 5", 0, {}, 1.0},                     // glibc: 1, then 5; Windows fails the field
        {"2 3e+x 4", 1, {2.0}, 2.0},              // glibc: 2, 3
        {"7 8E-", 1, {7.0}, 7.0},                 // glibc: 7, 8
    };
    const runtime crt = reference();
    for (const Case& c : cases) {
        targets ours;
        formats[0].ours(c.text, ours);
        targets expected;
        for (int i = 0; i < c.taken; ++i) expected.real[i] = c.reals[i];
        EXPECT_TRUE(same(ours, expected)) << c.text << "\n  ours: " << shown(ours);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(zorb::numbers::decimal_value(c.text)),
                  std::bit_cast<std::uint64_t>(c.strtod))
            << c.text;
        if (crt.is_windows) {
            for (const format& f : formats) {
                targets theirs, mine;
                f.ours(c.text, mine);
                f.theirs(crt.sscanf, c.text, theirs);
                EXPECT_TRUE(same(mine, theirs)) << c.text << " with " << f.text;
            }
            EXPECT_EQ(std::bit_cast<std::uint64_t>(crt.strtod(c.text, nullptr)),
                      std::bit_cast<std::uint64_t>(c.strtod))
                << c.text;
        }
    }

    // A %d beyond the long range wraps modulo 2^32 as on Windows (glibc
    // saturates it first).
    std::int32_t wrapped = 0;
    field_scanner("99999999999999999999").read(wrapped);
    EXPECT_EQ(wrapped, 1661992959);
    if (crt.is_windows) {
        std::int32_t theirs = 0;
        crt.sscanf("99999999999999999999", "%d", &theirs);
        EXPECT_EQ(theirs, 1661992959);
    }
}

}  // namespace
