#include "program/program.h"
#include "term/term_guard.h"

int main(int argc, char** argv) {
    // Already armed before main; the call is what links the guard into the
    // executable (test programs that link the shell in-process stay without it).
    TermGuardStart();
    return ProgramMain(argc, argv);
}
