// Text viewer: loads a text file into lines and shows them in a window with
// scrolling, colour keys, search, save, a help window and full-screen mode.
#include "widgets/text_viewer.h"

#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "term/console.h"
#include "term/encoding_probe.h"
#include "text/file_save.h"
#include "text/text_helpers.h"
#include "text/visible_part.h"
#include "widgets/console_at.h"
#include "widgets/menu_box.h"

namespace {

// num / den to the nearest integer, halves to the even neighbour (num >= 0, den > 0).
std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den) {
    const std::int64_t q = num / den;
    const std::int64_t twice = 2 * (num % den);
    if (twice > den || (twice == den && q % 2 != 0)) return q + 1;
    return q;
}

struct THelpLine {
    int Row;  // below the window's first row
    const char* Text;
};

constexpr THelpLine HelpLines[] = {
    {5, "+-       : Change Font Color"},
    {6, "/*       : Change Background Color"},
    {7, "CTRL + R : Resets Viewer"},
    {8, "CTRL + F : Search"},
    {9, "CTRL + G : Repeat Search"},
    {10, "CTRL + S : Save file to disk"},
    {11, "CTRL + P : Search by pattern"},
    {12, "Press any key..."},
};

// The pager's keys, in a second column beside the first.
constexpr THelpLine PagerHelpLines[] = {
    {5, "n N : Next/Prev Match"},
    {6, "c   : Contents"},
};
constexpr THelpLine NeighbourHelpLine = {7, "] [ : Next/Prev Text"};
constexpr THelpLine EndsHelpLines[] = {
    {8, "< ^Home : Start of Text"},
    {9, "> ^End  : End of Text"},
};
constexpr int PagerHelpColumn = 45;

// What may be left of a text after a search's match for its total to come
// at once (all of an ordinary text), and what the work between keys takes
// at a time.
constexpr std::size_t CountAtOnceBytes = 256 * 1024;
constexpr std::size_t IdleBytes = 256 * 1024;

// Lines a notch of the mouse wheel scrolls.
constexpr int WheelLines = 3;

}  // namespace

void TTextViewer::Load(const TText& path) { Load(TFd(open(path.Str().c_str(), O_RDONLY | O_CLOEXEC))); }

void TTextViewer::Load(TFd file) {
    // A text that is missing, or there but unreadable, shows one blank line.
    if (!Lines.Open(std::move(file))) Lines = TTextLines(std::vector<std::string>{" "});
    TopLine = 0;
    LeftCol = 0;
}

// Keys already queued (a paste, keys typed ahead) are all taken before the
// text is drawn again, so a paste costs one redraw and not one per key.
void TTextViewer::Run(TTerminal& t) {
    TViewerRun run(t, *this);
    while (!run.Done) {
        run.Idle();
        const TKey key = t.Keyboard->ReadKey();
        run.Step(key, t.Keyboard->HasKey());
    }
    run.CatchUp();
}

TViewerRun::TViewerRun(TTerminal& term, TTextViewer& viewer) : Term(term), V(viewer) {
    V.Leave = 0;
    if (V.KeptSearch != nullptr) SearchWord = *V.KeptSearch;
    if (V.KeptSearchIsPattern != nullptr) SearchPattern = *V.KeptSearchIsPattern;
    ClearWindow();
    Done = !V.Lines.Reach(1);
    if (!Done) Draw();
}

void TViewerRun::Step(TKey key, bool moreQueued) {
    FollowNumbers();
    if (Mode == TMode::Reading) {
        Status.Clear();
        StatusCounts = false;
    }
    switch (Mode) {
    case TMode::Reading:
        if (key.Extended)
            Extended(key.Code);
        else
            Ordinary(key.Code);
        break;
    case TMode::KeyWait: Mode = TMode::Reading; break;
    case TMode::Search:
    case TMode::Save:
    case TMode::Replace: PromptKey(key); break;
    case TMode::Contents: ContentsKey(key); break;
    }
    if (Mode != TMode::Reading) Drawn.Top = -1;  // the window's rows are covered
    if (Done) Settle();  // the place the reader leaves at is kept by its number
    if (Done || Mode != TMode::Reading) return;
    if (moreQueued) {
        Clamp();
        NoteTop();
        Stale = true;
    } else {
        Draw();
    }
}

// What is drawn over the text (a prompt, the help window, a message, the
// full-screen switch) needs the text under it up to date.
void TViewerRun::CatchUp() {
    if (Stale) Draw();
}

// The bottom line need not be known: only whether the window's last row
// has one. Below the index, the lines read from the end know it already.
void TViewerRun::BottomRule() {
    const std::int64_t rows = std::int64_t{V.TopLine} + V.WinHeight + 1;
    const auto top = static_cast<std::size_t>(std::max(V.TopLine, 0));
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(rows, 0));
    const bool fromEnd = V.Lines.HasTail() && top >= V.Lines.Known();
    const bool there = fromEnd ? wanted <= V.Lines.Reached() : V.Lines.Reach(wanted);
    if (!there) V.TopLine = static_cast<std::int32_t>(V.Lines.Reached()) - 1 - V.WinHeight;
}

// A top line above the lines read from the end is read back to.
void TViewerRun::Clamp() {
    BottomRule();
    if (V.TopLine < 0) V.TopLine = 0;
    const auto top = static_cast<std::size_t>(V.TopLine);
    if (!V.Lines.Has(top) && top >= V.Lines.Known()) V.TopLine = static_cast<std::int32_t>(V.Lines.Back(top));
}

void TViewerRun::FollowNumbers() {
    if (V.Lines.Renumbers() == SeenRenumbers) return;
    SeenRenumbers = V.Lines.Renumbers();
    V.TopLine = static_cast<std::int32_t>(V.Lines.NumberAt(TopStart));
    Drawn.Top = -1;
}

// After a move and the clamp: the top line is at hand and numbered as now.
void TViewerRun::NoteTop() {
    if (V.Lines.Renumbers() != SeenRenumbers) Drawn.Top = -1;
    SeenRenumbers = V.Lines.Renumbers();
    TopStart = V.Lines.StartOf(static_cast<std::size_t>(V.TopLine));
}

// What needs every line numbered as it is (a search counts matches from
// the top, the contents and a save take all lines) indexes the rest first.
void TViewerRun::Settle() {
    if (!V.Lines.HasTail()) return;
    V.Lines.IndexAll();
    FollowNumbers();
}

// Ctrl+End and ">": the last lines, read back from the end while the index
// has not reached them.
void TViewerRun::ToEnd() {
    V.Lines.ReadTail(V.WinHeight + 1u);
    V.TopLine = static_cast<std::int32_t>(V.Lines.Reached()) - 1 - V.WinHeight;
}

// The first column of a line shown, and how many are shown; columns are
// counted as drawn, so a coloured line shows as much as a plain one.
std::size_t TViewerRun::FirstShown() const { return static_cast<std::size_t>(std::max(V.LeftCol, 0)); }
std::size_t TViewerRun::MostShown() const { return V.WinWidth > 0 ? V.WinWidth - 1u : 0u; }

TText TViewerRun::ShownPart(std::string_view line) const { return VisiblePart(line, FirstShown(), MostShown()); }

// Rows below the last line are not drawn: they keep what is there.
void TViewerRun::Draw() {
    Stale = false;
    FollowNumbers();
    Clamp();
    NoteTop();
    if (Highlight) Pager.ScanTo(V.Lines, static_cast<std::size_t>(V.TopLine) + V.WinHeight + 1);
    if (!ScrollWindow()) DrawRows();
    if (V.ShowBar) DrawBar();
    if (Highlight) DrawHighlight();
    DrawStatus();
    Drawn = {V.TopLine, V.LeftCol, TextAttr(), V.WinX, V.WinY, V.WinWidth, V.WinHeight, !Highlight && StatusDrawn == 0};
}

// A move by fewer than half the window's rows, with all else as the last
// draw left it and the rows plain text (full width, every row a line): the
// rows still shown move, and only those moved into are drawn, and the last
// row, which a full draw leaves without the bar's cell. A longer move (a
// page) is drawn whole, as the rows it shares with the last draw are few.
bool TViewerRun::ScrollWindow() {
    const std::int32_t shift = V.TopLine - Drawn.Top;
    const std::int32_t rows = V.WinHeight + 1;
    const auto known = static_cast<std::int64_t>(V.Lines.Reached());
    const bool same = Drawn.Top >= 0 && Drawn.Plain && !Highlight && Drawn.Left == V.LeftCol &&
                      Drawn.Attr == TextAttr() && Drawn.WinX == V.WinX && Drawn.WinY == V.WinY &&
                      Drawn.WinWidth == V.WinWidth && Drawn.WinHeight == V.WinHeight;
    if (!same || shift == 0 || 2 * std::abs(shift) >= rows || V.WinX != 1 || V.WinWidth < 80 ||
        V.WinY + V.WinHeight > 25 || std::int64_t{V.TopLine} + rows > known || std::int64_t{Drawn.Top} + rows > known)
        return false;
    ConScrollRows(Term, V.WinY, Narrow8(V.WinY + V.WinHeight), shift);
    const std::int32_t from = shift > 0 ? rows - shift : 0;
    const std::int32_t to = shift > 0 ? rows : -shift;
    for (std::int32_t k = from; k < to; ++k) DrawRow(k);
    if (to < rows) DrawRow(rows - 1);
    return true;
}

void TViewerRun::DrawRow(std::int32_t k) const {
    const TText part = ShownPart(V.Lines.Line(static_cast<std::size_t>(V.TopLine + k)));
    WritePipedAt(Term, V.WinX, V.WinY + k, TextAttr(), PadRight(part, PipeWidth(part, V.WinWidth), ' '));
}

// After the clamp the lines of every row drawn are at hand.
void TViewerRun::DrawRows() const {
    for (std::int32_t k = 0; k <= V.WinHeight && V.Lines.Has(static_cast<std::size_t>(V.TopLine + k)); ++k) DrawRow(k);
}

void TViewerRun::DrawBar() const {
    const std::int64_t h = V.WinHeight;
    std::int64_t size = RoundHalfEven(h * h, Count()) % 256;
    if (size == 0) size = 1;
    if (size >= h) size = h;
    std::int64_t pos = RoundHalfEven(V.TopLine * h, Count()) % 256;
    if (pos > h) pos = h - 1;
    const int col = V.WinX + V.WinWidth - 1;
    const int track = V.BarBg * 16 + V.BarFg;
    const int thumb = V.BarFg * 16 + V.BarBg;
    for (int r = 0; r < h; ++r) WriteAt(Term, col, V.WinY + r, track, " ");
    for (int r = static_cast<int>(pos); r <= pos + size; ++r) WriteAt(Term, col, V.WinY + r, thumb, " ");
}

// Every match on the rows shown gets a brown background, the current one
// the red of the first search; each cell is drawn once, over the colour the
// row gave it. The current one shows the word as typed (a pattern's, the
// text's own letters). Matches are found
// where their lines are now drawn (the clamp may have moved the current one
// off the first row), and their columns are counted as drawn: colour codes
// take no column. Cells outside the window's text columns are left alone.
void TViewerRun::DrawHighlight() const {
    TFoldedLine typed;
    FoldLine(Pager.Word.View(), typed);
    const int last = std::min(V.WinX + V.WinWidth - 2, 80);
    const auto known = static_cast<std::int64_t>(V.Lines.Known());
    for (std::int32_t k = 0; k <= V.WinHeight && V.TopLine + k < known; ++k) {
        const std::int32_t lineIndex = V.TopLine + k;
        const std::string_view line = V.Lines.Line(static_cast<std::size_t>(lineIndex));
        // Per column of the window: 0 plain, else the background to give it,
        // and the letter the current match shows there.
        std::vector<int> background(static_cast<std::size_t>(std::max(V.WinWidth, std::uint8_t{1})), 0);
        std::vector<unsigned char> letter(background.size(), 0);
        const auto mark = [&](std::size_t m, int bg) {
            for (const TMatchCell& cell : MatchCells(line, Pager.Matches[m], FirstShown(), MostShown())) {
                const auto c = static_cast<std::size_t>(cell.Column);
                if (c >= background.size()) continue;
                background[c] = bg;
                const bool own = bg == 64 && !Pager.Pattern && cell.WordIndex < typed.Index.size();
                letter[c] = own ? Pager.Word[static_cast<std::size_t>(typed.Index[cell.WordIndex])] : 0;
            }
        };
        const auto [first, end] = Pager.OnLine(lineIndex);
        for (std::size_t m = first; m < end; ++m) mark(m, 96);
        if (Pager.Current && Pager.Matches[*Pager.Current].Line == lineIndex) mark(*Pager.Current, 64);
        const int row = V.WinY + k;
        for (std::size_t c = 0; c < background.size(); ++c) {
            const int col = V.WinX + static_cast<int>(c);
            if (background[c] == 0 || col > last) continue;
            const unsigned char ch = letter[c] != 0 ? letter[c] : ConCharAt(Term, Narrow8(col), Narrow8(row));
            WriteAt(Term, col, row, ConAttrAt(Term, Narrow8(col), Narrow8(row)) - V.TextBg * 16 + background[c],
                    TText::Of(ch));
        }
    }
}

// Right-aligned on the window's last row, inside the text columns. A
// message drawn where no text row is drawn now is blanked, as the window
// was cleared.
void TViewerRun::DrawStatus() {
    const int row = V.WinY + V.WinHeight;
    const int right = std::min(V.WinX + V.WinWidth - 2, 80);
    if (StatusDrawn > 0 && V.WinHeight > Count() - 1)
        WriteAt(Term, right - static_cast<int>(StatusDrawn) + 1, row, 0, RepeatChar(' ', Narrow8(StatusDrawn)));
    StatusDrawn = 0;
    if (Status.Empty() || right < V.WinX) return;
    const TText shown = TText(" ") + Status + TText(" ");
    const std::size_t width = std::min<std::size_t>(shown.Length(), static_cast<std::size_t>(right - V.WinX + 1));
    WriteAt(Term, right - static_cast<int>(width) + 1, row, 112, TText(shown.View().substr(0, width)));
    StatusDrawn = width;
}

void TViewerRun::Ordinary(std::uint8_t code) {
    switch (code) {
    case KeyCtrlF: OpenSearch(false); break;
    case KeyCtrlP: OpenSearch(true); break;
    case KeyCtrlG:
        if (SearchWord.Empty()) break;
        Settle();
        FindFrom(V.TopLine + 1);
        break;
    case KeyTab:
    case KeyEnter:
    case KeyEscape: Done = true; break;
    case KeyCtrlR:
        V.TextFg = 15;
        V.TextBg = 1;
        V.TopLine = 0;
        V.LeftCol = 0;
        break;
    case KeyCtrlS:
        if (V.SaveAllowed)
            OpenPrompt(TMode::Save, "Enter Filename:", TText(), PATH_MAX - 1);
        else
            SavingOff();
        break;
    case KeyCtrlY:
        KeepSearchWord(TText(), false);
        Highlight = false;
        break;
    case ']':
    case '[':
        if (!V.NeighbourKeys) break;
        V.Leave = code == ']' ? 1 : -1;
        Done = true;
        break;
    case '<':
        V.TopLine = 0;
        Highlight = false;
        break;
    case '>':
        ToEnd();
        Highlight = false;
        break;
    case 'c': OpenContents(); break;
    case 'n': StepMatch(true); break;
    case 'N': StepMatch(false); break;
    case '+': V.TextFg = Narrow8(std::min(V.TextFg + 1, 15)); break;
    case '-':
        V.TextFg = Narrow8(V.TextFg - 1);
        if (V.TextFg >= 201 && V.TextFg <= 254) V.TextFg = 1;
        break;
    case '/': V.TextBg = Narrow8(std::min(V.TextBg + 1, 15)); break;
    case '*':
        V.TextBg = Narrow8(V.TextBg - 1);
        if (V.TextBg < 9) V.TextBg = 9;
        break;
    default: break;
    }
}

void TViewerRun::Extended(std::uint8_t scan) {
    switch (scan) {
    case KeyF1: Help(); return;
    case KeyF10: ToggleFullScreen(); return;
    case KeyHome: V.LeftCol = 0; break;
    case KeyEnd: V.LeftCol = LongestLine() - V.WinWidth - 1; break;
    case KeyLeft: V.LeftCol = std::max(V.LeftCol - 1, 0); break;
    case KeyRight: ++V.LeftCol; break;
    case KeyUp: V.TopLine = std::max(V.TopLine - 1, 0); break;
    case KeyDown:
        ++V.TopLine;
        BottomRule();
        break;
    case KeyPgUp: V.TopLine = std::max(V.TopLine - V.WinHeight, 0); break;
    case KeyPgDn:
        V.TopLine += V.WinHeight;
        BottomRule();
        break;
    case KeyCtrlHome: V.TopLine = 0; break;
    case KeyCtrlEnd: ToEnd(); break;
    case KeyWheelUp: V.TopLine = std::max(V.TopLine - WheelLines, 0); break;
    case KeyWheelDown:
        V.TopLine += WheelLines;
        BottomRule();
        break;
    default: return;
    }
    Highlight = false;  // every move drops the highlight
}

void TViewerRun::ClearWindow() {
    Drawn.Top = -1;
    for (int k = 0; k <= V.WinHeight; ++k) WriteAt(Term, V.WinX, V.WinY + k, 0, RepeatChar(' ', V.WinWidth));
}

// A window over the text with a list of its headings, the one the first
// row belongs to highlighted; "no headings" when the text has none. The
// window is the help window's: a title row, then a frame round the list.
void TViewerRun::OpenContents() {
    auto list = std::make_unique<TContentsList>();
    Settle();
    V.Lines.IndexAll();
    list->Headings = FindHeadings(V.Lines);
    constexpr int FrameRows = 5;  // outer top, title, frame top, frame bottom, outer bottom
    const int rows = std::min<int>(static_cast<int>(list->Headings.size()), V.WinHeight + 1 - FrameRows);
    if (list->Headings.size() < 2 || rows < 1 || V.WinWidth < 16) {
        Status = "no headings";
        return;
    }
    CatchUp();
    std::size_t longest = 0;
    for (const THeading& h : list->Headings) {
        list->Bar.Add(h.Text);
        longest = std::max(longest, h.Text.size());
    }
    const int width = std::min<int>(static_cast<int>(longest) + 2, V.WinWidth - 6);
    const int x = V.WinX + (V.WinWidth - 1 - width) / 2;
    const int y = V.WinY + 3 + (V.WinHeight + 1 - FrameRows - rows) / 2;
    DrawWindow(Term, Narrow8(x - 2), Narrow8(y - 3), Narrow8(x + width + 1), Narrow8(y + rows + 1), 0);
    WriteAt(Term, x, y - 2, 31, "Contents");
    list->Bar.HiColor = "|15|17";
    list->Bar.LoColor = "|00|23";
    list->Bar.WaveAttrLow = 31;
    list->Bar.WaveAttrHigh = 31;
    const auto start = static_cast<std::int32_t>(HeadingAt(list->Headings, V.TopLine));
    list->Run.emplace(Term, list->Bar, x, y, width, rows, start);
    Contents = std::move(list);
    Mode = TMode::Contents;
}

// Enter goes to the heading's line; any other key that ends the list goes
// back to where the reader was. Either way the window is cleared, as the
// rows below a short text are not drawn again.
void TViewerRun::ContentsKey(TKey key) {
    TBarRun& run = *Contents->Run;
    run.Step(key);
    if (!run.Finish) return;
    if (run.Result >= 0) {
        V.TopLine = Contents->Headings[static_cast<std::size_t>(run.Result)].Line;
        V.LeftCol = 0;
        Highlight = false;
    }
    Contents.reset();
    Mode = TMode::Reading;
    ClearWindow();
}

void TViewerRun::OpenPrompt(TMode mode, const TText& prompt, const TText& text, int maxLen) {
    CatchUp();
    Prompt.emplace(Term, 15, 12, 67, 17, prompt, text, maxLen);
    Mode = mode;
}

// Escape leaves a prompt with nothing changed (a search goes back to where
// the reader was). Otherwise the search word becomes the edited text
// whatever the answer; a file name counts only with YES.
void TViewerRun::PromptKey(TKey key) {
    Prompt->Step(key);
    if (Mode == TMode::Search && Prompt->Phase == TPromptBox::TPhase::Editing && Prompt->Field->Text != PromptTyped)
        SearchAsTyped(Prompt->Field->Text);
    if (Prompt->Phase != TPromptBox::TPhase::Answered) return;
    const std::string text = Prompt->Field->Text;
    const bool yes = Prompt->Answer == 1;
    const bool escaped = Prompt->Escaped;
    const TMode mode = Mode;
    Prompt.reset();
    Mode = TMode::Reading;
    if (mode == TMode::Search) {
        V.TopLine = PromptTop;
        V.LeftCol = PromptLeft;
        Highlight = false;
        Status.Clear();
        if (escaped) return;
        KeepSearchWord(text, PromptPattern);
        if (yes) FindFrom(PromptTop);
        return;
    }
    if (escaped) return;
    if (mode == TMode::Replace) {
        if (yes) Write(text, SaveName, true);
    } else if (yes && !text.empty()) {
        Save(text);
    }
}

void TViewerRun::KeepSearchWord(const TText& word, bool pattern) {
    SearchWord = word;
    SearchPattern = pattern;
    if (V.KeptSearch != nullptr) *V.KeptSearch = word;
    if (V.KeptSearchIsPattern != nullptr) *V.KeptSearchIsPattern = pattern;
}

// Ctrl+F for a word, Ctrl+P for a pattern; the last one searched for is
// offered again.
void TViewerRun::OpenSearch(bool pattern) {
    Settle();
    PromptPattern = pattern;
    PromptTop = V.TopLine;
    PromptLeft = V.LeftCol;
    PromptTyped = SearchWord.Str();
    OpenPrompt(TMode::Search, pattern ? "Enter pattern to find:" : "Enter word to find:", SearchWord);
}

// Each change to the prompt's text: its first match from where the reader
// was comes to the first row with every match in view highlighted, and the
// last row says which it is, "not found", or what is wrong with a pattern.
void TViewerRun::SearchAsTyped(const std::string& text) {
    PromptTyped = text;
    V.TopLine = PromptTop;
    V.LeftCol = PromptLeft;
    Pager.Prepare(TText(text), PromptPattern);
    Highlight = !text.empty() && Pager.FirstFrom(V.Lines, std::max(PromptTop, 0));
    if (Highlight) GoToMatch(false);
    Status.Clear();
    StatusCounts = false;
    if (!text.empty()) CountMatches();
    DrawUnderPrompt();
}

// The text is drawn again under the prompt box, and the box over it.
void TViewerRun::DrawUnderPrompt() {
    Draw();
    Prompt->Redraw();
}

// Ctrl+F and Ctrl+G: the first line from `start` on holding a match, with
// no wrap; the reader is told when there is none.
void TViewerRun::FindFrom(std::int32_t start) {
    Pager.Prepare(SearchWord, SearchPattern);
    Highlight = Pager.FirstFrom(V.Lines, std::max(start, 0));
    if (Highlight) GoToMatch(false);
    CountMatches();
}

// n and N: from the current match while it is highlighted, else from the
// first row shown; round at either end.
void TViewerRun::StepMatch(bool forward) {
    if (SearchWord.Empty()) return;
    Settle();
    Pager.Prepare(SearchWord, SearchPattern);
    if (!Highlight) Pager.Current.reset();
    Highlight = Pager.Step(V.Lines, forward, V.TopLine);
    if (Highlight) GoToMatch(true);
    CountMatches();
}

// The matches of an ordinary text are all counted at once; a long text
// shows its match first, and the total follows between keys.
void TViewerRun::CountMatches() {
    if (!Pager.Done && V.Lines.BytesFrom(Pager.Scanned) <= CountAtOnceBytes) Pager.ScanAll(V.Lines);
    Status = Pager.Status();
    StatusCounts = Pager.Current && !Pager.Done;
}

bool TViewerRun::Idle() {
    const bool counting = StatusCounts;
    const bool indexing = !V.Lines.Complete();
    // What the last key drew goes out before the work starts.
    if (counting || indexing) ConFlush(Term);
    while (((StatusCounts && !Pager.Done) || !V.Lines.Complete()) && !Term.Keyboard->KeyWaiting()) {
        if (StatusCounts && !Pager.Done)
            Pager.Scan(V.Lines, SIZE_MAX, SIZE_MAX, IdleBytes);
        else
            V.Lines.IndexSome(IdleBytes);
    }
    if (StatusCounts && Pager.Done) {
        Status = Pager.Status();
        StatusCounts = false;
    }
    const std::size_t numbered = SeenRenumbers;
    FollowNumbers();
    const bool changed =
        (counting && !StatusCounts) || (indexing && V.Lines.Complete()) || numbered != SeenRenumbers;
    if (changed && Mode == TMode::Reading && !Done) Draw();
    return StatusCounts || !V.Lines.Complete();
}

// The match's line goes to the first row; a match beyond the window's
// width scrolls the text to it. `reveal` also scrolls back to a match left
// of the columns shown.
void TViewerRun::GoToMatch(bool reveal) {
    const TTextMatch& m = Pager.Matches[*Pager.Current];
    MatchLine = m.Line;
    MatchPos = m.Start + 1;
    V.TopLine = m.Line;
    // The columns drawn before the match: codes take none.
    const std::string_view line = V.Lines.Line(static_cast<std::size_t>(m.Line));
    const auto before = static_cast<std::int32_t>(
        std::min<std::size_t>(VisibleColumnOf(line, static_cast<std::size_t>(m.Start)), INT32_MAX));
    if (before + 1 > V.WinWidth)
        V.LeftCol = before;
    else if (reveal && before < V.LeftCol)
        V.LeftCol = 0;
}

// The name is typed in code page 437 and saved under the locale's form of
// it, as the reader's shell shows names. A read-only file is replaced only
// when the reader says so.
void TViewerRun::Save(const std::string& typed) {
    const std::string name = Cp437ToLocale(typed);
    if (CheckSave(name).Target != TSaveTarget::ReadOnly) {
        Write(typed, name, false);
        return;
    }
    SaveName = name;
    OpenPrompt(TMode::Replace, "The file is read-only. Replace it?", typed, PATH_MAX - 1);
    Prompt->AskOnly();
}

// The reader must not take a failed save for a saved file. The message
// takes the prompt's two rows, so that it stays inside the frame, and stays
// up until a key.
void TViewerRun::Write(const std::string& typed, const std::string& name, bool overReadOnly) {
    Settle();
    const TSaveResult result = SaveFile(name, V.Lines.Joined(), overReadOnly);
    if (result.Saved) return;
    CatchUp();
    PromptFrame(Term, 15, 12);
    WriteAt(Term, 18, 13, 127, PadRight(TText("Could not save " + typed + ":"), 49, ' '));
    WriteAt(Term, 18, 14, 112, PadRight(TText(result.Why), 49, ' '));
    Mode = TMode::KeyWait;
}

// Where readers may not write files (a web reading room), Ctrl+S says so in
// the frame the failed-save message uses, until a key.
// On the status line until the next key, which then does what it always does.
void TViewerRun::SavingOff() { Status = "Saving is off here."; }

// The window's corners are taken in 8 bits, as the box painter takes them.
void TViewerRun::Help() {
    CatchUp();
    DrawWindow(Term, Narrow8(V.WinX + 5), Narrow8(V.WinY + 2), Narrow8(V.WinX + V.WinWidth - 10), Narrow8(V.WinY + 14),
               0);
    WriteAt(Term, V.WinX + 7, V.WinY + 3, 31, "Help");
    for (const THelpLine& line : HelpLines) WriteAt(Term, V.WinX + 9, V.WinY + line.Row, 112, line.Text);
    // Only where the window is wide enough to hold it inside its frame.
    const int right = V.WinX + V.WinWidth - 11;
    const auto second = [&](const THelpLine& line) {
        if (V.WinX + PagerHelpColumn + static_cast<int>(std::strlen(line.Text)) - 1 <= right)
            WriteAt(Term, V.WinX + PagerHelpColumn, V.WinY + line.Row, 112, line.Text);
    };
    for (const THelpLine& line : PagerHelpLines) second(line);
    if (V.NeighbourKeys) second(NeighbourHelpLine);
    for (const THelpLine& line : EndsHelpLines) second(line);
    Mode = TMode::KeyWait;
}

// The page around the window (the header art, the key bar) is kept while
// full-screen mode covers it and comes back when it ends; the loop then
// draws the text in the window again.
void TViewerRun::ToggleFullScreen() {
    CatchUp();
    V.FullScreen = !V.FullScreen;
    if (V.FullScreen) {
        V.SavedScreen = std::make_unique<TConsoleImageRec>();
        ConSaveScreen(Term, *V.SavedScreen);
        V.SavedWin[0] = V.WinX;
        V.SavedWin[1] = V.WinY;
        V.SavedWin[2] = V.WinWidth;
        V.SavedWin[3] = V.WinHeight;
        V.WinX = 1;
        V.WinY = 1;
        V.WinWidth = Term.TermCols;
        V.WinHeight = Term.TermRows;
    } else {
        V.WinX = V.SavedWin[0];
        V.WinY = V.SavedWin[1];
        V.WinWidth = V.SavedWin[2];
        V.WinHeight = V.SavedWin[3];
        if (V.SavedScreen) ConRestoreScreen(Term, *V.SavedScreen);
        V.SavedScreen.reset();
    }
}

// In columns drawn; a line no longer in characters than the widest so far
// cannot be wider.
std::int32_t TViewerRun::LongestLine() {
    Settle();
    V.Lines.IndexAll();
    std::size_t widest = 0;
    for (std::size_t i = 0; i < V.Lines.Known() && widest < V.Lines.Longest(); ++i) {
        const std::string_view line = V.Lines.Line(i);
        if (line.size() > widest) widest = std::max(widest, VisibleWidth(line));
    }
    return static_cast<std::int32_t>(std::min<std::size_t>(widest, INT32_MAX));
}
