#include "shell/fatal_error.h"

#include <unistd.h>

#include <string>

#include "term/term_guard.h"

void FatalError(const TText& message) { throw TFatalExit{message}; }

int ReportFatal(const TFatalExit& fatal) {
    // The terminal's own settings first, so that the line ends as lines do.
    TermGuardRestore();
    const std::string line = "\nvesk: " + fatal.Message.Str() + "\n";
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    return 1;
}
