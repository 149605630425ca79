// One-line editor, the prompt frame and the YES / NO prompt box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "term/keys.h"
#include "term/terminal.h"
#include "text/text_value.h"

TText LineInput(TTerminal& t, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t maxLen,
                std::uint8_t attr, std::uint8_t fillAttr, unsigned char fillChar, const TText& defaultText);
void PromptFrame(TTerminal& t, std::uint8_t x, std::uint8_t y);
std::int32_t PromptBox(TTerminal& t, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2, std::uint8_t y2,
                       const TText& prompt, TText& text);

// One LineInput taken a key at a time: creating it draws the field, Step
// acts on one key. The key that ends the input sets Ended and the terminal's
// LastEndKey and InputChanged. The text is at most 80 characters and the field's width, as
// LineInput has it; a caller that asks for more characters than the field
// is wide gets a field that scrolls: it takes maxLen characters, keeps the
// cursor in view, and shows with a mark at either end that more of the text
// lies beyond it. The cursor position Cur runs from 1 (before the first
// character) to its length + 1.
class TLineInput {
public:
    TTerminal& Term;
    int X, Y, Width, Limit, Attr, FillAttr;
    unsigned char FillChar;
    std::string Start;  // the default text after its cut
    std::string Text;
    std::size_t Cur;
    std::size_t View = 0;  // index of the first character in the field
    bool Ended = false;

    TLineInput(TTerminal& term, int x, int y, int width, int maxLen, int attr, int fillAttr, unsigned char fillChar,
               const TText& defaultText);
    void Step(TKey key);
    // The field and the cursor drawn again as they stand.
    void Redraw();

private:
    bool Scrolls() const;
    int Column(std::size_t pos) const { return X + static_cast<int>(pos - View) - 1; }
    void PlaceCursor() const;
    void RedrawFrom(std::size_t pos);
    void DrawScrolled() const;
    void MoveTo(std::size_t pos);
    bool Ordinary(std::uint8_t code);
    bool Extended(std::uint8_t scan);
    void Insert(unsigned char c);
    void Backspace();
    void Erase();
    void DeleteAtCursor();
};

// One PromptBox taken a key at a time: creating it draws the frame, the
// prompt, the buttons and the field; the keys edit the text until it ends,
// then choose YES or NO (NO selected first). Escape at either stage leaves
// the box with the answer NO and Escaped set. The answer puts the cursor
// and the attribute back as they were at the start.
class TPromptBox {
public:
    enum class TPhase : std::uint8_t { Editing, Choosing, Answered };

    TTerminal& Term;
    TPhase Phase = TPhase::Editing;
    bool Escaped = false;
    int X1, Y1;
    TText Title;
    int Mid, ButtonRow;
    int SavedCol, SavedRow, SavedAttr;
    std::optional<TLineInput> Field;  // made after the frame it lies on
    std::int32_t Sel = 0;             // 1 YES, 0 NO
    std::int32_t Answer = 0;

    // maxLen 0: the field takes as many characters as it is wide.
    TPromptBox(TTerminal& term, int x1, int y1, int x2, int y2, const TText& prompt, const TText& text, int maxLen = 0);
    void Step(TKey key);
    // Skips the editing: the box only asks YES or NO about the text shown.
    void AskOnly();
    // The box drawn again as it stands, over what was drawn on it since.
    void Redraw();

private:
    void Choose(TKey key);
    void Finish(std::int32_t answer);
    void DrawPlainButtons() const;
    void DrawButtons() const;
};
