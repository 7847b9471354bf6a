// The verifier configuration: Qiro's CONFIG.INI in memory, its key table, the
// reader with its repair, the defaults, the writer and the setters the job
// build calls. One module-level record, zero when the library is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "util/outcome.hpp"

namespace zorb {

// Capacities of the text fields, NUL included.
inline constexpr std::size_t config_directory_size = 80;
inline constexpr std::size_t control_filename_size = 85;
inline constexpr std::size_t abc_codes_size = 7;  // three sign-letter pairs

// Field forms: texts are NUL-terminated buffers; words and switches hold an
// index into their word list (-1: word not recognised); bit strings 16 flags.
struct verifier_config {
    char ConfigVersion[16];  // never read nor written
    char SysDrive[10];
    char NextDrive[10];
    char Project_Name[80];
    char RVP_Filename[80];
    char QiroInputExt[5];
    char QiroPath[80];
    char DarnopInputFilename[85];
    char DarnopInputExtension[8];
    char DarnopInputPath[85];
    std::int16_t PrevRes;
    std::int16_t QiroRes;
    std::int16_t TurboRes;
    std::int16_t DefaultControl;
    // Shared with the setup record: its Control and ABC_modes.
    char ControlFilename[control_filename_size];
    char ControlABCcodes[abc_codes_size];
    std::int32_t TurboStep;
    std::int32_t SysStep;
    std::int16_t DefaultUnits;
    char AlbFilename[85];
    std::int32_t AlbLastNCLine;
    std::int16_t ParsedFlag;
    float SysPsi;  // degrees
    float SysFita;
    float SysLightPsi;
    float SysLightFita;
    float FeedLevel;
    std::int16_t VolRemoved;
    std::int16_t AutoDisplay;  // never read nor written
    std::int16_t MillTime;
    std::int16_t SpindleCheck;
    float EnlargeFactor;  // never read nor written
    char VideoMode[10];
    std::int16_t StopMode;  // 16 flags, the first written flag is the top bit
    std::int16_t GoMode;    // never read nor written

    // Where CONFIG.INI lives, ending in a separator.
    char directory[config_directory_size];
};

verifier_config& config();

// How a key's value is read and written; the numbers are the key table's.
enum class config_kind : int {
    ignored = 0,
    text = 1,
    switch_word = 2,
    integer = 3,
    real = 4,
    control = 5,
    resolution = 6,
    bit_string = 7,
    units = 8,
};

struct config_key {
    const char* key;           // as written in the file, case-sensitive
    std::size_t offset;        // of the field in verifier_config
    std::size_t size;          // of the field, bytes
    config_kind kind;
    const char* value_format;  // of a written value; a trailing "\n" leaves a blank line
    const char* default_value; // as the file would hold it; nullptr: none
};

// The 35 keys in file order.
std::span<const config_key> config_keys();

// Word lists of the word kinds (switch, control, resolution, units).
std::span<const char* const> config_words(config_kind kind);

// Bound of the key and value tokens of one line: a line is read 254
// characters at a time, so a token never needs more.
inline constexpr std::size_t config_line_size = 255;

// Splits a line into its key token and its value token (empty when the key is
// not followed by "="). Tokens end at "=" or at any character of code 32 or
// less; a token longer than its buffer is cut to fit.
void split_key_value(const char* line, char* key, std::size_t key_size, char* value,
                     std::size_t value_size);

// Row of the key (exact, case-sensitive), or -1.
int find_config_key(const char* key);

// Position of value in words (exact comparison), or -1.
int word_index(const char* value, std::span<const char* const> words);

// "X", "x", "I" and "1" set a flag, any other character clears it; leading
// blanks and control characters are skipped; the last 16 characters count.
std::int16_t parse_bit_string(const char* text);

// 16 characters, top bit first: "X" set, "_" clear. buffer holds size >= 17.
void format_bit_string(std::int16_t bits, char* buffer, std::size_t size);

// The repair after a read: every field into its range, the drives to the
// current drive, the rotary axis codes into three sign-letter pairs.
void normalize_config();

// Every field with a default gets it; the drives are the current drive.
void default_config();

// What read_config met.
enum class config_read {
    read,        // the file, repaired; keys it lacks hold the defaults
    defaulted,   // there is no CONFIG.INI: the defaults
    unreadable,  // the file is there but cannot be opened: nothing changed
    read_only,   // the file has the read-only mark: not opened, nothing changed
    no_key,      // the file holds text, but no key the reader can take (saved
                 // as UTF-16, say): it must not be rewritten
    in_use,      // another program holds it open without sharing (Qiro, on
                 // Windows): not read, nothing changed; it may be free soon
};

// Reads <directory>CONFIG.INI (mode "r+", as it will be rewritten) into the
// configuration and repairs it. Only a missing file gives the defaults: the
// user's own settings are never replaced by them. A line ends at LF, CR LF
// or a lone CR (an old Mac editor's), so that every key of the file counts.
config_read read_config();

// Rewrites <directory>CONFIG.INI from the configuration: writes
// <directory>CONFIG.TMP and, once that is complete and closed, puts it in
// the place of CONFIG.INI. True when the new file is complete and in place;
// on false an existing CONFIG.INI is left as it was and no CONFIG.TMP stays.
bool write_config();

// write_config in two steps, so that the job build puts its files in place
// only once all of them are written. write_new_config leaves no CONFIG.TMP
// when it fails; place_new_config leaves CONFIG.TMP for another try when
// CONFIG.INI is in use, and removes it on any other failure;
// discard_new_config removes it. Failures name the file with its kind.
outcome<> write_new_config();
outcome<> place_new_config();
void discard_new_config();

// The job build's values; texts are cut to their field.
void set_config_directory(const char* directory);
void set_qiro_input_ext(const char* extension);
void set_qiro_path(const char* path);
void set_project_name(const char* name);
void set_rvp_filename(const char* name);
void set_control_filename(const char* name);
void set_view_angles(float first, float second);  // degrees: SysPsi, SysFita

}  // namespace zorb
