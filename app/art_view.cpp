#include "app/art_view.h"

#include <algorithm>
#include <vector>

#include "app/credits_box.h"
#include "render/command_line.h"
#include "term/console.h"
#include "term/term_events.h"
#include "text/text_helpers.h"

namespace {

constexpr std::uint16_t PauseMs = 6;
constexpr int PanStep = 8;

TArtView* Shown = nullptr;

void RepaintShown() {
    if (Shown != nullptr) Shown->Repaint();
}

// The view owns the window while it lives: a resize repaints it, and the
// magazine's model is drawn again when it goes.
class TViewScope {
public:
    explicit TViewScope(TArtView& view) : Before(RepaintHandler) {
        Shown = &view;
        RepaintHandler = RepaintShown;
    }
    ~TViewScope() {
        RepaintHandler = Before;
        Shown = nullptr;
    }
    TViewScope(const TViewScope&) = delete;
    TViewScope& operator=(const TViewScope&) = delete;

private:
    TRepaintHandler Before;
};

std::int32_t SpeedKey(std::int32_t speed, std::uint8_t k) {
    switch (k) {
    case '*': return 20;
    case '+': return speed < INT32_MAX - 3 ? speed + 3 : speed;
    case '-': return speed > INT32_MIN + 3 ? speed - 3 : speed;
    case '/': return TextToInt(CommandLineArg(2));
    default: return speed;
    }
}

}  // namespace

TArtView::TArtView(std::string name, std::string_view bytes)
    : Name(std::move(name)), Sauce(ReadSauce(bytes)), Canvas(ArtWidth(bytes.substr(0, Sauce.DataSize), Sauce.Width())) {
}

int TArtView::WindowRows() const { return std::max(1, Screen->ViewRows); }

int TArtView::WindowCols() const { return std::max(1, Screen->ViewCols); }

int TArtView::LastTop() const { return std::max(0, Canvas.Rows - WindowRows()); }

int TArtView::LastLeft() const { return std::max(0, Canvas.Width - WindowCols()); }

void TArtView::PaintRow(int windowRow) {
    const int cols = WindowCols();
    const bool fits = Canvas.Width <= cols;
    const int first = fits ? 0 : ViewLeft;
    const int count = fits ? Canvas.Width : cols;
    std::vector<TCharInfo> cells(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) cells[c] = Canvas.At(first + c, ViewTop + windowRow);
    Screen->PaintCells(fits ? (cols - Canvas.Width) / 2 + 1 : 1, windowRow + 1, cells.data(), count);
}

void TArtView::PaintCredits() {
    const TCellBox box = CreditsBox(CreditsLines(Sauce, Name), std::min(WindowCols(), 76));
    const int left = std::max(0, (WindowCols() - box.Cols) / 2) + 1;
    const int top = std::max(0, (WindowRows() - box.Rows) / 2) + 1;
    for (int r = 0; r < box.Rows; ++r)
        Screen->PaintCells(left, top + r, &box.Cells[static_cast<std::size_t>(r) * box.Cols], box.Cols);
}

void TArtView::Repaint() {
    ConSetAttr(7);
    ConClear();
    Paint();
}

void TArtView::Paint() {
    for (int r = 0; r < WindowRows(); ++r) PaintRow(r);
    if (CreditsUp) PaintCredits();
}

// While drawing, the window shows the screen the cursor is on, as the
// bottom of a DOS terminal would.
void TArtView::Follow() {
    const int rows = WindowRows();
    const int top =
        rows >= CanvasScreenRows ? Canvas.Top + CanvasScreenRows - rows : Canvas.Top + Canvas.Row - rows + 1;
    const int wanted = std::clamp(top, 0, std::max(0, Canvas.Rows - 1));
    int first = 0, last = 0;
    const bool dirty = Canvas.TakeDirty(first, last);
    if (wanted != ViewTop) {
        ViewTop = wanted;
        Paint();
        return;
    }
    if (!dirty) return;
    for (int row = std::max(first, ViewTop); row <= std::min(last, ViewTop + rows - 1); ++row) PaintRow(row - ViewTop);
}

void TArtView::Draw(std::string_view bytes, std::int32_t& speed, TInput& keys) {
    const std::string_view art = bytes.substr(0, Sauce.DataSize);
    for (std::size_t i = 0; i < art.size() && !Canvas.Ended; ++i) {
        Canvas.Feed(static_cast<unsigned char>(art[i]));
        const bool pause = speed > 0 && (i + 1) % static_cast<std::size_t>(speed) == 0;
        if (!pause && (i & 255) != 0) continue;
        if (keys.KeyWaiting()) {
            const std::uint8_t k = keys.GetKey();
            if (k == KeyEscape) break;
            speed = SpeedKey(speed, k);
        }
        if (pause) {
            Follow();
            ConDelay(PauseMs);
        }
    }
    Follow();
    // The drawing may end with the cursor's screen below the last row.
    if (ViewTop > LastTop()) {
        ViewTop = LastTop();
        Paint();
    }
}

void TArtView::Key(TKey key) {
    if (CreditsUp) {
        // Any key takes the box away; it may stand wider than the art.
        CreditsUp = false;
        Repaint();
        return;
    }
    const int rows = WindowRows();
    const int top = ViewTop;
    const int left = ViewLeft;
    if (!key.Extended) {
        if (key.Code == KeyEscape || key.Code == KeyEnter) Done = true;
        if (key.Code == 'i' || key.Code == 'I') {
            CreditsUp = true;
            PaintCredits();
        }
        return;
    }
    switch (key.Code) {
    case KeyUp: ViewTop = std::max(0, ViewTop - 1); break;
    case KeyDown: ViewTop = std::min(LastTop(), ViewTop + 1); break;
    case KeyPgUp: ViewTop = std::max(0, ViewTop - rows); break;
    case KeyPgDn: ViewTop = std::min(LastTop(), ViewTop + rows); break;
    case KeyHome: ViewTop = 0; break;
    case KeyEnd: ViewTop = LastTop(); break;
    case KeyLeft: ViewLeft = std::max(0, ViewLeft - PanStep); break;
    case KeyRight: ViewLeft = std::min(LastLeft(), ViewLeft + PanStep); break;
    default: break;
    }
    if (ViewTop != top || ViewLeft != left) Paint();
}

void ShowArtPiece(const std::string& name, std::string_view bytes, std::int32_t& speed) {
    TArtView view(name, bytes);
    TViewScope scope(view);
    // The record decides what bit 7 is: iCE art means bright backgrounds.
    TBit7Scope bit7(view.Sauce.IceColours() ? TBit7::BrightOrBlink : TBit7::Blink);
    ConSetAttr(7);
    ConClear();
    TInput keys;
    view.Draw(bytes, speed, keys);
    while (!view.Done) view.Key(ReadKey(keys));
    ConSetAttr(7);
    ConClear();
}
