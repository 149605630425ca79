// Lightbar list: the vertical menu every menu of the magazine is built on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/text_value.h"

struct TBItem {
    std::string Text;   // any length; cut to 255 characters when drawn
};

using TBarIndexProc = void (*)(std::int32_t index);
using TBarKeyProc = void (*)(std::uint8_t key, std::int32_t index);

// Result codes of TBar::Run besides an item index (Enter).
constexpr std::int32_t BarEscape = -998;
constexpr std::int32_t BarBackspace = -997;
constexpr std::int32_t BarLeft = -996;
constexpr std::int32_t BarRight = -995;
constexpr std::int32_t BarPlus = -994;
constexpr std::int32_t BarMinus = -993;
constexpr std::int32_t BarStar = -992;
constexpr std::int32_t BarSlash = -991;

class TBar {
public:
    std::int32_t Current = 0;
    TText HiColor = "|23|00";
    TText LoColor = "|07|16";
    std::int32_t Count = 0;
    bool CommandKeys = false;
    TText SearchText;
    bool ShowScrollBar = false;
    unsigned char BarChar = 176;
    unsigned char ThumbChar = 178;
    std::uint8_t BarAttr = 8;
    std::uint8_t ThumbAttr = 15;
    std::uint8_t WaveAttrLow = 15;
    std::uint8_t WaveAttrHigh = 15;
    std::uint8_t SearchX = 0;
    std::uint8_t SearchY = 0;
    std::uint8_t SearchAttr = 7;
    std::int32_t SearchFrom = 0;
    std::vector<TBItem> Items;
    TBarIndexProc OnHighlight = nullptr;
    TBarIndexProc OnSelect = nullptr;
    TBarKeyProc OnKey = nullptr;
    bool ShowArrows = false;
    std::uint8_t ArrowX = 1;
    std::uint8_t ArrowY = 1;
    std::uint8_t ArrowAttr = 7;

    TBar() = default;
    ~TBar() = default;

    void Add(const std::string& text);
    // Draws the list in columns x..x+width-1 and rows y..y+rows-1 and handles
    // keys until one ends the choice. An empty list draws blank rows and
    // ignores Enter; zero rows count as one; a negative start counts as 0.
    std::int32_t Run(std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t rows,
                     std::int32_t start);

private:
    // What one Run keeps: the rectangle, Top, the result, the indicator last
    // drawn, the wave and the input object.
    struct TRunState;

    TText ItemText(std::int32_t index) const;
    void Place(TRunState& run, std::int32_t start);
    void DrawItem(const TRunState& run, std::int32_t index, bool highlighted);
    void FullRedraw(const TRunState& run);
    void MoveBy(const TRunState& run, std::int32_t delta);
    void DrawArrows(TRunState& run) const;
    void DrawSearchEcho() const;
    void DrawScrollBar(const TRunState& run) const;
    void ResetWave(TRunState& run) const;
    void WaveStep(TRunState& run) const;
    void Idle(TRunState& run) const;
    void HandleKey(TRunState& run);
    void HandleExtended(TRunState& run, std::uint8_t scan);
    void HandleOrdinary(TRunState& run, std::uint8_t key);
    void StepUp(TRunState& run);
    void StepDown(TRunState& run);
    void PageUp(TRunState& run);
    void PageDown(TRunState& run);
    void PassCommand(const TRunState& run, std::uint8_t code);
    void Choose(TRunState& run) const;
    void CommandKey(TRunState& run, std::uint8_t key) const;
    void SearchKey(TRunState& run, std::uint8_t key);
    void Search(TRunState& run);
};
