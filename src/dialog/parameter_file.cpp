#include "dialog/parameter_file.hpp"

#include <cstdio>
#include <cstring>

#include "host/services.hpp"

namespace zorb {

namespace {

constexpr std::int32_t message_cannot_write = 10004;

void read_parameter_file(job_settings& record, std::uint8_t* ok) {
    reset_job_settings(record, false);
    std::FILE* stream = host::open_file("", parameter_file_name, "rb", ok);
    if (*ok != 0) {
        // The count is not checked: a short file fills only its own bytes.
        host::fread(&record, sizeof record, 1, stream);
        // A file written elsewhere may fill all 80 bytes of the path: cut it
        // to 79 characters rather than let a reader run past the field.
        if (std::memchr(record.nci_path, '\0', sizeof record.nci_path) == nullptr)
            record.nci_path[sizeof record.nci_path - 1] = '\0';
    }
    if (stream != nullptr) host::fclose(stream);
}

void write_parameter_file(const job_settings& record, std::uint8_t* ok) {
    std::FILE* stream = host::open_file("", parameter_file_name, "wb", ok);
    if (*ok != 0)
        host::fwrite(&record, sizeof record, 1, stream);
    else
        host::show_message(message_cannot_write, parameter_file_name);
    if (stream != nullptr) host::fclose(stream);
}

}  // namespace

void parameter_file(std::int32_t direction, job_settings& record, std::uint8_t* ok) {
    if (direction == parameter_read)
        read_parameter_file(record, ok);
    else if (direction == parameter_write)
        write_parameter_file(record, ok);
}

}  // namespace zorb
