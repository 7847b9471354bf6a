// Holds a file open while a program runs: hold_file [--share-all] <file>
// <program> [arguments...]. With no sharing, as a running Qiro holds its
// CONFIG.INI; with --share-all, letting others read, write and delete it, as
// editors and virus scanners hold files. Exits with the program's exit code
// (100 and up: hold_file's own failures). Windows only: POSIX has no sharing
// modes.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument as CreateProcess's command line parser takes it back.
std::string quoted(const char* argument) {
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char* p = argument; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        text.append(*p == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += *p;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    const bool share_all = argc > 1 && std::string(argv[1]) == "--share-all";
    if (share_all) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: hold_file [--share-all] <file> <program> [arguments...]\n");
        return 100;
    }
    const DWORD sharing = share_all ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    const HANDLE held =
        ::CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: can't open %s (error %lu)\n", argv[1], ::GetLastError());
        return 101;
    }
    std::string line;
    for (int i = 2; i < argc; ++i) line += (i > 2 ? " " : "") + quoted(argv[i]);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "hold_file: can't start %s (error %lu)\n", line.c_str(), ::GetLastError());
        ::CloseHandle(held);
        return 102;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 103;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(held);
    return static_cast<int>(code);
}
