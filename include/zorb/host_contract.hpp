// The contract between the CAM host and the zorb plug-in.
//
// One header for both sides: the plug-in calls the host only through the
// services listed here, each at the moment its row names, and every host
// (the real one, the stand-in in sim/) serves them with exactly these types.
// The values both sides rely on (events, item states, the stock box's tag,
// text numbers) are defined here too. All routines use the C calling
// convention (cdecl on i686).
//
// The host hands m_main a table of 1206 words. Word 0 is the interface
// version; words 10..1205 are services: the address of a host routine or of a
// host variable. A word is pointer-sized: 32 bits on the 32-bit Windows
// target, 64 bits on a 64-bit development build, so the same table holds
// real addresses on both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zorb::contract {

using word_t = std::uintptr_t;

inline constexpr word_t interface_version = 118;
inline constexpr std::size_t table_words = 1206;
inline constexpr std::size_t first_service_word = 10;  // words 1..9 are never read

// Service words that are reserved: never read, never bound.
struct word_range {
    std::size_t first;
    std::size_t last;  // inclusive
};

inline constexpr std::array<word_range, 20> reserved_ranges{{
    {51, 60},     {66, 75},     {194, 214},   {304, 323},   {349, 358},
    {395, 409},   {439, 448},   {497, 506},   {514, 523},   {565, 579},
    {654, 673},   {722, 741},   {824, 841},   {860, 869},   {898, 907},
    {1008, 1022}, {1032, 1036}, {1050, 1054}, {1070, 1079}, {1106, 1115},
}};

constexpr bool is_reserved(std::size_t word) {
    for (const auto& r : reserved_ranges)
        if (word >= r.first && word <= r.last) return true;
    return false;
}

constexpr bool is_bound(std::size_t word) {
    return word >= first_service_word && word < table_words && !is_reserved(word);
}

constexpr std::size_t bound_word_count() {
    std::size_t n = 0;
    for (std::size_t w = 0; w < table_words; ++w)
        if (is_bound(w)) ++n;
    return n;
}
static_assert(bound_word_count() == 942, "the host binds 942 service words");

// ---------------------------------------------------------------------------
// Records passed across the interface.

using dialog_handle = std::int32_t;
using entity_position = std::int32_t;

// What the host passes to the item callback, by value (16 bytes, packed:
// the event code sits at the unaligned offset 6).
#pragma pack(push, 1)
struct item_record {
    dialog_handle handle;     // the dialog being worked
    std::uint16_t item;       // item number, 1..16
    std::int32_t event;       // one of namespace event
    std::uint8_t unused[6];   // not read
};
#pragma pack(pop)
static_assert(sizeof(item_record) == 16);
static_assert(offsetof(item_record, handle) == 0);
static_assert(offsetof(item_record, item) == 4);
static_assert(offsetof(item_record, event) == 6);

// A line entity of the host's drawing (80 bytes). The plug-in fills it for
// store_entity and reads only the tag of what next_entity returns.
struct line_entity {
    std::int32_t type;          // 2: line
    std::int16_t attribute;     // 1 for the plug-in's lines
    std::uint8_t colour;        // host colour number
    std::uint8_t level;         // drawing level
    std::uint8_t host_8[8];     // the host's, not set by the plug-in
    std::int16_t line_style;    // 1 solid, 2 dashed
    std::int16_t tag;           // stock_box_tag marks the plug-in's lines
    std::int32_t attribute_20;  // 0
    std::uint8_t host_24[4];
    std::int16_t attribute_28;  // 0
    std::uint8_t host_30[2];
    double start[3];            // x, y, z
    double end[3];
};
static_assert(sizeof(line_entity) == 80);
static_assert(offsetof(line_entity, type) == 0);
static_assert(offsetof(line_entity, attribute) == 4);
static_assert(offsetof(line_entity, colour) == 6);
static_assert(offsetof(line_entity, level) == 7);
static_assert(offsetof(line_entity, line_style) == 16);
static_assert(offsetof(line_entity, tag) == 18);
static_assert(offsetof(line_entity, attribute_20) == 20);
static_assert(offsetof(line_entity, attribute_28) == 28);
static_assert(offsetof(line_entity, start) == 32);
static_assert(offsetof(line_entity, end) == 56);

inline constexpr std::int16_t entity_type_line = 2;

// Buffer sizes the services agree on (characters, NUL included).
inline constexpr std::size_t path_size = 80;        // paths, directory parts
inline constexpr std::size_t name_part_size = 16;   // split_path name part
inline constexpr std::size_t ext_part_size = 8;     // split_path extension, with its point
inline constexpr std::size_t host_text_size = 256;  // get_text, plot_text, extra_text
inline constexpr std::size_t dialog_string_size = 1024;

// ---------------------------------------------------------------------------
// Values both sides use: the host's meanings that the plug-in relies on, and
// the numbers of the host texts the plug-in asks for. The texts' wordings,
// the menus' entries and the dialog's items are the host's (the stand-in
// reads them from docs/host-definitions.txt).

// Events of the item callback (item_record::event).
namespace event {
inline constexpr std::int32_t shown = 1;           // the item is shown (as the dialog opens)
inline constexpr std::int32_t worked = 0x10;       // the user worked the item: a click or an edit
inline constexpr std::int32_t worked_too = 0x100;  // the same, as some controls report it
}  // namespace event

// States for set_item.
namespace item_state {
inline constexpr std::int32_t redisplay = 8;  // show the item again with its value now
inline constexpr std::int32_t chosen = 0x20;
inline constexpr std::int32_t not_chosen = 0x40;
}  // namespace item_state

// show_dialog's second argument.
inline constexpr std::int32_t dialog_hide = 0;
inline constexpr std::int32_t dialog_show = 1;

// The tag of every line of the plug-in's stock box (line_entity::tag): any
// entity that carries it is taken to be one of the plug-in's lines.
inline constexpr std::int16_t stock_box_tag = 999;

// get_menu_choice gives this or more when the user is done with the menu.
inline constexpr std::int16_t menu_done = 11;

// Host texts the plug-in shows or asks with, by number. A message's %s takes
// show_message's argument.
namespace text {
inline constexpr std::int32_t message_file_missing = 10000;  // a typed NCI file not found: %s the file kept
inline constexpr std::int32_t message_file_gone = 10001;     // the NCI file gone when drawn: %s its path
inline constexpr std::int32_t prompt_first_corner = 10002;   // pick the stock box's first corner
inline constexpr std::int32_t prompt_second_corner = 10003;  // and its second
inline constexpr std::int32_t message_cannot_write = 10004;  // the parameter file not written: %s
inline constexpr std::int32_t move_label = 10005;            // the box-moving prompt and step input
inline constexpr std::int32_t prompt_reading_toolpath = 10006;  // while the toolpath is read
inline constexpr std::int32_t move_menu = 920;  // texts 920..929: the box-moving choices
}  // namespace text
inline constexpr std::int32_t move_menu_entries = 10;

// ---------------------------------------------------------------------------
// When a service may be called. Every routine row below names its moment;
// the stand-in host enforces each one, and its error cites the tag.
//
//   before_end         [any time before end]  while m_main runs (item
//                      callbacks included), until it calls end_plugin
//   dialog_hidden      [dialog hidden]  as before_end, but while run_dialog
//                      runs only with the dialog hidden (show_dialog(h, 0)):
//                      a shown dialog covers the graphics window
//   inside_run_dialog  [inside run_dialog]  from the item callback, with the
//                      handle that run_dialog passed it
//   after_show_menu    [after show_menu]  while a menu is on show: after
//                      show_menu, with no reset_menu since
//   no_dialog_running  [no dialog running]  not from inside the item
//                      callback: dialogs do not nest
//   last_call          [last call]  once, as m_main's last service call
//
// And what the plug-in must leave when it returns:
//   [dialog shown on return]  an item callback that hid the dialog shows it
//                      again before it returns: the user cannot work a
//                      hidden dialog, nor close it
//   [m_main leaves clean]  m_main calls end_plugin and closes every stream
//                      it opened before it returns
enum class moment {
    before_end,
    dialog_hidden,
    inside_run_dialog,
    after_show_menu,
    no_dialog_running,
    last_call,
};

constexpr const char* tag_of(moment m) {
    switch (m) {
    case moment::before_end: return "[any time before end]";
    case moment::dialog_hidden: return "[dialog hidden]";
    case moment::inside_run_dialog: return "[inside run_dialog]";
    case moment::after_show_menu: return "[after show_menu]";
    case moment::no_dialog_running: return "[no dialog running]";
    case moment::last_call: return "[last call]";
    }
    return "";
}

inline constexpr const char* tag_dialog_shown_on_return = "[dialog shown on return]";
inline constexpr const char* tag_m_main_leaves_clean = "[m_main leaves clean]";

// ---------------------------------------------------------------------------
// Services. One row each: word, name, moment (routines), C function type
// (routines) or the type the word points to (data). "ok" arguments are
// one-byte flags the callee sets: non-zero for success. The plug-in calls a
// routine `name` as host::name(...); a data word `name` gives a pointer
// host::name().

// Standard library routines with their standard contracts. Streams that come
// from open_file, pick_file or fopen are handled only with these, and these
// take no other stream.
#define ZORB_STANDARD_ROUTINES(X)                                               \
    X(11, fclose, before_end, int(std::FILE*))                                  \
    X(12, feof, before_end, int(std::FILE*))                                    \
    X(17, fgets, before_end, char*(char*, int, std::FILE*))                     \
    X(18, fopen, before_end, std::FILE*(const char* path, const char* mode))    \
    X(19, fprintf, before_end, int(std::FILE*, const char* format, ...))        \
    X(22, fread, before_end,                                                    \
      std::size_t(void*, std::size_t, std::size_t, std::FILE*))                 \
    X(28, fwrite, before_end,                                                   \
      std::size_t(const void*, std::size_t, std::size_t, std::FILE*))           \
    X(43, sprintf, before_end, int(char* to, const char* format, ...))          \
    X(44, sscanf, before_end, int(const char* from, const char* format, ...))

#define ZORB_HOST_ROUTINES(X)                                                   \
    /* copy three doubles (a point) from `from` to `to` */                      \
    X(224, copy_point, before_end, void(double* to, const double* from))        \
    /* angle of a vector made by make_vector, in radians; the convention is */  \
    /* the host's (the stand-in: (-pi, pi], counter-clockwise from +x)       */ \
    X(278, vector_angle, before_end, double(const double* vector))              \
    /* a planar vector (two doubles) from its two components */                 \
    X(295, make_vector, before_end, void(double x, double y, double* vector))   \
    /* restore the host's menu area; a menu on show is gone */                  \
    X(326, reset_menu, before_end, void())                                      \
    /* clear the prompt line */                                                 \
    X(327, clear_prompt, before_end, void())                                    \
    /* redraw the graphics window */                                            \
    X(341, redraw_screen, before_end, void())                                   \
    /* the plug-in is done: the host takes the screen back */                   \
    X(344, end_plugin, last_call, void())                                       \
    /* delete the entity at a position that next_entity returned and that */   \
    /* is not deleted yet                                                  */   \
    X(365, delete_entity, before_end,                                           \
      void(entity_position position, std::int32_t a, std::int32_t b))           \
    /* next entity from *cursor on (whose type is in mask); fills position, */  \
    /* entity and advances *cursor; found 0 when the drawing is exhausted.  */  \
    /* A scan's cursor starts as *entity_scan_start                         */  \
    X(369, next_entity, before_end,                                             \
      void(std::int32_t* cursor, entity_position* position,                     \
           line_entity* entity, std::int32_t a, std::int32_t mask,              \
           std::uint8_t* found))                                                \
    /* add a line entity (type 2); colour, level and style_tag (line style */   \
    /* in the low 16 bits, tag in the high 16) repeat the record's fields; */   \
    /* position and result are set by the host                             */   \
    X(391, store_entity, before_end,                                            \
      void(line_entity* entity, entity_position* position, std::int32_t a,      \
           std::int32_t colour, std::int32_t level, std::int32_t b,             \
           std::int32_t c, std::int32_t style_tag, std::int32_t d,              \
           std::int32_t* result))                                               \
    /* non-zero when the file exists */                                         \
    X(412, file_exists, before_end, std::uint8_t(const char* path))             \
    /* fopen(directory + name, mode); ok set when the stream is open */         \
    X(413, open_file, before_end,                                               \
      std::FILE*(const char* directory, const char* name, const char* mode,     \
                 std::uint8_t* ok))                                             \
    /* split a path into directory (80), name (16) and extension with its */    \
    /* point (8); each part is cut to fit and terminated                   */   \
    X(430, split_path, before_end,                                              \
      void(const char* path, char* directory, char* name, char* extension))     \
    /* the file chooser: starts from path (80 chars, may be a pattern),    */   \
    /* writes the chosen full path there, opens it with mode, sets ok;     */   \
    /* cancel leaves ok 0 and returns null                                 */   \
    X(432, pick_file, before_end,                                               \
      std::FILE*(dialog_handle parent, const char* directory, char* path,       \
                 const char* extension, const char* mode, std::uint8_t* ok))    \
    /* wait for the user's choice from the menu on show: 1..entries, or    */   \
    /* menu_done and above when the user is done                           */   \
    X(453, get_menu_choice, after_show_menu, void(std::int16_t* choice))        \
    /* ask for a double with prompt text, within [min, max]; value holds   */   \
    /* the proposal and receives the answer; ok 0 when cancelled           */   \
    X(457, input_real, before_end,                                              \
      void(std::int32_t text, double min, double max, double* value,            \
           std::uint8_t* ok))                                                   \
    /* copy plug-in text n into a buffer of host_text_size */                   \
    X(461, get_text, before_end, void(std::int32_t text, char* buffer))         \
    /* show menu `menu` (texts menu..menu+entries-1) with all its entries */    \
    X(469, show_menu, before_end, void(std::int32_t menu, std::int32_t entries)) \
    /* let the user pick a point (three doubles); ok 0 when cancelled */        \
    X(476, pick_point, dialog_hidden, void(double* point, std::uint8_t* ok))    \
    /* show message n with one text argument (may be unused by the text) */     \
    X(477, show_message, before_end,                                            \
      void(std::int32_t message, const char* argument))                         \
    /* wait until the user acknowledges */                                      \
    X(487, wait_key, before_end, void())                                        \
    /* plug-in text n on the prompt line */                                     \
    X(491, show_prompt_id, before_end, void(std::int32_t text))                 \
    /* a text on the prompt line */                                             \
    X(495, show_prompt, before_end, void(const char* text))                     \
    /* the handle to use as parent of a dialog */                               \
    X(527, get_dialog_parent, before_end, dialog_handle())                      \
    /* run the named dialog until it closes; calls the item callback;      */   \
    /* result: 0 when confirmed, negative or non-zero low byte otherwise   */   \
    X(531, run_dialog, no_dialog_running,                                       \
      std::int16_t(const char* name, std::int32_t mode, std::int32_t a,         \
                   std::int32_t b, dialog_handle parent, std::int32_t c,        \
                   std::int32_t d))                                             \
    /* set an item of the dialog to one of item_state: chosen, not chosen, */   \
    /* or redisplay, which shows the item again taking its value from      */   \
    /* dlg_string (terminated) or dlg_real at this moment                  */   \
    X(533, set_item, inside_run_dialog,                                         \
      void(dialog_handle handle, std::int32_t item, std::int32_t state))        \
    /* redisplay the whole dialog */                                            \
    X(535, refresh_dialog, inside_run_dialog, void(dialog_handle handle))       \
    /* hide (dialog_hide) or show (dialog_show) the dialog */                   \
    X(537, show_dialog, inside_run_dialog,                                      \
      void(dialog_handle handle, std::int32_t show))                            \
    /* read NCI records from stream to its end and draw the toolpath;      */   \
    /* fresh 1 starts a new picture; text is plot_text or extra_text       */   \
    X(689, plot_nci, before_end,                                                \
      void(std::FILE* stream, std::int32_t fresh, std::int32_t a,               \
           std::int32_t b, std::int32_t c, char* text, std::int32_t d,          \
           std::int32_t* result))                                               \
    /* complete a typed file name in place (buffer of dialog_string_size,  */   \
    /* terminated) with directory and extension where the text lacks them  */   \
    X(911, complete_file_name, before_end,                                      \
      void(char* name, const char* directory, const char* extension))

// Host variables: word, name, the type the word points to. All of them
// [any time before end]: read or written while m_main runs, until end_plugin.
#define ZORB_HOST_DATA(X)                                                       \
    /* start cursor for next_entity scans */                                    \
    X(98, entity_scan_start, std::int32_t)                                      \
    /* current view, an index into view_table (16-bit) */                       \
    X(111, view_number, std::int16_t)                                           \
    /* current drawing level */                                                 \
    X(116, current_level, std::uint8_t)                                         \
    /* non-zero: the host works in millimetres, else inches */                  \
    X(124, metric_flag, std::uint8_t)                                           \
    /* view orientations, nine doubles per view */                              \
    X(183, view_table, double)                                                  \
    /* the host's stream variable for the current NCI file */                   \
    X(609, nci_stream, std::FILE*)                                              \
    /* 1 while nci_stream is open */                                            \
    X(610, nci_open, std::uint8_t)                                              \
    /* current NCI file name (80 chars); the plug-in stores a full path */      \
    X(616, nci_name, char)                                                      \
    /* directory of NCI files, with its trailing separator (80 chars) */        \
    X(617, nci_directory, char)                                                 \
    /* NCI file extension with its point (8 chars) */                           \
    X(618, nci_extension, char)                                                 \
    /* text buffers of host_text_size */                                        \
    X(751, plot_text, char)                                                     \
    X(801, extra_text, char)

// Word numbers as constants: contract::word::copy_point == 224.
namespace word {
#define ZORB_WORD_CONSTANT(w, name, ...) inline constexpr std::size_t name = w;
ZORB_STANDARD_ROUTINES(ZORB_WORD_CONSTANT)
ZORB_HOST_ROUTINES(ZORB_WORD_CONSTANT)
ZORB_HOST_DATA(ZORB_WORD_CONSTANT)
#undef ZORB_WORD_CONSTANT
}  // namespace word

// Function types: contract::fn::copy_point is void(double*, const double*).
namespace fn {
#define ZORB_FN_TYPE(w, name, when, ...) using name = __VA_ARGS__;
ZORB_STANDARD_ROUTINES(ZORB_FN_TYPE)
ZORB_HOST_ROUTINES(ZORB_FN_TYPE)
#undef ZORB_FN_TYPE
}  // namespace fn

// Moments of the routines: contract::when::pick_point is
// moment::dialog_hidden.
namespace when {
#define ZORB_WHEN(w, name, when, ...) inline constexpr moment name = moment::when;
ZORB_STANDARD_ROUTINES(ZORB_WHEN)
ZORB_HOST_ROUTINES(ZORB_WHEN)
#undef ZORB_WHEN
}  // namespace when

// Pointed-to types of the data words: contract::data::metric_flag is uint8_t.
namespace data {
#define ZORB_DATA_TYPE(w, name, type) using name = type;
ZORB_HOST_DATA(ZORB_DATA_TYPE)
#undef ZORB_DATA_TYPE
}  // namespace data

#define ZORB_CHECK_BOUND(w, name, ...) static_assert(is_bound(w), #name " must be a bound word");
ZORB_STANDARD_ROUTINES(ZORB_CHECK_BOUND)
ZORB_HOST_ROUTINES(ZORB_CHECK_BOUND)
ZORB_HOST_DATA(ZORB_CHECK_BOUND)
#undef ZORB_CHECK_BOUND

// ---------------------------------------------------------------------------
// The plug-in's exports (C linkage, exported by these names).

inline constexpr const char* export_names[] = {
    "m_main", "fncb_zorb", "_fncb_zorb", "dlg_string", "dlg_real",
};

// m_main(table): version handshake, binding, one session. Result: low byte 0
// when the table's version was refused (word 0 then holds 118); after a
// session, the count of the plug-in's open standard streams (never 0).
// [m_main leaves clean]
using m_main_fn = std::int32_t(word_t* table);
// The item callback, called by run_dialog for each item as the dialog opens
// (event::shown) and for each item the user works. [dialog shown on return]
using item_callback_fn = void(item_record item);
// dlg_string: char[dialog_string_size]; dlg_real: double.

}  // namespace zorb::contract
