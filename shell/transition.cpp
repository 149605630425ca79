/*
 * Blanks the screen in one of three animated patterns, then homes the cursor. The wipes write
 * spaces with attribute 0 and pace themselves with a TConPacer made at their start, so time spent
 * drawing counts towards each pause.
 */
#include "shell/transition.h"

#include <cstdint>
#include <ctime>
#include <random>

#include "term/console.h"
#include "text/text_helpers.h"

namespace {

void Blank(TTerminal& t, std::uint8_t col, std::uint8_t row, std::uint8_t count) {
    ConWriteAt(t, col, row, 0, RepeatChar(' ', count));
}

void BlankBlock(TTerminal& t, std::uint8_t col, std::uint8_t fromRow, std::uint8_t toRow) {
    // toRow must stay below 255, or y would wrap to 0 and the loop never end.
    for (std::uint8_t y = fromRow; y <= toRow; ++y) Blank(t, col, y, 40);
}

}  // namespace

void ColumnWipe(TTerminal& t) {
    TConPacer pacer(t);
    for (const std::uint8_t shift : {0, 1}) {
        for (std::uint8_t c = 1; c <= 40; ++c) {
            for (std::uint8_t y = 1; y <= 25; ++y) {
                // Shift 0 gives columns 2, 4 to 80, shift 1 gives 1, 3 to 79.
                Blank(t, static_cast<std::uint8_t>(2 * c - shift), y, 1);
                pacer.Step(1);
            }
        }
    }
}

void RowWipe(TTerminal& t) {
    TConPacer pacer(t);
    for (std::uint8_t y = 1; y <= 25; ++y) {
        if (y % 2 == 1) Blank(t, 1, y, 80);
        // Even rows take this pause too, so blanked rows come 60 ms apart.
        pacer.Step(30);
    }
    ConClear(t);
}

// The right-hand blocks start at column 40, not 41.
void QuarterWipe(TTerminal& t) {
    TConPacer pacer(t);
    BlankBlock(t, 1, 1, 12);
    pacer.Step(200);
    BlankBlock(t, 40, 13, 25);
    pacer.Step(200);
    BlankBlock(t, 40, 1, 12);
    pacer.Step(200);
    BlankBlock(t, 1, 13, 25);
}

void Transition(TTerminal& t) {
    constexpr void (*wipes[])(TTerminal&) = {ColumnWipe, RowWipe, QuarterWipe};
    // Seeded from the clock's whole seconds on every call.
    std::mt19937 random(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    // The bounds must match the indexes of wipes.
    std::uniform_int_distribution<int> pick(0, 2);
    wipes[pick(random)](t);
    ConGoto(t, 1, 1);
}
