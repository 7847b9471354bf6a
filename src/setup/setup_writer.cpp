#include "setup/setup_writer.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "host/services.hpp"
#include "setup/setup_record.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

// How a row's value is written; the numbers are the file format's own codes.
enum class kind : int {
    skip = 0,
    shape_word = 1,
    text = 2,
    switch_word = 3,
    placement_word = 4,
    positive_real = 5,  // written only above 0.00001
    real = 6,
    triple = 7,
    integer = 9,
    units_word = 10,
    tool_records = 11,
    stock_records = 12,
    offset_list = 13,
    work_offset_list = 14,
    type_word = 15,
    tool_number = 16,  // the "Tool" item of a tool line
};

// The setup record fields the key rows write.
enum class field {
    none,
    Control,
    ABC_modes,
    Units,
    Four_AxisMode,
    Four_AxisOrigin,
    Bottom_Z,
    ToolHolder,
    SpindleOrigin,
    Machine_Travels,
    Stock_Table_Z,
    ToolLibrary,
    Default_Tool,
    ToolChange_position,
    Default_Height,
};

struct setup_key {
    const char* key;
    int section;  // 0 ends the table
    kind value_kind;
    const char* value_format;
    field value;
};

constexpr const char* triple_format = "[%.4f,%.4f,%.4f]";

constexpr setup_key setup_keys[] = {
    {"Control", 1, kind::text, "%s", field::Control},
    {"ABC_modes", 1, kind::text, "%6s", field::ABC_modes},
    {"Units", 1, kind::units_word, nullptr, field::Units},
    {"4-AxisMode", 1, kind::integer, "%d", field::Four_AxisMode},
    {"4-AxisOrigin", 1, kind::triple, triple_format, field::Four_AxisOrigin},
    {"Bottom_Z", 1, kind::placement_word, nullptr, field::Bottom_Z},
    {"ToolHolder", 1, kind::switch_word, nullptr, field::ToolHolder},
    {"SpindleOrigin", 2, kind::triple, triple_format, field::SpindleOrigin},
    {"Machine_Travels", 2, kind::triple, triple_format, field::Machine_Travels},
    {"Stock_Table_Z", 2, kind::real, "%.4f", field::Stock_Table_Z},
    {"STOCK", 2, kind::stock_records, nullptr, field::none},
    {"ToolLibMode", 3, kind::skip, nullptr, field::none},
    {"ToolLibrary", 3, kind::text, "%s", field::ToolLibrary},
    {"n_Tools", 3, kind::skip, "%d", field::none},
    {"Default_Tool", 3, kind::integer, "%d", field::Default_Tool},
    {"ToolChange_position", 3, kind::triple, triple_format, field::ToolChange_position},
    {"Default_Height", 3, kind::real, "%.4f", field::Default_Height},
    {"Tool", 3, kind::tool_records, nullptr, field::none},
    {"n_AuxCoords", 4, kind::skip, "%d", field::none},
    {"[WORK_COORDINATES]", 4, kind::work_offset_list, triple_format, field::none},
    {"[DIAMETER_OFFSET]", 5, kind::offset_list, "%.4f", field::none},
    {"[LENGTH_OFFSET]", 6, kind::offset_list, "%.4f", field::none},
    {nullptr, 0, kind::skip, nullptr, field::none},
};

constexpr const char* section_names[] = {
    "",
    "[SETUP]",
    "[STOCK]",
    "[TOOLS]",
    "[WORK_COORDINATES]",
    "[DIAMETER_OFFSET]",
    "[LENGTH_OFFSET]",
    "[MACHINE_DATA]",
    "[FIXTURES]",
};

// The values of one stock line.
struct stock_line {
    std::int32_t shape;
    triple xyz0;     // lower corner
    triple Lengths;  // true sizes along x, y, z
    float Diameter;  // size along x
    float Height;    // size along z
};

struct record_field {
    const char* name;
    kind value_kind;
    const char* value_format;
    std::size_t offset;  // in stock_line (stock rows) or tool_record (tool rows)
};

// Rows 0..4 are the stock fields, rows 5..15 the tool fields.
constexpr record_field record_fields[] = {
    {"STOCK", kind::shape_word, nullptr, offsetof(stock_line, shape)},
    {"xyz0", kind::triple, triple_format, offsetof(stock_line, xyz0)},
    {"Lengths", kind::triple, triple_format, offsetof(stock_line, Lengths)},
    {"Diameter", kind::real, "%.4f", offsetof(stock_line, Diameter)},
    {"Height", kind::real, "%.4f", offsetof(stock_line, Height)},
    {"Tool", kind::tool_number, "T%ld", offsetof(tool_record, Tool)},
    {"Type", kind::type_word, nullptr, offsetof(tool_record, Type)},
    {"D", kind::real, "%.4f", offsetof(tool_record, D)},
    {"Corner_r", kind::real, "%.4f", offsetof(tool_record, Corner_r)},
    {"Tip_R", kind::real, "%.4f", offsetof(tool_record, Tip_R)},
    {"F", kind::real, "%.4f", offsetof(tool_record, F)},
    {"Alpha", kind::real, "%.4f", offsetof(tool_record, Alpha)},
    {"Beta", kind::real, "%.4f", offsetof(tool_record, Beta)},
    {"H", kind::positive_real, "%.4f", offsetof(tool_record, H)},
    {"Shank_D", kind::positive_real, "%.4f", offsetof(tool_record, Shank_D)},
    {"Shank_H", kind::positive_real, "%.4f", offsetof(tool_record, Shank_H)},
};
constexpr int first_tool_row = 5;

// Bits of the record field rows, for the tables of what a line carries.
constexpr unsigned row_bit(int row) { return 1u << row; }
constexpr unsigned STOCK = row_bit(0), xyz0 = row_bit(1), Lengths = row_bit(2),
                   Diameter = row_bit(3), Height = row_bit(4);
// Tool rows counted from "Tool" (row 0) and "Type" (row 1), which every tool
// line carries.
constexpr unsigned D = row_bit(2), Corner_r = row_bit(3),
                   Tip_R = row_bit(4), Alpha = row_bit(6), H = row_bit(8), Shank_D = row_bit(9),
                   Shank_H = row_bit(10);

struct word_row {
    const char* word;
    unsigned fields;  // the rows written on a line of this shape or type
};

constexpr word_row stock_shapes[] = {
    {"STOCK", 0},
    {"BOX", STOCK | xyz0 | Lengths},
    {"CYLINDER", STOCK | xyz0 | Diameter | Height},
};

// "Tool" and "Type" are on every tool line.
constexpr word_row tool_types[] = {
    {"THOLDER", 0},
    {"FLAT", D | H | Shank_D | Shank_H},
    {"BALL", D | H | Shank_D | Shank_H},
    {"BULL", D | Corner_r | H | Shank_D | Shank_H},
    {"DRILL", D | Alpha | H | Shank_D | Shank_H},
    {"RADIUS", D | Corner_r | H | Shank_D | Shank_H},
    {"SPHERE", D},
    {"CHAMFER", D | Tip_R | Alpha | H | Shank_D | Shank_H},
    {"DOVE", D | Tip_R | Alpha | H | Shank_D | Shank_H},
};

constexpr const char* units_words[] = {"INCHES", "MILLIMETERS"};
constexpr const char* switch_words[] = {"OFF", "ON"};
constexpr const char* placement_words[] = {"CENTER", "BOTTOM"};

constexpr double positive_threshold = 0.00001;
constexpr double smallest_size = 0.001;  // floor of the stock sizes of the settled values

template <std::size_t N>
const char* word_of(const char* const (&words)[N], std::int32_t index) {
    // Every index the reset and the fill store is in its list; anything else
    // gets the list's first word rather than a read outside it.
    return index >= 0 && static_cast<std::size_t>(index) < N ? words[index] : words[0];
}

template <std::size_t N>
const char* word_of(const word_row (&rows)[N], std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? rows[index].word : rows[0].word;
}

// The open file and whether every write so far succeeded.
struct output {
    std::FILE* file;
    bool ok = true;

    template <class... Values>
    void print(const char* format_text, Values... values) {
        if (host::fprintf(file, format_text, values...) < 0) ok = false;
    }
};

template <class T>
const T& at(const void* base, std::size_t offset) {
    return *reinterpret_cast<const T*>(static_cast<const char*>(base) + offset);
}

// Prints one value through the line's shape ("%s = %s\n" for a key line,
// "%s=%s " for an item of a record line) with name and the value format.
void print_value(output& out, const char* shape, const char* name, kind value_kind,
                 const char* value_format, const void* value) {
    char format_text[64];
    const auto line_format = [&] {
        text::format(format_text, sizeof format_text, shape, name, value_format);
        return format_text;
    };
    switch (value_kind) {
        case kind::text: {
            const char* text_value = static_cast<const char*>(value);
            out.print(line_format(), text_value[0] ? text_value : "<none>");
            break;
        }
        case kind::integer:
            out.print(line_format(), static_cast<int>(*static_cast<const std::int32_t*>(value)));
            break;
        case kind::positive_real:
            if (!(*static_cast<const float*>(value) > positive_threshold)) break;
            [[fallthrough]];
        case kind::real:
            out.print(line_format(), static_cast<double>(*static_cast<const float*>(value)));
            break;
        case kind::triple: {
            const triple& t = *static_cast<const triple*>(value);
            out.print(line_format(), static_cast<double>(t.x), static_cast<double>(t.y),
                      static_cast<double>(t.z));
            break;
        }
        case kind::shape_word:
            out.print(shape, name, word_of(stock_shapes, *static_cast<const std::int32_t*>(value)));
            break;
        case kind::switch_word:
            out.print(shape, name, word_of(switch_words, *static_cast<const std::int32_t*>(value)));
            break;
        case kind::placement_word:
            out.print(shape, name, word_of(placement_words, *static_cast<const std::int32_t*>(value)));
            break;
        case kind::units_word:
            out.print(shape, name, word_of(units_words, *static_cast<const std::int16_t*>(value)));
            break;
        case kind::type_word:
            out.print(shape, name, word_of(tool_types, *static_cast<const std::int32_t*>(value)));
            break;
        default:
            break;
    }
}

const void* value_of(const setup_record& r, field f) {
    switch (f) {
        case field::Control: return shared_control().ControlFilename;
        case field::ABC_modes: return shared_control().ControlABCcodes;
        case field::Units: return &r.Units;
        case field::Four_AxisMode: return &r.Four_AxisMode;
        case field::Four_AxisOrigin: return &r.Four_AxisOrigin;
        case field::Bottom_Z: return &r.Bottom_Z;
        case field::ToolHolder: return &r.ToolHolder;
        case field::SpindleOrigin: return &r.SpindleOrigin;
        case field::Machine_Travels: return &r.Machine_Travels;
        case field::Stock_Table_Z: return &r.Stock_Table_Z;
        case field::ToolLibrary: return r.ToolLibrary;
        case field::Default_Tool: return &r.Default_Tool;
        case field::ToolChange_position: return &r.ToolChange_position;
        case field::Default_Height: return &r.Default_Height;
        case field::none: break;
    }
    return nullptr;
}

std::size_t bounded_count(std::int32_t count, std::size_t capacity) {
    if (count <= 0) return 0;
    return static_cast<std::size_t>(count) < capacity ? static_cast<std::size_t>(count) : capacity;
}

// Whether a row of the record field table is written on the line of a
// stock of this shape.
bool stock_field_applies(int row, int shape) {
    if (row < 0 || row >= first_tool_row) return false;
    if (shape < 0 || shape >= static_cast<int>(std::size(stock_shapes))) return false;
    return (stock_shapes[shape].fields & row_bit(row)) != 0;
}

// Whether a tool row (0 "Tool" .. 10 "Shank_H", counted from "Tool") is
// written on the line of a tool of this type; the positive reals are in
// addition dropped when not above 0.00001.
bool tool_field_applies(int row, int type) {
    if (row == 0 || row == 1) return true;  // "Tool", "Type"
    if (row < 0 || row >= static_cast<int>(std::size(record_fields)) - first_tool_row) return false;
    if (type < 0 || type >= static_cast<int>(std::size(tool_types))) return false;
    return (tool_types[type].fields & row_bit(row)) != 0;
}

void write_stock_lines(output& out, const setup_record& r) {
    for (std::size_t k = 0; k < bounded_count(r.stock_count, max_stocks); ++k) {
        const stock_entry& stock = r.stocks[k];
        // In double and narrowed like every other value: corners near the
        // float range's ends would otherwise give a size of "inf".
        const auto length = [](float upper, float lower) {
            return numbers::to_float(static_cast<double>(upper) - static_cast<double>(lower));
        };
        const triple size{length(stock.upper.x, stock.lower.x), length(stock.upper.y, stock.lower.y),
                          length(stock.upper.z, stock.lower.z)};
        const stock_line line{stock.shape, stock.lower, size, size.x, size.z};
        for (int row = 0; row < static_cast<int>(std::size(record_fields)); ++row) {
            if (!stock_field_applies(row, line.shape)) continue;
            const record_field& f = record_fields[row];
            print_value(out, "%s=%s ", f.name, f.value_kind, f.value_format,
                        &at<char>(&line, f.offset));
        }
        out.print("\n");
    }
}

void write_tool_lines(output& out, const setup_record& r) {
    if (!r.tools) return;
    for (std::size_t k = 0; k < bounded_count(r.n_Tools, max_tools); ++k) {
        // The holder has a line only when it has a diameter.
        if (k == 0 && !(r.tools[0].D > positive_threshold)) continue;
        // The file's angle is the supplement of twice the stored one; the
        // record keeps its own.
        tool_record tool = r.tools[k];
        tool.Alpha = numbers::to_float(180.0 - 2.0 * static_cast<double>(tool.Alpha));
        for (int row = first_tool_row; row < static_cast<int>(std::size(record_fields)); ++row) {
            const record_field& f = record_fields[row];
            const void* value = &at<char>(&tool, f.offset);
            if (f.value_kind == kind::tool_number) {
                char number[32];
                if (k == 0)
                    text::copy(number, "THOLDER");
                else
                    format_tool_number(number, sizeof number, tool.Tool);
                out.print("%s=%s ", f.name, number);
            } else if (tool_field_applies(row - first_tool_row, tool.Type)) {
                print_value(out, "%s=%s ", f.name, f.value_kind, f.value_format, value);
            }
        }
        out.print("\n");
    }
}

void write_offset_lines(output& out, const setup_record& r, int section, const char* value_format) {
    char format_text[64];
    if (section == 4) {
        for (std::size_t i = 0; i < work_offset_count; ++i) {
            const triple& offset = r.work_offsets[i];
            if (offset.x == 0.0f) continue;  // only x tells whether the entry is used
            text::format(format_text, sizeof format_text, "G%d = %s\n", static_cast<int>(i), value_format);
            out.print(format_text, static_cast<double>(offset.x), static_cast<double>(offset.y),
                      static_cast<double>(offset.z));
        }
        return;
    }
    const float* offsets = section == 5 ? r.diameter_offsets : r.length_offsets;
    const char letter = section == 5 ? 'D' : 'H';
    for (std::size_t i = 0; i < size_offset_count; ++i) {
        if (offsets[i] == 0.0f) continue;  // +0 and -0 alike
        text::format(format_text, sizeof format_text, "%c%d = %s\n", letter, static_cast<int>(i + 1),
                     value_format);
        out.print(format_text, static_cast<double>(offsets[i]));
    }
}

// The values the writer settles from stock 0 before writing.
void settle_values(setup_record& r) {
    const stock_entry& stock = r.stocks[0];
    const auto size = [](float upper, float lower) {
        const double length = static_cast<double>(upper) - static_cast<double>(lower);
        return length < smallest_size ? smallest_size : length;
    };
    const double lx = size(stock.upper.x, stock.lower.x);
    const double ly = size(stock.upper.y, stock.lower.y);
    const double lz = size(stock.upper.z, stock.lower.z);
    r.Default_Height = numbers::to_float(std::sqrt(std::sqrt(lx * ly) * lz));
    r.SpindleOrigin.z = numbers::to_float(static_cast<double>(stock.upper.z) + 4.0 * (lx + ly + lz));
    r.Bottom_Z = 1;    // BOTTOM
    r.ToolHolder = 1;  // ON
}

}  // namespace

void format_tool_number(char* buffer, std::size_t size, std::int32_t value) {
    constexpr std::int32_t digits_modulus = 100000000;
    const std::int32_t places = value / digits_modulus;
    const long digits = value % digits_modulus;
    if (places <= 0 || digits < 0) {
        text::format(buffer, size, "T%ld", digits);
        return;
    }
    // At least one digit before the point: 100000005 is "T0.5".
    char text_of_digits[32];
    text::format(text_of_digits, sizeof text_of_digits, "%0*ld", static_cast<int>(places) + 1, digits);
    const std::size_t whole = std::strlen(text_of_digits) - static_cast<std::size_t>(places);
    text::format(buffer, size, "T%.*s.%s", static_cast<int>(whole), text_of_digits, text_of_digits + whole);
}

platform::file_outcome<> write_setup_file(const char* name) {
    setup_record& r = setup();
    settle_values(r);

    output out{host::fopen(name, "wt")};
    if (!out.file) {
        // Held by another program, say: a virus scanner looking at the last one.
        const platform::file_outcome<> open = platform::try_open(name);
        return platform::file_fail(name, open ? platform::file_fault::other : open.why().fault,
                                   open ? 0 : open.why().os_error);
    }

    out.print("%s\n", ";*SETUP FILE  (v2.0, April 1994)");
    for (const setup_key* row = setup_keys; row->section != 0; ++row) {
        if (row == setup_keys || row->section != row[-1].section)
            out.print("\n%s\n", section_names[row->section]);
        if (row->section >= 4 && row->section <= 6) {
            if (row->value_kind != kind::skip) write_offset_lines(out, r, row->section, row->value_format);
            continue;
        }
        switch (row->value_kind) {
            case kind::stock_records: write_stock_lines(out, r); break;
            case kind::tool_records: write_tool_lines(out, r); break;
            default:
                print_value(out, "%s = %s\n", row->key, row->value_kind, row->value_format,
                            value_of(r, row->value));
                break;
        }
    }
    const bool closed = host::fclose(out.file) == 0;
    if (!out.ok || !closed) return platform::file_fail(name, platform::file_fault::other, 0);
    return done;
}

}  // namespace zorb
