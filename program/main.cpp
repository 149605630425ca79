#include <sys/prctl.h>

#include <string>

#include "program/program.h"
#include "term/term_guard.h"

int main(int argc, char** argv) {
    // First of all: from here on every way out gives the terminal back.
    TermGuardStart();
    // The process goes by the program's name in top and pgrep, also when a
    // reading room starts it as /proc/self/exe.
    if (argc > 0) {
        const std::string name = argv[0];
        prctl(PR_SET_NAME, name.substr(name.rfind('/') + 1).c_str());
    }
    return ProgramMain(argc, argv);
}
