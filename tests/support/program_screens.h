// What the program leaves on an 80 x 25 pty when it ends: the help text or
// the credits, and the terminal's settings as they were before.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/pty_session.h"

namespace test_support {

extern const std::vector<std::string> HelpLines;
extern const std::vector<std::string> CreditLines;

// The screen holds exactly these lines from the top, and nothing below.
void ExpectScreenIs(const TPtySession& s, const std::vector<std::string>& lines);

void ExpectSettingsBack(const TPtySession& s);

// The five entries of the main menu are on the screen, whatever letter case
// the highlight's animation gives them at the moment.
bool MainMenuOnScreen(const TPtySession& s);

// Index 0-4 of the one main menu entry drawn in the highlight colour, or -1.
int MainHighlight(const TPtySession& s);

}  // namespace test_support
