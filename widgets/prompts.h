// One-line editor, the prompt frame and the YES / NO prompt box.
#pragma once

#include <cstdint>

#include "text/text_value.h"

// Line-input settings, set once at start-up and by every LineInput.
extern TText EndKeys;      // codes below 32 (and 255) that end input
extern TText EndKeysExt;   // second codes of extended keys that end input
extern std::uint8_t LastEndKey;
extern bool InputChanged;

TText LineInput(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t maxLen,
                std::uint8_t attr, std::uint8_t fillAttr, unsigned char fillChar,
                const TText& defaultText);
void PromptFrame(std::uint8_t x, std::uint8_t y);
std::int32_t PromptBox(std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       const TText& prompt, TText& text);
