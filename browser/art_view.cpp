/*
 * Draws one piece at a set speed and then lets the reader scroll it, or holds it as a slide.
 * TArtView feeds the art byte by byte to a canvas, or reads binary formats into a grid and
 * uncovers its cells. Drawing and keys change only the view's state, and Fill turns that state
 * into the window's picture when the screen is flushed. ShowArtPiece and ShowSlide make the view,
 * install Fill through TViewScope, call Draw, and only then deal with the remaining keys.
 */
#include "browser/art_view.h"

#include <algorithm>
#include <vector>

#include "shell/credits_box.h"
#include "render/art_display.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/text_helpers.h"

namespace {

// At speed 20 there is a pause after each 20 bytes, so at most about 3,300 bytes a second are
// drawn.
constexpr std::uint16_t PauseMs = 6;
constexpr int IdleEveryMs = 250;
constexpr std::uint8_t CaptionAttr = 0x1F;
constexpr int PanStep = 8;
// Without pauses the keys are looked at once per this many bytes: a look
// costs system calls, and the canvas takes this much in one to two milliseconds.
constexpr std::size_t KeyLookMask = 64 * 1024 - 1;

// The view owns the whole window while it lives: every flush, also the one
// after a resize, takes its picture from it.
class TViewScope {
public:
    // The painter keeps a reference to the view, so the scope must end first; declaring it after
    // the view ensures that. The painter found here is put back at the end.
    explicit TViewScope(TArtView& view) : Screen(*view.Term.Screen), Before(Screen.WindowPainter) {
        Screen.WindowPainter = [&view](std::vector<TShownCell>& cells, int cols, int rows) {
            view.Fill(cells, cols, rows);
        };
    }
    ~TViewScope() { Screen.WindowPainter = Before; }
    TViewScope(const TViewScope&) = delete;
    TViewScope& operator=(const TViewScope&) = delete;

private:
    TOutput& Screen;
    TWindowPainter Before;
};

std::int32_t SpeedKey(std::int32_t speed, std::uint8_t k, std::int32_t slashSpeed) {
    switch (k) {
    case '*': return 20;
    // The bounds keep the sum from overflowing. Minus may go through zero, where pauses stop: 2
    // becomes -1, and one plus brings back 2.
    case '+': return speed < INT32_MAX - 3 ? speed + 3 : speed;
    case '-': return speed > INT32_MIN + 3 ? speed - 3 : speed;
    case '/': return slashSpeed;
    default: return speed;
    }
}

}  // namespace

namespace {

// An unrecognised format is drawn as ANSI, so a view always has one of its two ways to draw.
TArtFormat DrawnFormat(const std::string& name, std::string_view bytes, const TSauce& sauce) {
    const TArtFormat f = ArtFormatOf(name, bytes, sauce);
    return f == TArtFormat::None ? TArtFormat::Ansi : f;
}

}  // namespace

// Members are initialised in the order the class declares them: Format needs Name and Sauce, and
// UsesGrid() needs Format before CanvasArt, Canvas and Grid are made. Reordering the fields would
// read Format too early. Only the canvas or the grid gets the art; the other stays empty.
TArtView::TArtView(TTerminal& term, std::string name, std::string_view bytes)
    : Term(term), Name(std::move(name)), Sauce(ReadSauce(bytes)), Format(DrawnFormat(Name, bytes, Sauce)),
      CanvasArt(UsesGrid() ? std::string() : CanvasBytes(Format, bytes.substr(0, Sauce.DataSize))),
      Canvas(UsesGrid() ? 80 : ArtWidth(CanvasArt, Sauce.Width())),
      Grid(UsesGrid() ? ReadGridArt(Format, bytes, Sauce) : TArtGrid(80)) {}

TShownCell TArtView::CellAt(int col, int row) const {
    if (!UsesGrid()) {
        const TCharInfo c = Canvas.At(col, row);
        return TShownCell{c.Attr, c.Ch};
    }
    // A negative row or column makes this index wrap, but the next line rejects those before it is
    // used. Cells not yet uncovered come out as blanks.
    const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(Grid.Width) + col;
    if (row < 0 || col < 0 || col >= Grid.Width || i >= GridShown) return TShownCell{7, ' '};
    return ShownGridCell(Grid.At(col, row), Grid.Ice, Term.Screen->Caps.Depth);
}

std::string TArtView::FormatLine() const {
    if (Format == TArtFormat::Ansi) return std::string();
    std::string line = ArtFormatName(Format);
    if (UsesGrid() && !Grid.Font.empty()) line += ", " + Grid.Font;
    if (UsesGrid() && !Grid.Problem.empty()) line += "; " + Grid.Problem;
    return line;
}

// At least one row, so that PgUp and PgDn still move in a window that reports no size.
int TArtView::WindowRows() const { return std::max(1, Term.Screen->ViewRows); }

int TArtView::WindowCols() const { return std::max(1, Term.Screen->ViewCols); }

int TArtView::LastTop() const { return std::max(0, PieceRows() - WindowRows()); }

int TArtView::LastLeft() const { return std::max(0, PieceWidth() - WindowCols()); }

void TArtView::Fill(std::vector<TShownCell>& cells, int cols, int rows) const {
    const int width = PieceWidth();
    const bool fits = width <= cols;
    // A piece 80 wide in 100 columns starts at column 10. Cells beside the piece are left as the
    // caller passed them.
    const int off = fits ? (cols - width) / 2 : 0;
    // A window made larger since the last move shows the piece's last rows
    // and its right edge rather than blanks.
    const int left = std::min(ViewLeft, std::max(0, width - cols));
    // The limit uses the size passed for this picture. Fill is const and clamps a copy; Key
    // corrects ViewTop itself.
    const int top = std::min(ViewTop, std::max(0, PieceRows() - rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int cc = fits ? c - off : left + c;
            if (cc >= 0 && cc < width) cells[static_cast<std::size_t>(r) * cols + c] = CellAt(cc, top + r);
        }
    if (!Caption.empty() && rows > 0) {
        const std::size_t last = static_cast<std::size_t>(rows - 1) * cols;
        for (int c = 0; c < cols; ++c) {
            const std::size_t k = static_cast<std::size_t>(c);
            // The text starts one cell in, so cell k shows Caption[k - 1]; the cells before and
            // after it are blanks that carry the bar's colour across the row.
            const auto ch = static_cast<unsigned char>(k < Caption.size() + 1 && k > 0 ? Caption[k - 1] : ' ');
            cells[last + k] = TShownCell{CaptionAttr, ch < 32 || ch == 127 ? static_cast<unsigned char>('?') : ch};
        }
    }
    if (!CreditsUp) return;
    // The box is written last, over the piece and the caption. A box 60 wide in 80 columns starts
    // at column 10, and what passes the right or bottom edge is cut off.
    const TCellBox box = CreditsBox(CreditsLines(Sauce, Name, FormatLine()), std::min(cols, 76));
    const int boxLeft = std::max(0, (cols - box.Cols) / 2);
    const int boxTop = std::max(0, (rows - box.Rows) / 2);
    for (int r = 0; r < box.Rows && boxTop + r < rows; ++r)
        for (int c = 0; c < box.Cols && boxLeft + c < cols; ++c)
            cells[static_cast<std::size_t>(boxTop + r) * cols + boxLeft + c] =
                TShownCell{box.Cells[static_cast<std::size_t>(r) * box.Cols + c].Attr,
                           box.Cells[static_cast<std::size_t>(r) * box.Cols + c].Ch};
}

// While drawing, the window shows the screen the cursor is on, as the
// bottom of a DOS terminal would.
void TArtView::Follow() {
    const int rows = WindowRows();
    if (UsesGrid()) {
        // The window follows the row being uncovered.
        const int row = static_cast<int>(GridShown / static_cast<std::size_t>(Grid.Width));
        // With 80 columns and 25 rows, 2000 uncovered cells give row 25, so the top becomes 1 and
        // row 25 is the window's last, if the piece is long enough.
        ViewTop = std::clamp(row - rows + 1, 0, std::max(0, Grid.Rows - rows));
        return;
    }
    // A window at least as tall as the canvas screen lines up its bottom with that screen's. A
    // shorter one ends on the cursor's row: Top 40, Row 10 and 20 window rows give 31, and 31 + 19
    // is 50.
    const int top =
        rows >= CanvasScreenRows ? Canvas.Top + CanvasScreenRows - rows : Canvas.Top + Canvas.Row - rows + 1;
    ViewTop = std::clamp(top, 0, std::max(0, Canvas.Rows - 1));
}

bool TArtView::SpeedKeysStop(std::int32_t& speed) {
    if (AnyKeyStops) return Term.Keyboard->HasKey() || Term.Keyboard->KeyWaiting();
    TKey key;
    // Waiting speed keys are applied in one go, so two plus keys take 20 to 26. Escape returns at
    // once and leaves later keys in the queue.
    while (Term.Keyboard->TakeKeyIf(IsArtKey, key)) {
        if (key.Code == KeyEscape) return true;
        speed = SpeedKey(speed, key.Code, Term.ArtSlashSpeed);
    }
    return false;
}

// A cell stands for its two bytes of a binary file.
void TArtView::DrawGrid(std::int32_t& speed) {
    const std::size_t cells = Grid.Cells.size();
    for (GridShown = 0; GridShown < cells;) {
        ++GridShown;
        // A pause where the cell's two byte positions reach a multiple of speed.
        const bool pause = speed > 0 && (2 * GridShown) % static_cast<std::size_t>(speed) < 2;
        // Half the mask, because a cell counts for two bytes: 32,768 cells are the same 64 KiB
        // between looks.
        if (!pause && (GridShown & (KeyLookMask / 2)) != 0) continue;
        if (SpeedKeysStop(speed)) break;
        if (pause) {
            Follow();
            if (Idle) Idle();
            ConDelay(Term, PauseMs);
        }
    }
    // A stopped drawing still uncovers the whole grid, while a canvas keeps only what it was fed.
    GridShown = cells;
}

void TArtView::Draw(std::int32_t& speed) {
    if (UsesGrid()) {
        DrawGrid(speed);
    } else {
        const std::string_view art = CanvasArt;
        for (std::size_t i = 0; i < art.size() && !Canvas.Ended; ++i) {
            Canvas.Feed(static_cast<unsigned char>(art[i]));
            // The speed is looked up again for each byte, so a speed key takes effect at once. At
            // 20 the pauses come after bytes 20, 40 and so on.
            const bool pause = speed > 0 && (i + 1) % static_cast<std::size_t>(speed) == 0;
            if (!pause && (i & KeyLookMask) != 0) continue;
            if (SpeedKeysStop(speed)) break;
            if (pause) {
                Follow();
                if (Idle) Idle();
                ConDelay(Term, PauseMs);
            }
        }
    }
    Follow();
    // The drawing may end with the cursor's screen below the last row.
    ViewTop = std::min(ViewTop, LastTop());
}

void TArtView::Key(TKey key) {
    // The key does nothing else, so Escape with the box up closes the box and not the piece.
    if (CreditsUp) {
        CreditsUp = false;  // any key takes the box away
        return;
    }
    // The window may have grown since the last key.
    ViewTop = std::min(ViewTop, LastTop());
    ViewLeft = std::min(ViewLeft, LastLeft());
    const int rows = WindowRows();
    if (!key.Extended) {
        if (key.Code == KeyEscape || key.Code == KeyEnter) Done = true;
        if (key.Code == 'i' || key.Code == 'I') CreditsUp = true;
        return;
    }
    switch (key.Code) {
    case KeyUp: ViewTop = std::max(0, ViewTop - 1); break;
    case KeyDown: ViewTop = std::min(LastTop(), ViewTop + 1); break;
    case KeyPgUp: ViewTop = std::max(0, ViewTop - rows); break;
    case KeyPgDn: ViewTop = std::min(LastTop(), ViewTop + rows); break;
    case KeyHome:
    case KeyCtrlHome: ViewTop = 0; break;
    case KeyEnd:
    case KeyCtrlEnd: ViewTop = LastTop(); break;
    case KeyLeft: ViewLeft = std::max(0, ViewLeft - PanStep); break;
    // A piece 100 wide in 80 columns pans to 8, 16 and then 20, its last place. When the piece
    // fits, LastLeft is 0 and the key does nothing.
    case KeyRight: ViewLeft = std::min(LastLeft(), ViewLeft + PanStep); break;
    default: break;
    }
}

void ShowArtPiece(TTerminal& t, const std::string& name, std::string_view bytes, std::int32_t& speed,
                  const std::function<void()>& idle) {
    TArtView view(t, name, bytes);
    view.Idle = idle;
    TViewScope scope(view);
    // The record decides what bit 7 is: iCE art means bright backgrounds.
    TBit7Scope bit7(*t.Screen, view.Ice() ? TBit7::BrightOrBlink : TBit7::Blink);
    view.Draw(speed);
    while (!view.Done) {
        // With an idle function the wait is cut into quarter seconds to call it; without one the
        // test is skipped and ReadKey waits by itself.
        if (idle && !t.Keyboard->WaitKey(IdleEveryMs)) {
            idle();
            continue;
        }
        view.Key(t.Keyboard->ReadKey());
    }
    ConSetAttr(t, 7);
    ConClear(t);
}

bool ShowSlide(TTerminal& t, const std::string& name, std::string_view bytes, std::int32_t speed,
               const std::string& caption, int holdMs, const std::function<void()>& idle) {
    TArtView view(t, name, bytes);
    view.Caption = caption;
    view.AnyKeyStops = true;
    view.Idle = idle;
    TViewScope scope(view);
    TBit7Scope bit7(*t.Screen, view.Ice() ? TBit7::BrightOrBlink : TBit7::Blink);
    view.Draw(speed);
    // A key that stopped the drawing is still in the queue, so the hold is skipped.
    bool key = t.Keyboard->HasKey() || t.Keyboard->KeyWaiting();
    for (int waited = 0; !key && waited < holdMs; waited += IdleEveryMs) {
        // The last wait is shortened to fit: 600 ms is waited as 250, 250 and 100.
        key = t.Keyboard->WaitKey(std::min(IdleEveryMs, holdMs - waited));
        if (!key && idle) idle();
    }
    // The key is taken out here, or the list would act on it after the slideshow.
    if (key) t.Keyboard->ReadKey();
    ConSetAttr(t, 7);
    ConClear(t);
    return !key;
}

std::string SlideCaption(const TSauce& sauce, const std::string& name) {
    if (!sauce.Present()) return name;
    std::string line = sauce.Title.empty() ? name : sauce.Title;
    if (!sauce.Author.empty()) line += "  by " + sauce.Author;
    // A group without an author takes the author's place: "Dusk  by Crew", against "Dusk  by Ann
    // of Crew" with both.
    if (!sauce.Group.empty()) line += (sauce.Author.empty() ? "  by " : " of ") + sauce.Group;
    if (!sauce.Date.empty()) line += "  " + sauce.DateText();
    return line;
}
