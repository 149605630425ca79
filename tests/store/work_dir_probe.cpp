// The working directory's life in a process of its own, for work_dir_test:
// makes it, writes two files into it, says "ready" and the directory's path,
// waits for a key and then
// ends the way argv[1] names (the test may also end it with a signal).
#include <cstdlib>
#include <string>

#include "app/resource_store.h"
#include "app/work_dir.h"
#include "term/console.h"
#include "term/term_guard.h"

extern const TResourceStore FixtureResources;

int main(int argc, char** argv) {
    TermGuardStart();
    Screen = new TOutput(true);
    TermKeys = new TKeySource();
    CreateWorkDir();
    WriteResource(FixtureResources, "logo", TempDir() + TText("menu1.ans"));
    WriteResource(FixtureResources, "allbytes", TempDir() + TText("music.mod"));
    ConWriteLine(TText("ready ") + TempDir());
    ConReadKey();
    const std::string how = argc > 1 ? argv[1] : "";
    if (how == "exit") std::exit(0);
    if (how == "missing") WriteResource(FixtureResources, "nosuch", TempDir() + TText("x.ans"));
    if (how == "uncreatable") WriteResource(FixtureResources, "logo", TempDir() + TText("no/x.ans"));
    delete Screen;
    delete TermKeys;
    return 0;
}
