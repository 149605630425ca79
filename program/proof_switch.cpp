/*
 * Finds --proof among the arguments, takes the two arguments after it as the issue folder and the
 * output folder, and has the sheet written, turning the outcome into an exit status and one
 * message.
 */
#include "program/proof_switch.h"

#include <iostream>
#include <string>
#include <string_view>

#include "proof/proof_run.h"
#include "shell/player_library.h"
#include "term/term_guard.h"
#include "text/text_helpers.h"

namespace {

// A value is no switch: "--proof DIR --ascii" lacks its OUT.
bool IsValue(int i, int argc, char** argv) { return i < argc && !std::string_view(argv[i]).starts_with("--"); }

}  // namespace

bool ProofRequested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (LowerStr(TText(argv[i])) == "--proof") return true;
    return false;
}

int ProofMain(int argc, char** argv) {
    TermGuardRestore();
    // With no --proof, at ends equal to argc and the value test below fails, so the result is
    // status 2 rather than a read past the arguments.
    int at = 1;
    while (at < argc && LowerStr(TText(argv[at])) != "--proof") ++at;
    if (!IsValue(at + 1, argc, argv) || !IsValue(at + 2, argc, argv)) {
        std::cerr << argv[0] << ": --proof needs a folder and a folder to write into\n"
                  << "usage: " << argv[0] << " --proof DIR OUT\n";
        return 2;
    }
    std::string message;
    const TModuleMeasurer measurer;
    const int status = WriteProofSheet(argv[at + 1], argv[at + 2], measurer.Bound(), message);
    (status == 0 ? std::cout : std::cerr) << (status == 0 ? "" : std::string(argv[0]) + ": ") << message << "\n";
    return status;
}
