// The working directory's life in a process of its own, for work_dir_test:
// makes it, writes two files into it, says "ready" and the directory's path,
// waits for a key and then
// ends the way argv[1] names (the test may also end it with a signal).
// "hotkey" waits in a lightbar instead, whose key callback meets the error;
// the line "lightbar left" after the error's shows the stack was unwound.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "shell/fatal_error.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "term/console.h"
#include "term/term_guard.h"
#include "widgets/lightbar.h"

extern const TResourceStore FixtureResources;

namespace {

void WriteMissing(TSealedCopies& copies) {
    WriteResource(copies, FixtureResources, "nosuch", TempDir() + TText("x.ans"));
}

bool LightbarLeft = false;

struct TLeaveMark {
    ~TLeaveMark() { LightbarLeft = true; }
};

void WaitInLightbar(TTerminal& term, TSealedCopies& copies) {
    const TLeaveMark mark;
    TBar bar;
    bar.Add("one");
    bar.Add("two");
    bar.OnKey = [&copies](TKey, std::int32_t) { WriteMissing(copies); };
    bar.Run(term, 1, 5, 10, 2, 0);
}

void Run(TTerminal& term, const std::string& how) {
    CreateWorkDir();
    TSealedCopies copies;
    WriteResource(copies, FixtureResources, "logo", TempDir() + TText("menu1.ans"));
    WriteResource(copies, FixtureResources, "allbytes", TempDir() + TText("music.mod"));
    ConWriteLine(term, TText("ready ") + TempDir());
    if (how == "hotkey") {
        WaitInLightbar(term, copies);
        return;
    }
    ConReadKey(term);
    if (how == "exit") std::exit(0);
    if (how == "missing") WriteMissing(copies);
    if (how == "uncreatable") WriteResource(copies, FixtureResources, "logo", TempDir() + TText("no/x.ans"));
}

}  // namespace

int main(int argc, char** argv) {
    TermGuardStart();
    TTerminal term;
    term.SetScreen(std::make_unique<TOutput>(true));
    term.SetKeyboard(TKeySource(term.Waits));
    int status = 0;
    try {
        Run(term, argc > 1 ? argv[1] : "");
    } catch (const TFatalExit& fatal) {
        term.Screen->Close("");
        status = ReportFatal(fatal);
        if (LightbarLeft) {
            [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, "lightbar left\n", 14);
        }
    }
    return status;
}
