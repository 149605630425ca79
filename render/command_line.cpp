#include "render/command_line.h"

namespace {

int ArgCount = 0;
char** ArgValues = nullptr;

}  // namespace

void SetCommandLine(int argc, char** argv) {
    ArgCount = argc;
    ArgValues = argv;
}

TText CommandLineArg(int n) {
    if (n < 0 || n >= ArgCount || ArgValues == nullptr || ArgValues[n] == nullptr) return {};
    return TText(ArgValues[n]);
}
