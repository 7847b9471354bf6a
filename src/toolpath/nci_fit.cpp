#include "toolpath/nci_fit.hpp"

#include <cstdlib>
#include <cstring>

#include "host/services.hpp"
#include "toolpath/stock_box.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

constexpr std::int32_t text_reading_toolpath = 10006;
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

void apply_nci_parameters(job_settings& record, long code, const char* line) {
    nci_fit_state& s = nci_fit_reader();
    double scratch[12] = {};
    int scratch_int[8] = {};
    switch (code) {
        case 1:
            host::sscanf(line, "%*d%lf%lf%lf%lf", &s.x, &s.y, &s.z, &scratch[0]);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 2:
        case 3:
            host::sscanf(line, "%*d%*d%lf%lf%lf%lf%lf%lf", &s.x, &s.y, &scratch[0], &scratch[1],
                         &s.z, &scratch[2]);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 11:
            host::sscanf(line, "%lf%lf%lf", &s.x, &s.y, &s.z);
            widen_stock_box(record, s.x, s.y, s.z);
            break;
        case 81:
            host::sscanf(line, "%d%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf%lf", &scratch_int[0], &scratch[0],
                         &scratch[1], &scratch[2], &scratch[3], &scratch[4], &scratch[5],
                         &scratch[6], &scratch[7], &scratch[8], &scratch[9], &scratch[10]);
            host::sscanf(line, "%*d%lf%lf%lf", &s.x, &s.y, &s.z);
            break;
        case 100: {
            double second_depth = 0.0;
            const int taken = host::sscanf(line, "%*d%lf%lf%lf%lf", &scratch[0], &scratch[1],
                                           &scratch[2], &second_depth);
            host::sscanf(line, "%*d%lf%lf%lf", &s.x, &s.y, &s.z);
            // Without a second depth the point widens by itself alone.
            if (taken < 4) second_depth = s.z;
            widen_stock_box(record, s.x, s.y, s.z);
            widen_stock_box(record, s.x, s.y, second_depth);
            break;
        }
        case 1000:
        case 1001:
        case 1002: {
            char word[80] = {};  // the width below keeps any token inside it
            host::sscanf(line, "%79s%d%d%d%d%d%d%lf%lf%d%lf%lf%lf%lf%lf%lf%d%lf", word,
                         &scratch_int[0], &scratch_int[1], &scratch_int[2], &scratch_int[3],
                         &scratch_int[4], &scratch_int[5], &scratch[0], &scratch[1],
                         &scratch_int[6], &scratch[2], &scratch[3], &scratch[4], &scratch[5],
                         &scratch[6], &scratch[7], &scratch_int[7], &scratch[8]);
            break;
        }
        case 1013:
            host::sscanf(line, "%*d%lf%lf%d%*s%*s%*s%*s%d", &s.diameter, &scratch[0], &s.depth_flag,
                         &s.tool_type);
            break;
        default:  // 0, 80 and the codes the fit does not use
            break;
    }
}

// One line into the buffer; the rest of a line too long for it is dropped,
// so that code and parameter lines stay in pairs. (A full piece that ends in
// a lone CR was ended by it.)
static char* read_cut_line(nci_lines& lines, char (&line)[nci_fit_line_size]) {
    const int size = static_cast<int>(nci_fit_line_size);
    if (lines.read(line, size) == nullptr) return nullptr;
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
    const long code = std::strtol(line, nullptr, 10);
    if (read_cut_line(lines, line) == nullptr) return false;
    if (char* feed = std::strchr(line, '\n')) *feed = '\0';
    apply_nci_parameters(record, code, line);
    return true;
}

bool fit_stock_to_toolpath(job_settings& record, const char* path, contract::dialog_handle handle,
                           bool show_prompt) {
    if (host::file_exists(path) == 0) return false;
    std::uint8_t ok = 0;
    std::FILE* stream = host::open_file("", path, "rt", &ok);
    if (ok == 0 || stream == nullptr) return false;
    hide_dialog(handle);
    if (show_prompt) {
        host::clear_prompt();
        host::show_prompt_id(text_reading_toolpath);
    }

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
    if (show_prompt) host::clear_prompt();
    show_dialog(handle);
    return valid;
}

}  // namespace zorb
