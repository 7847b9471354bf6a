#include "toolpath/nci_fit.hpp"

#include <cstdlib>
#include <cstring>

#include "host/services.hpp"
#include "toolpath/stock_box.hpp"
#include "util/numbers.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr std::int32_t drill_tool_type = 3;

}  // namespace

nci_fit_state& nci_fit_reader() {
    static nci_fit_state state{};
    return state;
}

void widen_stock_box(job_settings& r, double x, double y, double z) {
    // A point or a tool of no length a box can hold (1e308, an overflowed
    // 1e999) would give a box of infinite size: it widens nothing.
    if (!is_usable_length(x) || !is_usable_length(y) || !is_usable_length(z)) return;
    const nci_fit_state& tool = nci_fit_reader();
    const double radius = is_usable_length(tool.diameter) ? tool.diameter * 0.5 : 0.0;
    // The depth of a drill, or of a tool cutting to a set depth, is its tip.
    const double depth_radius =
        (tool.depth_flag != 0 || tool.tool_type == drill_tool_type) ? 0.0 : radius;
    if (x < r.x_min) {
        r.x_min = x;
        r.margin_x_min = radius;
    }
    if (x > r.x_max) {
        r.x_max = x;
        r.margin_x_max = radius;
    }
    if (y < r.y_min) {
        r.y_min = y;
        r.margin_y_min = radius;
    }
    if (y > r.y_max) {
        r.y_max = y;
        r.margin_y_max = radius;
    }
    if (z < r.z_bottom) {
        r.z_bottom = z;
        r.margin_z_bottom = depth_radius;
    }
    if (z > r.z_top) {
        r.z_top = z;
        r.margin_z_top = depth_radius;
    }
}

// Each case reads the fields its host format takes ("%*d%lf%lf%lf%lf" and so
// on, as the Windows runtime's sscanf reads them). A scratch field before a
// kept one is matched (it may stop the line) but its value is not worked
// out; fields after the last one kept could change nothing and are not read;
// records 1000 to 1002 keep nothing at all.
void apply_nci_parameters(job_settings& record, long code, const char* line) {
    nci_fit_state& s = nci_fit_reader();
    numbers::field_scanner f(line);
    switch (code) {
        case 1:  // "%*d%lf%lf%lf%lf": X, Y, Z, scratch
            f.skip_int().read(s.x).read(s.y).read(s.z);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 2:
        case 3:  // "%*d%*d%lf%lf%lf%lf%lf%lf": end X, Y, centre X, Y (scratch), Z, scratch
            f.skip_int().skip_int().read(s.x).read(s.y).skip_real().skip_real().read(s.z);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 11:  // "%lf%lf%lf"
            f.read(s.x).read(s.y).read(s.z);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 81:  // a scan of scratch, then "%*d%lf%lf%lf": X, Y, Z without widening
            f.skip_int().read(s.x).read(s.y).read(s.z);
            break;
        case 100: {
            // "%*d%lf%lf%lf%lf" for the second depth, then "%*d%lf%lf%lf" for
            // X, Y, Z: the same fields, so one pass takes both.
            double second_depth = 0.0;
            f.skip_int().read(s.x).read(s.y).read(s.z).read(second_depth);
            // Without a second depth the point widens by itself alone.
            if (f.taken() < 4) second_depth = s.z;
            widen_stock_box(record, s.x, s.y, s.z);
            widen_stock_box(record, s.x, s.y, second_depth);
            break;
        }
        case 1013:  // "%*d%lf%lf%d%*s%*s%*s%*s%d": diameter, scratch, depth flag, tool type
            f.skip_int().read(s.diameter).skip_real().read(s.depth_flag);
            f.skip_token().skip_token().skip_token().skip_token().read(s.tool_type);
            break;
        default:  // 0, 80, 1000 to 1002 (all scratch) and the codes the fit does not use
            break;
    }
}

// One line into the buffer; the rest of a line too long for it is dropped,
// so that code and parameter lines stay in pairs. (A full piece that ends in
// a lone CR was ended by it.) The line feed, and a CR before it, may stay:
// to the field scans they are white space, as the end of the line is.
static char* read_cut_line(nci_lines& lines, char (&line)[nci_fit_line_size]) {
    const int size = static_cast<int>(nci_fit_line_size);
    if (lines.read_for_fields(line, size) == nullptr) return nullptr;
    if (line[nci_fit_line_size - 2] == '\0') return line;  // shorter than the buffer
    std::size_t n = std::strlen(line);
    if (n + 1 == nci_fit_line_size && line[n - 1] != '\n' && line[n - 1] != '\r') {
        char rest[nci_fit_line_size];
        while (lines.read(rest, size) != nullptr) {
            n = std::strlen(rest);
            if (n + 1 < nci_fit_line_size || rest[n - 1] == '\n') break;
        }
    }
    return line;
}

bool read_nci_record(job_settings& record, nci_lines& lines, char (&line)[nci_fit_line_size]) {
    if (read_cut_line(lines, line) == nullptr) return false;
    const long code = code_of(line);
    if (read_cut_line(lines, line) == nullptr) return false;
    apply_nci_parameters(record, code, line);
    return true;
}

outcome<bool, platform::file_failure> fit_stock_to_toolpath(job_settings& record, const char* path) {
    // The host's services tell no system error code.
    if (host::file_exists(path) == 0) return platform::file_fail(path, platform::file_fault::missing, 0);
    std::uint8_t ok = 0;
    std::FILE* stream = host::open_file("", path, "rt", &ok);
    if (ok == 0 || stream == nullptr) return platform::file_fail(path, platform::file_fault::other, 0);
    host::clear_prompt();
    host::show_prompt_id(contract::text::prompt_reading_toolpath);

    // path may be record.nci_path itself: take it before the reset.
    char read_path[sizeof record.nci_path];
    text::copy(read_path, path);
    const job_settings before = record;
    reset_job_settings(record, false);
    text::copy(record.nci_path, read_path);
    record.allowance_x = before.allowance_x;
    record.allowance_y = before.allowance_y;
    record.allowance_z = before.allowance_z;

    char line[nci_fit_line_size];
    nci_lines lines(stream);
    while (read_nci_record(record, lines, line)) {
    }
    host::fclose(stream);

    const bool valid = check_stock_box(record);
    host::clear_prompt();
    return valid;
}

}  // namespace zorb
