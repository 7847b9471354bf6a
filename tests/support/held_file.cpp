/*
 * Opens a file read-only and keeps it open until release or destruction: on Windows through
 * CreateFileA with the chosen sharing mode, on POSIX through open, where the sharing argument is
 * ignored.
 */
#include "support/held_file.hpp"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zorb_test {

held_file::held_file(const char* native_path, sharing shared) {
#if defined(_WIN32)
    const DWORD share = shared == sharing::all ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    const HANDLE handle =
        ::CreateFileA(native_path, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle != INVALID_HANDLE_VALUE;
    handle_ = held_ ? handle : nullptr;
#else
    (void)shared;
    descriptor_ = ::open(native_path, O_RDONLY | O_CLOEXEC);
    held_ = descriptor_ >= 0;
#endif
}

held_file::~held_file() { release(); }

void held_file::release() {
    // The flag makes release idempotent, so the destructor after an explicit release closes
    // nothing twice.
    if (!held_) return;
#if defined(_WIN32)
    ::CloseHandle(static_cast<HANDLE>(handle_));
#else
    ::close(descriptor_);
#endif
    held_ = false;
}

}  // namespace zorb_test
