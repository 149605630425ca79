/*
 * Keeps the waits' plain pointer to the output matched to the owned screen.
 */
#include "term/terminal.h"

TTerminal::~TTerminal() { Close(); }

void TTerminal::SetScreen(std::unique_ptr<TOutput> screen) {
    Screen = std::move(screen);
    Waits.Screen = Screen.get();
}

void TTerminal::SetKeyboard(const TKeySource& keys) {
    Keyboard = std::make_unique<TKeySource>(keys);
    Keyboard->Waits = &Waits;
    // Copied here, so setting Encoding later needs another SetKeyboard.
    Keyboard->Encoding = Encoding;
}

void TTerminal::Close() {
    Keyboard.reset();
    Waits.Screen = nullptr;
    Screen.reset();
}
