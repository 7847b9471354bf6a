// The setup file as the plug-in writes it: the header, six sections in their
// order, each opened by an empty line and its name, key lines in their order
// and forms, stock and tool lines with exactly the fields their shape or type
// takes, numbered offset lines, nothing after the length offsets.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <type_traits>

#include "keyed_lines.hpp"
#include "text_lines.hpp"
#include "verifier.hpp"

namespace zorb::verifier {

// The first stock whose size was read and checked, or null when there is none; the plan picture
// and the final check both use it.
const Stock* Setup::box() const {
    for (const Stock& s : stocks)
        if (s.sized) return &s;
    return nullptr;
}

namespace {

const std::string header = ";*SETUP FILE  (v2.0, April 1994)";

constexpr std::array<const char*, 2> units{"INCHES", "MILLIMETERS"};
constexpr std::array<const char*, 2> switches{"OFF", "ON"};
constexpr std::array<const char*, 2> placements{"CENTER", "BOTTOM"};
constexpr std::array<const char*, 3> stock_shapes{"STOCK", "BOX", "CYLINDER"};
constexpr std::array<const char*, 9> tool_types{"THOLDER", "FLAT",   "BALL",    "BULL", "DRILL",
                                                "RADIUS",  "SPHERE", "CHAMFER", "DOVE"};

// The keys each section opens with, in the order and form the file writes them; check_keyed_lines
// stops at the first line past them.
const Key_rule setup_rules[] = {
    {.key = "Control", .form = Form::text_or_none, .capacity = 85},
    {.key = "ABC_modes", .form = Form::axis_codes},
    {.key = "Units", .form = Form::word, .words = units, .lo = 0, .hi = 1},
    {.key = "4-AxisMode", .form = Form::integer},
    {.key = "4-AxisOrigin", .form = Form::triple},
    {.key = "Bottom_Z", .form = Form::word, .words = placements, .lo = 0, .hi = 1},
    {.key = "ToolHolder", .form = Form::word, .words = switches, .lo = 0, .hi = 1},
};
const Key_rule stock_rules[] = {
    {.key = "SpindleOrigin", .form = Form::triple},
    {.key = "Machine_Travels", .form = Form::triple},
    {.key = "Stock_Table_Z", .form = Form::real},
};
const Key_rule tools_rules[] = {
    {.key = "ToolLibrary", .form = Form::text_or_none, .capacity = 80},
    {.key = "Default_Tool", .form = Form::integer},
    {.key = "ToolChange_position", .form = Form::triple},
    {.key = "Default_Height", .form = Form::real},
};

// Limits reported as problems; the stocks and tools beyond them are still read and kept.
constexpr std::size_t max_stocks = 8;
constexpr std::size_t max_tools = 350;

std::string value_or_empty(const std::map<std::string, std::string>& values, const char* key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

struct Item {
    std::string name;
    std::string value;
};

// A record line: items "<name>=<value>", each followed by one blank.
std::vector<Item> record_items(const std::string& line, const std::string& where, Findings& findings) {
    // An empty line has no items and raises no problem; the callers decide what an empty line
    // means.
    std::vector<Item> items;
    if (line.empty()) return items;
    // Each item is followed by one blank, so a record line must end with a blank.
    if (line.back() != ' ') findings.problem(where + "a record line ends with a blank before its line end");
    std::size_t start = 0;
    long doubled = 0;  // told once a line
    // Splits at every blank. Two blanks in a row give an empty item, reported once a line; the
    // trailing blank ends the loop without one. "A=1 B=2 " gives A with 1 and B with 2.
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string item = line.substr(start, end - start);
        start = end + 1;
        if (item.empty()) {
            if (doubled++ == 0) findings.problem(where + "two blanks in a row");
            continue;
        }
        // Split at the first '=', so a value may itself hold '='. An item without one is reported
        // and skipped.
        const std::size_t equals = item.find('=');
        if (equals == std::string::npos) {
            findings.problem(where + "item " + in_quotes(item) + " is not <name>=<value>");
            continue;
        }
        items.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }
    return items;
}

struct Field {
    const char* name;
    bool optional;  // written only when its value is above 0.00001
};

// Matches the items against the fields a record takes, in their order.
void match_fields(const std::vector<Item>& items, std::size_t from, const std::vector<Field>& fields,
                  const std::string& what, const std::string& where, Findings& findings,
                  const std::function<void(const Field&, const std::string&)>& take) {
    // next is the earliest field still expected. Each item is searched for from there on; fields
    // passed over are reported missing unless optional. For a BULL tool with items D and H,
    // Corner_r is missing before H. An item not found ahead is out of order or repeated if it
    // names an earlier field, and unknown otherwise.
    std::size_t next = 0;
    for (std::size_t k = from; k < items.size(); ++k) {
        const Item& item = items[k];
        std::size_t at = next;
        while (at < fields.size() && item.name != fields[at].name) ++at;
        if (at < fields.size()) {
            for (std::size_t m = next; m < at; ++m)
                if (!fields[m].optional)
                    findings.problem(where + "field " + fields[m].name + " is missing before " + item.name);
            next = at + 1;
            // take runs only for a field matched ahead of next, so each field is taken at most
            // once.
            take(fields[at], item.value);
            continue;
        }
        const bool known =
            std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return item.name == f.name; });
        findings.problem(where + "field " + item.name +
                         (known ? " is out of order or repeated" : " is not taken by " + what));
    }
    // Required fields after the last matched one were never given.
    for (std::size_t m = next; m < fields.size(); ++m)
        if (!fields[m].optional) findings.problem(where + "field " + fields[m].name + " is missing");
}

Stock read_stock(const std::string& line, const std::string& where, int line_number, double range,
                 Findings& findings) {
    Stock stock;
    stock.line = line_number;
    // A line that is empty, or made only of blanks, stays an unsized STOCK.
    stock.shape = "STOCK";
    if (line.empty()) return stock;  // a stock of shape STOCK has no field
    const std::vector<Item> items = record_items(line, where, findings);
    if (items.empty()) return stock;
    if (items[0].name != "STOCK") {
        findings.problem(where + "a stock line starts with STOCK=<shape>");
        return stock;
    }
    stock.shape = items[0].value;
    // STOCK and unknown shapes take no fields, so every further item is reported as not taken and
    // the stock stays unsized.
    std::vector<Field> fields;
    if (stock.shape == "BOX")
        fields = {{"xyz0", false}, {"Lengths", false}};
    else if (stock.shape == "CYLINDER")
        fields = {{"xyz0", false}, {"Diameter", false}, {"Height", false}};
    else if (stock.shape == "STOCK")
        findings.problem(where + "a stock of shape STOCK is an empty line");
    else if (word_index(stock_shapes, stock.shape) < 0)
        findings.problem(where + "STOCK=" + stock.shape + ": not one of STOCK, BOX, CYLINDER");
    // Counts the fields whose value was read; a field whose value fails to parse is reported and
    // not counted.
    int good = 0;
    match_fields(items, 1, fields, "a " + stock.shape + " stock", where, findings,
                 [&](const Field& field, const std::string& value) {
                     const std::string name = field.name;
                     if (name == "xyz0" || name == "Lengths") {
                         std::array<double, 3> v{};
                         if (!parse_triple(value, v)) {
                             findings.problem(where + name + "=" + value + ": not written \"[%.4f,%.4f,%.4f]\"");
                             return;
                         }
                         (name == "xyz0" ? stock.lower : stock.size) = v;
                     } else {
                         double v = 0;
                         if (!parse_real(value, "%.4f", v)) {
                             findings.problem(where + name + "=" + value + ": not written \"%.4f\"");
                             return;
                         }
                         // A diameter fills both the x and the y size, so a cylinder's sizes bound
                         // it the way a box's do.
                         if (name == "Diameter")
                             stock.size[0] = stock.size[1] = v;
                         else
                             stock.size[2] = v;
                     }
                     ++good;
                 });
    // Sized only when every field was read; good > 0 rules out shapes with no fields.
    stock.sized = good == static_cast<int>(fields.size()) && good > 0;
    if (stock.sized && (stock.size[0] <= 0 || stock.size[1] <= 0 || stock.size[2] <= 0)) {
        findings.problem(where + "the stock has a side of zero or less");
        stock.sized = false;
    }
    // The plug-in writes an unmeasured box as +-1e38 on every axis.
    const auto on_any_axis = [&](double limit) {
        for (int a = 0; a < 3; ++a)
            if (!(std::fabs(stock.lower[a]) <= limit) || !(std::fabs(stock.lower[a] + stock.size[a]) <= limit))
                return true;
        return false;
    };
    // The 1e30 test comes first, so an unmeasured box is told apart from one that is merely beyond
    // the range for its units.
    if (stock.sized && on_any_axis(1e30)) {
        findings.problem(where + "the stock box was never measured");
        stock.sized = false;
    } else if (stock.sized && on_any_axis(range)) {
        findings.problem(where + "the stock lies beyond any machine's range (" + format_real("%g", range) +
                         " from 0 on an axis)");
        stock.sized = false;
    }
    return stock;
}

// The fields each tool type takes, in file order; H and the shank sizes are optional. THOLDER and
// unknown types take none, so any field on such a line is reported.
std::vector<Field> tool_fields(const std::string& type) {
    if (type == "FLAT" || type == "BALL") return {{"D", false}, {"H", true}, {"Shank_D", true}, {"Shank_H", true}};
    if (type == "BULL" || type == "RADIUS")
        return {{"D", false}, {"Corner_r", false}, {"H", true}, {"Shank_D", true}, {"Shank_H", true}};
    if (type == "DRILL") return {{"D", false}, {"Alpha", false}, {"H", true}, {"Shank_D", true}, {"Shank_H", true}};
    if (type == "SPHERE") return {{"D", false}};
    if (type == "CHAMFER" || type == "DOVE")
        return {{"D", false}, {"Tip_R", false}, {"Alpha", false}, {"H", true}, {"Shank_D", true}, {"Shank_H", true}};
    return {};
}

// For example, "T12" and "T1.5" pass. "T", "T.5", "T1." and "T1.2.3" fail, the last because its
// second point is not a digit.
bool is_tool_number(const std::string& text) {
    // T, digits, and a point before the last digits when there are decimals.
    if (text.size() < 2 || text[0] != 'T') return false;
    const std::string digits = text.substr(1);
    const std::size_t point = digits.find('.');
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (i != point && (digits[i] < '0' || digits[i] > '9')) return false;
    return point == std::string::npos || (point > 0 && point + 1 < digits.size());
}

Setup_tool read_tool(const std::string& line, std::size_t position, const std::string& where, int line_number,
                     Findings& findings) {
    Setup_tool tool;
    tool.line = line_number;
    const std::vector<Item> items = record_items(line, where, findings);
    if (items.empty()) {
        findings.problem(where + "empty tool line");
        return tool;
    }
    if (items[0].name != "Tool") {
        findings.problem(where + "a tool line starts with Tool=<number>");
        return tool;
    }
    const std::string& number = items[0].value;
    if (number == "THOLDER") {
        if (position != 0) findings.problem(where + "only the first tool line may be the tool holder");
        tool.number = number;
    } else if (is_tool_number(number)) {
        // Stored without the T; tool_text puts it back. An invalid number leaves the number empty,
        // and the rest of the line is still checked.
        tool.number = number.substr(1);
    } else {
        findings.problem(where + "Tool=" + number + ": not a tool number T<digits>");
    }
    if (items.size() < 2 || items[1].name != "Type") {
        findings.problem(where + "Type=<word> must follow Tool=");
        return tool;
    }
    // Type must be the second item; an unknown type stops the line before its fields are matched.
    tool.type = items[1].value;
    if (word_index(tool_types, tool.type) < 0) {
        findings.problem(where + "Type=" + tool.type + ": not a tool type");
        return tool;
    }
    match_fields(items, 2, tool_fields(tool.type), "a " + tool.type + " tool", where, findings,
                 [&](const Field& field, const std::string& value) {
                     double v = 0;
                     if (!parse_real(value, "%.4f", v)) {
                         findings.problem(where + field.name + "=" + value + ": not written \"%.4f\"");
                         return;
                     }
                     // A negative optional value is reported, and its field is still taken as
                     // matched.
                     if (field.optional && v < 0)
                         findings.problem(where + field.name + "=" + value + ": written only when above 0");
                     const std::string name = field.name;
                     // Only D, Corner_r and Alpha are kept; H and the shank sizes are checked but
                     // stored nowhere.
                     if (name == "D") tool.diameter = v;
                     if (name == "Corner_r") {
                         tool.corner_radius = v;
                         tool.has_corner_radius = true;
                     }
                     if (name == "Alpha") {
                         tool.alpha = v;
                         tool.has_alpha = true;
                     }
                 });
    return tool;
}

// "<letter><index> = <value>" lines with rising indices in first..last.
template <typename Value>
void read_offsets(const std::vector<std::string>& lines, std::size_t begin, std::size_t end, char letter, int first,
                  int last, const std::string& name, Findings& findings, std::map<int, Value>& into) {
    // Starting one below first lets the first allowed index pass the order test.
    int previous = first - 1;
    for (std::size_t p = begin; p < end; ++p) {
        const std::string& line = lines[p];
        const std::string where = at_line(name, p);
        // The index is the text between the letter and " = ", for example "D3 = 0.2500" gives 3
        // and "0.2500".
        const std::size_t equals = line.find(" = ");
        long index = 0;
        if (line.empty() || line[0] != letter || equals == std::string::npos ||
            !parse_integer(line.substr(1, equals - 1), index)) {
            findings.problem(where + "unexpected line " + in_quotes(line) + " where " + letter +
                             "<n> = <value> lines belong");
            continue;
        }
        const std::string value = line.substr(equals + 3);
        // An index outside the range is reported and skipped. A repeated or falling index is
        // reported but still stored, so a later duplicate replaces the earlier value.
        if (index < first || index > last) {
            findings.problem(where + letter + std::to_string(index) + ": numbered outside " + std::to_string(first) +
                             ".." + std::to_string(last));
            continue;
        }
        if (index <= previous) findings.problem(where + letter + std::to_string(index) + ": out of order or repeated");
        previous = static_cast<int>(index);
        Value v{};
        bool ok = false;
        // if constexpr parses a real for D and H offsets and a triple for work coordinates.
        if constexpr (std::is_same_v<Value, double>)
            ok = parse_real(value, "%.4f", v);
        else
            ok = parse_triple(value, v);
        if (!ok) {
            findings.problem(where + letter + std::to_string(index) + " = " + value + ": not written " +
                             in_quotes(std::is_same_v<Value, double> ? "%.4f" : "[%.4f,%.4f,%.4f]"));
            continue;
        }
        into[static_cast<int>(index)] = v;
    }
}

// The interval of f over sizes each known to within `error`, each floored at
// 0.001 as the writer does; f rises with every size.
template <typename F>
std::pair<double, double> over_sizes(const std::array<double, 3>& size, double error, F f) {
    // Because f rises in each size, f at the low and the high sizes bounds it. A size of 10 with
    // an error of 0.00006 gives 9.99994 and 10.00006.
    std::array<double, 3> lo{}, hi{};
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::max(size[i] - error, 0.001);
        hi[i] = std::max(size[i] + error, 0.001);
    }
    return {f(lo), f(hi)};
}

// Default_Height and the spindle's z follow from stock 0's sizes; the file
// gives every number to 4 decimals, so each is compared within that.
void check_settled_values(const Setup& setup, const Keyed_lines& stock_keys, const Keyed_lines& tools_keys,
                          const std::string& name, Findings& findings) {
    // Only a sized BOX as stock 0 gives these values; in every other case nothing is checked.
    if (setup.stocks.empty() || setup.stocks[0].shape != "BOX" || !setup.stocks[0].sized) return;
    const Stock& s = setup.stocks[0];
    const double half = 0.00005;
    // Half a unit in the fourth decimal, plus 1e-6 of the largest size for rounding at large
    // magnitudes. A largest size of 100 gives 0.00015.
    const double error = half + 1e-6 * std::max({std::fabs(s.size[0]), std::fabs(s.size[1]), std::fabs(s.size[2])});

    if (const auto it = tools_keys.values.find("Default_Height"); it != tools_keys.values.end()) {
        double height = 0;
        if (parse_real(it->second, "%.4f", height)) {
            const auto [lo, hi] = over_sizes(
                s.size, error, [](const std::array<double, 3>& l) { return std::sqrt(std::sqrt(l[0] * l[1]) * l[2]); });
            const double slack = half + 1e-6 * std::fabs(height);
            // A height that does not parse is not compared; a parse failure is reported where the
            // key line is checked.
            if (height < lo - slack || height > hi + slack)
                findings.problem(at_line(name, tools_keys.line_of.at("Default_Height")) + "Default_Height = " +
                                 it->second + ": the stock gives " + format_real("%.4f", (lo + hi) / 2));
        }
    }
    if (const auto it = stock_keys.values.find("SpindleOrigin"); it != stock_keys.values.end()) {
        std::array<double, 3> spindle{};
        if (parse_triple(it->second, spindle)) {
            // Upper z with the true z size, plus four times the floored sizes.
            const auto [lo_sum, hi_sum] =
                over_sizes(s.size, error, [](const std::array<double, 3>& l) { return 4 * (l[0] + l[1] + l[2]); });
            // The stock's own lower z and z size each carry their own rounding, so they are
            // widened apart from the summed sizes.
            const double lo = s.lower[2] - half + s.size[2] - error + lo_sum;
            const double hi = s.lower[2] + half + s.size[2] + error + hi_sum;
            const double slack = half + 1e-6 * std::fabs(spindle[2]);
            if (spindle[2] < lo - slack || spindle[2] > hi + slack)
                findings.problem(at_line(name, stock_keys.line_of.at("SpindleOrigin")) + "SpindleOrigin z " +
                                 format_real("%.4f", spindle[2]) + ": the stock gives " +
                                 format_real("%.4f", (lo + hi) / 2));
        }
    }
}

}  // namespace

Setup check_setup(const std::string& bytes, const std::string& name, Findings& findings) {
    Setup setup;
    const std::vector<std::string> lines = split_lines(bytes, name, findings);
    const std::size_t n = lines.size();
    // The header is checked on its own, so every other problem is still found and reported.
    if (n == 0 || lines[0] != header)
        findings.problem(at_line(name, 0) + "header differs, expected " + in_quotes(header));

    const char* titles[] = {"[SETUP]",           "[STOCK]",        "[TOOLS]", "[WORK_COORDINATES]",
                            "[DIAMETER_OFFSET]", "[LENGTH_OFFSET]"};
    Keyed_lines stock_keys, tools_keys;
    std::size_t p = 1;
    // The six sections are taken in order. A section is found at once when an empty line and its
    // name follow; otherwise its name is searched for further on, and the lines passed are
    // reported.
    for (int s = 0; s < 6; ++s) {
        const std::string title = titles[s];
        if (p + 1 < n && lines[p].empty() && lines[p + 1] == title) {
            p += 2;
        } else {
            std::size_t q = p;
            while (q < n && lines[q] != title) ++q;
            if (q == n) {
                // A missing section leaves p where it was, so the next section is searched for
                // from the same place.
                findings.problem(name + ": section " + title + " is missing");
                continue;
            }
            // The line just before the name must be empty; the lines before that are reported as
            // unexpected, and that line too when it is not empty.
            if (q == p || !lines[q - 1].empty())
                findings.problem(at_line(name, q) + "an empty line must come before " + title);
            for (std::size_t k = p; k + 1 < q; ++k)
                findings.problem(at_line(name, k) + "unexpected line before " + title + " " + in_quotes(lines[k]));
            if (q > p && !lines[q - 1].empty())
                findings.problem(at_line(name, q - 1) + "unexpected line before " + title + " " +
                                 in_quotes(lines[q - 1]));
            p = q + 1;
        }
        // The body runs to the next section name, less the empty line that
        // opens that section.
        std::size_t end = p;
        const auto is_title = [&](const std::string& line) {
            return std::find(std::begin(titles), std::end(titles), line) != std::end(titles);
        };
        while (end < n && !is_title(lines[end])) ++end;
        if (end < n && end > p && lines[end - 1].empty()) --end;

        switch (s) {
            case 0: {
                const Keyed_lines keys = check_keyed_lines(lines, p, end, setup_rules, name, true, findings);
                setup.values.insert(keys.values.begin(), keys.values.end());
                // Lines after [SETUP]'s keys are unexpected.
                for (std::size_t k = keys.next; k < end; ++k)
                    findings.problem(at_line(name, k) + "unexpected line in " + title + " " + in_quotes(lines[k]));
                break;
            }
            case 1: {
                stock_keys = check_keyed_lines(lines, p, end, stock_rules, name, true, findings);
                setup.values.insert(stock_keys.values.begin(), stock_keys.values.end());
                // Every line after the keys is a stock line. The range comes from Units, read
                // earlier in [SETUP], and is empty when Units is absent. Line numbers are 1-based.
                for (std::size_t k = stock_keys.next; k < end; ++k)
                    setup.stocks.push_back(read_stock(lines[k], at_line(name, k), static_cast<int>(k + 1),
                                                      machine_range(value_or_empty(setup.values, "Units")), findings));
                if (setup.stocks.empty()) findings.problem(name + ": no stock line in " + title);
                if (setup.stocks.size() > max_stocks)
                    findings.problem(name + ": " + std::to_string(setup.stocks.size()) + " stock lines, more than " +
                                     std::to_string(max_stocks));
                break;
            }
            case 2: {
                tools_keys = check_keyed_lines(lines, p, end, tools_rules, name, true, findings);
                setup.values.insert(tools_keys.values.begin(), tools_keys.values.end());
                for (std::size_t k = tools_keys.next; k < end; ++k)
                    setup.tools.push_back(
                        read_tool(lines[k], k - tools_keys.next, at_line(name, k), static_cast<int>(k + 1), findings));
                if (setup.tools.size() > max_tools)
                    findings.problem(name + ": " + std::to_string(setup.tools.size()) + " tool lines, more than " +
                                     std::to_string(max_tools));
                break;
            }
            case 3:
                // Work offsets are numbered G0..G33; diameter and length offsets are numbered
                // 1..100.
                read_offsets(lines, p, end, 'G', 0, 33, name, findings, setup.work_offsets);
                break;
            case 4:
                read_offsets(lines, p, end, 'D', 1, 100, name, findings, setup.diameter_offsets);
                break;
            case 5:
                read_offsets(lines, p, end, 'H', 1, 100, name, findings, setup.length_offsets);
                break;
        }
        // The next section's search starts at the empty line that opens it.
        p = end;
    }
    if (!setup.box()) findings.problem(name + ": no stock with a size");
    // No tool read a D above 0, so nothing could cut.
    if (std::none_of(setup.tools.begin(), setup.tools.end(), [](const Setup_tool& t) { return t.diameter > 0; }))
        findings.problem(name + ": no tool to cut with");
    // Runs last, once stock 0 and both key tables are known; a missing [STOCK] or [TOOLS] leaves
    // its table empty and that comparison is skipped.
    check_settled_values(setup, stock_keys, tools_keys, name, findings);
    return setup;
}

}  // namespace zorb::verifier
