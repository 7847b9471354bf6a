// Stands in for WQIRO.EXE where a test only needs to know that the plug-in
// started it: leaves the file STARTED in its current directory and exits.
#include <cstdio>

int main() {
    std::FILE* mark = std::fopen("STARTED", "w");
    if (!mark) return 1;
    return std::fclose(mark) == 0 ? 0 : 1;
}
