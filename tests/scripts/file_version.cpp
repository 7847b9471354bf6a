// Prints the version resource of a Windows file as Windows reads it (the
// file's properties): the fixed file and product versions, then the strings
// of its first translation, one "name value" a line.
// Usage: file_version FILE. Exit status 1 when the file has no version resource.
#include <windows.h>

#include <cstdio>

namespace {

// A version as four 16-bit numbers, most significant first.
void print_version(const char* name, DWORD high, DWORD low) {
    std::printf("%s %u.%u.%u.%u\n", name, unsigned{HIWORD(high)}, unsigned{LOWORD(high)}, unsigned{HIWORD(low)},
                unsigned{LOWORD(low)});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: file_version FILE\n", stderr);
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        std::printf("no version resource in %s (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    static char info[65536];
    if (size > sizeof info || !GetFileVersionInfoA(argv[1], 0, size, info)) {
        std::printf("cannot read the version resource of %s\n", argv[1]);
        return 1;
    }

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(info, "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        print_version("file-version", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
        print_version("product-version", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
        std::printf("file-type %s\n", fixed->dwFileType == VFT_DLL ? "dll" : "other");
    }

    struct translation {
        WORD language, code_page;
    };
    if (!VerQueryValueA(info, "\\VarFileInfo\\Translation", &value, &length) || length < sizeof(translation)) {
        std::puts("no translation");
        return 0;
    }
    const auto* first = static_cast<const translation*>(value);
    const char* const names[] = {"FileDescription", "FileVersion",      "InternalName",  "OriginalFilename",
                                 "ProductName",     "ProductVersion"};
    for (const char* name : names) {
        char query[64];
        std::snprintf(query, sizeof query, "\\StringFileInfo\\%04x%04x\\%s", first->language, first->code_page, name);
        if (VerQueryValueA(info, query, &value, &length) && length > 0)
            std::printf("%s %s\n", name, static_cast<const char*>(value));
        else
            std::printf("%s (none)\n", name);
    }
    return 0;
}
