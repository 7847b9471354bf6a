#include "config/verifier_config.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/services.hpp"
#include "platform/platform.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

using kind = config_kind;

#define ZORB_FIELD(name) \
    #name, config_record::configuration, offsetof(verifier_config, name), sizeof(verifier_config::name)
#define ZORB_CONTROL_FIELD(name) \
    #name, config_record::machine_control, offsetof(machine_control, name), sizeof(machine_control::name)

constexpr config_key key_table[] = {
    {ZORB_FIELD(ConfigVersion), kind::ignored, nullptr, nullptr},
    {ZORB_FIELD(SysDrive), kind::text, "%s", nullptr},  // the current drive
    {ZORB_FIELD(NextDrive), kind::text, "%s\n", nullptr},
    {ZORB_FIELD(Project_Name), kind::text, "%s", ""},
    {ZORB_FIELD(RVP_Filename), kind::text, "%s", ""},
    {ZORB_FIELD(QiroInputExt), kind::text, "%s", "NC"},
    {ZORB_FIELD(QiroPath), kind::text, "%s\n", ""},
    {ZORB_FIELD(DarnopInputFilename), kind::text, "%s", ""},
    {ZORB_FIELD(DarnopInputExtension), kind::text, "%s", ""},
    {ZORB_FIELD(DarnopInputPath), kind::text, "%s\n", ""},
    {ZORB_FIELD(PrevRes), kind::resolution, nullptr, "MEDIUM"},
    {ZORB_FIELD(QiroRes), kind::resolution, nullptr, "MEDIUM"},
    {ZORB_FIELD(TurboRes), kind::resolution, nullptr, "MEDIUM"},
    {ZORB_FIELD(DefaultControl), kind::control, nullptr, "EIA"},
    {ZORB_CONTROL_FIELD(ControlFilename), kind::text, "%s\n", ""},
    {ZORB_CONTROL_FIELD(ControlABCcodes), kind::text, "%s\n", "+A+B+C"},
    {ZORB_FIELD(TurboStep), kind::integer, "%ld", "1000"},
    {ZORB_FIELD(SysStep), kind::integer, "%ld\n", "5"},
    {ZORB_FIELD(DefaultUnits), kind::units, nullptr, "INCHES"},
    {ZORB_FIELD(AlbFilename), kind::text, "%s", ""},
    {ZORB_FIELD(AlbLastNCLine), kind::integer, "%ld\n", "-1"},
    {ZORB_FIELD(ParsedFlag), kind::switch_word, nullptr, "OFF"},
    {ZORB_FIELD(SysPsi), kind::real, "%3.1f", "225.0"},
    {ZORB_FIELD(SysFita), kind::real, "%3.1f", "60.0"},
    {ZORB_FIELD(SysLightPsi), kind::real, "%3.1f", "30.0"},
    {ZORB_FIELD(SysLightFita), kind::real, "%3.1f", "0.0"},
    {ZORB_FIELD(FeedLevel), kind::real, "%5.1f", "10000.0"},
    {ZORB_FIELD(VolRemoved), kind::switch_word, nullptr, "OFF"},
    {ZORB_FIELD(AutoDisplay), kind::ignored, nullptr, nullptr},
    {ZORB_FIELD(MillTime), kind::switch_word, nullptr, "OFF"},
    {ZORB_FIELD(SpindleCheck), kind::switch_word, nullptr, "OFF"},
    {ZORB_FIELD(EnlargeFactor), kind::ignored, nullptr, nullptr},
    {ZORB_FIELD(VideoMode), kind::text, "%s", "AUTO"},
    {ZORB_FIELD(StopMode), kind::bit_string, "%s", ""},
    {ZORB_FIELD(GoMode), kind::ignored, nullptr, nullptr},
};
static_assert(std::size(key_table) == 35);

#undef ZORB_FIELD
#undef ZORB_CONTROL_FIELD

constexpr const char* switch_words[] = {"OFF", "ON"};
constexpr const char* control_words[] = {"FANUC", "EIA"};
constexpr const char* resolution_words[] = {"COARSE", "MEDIUM", "FINE", "SUPERFINE", "HYPERFINE"};
constexpr const char* units_words[] = {"INCHES", "MILLIMETERS"};

constexpr const char* header_lines[] = {
    ";Config File v2.0, April 1994",
    "",
    ";Resolution available values                     are COARSE, MEDIUM, FINE, SUPERFINE and HIPERFINE",
    ";Available units are :                     MILLIMETERS or INCHES",
    ";VolRemoved, Undo and ParsedFlag can be ON or OFF",
    "                    ;DefaultControl can be FANUC or EIA for Darnop.",
    "",
};

// A line is read in pieces of at most 254 characters.
constexpr int line_piece = 255;

verifier_config the_config{};

bool is_blank_or_control(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool ends_token(char c) {
    return c == '=' || static_cast<unsigned char>(c) <= 32;
}

const char* skip_blanks(const char* p) {
    while (is_blank_or_control(*p)) ++p;
    return p;
}

// Copies the token at p (up to "=" or a blank) into a buffer of size, cut to
// fit; returns the position after the whole token.
const char* take_token(const char* p, char* token, std::size_t size) {
    std::size_t n = 0;
    for (; !ends_token(*p); ++p)
        if (n + 1 < size) token[n++] = *p;
    if (size > 0) token[n] = '\0';
    return p;
}

void upper_case(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

// Decimal digits after an optional sign, up to the first other character;
// saturates at the limits of 32 bits so that huge values clamp the same way
// on every platform.
std::int32_t parse_integer(const char* text) {
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) {
            value = negative ? -std::int64_t{INT32_MIN} : INT32_MAX;
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

float parse_real(const char* text) {
    return numbers::to_float(numbers::decimal_value(text));
}

// The first byte of a key's field, in the record it lives in.
char* field_bytes(const config_key& row) {
    char* record = row.record == config_record::machine_control ? reinterpret_cast<char*>(&shared_control())
                                                                : reinterpret_cast<char*>(&the_config);
    return record + row.offset;
}

template <class T>
T& field(const config_key& row) {
    return *reinterpret_cast<T*>(field_bytes(row));
}

// Stores one value token, already upper-cased, into the key's field.
void store_value(const config_key& row, const char* value) {
    switch (row.kind) {
        case kind::text:
            text::copy(field_bytes(row), row.size, value);
            break;
        case kind::switch_word:
        case kind::control:
        case kind::resolution:
        case kind::units:
            field<std::int16_t>(row) = static_cast<std::int16_t>(word_index(value, config_words(row.kind)));
            break;
        case kind::integer:
            field<std::int32_t>(row) = parse_integer(value);
            break;
        case kind::real:
            field<float>(row) = parse_real(value);
            break;
        case kind::bit_string:
            field<std::int16_t>(row) = parse_bit_string(value);
            break;
        case kind::ignored:
            break;
    }
}

// What one line held: nothing to read (blank, or a comment), a key of the
// table, or something else (an unknown key, or text that is no key at all).
enum class line_held { nothing, key, other };

line_held handle_line(const char* line) {
    char key[config_line_size];
    char value[config_line_size];
    split_key_value(line, key, sizeof key, value, sizeof value);
    upper_case(value);
    if (key[0] == '\0' || key[0] == ';') return line_held::nothing;
    const int row = find_config_key(key);
    if (row < 0) return line_held::other;
    store_value(key_table[row], value);
    return line_held::key;
}

// Lines of the file one at a time, each ended by LF, CR LF or a lone CR and
// handed on without its end; a line longer than line_piece - 1 characters
// is handed on in pieces of that size, as fgets gives them.
class line_reader {
public:
    explicit line_reader(std::FILE* file) : file_(file) {}

    // The next line into line (line_piece characters with the NUL); false at
    // the end of the file.
    bool next(char* line) {
        std::size_t n = 0;
        for (;;) {
            if (at_ == got_ && !refill()) break;
            const char c = piece_[at_++];
            // The LF of a CR LF (in this piece or the next) ends no second line.
            const bool after_cr = skip_lf_;
            skip_lf_ = c == '\r';
            if (c == '\n' && after_cr) continue;
            if (c == '\n' || c == '\r') return finish(line, n);
            line[n++] = c;
            if (n + 1 == static_cast<std::size_t>(line_piece)) return finish(line, n);
        }
        return n > 0 ? finish(line, n) : false;
    }

    // A NUL byte was met (the zero half of a UTF-16 character): text that
    // holds no key.
    bool held_nul() const { return nul_; }

private:
    bool finish(char* line, std::size_t n) {
        line[n] = '\0';
        return true;
    }

    // The next piece of the file, as a text. fgets gives no length: a piece
    // that stops short of a line end before the end of the file held a NUL,
    // and fgets went on to the line end, so the piece ends its line there.
    bool refill() {
        at_ = got_ = 0;
        if (!host::fgets(piece_, line_piece, file_)) return false;
        got_ = std::strlen(piece_);
        const bool full = got_ + 1 == static_cast<std::size_t>(line_piece);
        if (!full && (got_ == 0 || piece_[got_ - 1] != '\n') && !host::feof(file_)) {
            nul_ = true;
            piece_[got_++] = '\n';
            piece_[got_] = '\0';
        }
        return got_ > 0 || refill();
    }

    std::FILE* file_;
    char piece_[line_piece]{};
    std::size_t at_ = 0;
    std::size_t got_ = 0;
    bool skip_lf_ = false;
    bool nul_ = false;
};

template <class T>
void clamp(T& value, T low, T high) {
    if (value < low) value = low;
    if (value > high) value = high;
}

void set_drive(char* field_text, std::size_t size, char drive) {
    const char text_of_drive[] = {drive, ':', '\0'};
    text::copy(field_text, size, text_of_drive);
}

// The word of an index; an index outside its list (a word that was not
// recognised) is written as the list's first word, "OFF" for a switch.
const char* word_of(config_kind word_kind, std::int16_t index) {
    const auto words = config_words(word_kind);
    if (index < 0 || static_cast<std::size_t>(index) >= words.size()) return words[0];
    return words[static_cast<std::size_t>(index)];
}

// Writes one key line; false when the write failed. A value with a format
// of its own is printed through a line format made from it ("Key = %3.1f\n");
// a word is printed as it is.
bool write_key(std::FILE* file, const config_key& row) {
    char line_format[64];
    const auto key_and = [&](const char* value_format) {
        text::format(line_format, sizeof line_format, "%s = %s\n", row.key, value_format);
        return line_format;
    };
    switch (row.kind) {
        case kind::text: return host::fprintf(file, key_and(row.value_format), field_bytes(row)) >= 0;
        case kind::integer:
            return host::fprintf(file, key_and(row.value_format), static_cast<long>(field<std::int32_t>(row))) >= 0;
        case kind::real:
            return host::fprintf(file, key_and(row.value_format), static_cast<double>(field<float>(row))) >= 0;
        case kind::bit_string: {
            char bits[17];
            format_bit_string(field<std::int16_t>(row), bits, sizeof bits);
            return host::fprintf(file, key_and(row.value_format), bits) >= 0;
        }
        case kind::switch_word:
        case kind::control:
        case kind::resolution:
        case kind::units:
            return host::fprintf(file, "%s = %s\n", row.key, word_of(row.kind, field<std::int16_t>(row))) >= 0;
        case kind::ignored: break;
    }
    return true;
}

}  // namespace

verifier_config& config() { return the_config; }

std::span<const config_key> config_keys() { return key_table; }

std::span<const char* const> config_words(config_kind word_kind) {
    switch (word_kind) {
        case kind::switch_word: return switch_words;
        case kind::control: return control_words;
        case kind::resolution: return resolution_words;
        case kind::units: return units_words;
        default: return {};
    }
}

void split_key_value(const char* line, char* key, std::size_t key_size, char* value,
                     std::size_t value_size) {
    const char* p = take_token(skip_blanks(line), key, key_size);
    p = skip_blanks(p);
    if (*p == '=') {
        take_token(skip_blanks(p + 1), value, value_size);
    } else if (value_size > 0) {
        value[0] = '\0';
    }
}

int find_config_key(const char* key) {
    for (std::size_t row = 0; row < std::size(key_table); ++row)
        if (std::strcmp(key_table[row].key, key) == 0) return static_cast<int>(row);
    return -1;
}

int word_index(const char* value, std::span<const char* const> words) {
    for (std::size_t i = 0; i < words.size(); ++i)
        if (std::strcmp(words[i], value) == 0) return static_cast<int>(i);
    return -1;
}

std::int16_t parse_bit_string(const char* text) {
    std::uint16_t bits = 0;
    for (const char* p = skip_blanks(text); static_cast<unsigned char>(*p) >= 32; ++p) {
        const bool set = *p == 'X' || *p == 'x' || *p == 'I' || *p == '1';
        bits = static_cast<std::uint16_t>((bits << 1) | (set ? 1u : 0u));
    }
    return static_cast<std::int16_t>(bits);
}

void format_bit_string(std::int16_t bits, char* buffer, std::size_t size) {
    char text_of_bits[17];
    const auto flags = static_cast<std::uint16_t>(bits);
    for (int i = 0; i < 16; ++i) text_of_bits[i] = (flags >> (15 - i)) & 1u ? 'X' : '_';
    text_of_bits[16] = '\0';
    text::copy(buffer, size, text_of_bits);
}

void normalize_config() {
    verifier_config& c = the_config;
    clamp(c.SysStep, 1, 999999);
    clamp(c.TurboStep, 1, 999999);
    clamp(c.SysLightPsi, -120.0f, 120.0f);
    const char drive = platform::current_drive();
    set_drive(c.SysDrive, sizeof c.SysDrive, drive);
    set_drive(c.NextDrive, sizeof c.NextDrive, drive);
    clamp<std::int16_t>(c.PrevRes, 0, 2);   // COARSE..FINE
    clamp<std::int16_t>(c.QiroRes, 0, 3);   // COARSE..SUPERFINE
    clamp<std::int16_t>(c.TurboRes, 1, 2);  // MEDIUM..FINE
    clamp(c.FeedLevel, 0.0f, 10000.0f);
    if (c.DefaultControl < 0) c.DefaultControl = 0;  // FANUC
    // Three sign-letter pairs. Positions past a short value keep what the
    // field held there before the read (the setup reset puts "+A+B+C").
    char* abc = shared_control().ControlABCcodes;
    for (int i = 0; i < 6; i += 2) {
        if (abc[i] != '-') abc[i] = '+';
        const char axis = abc[i + 1];
        if (axis != 'A' && axis != 'B' && axis != 'C') abc[i + 1] = 'A';
    }
    abc[6] = '\0';
    c.DefaultUnits = static_cast<std::int16_t>(c.DefaultUnits & 1);  // unknown (-1): MILLIMETERS
}

void default_config() {
    for (const config_key& row : key_table)
        if (row.default_value) store_value(row, row.default_value);
    const char drive = platform::current_drive();
    set_drive(the_config.SysDrive, sizeof the_config.SysDrive, drive);
    set_drive(the_config.NextDrive, sizeof the_config.NextDrive, drive);
}

bool make_config_paths(const char* directory, config_paths& paths) {
    return std::strlen(directory) < config_directory_size &&
           text::format(paths.file, sizeof paths.file, "%s%s", directory, config_file_name) &&
           text::format(paths.new_file, sizeof paths.new_file, "%s%s", directory, new_config_file_name);
}

outcome<config_read, config_failure> read_config(const config_paths& paths) {
    const char* name = paths.file;
    switch (platform::state_of(name)) {
        case platform::path_state::missing: default_config(); return config_read::defaulted;
        case platform::path_state::read_only: return config_failure{config_read::read_only, 0};
        case platform::path_state::directory:  // opens as no file: can't read
        case platform::path_state::present: break;
    }
    std::FILE* file = host::fopen(name, "r+");
    if (!file) {
        const platform::file_outcome<> open = platform::try_open(name);
        if (open) return config_failure{config_read::unreadable, 0};
        const bool in_use = open.why().fault == platform::file_fault::in_use;
        return config_failure{in_use ? config_read::in_use : config_read::unreadable, open.why().os_error};
    }
    // A key the file lacks keeps its default, so that the rewritten file is a
    // whole configuration.
    default_config();
    // A last line without a line end counts like any other line. A
    // byte-order mark that an editor put before the first line is skipped.
    line_reader lines(file);
    char line[line_piece];
    bool first = true;
    bool keys = false, other = false;
    while (lines.next(line)) {
        const bool mark = first && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0;
        // Notepad's "Unicode" (UTF-16) marks: every key then has NULs in it.
        const bool wide_mark =
            first && (std::strncmp(line, "\xFF\xFE", 2) == 0 || std::strncmp(line, "\xFE\xFF", 2) == 0);
        const line_held held = handle_line(mark ? line + 3 : line);
        keys = keys || held == line_held::key;
        other = other || held == line_held::other || wide_mark;
        first = false;
    }
    other = other || lines.held_nul();
    host::fclose(file);
    // Settings the reader cannot take: rewriting the file would put Qiro's
    // defaults in the place of the user's own.
    if (other && !keys) return config_failure{config_read::no_key, 0};
    normalize_config();
    return config_read::read;
}

platform::file_outcome<> write_new_config(const config_paths& paths) {
    const char* new_name = paths.new_file;
    std::FILE* file = host::fopen(new_name, "w+");
    if (!file) {
        // Left by a run that was cut off, and held by a virus scanner, say.
        const platform::file_outcome<> open = platform::try_open(new_name);
        if (open) return platform::file_fail(new_name, platform::file_fault::other, 0);
        return open.why();
    }
    bool written = true;
    for (const char* line : header_lines) written = host::fprintf(file, "%s\n", line) >= 0 && written;
    for (const config_key& row : key_table) written = write_key(file, row) && written;
    // An incomplete new file never replaces the old one: Qiro's settings
    // stay as they were.
    if (host::fclose(file) != 0 || !written) {
        discard_new_config(paths);
        return platform::file_fail(new_name, platform::file_fault::other, 0);
    }
    return done;
}

platform::file_outcome<> place_new_config(const config_paths& paths) {
    const platform::file_outcome<> placed = platform::replace_file(paths.new_file, paths.file);
    if (!placed && placed.why().fault != platform::file_fault::in_use) discard_new_config(paths);
    return placed;
}

void discard_new_config(const config_paths& paths) {
    // Nothing is left to tell when it stays: it is written afresh next time.
    [[maybe_unused]] const platform::file_outcome<> removed = platform::remove_file_retried(paths.new_file);
}

void set_qiro_input_ext(const char* extension) { text::copy(the_config.QiroInputExt, extension); }
void set_qiro_path(const char* path) { text::copy(the_config.QiroPath, path); }
void set_project_name(const char* name) { text::copy(the_config.Project_Name, name); }
void set_rvp_filename(const char* name) { text::copy(the_config.RVP_Filename, name); }
void set_control_filename(const char* name) { text::copy(shared_control().ControlFilename, name); }

void set_view_angles(float first, float second) {
    the_config.SysPsi = first;
    the_config.SysFita = second;
}

}  // namespace zorb
