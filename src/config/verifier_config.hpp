// The verifier configuration: Qiro's CONFIG.INI in memory, its key table, the
// reader with its repair, the defaults, the writer and the setters the job
// build calls. One module-level record, zero when the library is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.hpp"
#include "setup/setup_record.hpp"
#include "util/outcome.hpp"

namespace zorb {

// Capacities of the text fields, NUL included.
inline constexpr std::size_t config_directory_size = 80;
inline constexpr std::size_t control_filename_size = sizeof machine_control::ControlFilename;
inline constexpr std::size_t abc_codes_size = sizeof machine_control::ControlABCcodes;  // three sign-letter pairs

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
    // ControlFilename and ControlABCcodes are the machine control's, which
    // the setup record writes too: see machine_control.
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

// The record a key's field lives in.
enum class config_record : int {
    configuration,    // verifier_config
    machine_control,  // machine_control, shared with the setup record
};

struct config_key {
    const char* key;           // as written in the file, case-sensitive
    config_record record;
    std::size_t offset;        // of the field in its record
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

// CONFIG.INI and the new file written beside it, in the directory Qiro
// keeps it in.
inline constexpr const char config_file_name[] = "CONFIG.INI";
inline constexpr const char new_config_file_name[] = "CONFIG.TMP";
inline constexpr std::size_t config_path_size = config_directory_size + sizeof config_file_name - 1;

struct config_paths {
    char file[config_path_size];      // CONFIG.INI
    char new_file[config_path_size];  // CONFIG.TMP
};

// The paths in directory (ending in a separator); false when the directory
// does not fit its field.
bool make_config_paths(const char* directory, config_paths& paths);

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

// Why CONFIG.INI was not read: one of unreadable .. in_use, with the system's
// error code (0 when there was no call that gave one).
struct config_failure {
    config_read kind;
    std::uint32_t os_error;
};

// Whether the file may be read when tried again: another program held it.
inline bool in_use(const config_failure& why) { return why.kind == config_read::in_use; }

// Reads CONFIG.INI (mode "r+", as it will be rewritten) into the
// configuration and repairs it: read, or defaulted. Only a missing file
// gives the defaults: the user's own settings are never replaced by them. A
// line ends at LF, CR LF or a lone CR (an old Mac editor's), so that every
// key of the file counts.
outcome<config_read, config_failure> read_config(const config_paths& paths);

// CONFIG.INI rewritten from the configuration, in two steps, so that the job
// build puts its files in place only once all of them are written:
// write_new_config writes CONFIG.TMP complete and closed, and leaves none
// when it fails; place_new_config puts it in the place of CONFIG.INI (an
// existing one is left as it was on failure), and leaves it for another try
// when CONFIG.INI is in use, else removes it on failure; discard_new_config
// removes it, tried again while it is in use. Failures name the file with
// its kind.
platform::file_outcome<> write_new_config(const config_paths& paths);
platform::file_outcome<> place_new_config(const config_paths& paths);
void discard_new_config(const config_paths& paths);

// The job build's values; texts are cut to their field.
void set_qiro_input_ext(const char* extension);
void set_qiro_path(const char* path);
void set_project_name(const char* name);
void set_rvp_filename(const char* name);
void set_control_filename(const char* name);
void set_view_angles(float first, float second);  // degrees: SysPsi, SysFita

}  // namespace zorb
