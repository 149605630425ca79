// The shell's start-up followed by a key loop on the terminal's key source,
// the way the menus read keys: the tests reach the lost-input shutdown
// through it and read the start-up state it prints. "q" ends it through
// Shutdown, as leaving does.
#include "program/program.h"
#include "term/console.h"
#include "term/term_guard.h"
#include "text/text_helpers.h"
#include "widgets/prompts.h"

namespace {

TText Flag(bool b) { return b ? "1" : "0"; }

void PrintState(const TMagazine& m) {
    ConWriteLine(*m.Term, "dir=" + m.ProgramDir);
    ConWriteLine(*m.Term, "suffix=" + m.ArtSuffix);
    ConWriteLine(*m.Term, "silent=" + Flag(m.Silent));
    TText keys = "endkeys=";
    for (const unsigned char c : m.Term->LineKeys.EndKeys) keys += IntToText(c) + " ";
    ConWriteLine(*m.Term, keys + "ext=" + IntToText(static_cast<std::int32_t>(m.Term->LineKeys.EndKeysExt.Length())) +
                              " changed=" + Flag(m.Term->LineKeys.InputChanged));
    ConWriteLine(*m.Term, "ready");
}

}  // namespace

int main(int argc, char** argv) {
    TermGuardStart();
    TTerminal terminal;
    TMagazine m;
    StartUp(m, terminal, argc, argv);
    PrintState(m);
    try {
        while (ConReadKey(*m.Term) != 'q') {}
    } catch (const TLeaveProgram&) {
        // leaving unwinds to here, as to the program's main routine
    }
    Shutdown(m, CreditsText(m));
    return 0;
}
