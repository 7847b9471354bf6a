// The file steps that are tried again while another program holds the file.
#include "platform/platform.hpp"

namespace zorb::platform {

file_outcome<> replace_file_retried(const char* from, const char* to) {
    return retried([&] { return replace_file(from, to); });
}

file_outcome<> remove_file_retried(const char* path) {
    return retried([&] { return remove_file(path); });
}

}  // namespace zorb::platform
