// WQIRO.EXE, the stand-in verifier: started with no arguments in the
// verifier directory, it checks the job there and writes TEMP\<job>.txt.
// Exit status: 0 no problem, 1 problems, 2 no job found.
#include <cstdio>
#include <exception>

#include "verifier.hpp"

int main() {
    try {
        return zorb::verifier::run_in_current_directory();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WQIRO: %s\n", e.what());
        return 2;
    }
}
