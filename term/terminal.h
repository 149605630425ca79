// The terminal the program works on, as one object: the output with the
// canvas it shows (Screen), the key source (Keyboard), the waits and their
// clock, and what the console layer keeps for it. The program's main routine
// makes it and hands it to whatever draws or reads keys; a test makes one of
// its own, its output switched off or written to a pipe and its keys read
// from one.
#pragma once

#include <cstdint>
#include <memory>

#include "term/canvas.h"
#include "term/cp437.h"
#include "term/key_source.h"
#include "term/screen_output.h"
#include "term/term_events.h"
#include "text/text_value.h"

// The line editor's settings: the keys that end an input, which start-up
// sets once, and how the last input ended.
struct TLineKeys {
    TText EndKeys;     // codes below 32 (and 255) that end input
    TText EndKeysExt;  // second codes of extended keys that end input
    std::uint8_t LastEndKey = 0;
    bool InputChanged = false;
};

class TTerminal {
public:
    TTermWaits Waits;
    std::unique_ptr<TOutput> Screen;
    std::unique_ptr<TKeySource> Keyboard;
    // How bytes 128-255 reach the terminal, chosen before Screen is made.
    TTermEncoding Encoding = TTermEncoding::Cp437;
    // The terminal's size as the centring cursor code and the viewer's full
    // screen see it; the canvas stays 80 x 25 whatever it is.
    std::uint8_t TermCols = 80;
    std::uint8_t TermRows = 25;
    // The screen the MCI codes "SS" and "RS" save and restore.
    TConsoleImageRec SavedImage{};
    // The text the MCI code "PM" shows before it waits for a key.
    TText PausePrompt = "Press a Key to continue...";
    // The speed "/" gives an art display: the value of the program's second
    // command-line argument (0 without one), which start-up reads once.
    std::int32_t ArtSlashSpeed = 0;
    TLineKeys LineKeys;

    TTerminal() = default;
    ~TTerminal();
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    // The output the waits flush and put right from now on.
    void SetScreen(std::unique_ptr<TOutput> screen);
    // The key source, reading through this terminal's waits in its encoding.
    void SetKeyboard(const TKeySource& keys);
    // The keyboard goes, then the screen, which gives the terminal back.
    void Close();
};
