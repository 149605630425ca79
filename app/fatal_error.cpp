#include "app/fatal_error.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "term/console.h"
#include "term/term_guard.h"

void FatalError(const TText& message) {
    if (Screen != nullptr) {
        ConSetAttr(7);
        ConFlush();
    }
    TermGuardRestore();
    const std::string line = "\nvesk: " + message.Str() + "\n";
    [[maybe_unused]] const ssize_t n = write(2, line.data(), line.size());
    std::exit(1);
}
