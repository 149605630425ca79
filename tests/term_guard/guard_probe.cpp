// A program that links the terminal guard and ends in the way its first
// argument names, so the tests can watch the terminal from outside:
//   size             print the size a terminal object has and exit 0
//   wait             print "ready" and block reading standard input
//   exit             leave through exit (3)
//   restore          put the settings back now, print "restored", then wait
//   fault            write through a null pointer
//   abort            call abort
//   overflow         recurse until the stack runs out
//   flood            print "ready", then write to standard output for ever
// With a second argument "cleanup", a clean-up that writes "cleaned" is
// registered first.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "term/console.h"
#include "term/term_guard.h"

namespace {

void Say(const char* text) {
    ssize_t unused = write(STDOUT_FILENO, text, std::strlen(text));
    (void)unused;
}

void CleanedUp() { Say("cleaned\r\n"); }

// Each call takes a page of the stack and cannot be turned into a loop.
[[gnu::noinline]] int Recurse(int depth) {
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    return depth < 0 ? 0 : Recurse(depth + 1) + page[0];
}

[[noreturn]] void WaitForever() {
    Say("ready\r\n");
    char c;
    while (read(STDIN_FILENO, &c, 1) != 0) {}
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    TermGuardStart();
    // The fatal signals would otherwise leave core files behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc < 2) return 2;
    if (argc > 2 && std::strcmp(argv[2], "cleanup") == 0) TermGuardAddCleanup(CleanedUp);
    const char* mode = argv[1];
    if (std::strcmp(mode, "size") == 0) {
        const TTerminal term;
        std::printf("cols=%d rows=%d\r\n", term.TermCols, term.TermRows);
        return 0;
    }
    if (std::strcmp(mode, "exit") == 0) std::exit(3);
    if (std::strcmp(mode, "restore") == 0) {
        TermGuardRestore();
        Say("restored\r\n");
    }
    if (std::strcmp(mode, "fault") == 0) {
        Say("ready\r\n");
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (std::strcmp(mode, "abort") == 0) std::abort();
    if (std::strcmp(mode, "overflow") == 0) return Recurse(0);
    if (std::strcmp(mode, "flood") == 0) {
        Say("ready\r\n");
        for (;;) Say("flood flood flood flood flood flood flood flood flood flood\r\n");
    }
    WaitForever();
}
