// Lightbar list: the vertical menu every menu of the magazine is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "term/keys.h"
#include "term/terminal.h"
#include "text/text_value.h"

struct TBItem {
    std::string Text;  // any length; cut to 255 characters when drawn
};

// The callbacks are procedures bound to their owner's state (a lambda that
// holds a reference to it), so a menu needs no global to reach what it works on.
using TBarIndexProc = std::function<void(std::int32_t index)>;
// Every ordinary key, and PgUp and PgDn while CommandKeys is on.
using TBarKeyProc = std::function<void(TKey key, std::int32_t index)>;
// A menu's own key, offered before the list handles it; true when the menu
// took it, and the list then does nothing with it.
using TBarTakeProc = std::function<bool(TKey key)>;
using TBarIdleProc = std::function<void()>;

// Result codes of TBar::Run besides an item index (Enter).
constexpr std::int32_t BarEscape = -998;
constexpr std::int32_t BarBackspace = -997;
constexpr std::int32_t BarLeft = -996;
constexpr std::int32_t BarRight = -995;
constexpr std::int32_t BarPlus = -994;
constexpr std::int32_t BarMinus = -993;
constexpr std::int32_t BarStar = -992;
constexpr std::int32_t BarSlash = -991;
// Run's result when OnTake took a key and asked for the end (TakeEnds).
constexpr std::int32_t BarTaken = -990;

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
    TBarIndexProc OnHighlight;
    TBarIndexProc OnSelect;
    TBarKeyProc OnKey;
    TBarTakeProc OnTake;
    // Set by OnTake while it takes a key: Run then ends with BarTaken (and
    // clears it), so the menu can do something that needs the screen.
    bool TakeEnds = false;
    // Called at every step of the idle wave (about every 60 ms), so that a
    // menu can keep a line of its own up to date.
    TBarIdleProc OnIdle;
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
    // Keys come from the terminal's key source.
    std::int32_t Run(TTerminal& t, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t rows,
                     std::int32_t start);
};

// The first item row and the highlighted item of a list's window.
struct TBarPlace {
    std::int32_t Top;
    std::int32_t Current;
};

// One Run of a list, taken a key at a time: Run is a loop of Step and
// IdleStep over the terminal's key source. Creating it places the window and
// draws it; each step draws what changed.
class TBarRun {
public:
    TTerminal& Term;
    TBar& Bar;
    int X, Y, Width, Rows;
    std::int32_t Top = 0;
    std::int32_t Result = -1;  // set by every way out
    bool Finish = false;
    TText Arrows = "  ";  // the scroll indicator last drawn
    TText WaveText;
    std::size_t WavePos = 1;
    bool WaveUpper = false;

    TBarRun(TTerminal& term, TBar& bar, int x, int y, int width, int rows, std::int32_t start);

    // Handles one key, then draws the pass that precedes the next one.
    void Step(TKey key);
    // One character of the wave over the highlighted item, while no key is pressed.
    void IdleStep();

private:
    enum class TRedraw : std::uint8_t { Step, Full };

    int RowOf(std::int32_t index) const { return Y + index - Top; }
    void End(std::int32_t result);
    void Place(std::int32_t start);
    void DrawItem(std::int32_t index, bool highlighted) const;
    void FullRedraw() const;
    void MoveTo(TBarPlace to, TRedraw redraw);
    void DrawPass();
    void DrawArrows();
    void DrawSearchEcho() const;
    void DrawScrollBar() const;
    void ResetWave();
    void Mouse(TKey key);
    void Extended(TKey key);
    std::optional<TBarPlace> PlaceAfter(std::uint8_t scan) const;
    void PassCommand(TKey key);
    void Ordinary(TKey key);
    void Choose();
    void CommandKey(std::uint8_t key);
    void SearchKey(std::uint8_t key);
    void Search();
};
