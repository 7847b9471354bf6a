#include "job/parameter_file.hpp"

#include <cstdio>
#include <cstring>

#include "host/services.hpp"
#include "util/text.hpp"

namespace zorb {

namespace {

// The record's doubles, in file order.
constexpr double job_settings::* const record_doubles[] = {
    &job_settings::x_min,        &job_settings::y_min,        &job_settings::z_top,
    &job_settings::x_max,        &job_settings::y_max,        &job_settings::z_bottom,
    &job_settings::allowance_x,  &job_settings::allowance_y,  &job_settings::allowance_z,
    &job_settings::margin_x_min, &job_settings::margin_x_max, &job_settings::margin_y_min,
    &job_settings::margin_y_max, &job_settings::margin_z_top, &job_settings::margin_z_bottom,
    &job_settings::nudge_step,   &job_settings::centre_x,     &job_settings::centre_y,
    &job_settings::centre_z,
};
static_assert(sizeof record_doubles / sizeof record_doubles[0] == 19);

// A value no dialog could have stored (NaN, an infinity, 1e308: a damaged or
// foreign file) takes the value the reset gave that field, as if the file
// had not held it.
void replace_unusable_values(job_settings& record, const job_settings& defaults) {
    for (double job_settings::* field : record_doubles)
        if (!is_usable_length(record.*field)) record.*field = defaults.*field;
}

// The file, named by its full path: the host keeps it in its current
// directory.
platform::file_failure parameter_file_failure() {
    char shown[failure_path_size];
    if (!platform::full_path(parameter_file_name, shown, sizeof shown)) text::copy(shown, parameter_file_name);
    return platform::file_fail(shown, platform::file_fault::other, 0);
}

platform::file_outcome<> read_parameter_file(job_settings& record) {
    reset_job_settings(record, false);
    const job_settings defaults = record;
    std::uint8_t opened = 0;
    std::FILE* stream = host::open_file("", parameter_file_name, "rb", &opened);
    if (opened != 0) {
        // The count is not checked: a short file fills only its own bytes.
        host::fread(&record, sizeof record, 1, stream);
        replace_unusable_values(record, defaults);
        // A file written elsewhere may fill all 80 bytes of the path: cut it
        // to 79 characters rather than let a reader run past the field.
        if (std::memchr(record.nci_path, '\0', sizeof record.nci_path) == nullptr)
            record.nci_path[sizeof record.nci_path - 1] = '\0';
    }
    if (stream != nullptr) host::fclose(stream);
    if (opened == 0) return parameter_file_failure();
    return done;
}

platform::file_outcome<> write_parameter_file(const job_settings& record) {
    std::uint8_t opened = 0;
    std::FILE* stream = host::open_file("", parameter_file_name, "wb", &opened);
    bool written = opened != 0 && host::fwrite(&record, sizeof record, 1, stream) == 1;
    if (stream != nullptr && host::fclose(stream) != 0) written = false;
    if (!written) return parameter_file_failure();
    return done;
}

}  // namespace

platform::file_outcome<> parameter_file(std::int32_t direction, job_settings& record) {
    if (direction == parameter_read) return read_parameter_file(record);
    if (direction == parameter_write) return write_parameter_file(record);
    return done;
}

}  // namespace zorb
