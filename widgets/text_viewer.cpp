// Text viewer: loads a text file into lines and shows them in a window with
// scrolling, colour keys, search, save, a help window and full-screen mode.
#include "widgets/text_viewer.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "term/console.h"
#include "term/m_Input.h"
#include "text/file_io.h"
#include "text/file_save.h"
#include "text/sealed_copies.h"
#include "text/text_helpers.h"
#include "widgets/console_at.h"
#include "widgets/menu_box.h"

namespace {

// The whole file, or false when it cannot be opened or read to its end.
bool ReadWholeFile(const char* path, std::string& out) {
    const TFd file(OpenForReading(path));
    if (file.Fd < 0) return false;
    char buf[4096];
    ssize_t n;
    for (;;) {
        n = read(file.Fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    return n == 0;
}

// Lines end at CR, LF or CR LF; a line end at the very end starts no line.
std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        lines.emplace_back(data, start, i - start);
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < data.size()) lines.emplace_back(data, start);
    return lines;
}

// num / den to the nearest integer, halves to the even neighbour (num >= 0, den > 0).
std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den) {
    const std::int64_t q = num / den;
    const std::int64_t twice = 2 * (num % den);
    if (twice > den || (twice == den && q % 2 != 0)) return q + 1;
    return q;
}

// 1-based position of word in line, ASCII case ignored; 0 when absent or empty.
std::int32_t FindNoCase(const std::string& line, const TText& word) {
    if (word.Empty()) return 0;
    const auto it = std::search(line.begin(), line.end(), word.begin(), word.end(), [](char a, unsigned char b) {
        return UpperChar(static_cast<unsigned char>(a)) == UpperChar(b);
    });
    if (it == line.end()) return 0;
    return static_cast<std::int32_t>(it - line.begin()) + 1;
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
    {12, "Press any key..."},
};

}  // namespace

void TTextViewer::Load(const TText& path) {
    Lines.clear();
    std::string data;
    // A path that is missing, or there but unreadable, shows one blank line.
    if (ReadWholeFile(path.Str().c_str(), data))
        Lines = SplitLines(data);
    else
        Lines.assign(1, " ");
    TopLine = 0;
    LeftCol = 0;
}

void TTextViewer::Run() {
    TViewerRun run(*this);
    TInput input;
    TPromptKeys promptKeys;
    while (!run.Done) {
        if (run.Prompt) {
            run.Step(promptKeys.Read(*run.Prompt));
            continue;
        }
        promptKeys.Close();
        run.Step(ReadKey(input));
    }
}

TViewerRun::TViewerRun(TTextViewer& viewer) : V(viewer) {
    for (int k = 0; k <= V.WinHeight; ++k) WriteAt(V.WinX, V.WinY + k, 0, RepeatChar(' ', V.WinWidth));
    Done = V.Lines.empty();
    if (!Done) Draw();
}

void TViewerRun::Step(TKey key) {
    switch (Mode) {
    case TMode::Reading:
        if (key.Extended)
            Extended(key.Code);
        else
            Ordinary(key.Code);
        break;
    case TMode::KeyWait:
        RestoreStatusLine();
        Mode = TMode::Reading;
        break;
    case TMode::Search:
    case TMode::Save: PromptKey(key); break;
    }
    if (!Done && Mode == TMode::Reading) Draw();
}

void TViewerRun::BottomRule() {
    if (V.TopLine + V.WinHeight > Count() - 1) V.TopLine = Count() - 1 - V.WinHeight;
}

void TViewerRun::Clamp() {
    BottomRule();
    if (V.TopLine < 0) V.TopLine = 0;
}

// Index in a line of the first character shown, and how many are shown.
std::size_t TViewerRun::FirstShown() const { return static_cast<std::size_t>(std::max(V.LeftCol, 0)); }
std::size_t TViewerRun::MostShown() const { return V.WinWidth > 0 ? V.WinWidth - 1u : 0u; }

TText TViewerRun::ShownPart(const std::string& line) const {
    const std::size_t from = FirstShown();
    return from < line.size() ? TText(std::string_view(line).substr(from, MostShown())) : TText();
}

// Rows below the last line are not drawn: they keep what is there.
void TViewerRun::Draw() {
    Clamp();
    DrawRows();
    if (V.ShowBar) DrawBar();
    if (Highlight) DrawHighlight();
}

void TViewerRun::DrawRows() const {
    for (std::int32_t k = 0; k <= V.WinHeight && k <= Count() - 1; ++k) {
        const TText part = ShownPart(V.Lines[static_cast<std::size_t>(V.TopLine + k)]);
        WritePipedAt(V.WinX, V.WinY + k, TextAttr(), PadRight(part, PipeWidth(part, V.WinWidth), ' '));
    }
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
    for (int r = 0; r < h; ++r) WriteAt(col, V.WinY + r, track, " ");
    for (int r = static_cast<int>(pos); r <= pos + size; ++r) WriteAt(col, V.WinY + r, thumb, " ");
}

// The word as typed over the match, on a red background. The match is
// found where its line is now drawn (the clamp may have moved it off the
// first row), and its columns are counted as drawn: colour codes before it
// take no column. Cells outside the window's text columns are left alone.
void TViewerRun::DrawHighlight() const {
    const std::int32_t k = MatchLine - V.TopLine;
    if (k < 0 || k > V.WinHeight) return;
    const int row = V.WinY + k;
    const std::string& line = V.Lines[static_cast<std::size_t>(MatchLine)];
    const std::size_t from = FirstShown();
    const int last = V.WinX + V.WinWidth - 2;
    for (std::size_t i = 1; i <= SearchWord.Length(); ++i) {
        const std::size_t at = static_cast<std::size_t>(MatchPos) + i - 2;  // index in the line
        if (at < from || at - from >= MostShown()) continue;
        const TText before(std::string_view(line).substr(from, at - from));
        const int col = V.WinX + VisibleLength(before);
        if (col > last || col > 80) continue;
        const int attr = ConAttrAt(Narrow8(col), Narrow8(row));
        WriteAt(col, row, attr - V.TextBg * 16 + 64, TText::Of(SearchWord.At(i)));
    }
}

void TViewerRun::Ordinary(std::uint8_t code) {
    switch (code) {
    case KeyCtrlF: OpenPrompt(TMode::Search, "Enter word to find:", SearchWord); break;
    case KeyCtrlG:
        if (!SearchWord.Empty()) FindFrom(V.TopLine + 1);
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
        if (V.SavingOff)
            SaySavingOff();
        else
            OpenPrompt(TMode::Save, "Enter Filename:", TText(), PATH_MAX - 1);
        break;
    case KeyCtrlY:
        SearchWord.Clear();
        Highlight = false;
        break;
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
    default: return;
    }
    Highlight = false;  // every move drops the highlight
}

void TViewerRun::OpenPrompt(TMode mode, const TText& prompt, const TText& text, int maxLen) {
    Prompt.emplace(15, 12, 67, 17, prompt, text, maxLen);
    Mode = mode;
}

// The search word becomes the edited text whatever the answer; a file name
// counts only with YES.
void TViewerRun::PromptKey(TKey key) {
    Prompt->Step(key);
    if (Prompt->Phase != TPromptBox::TPhase::Answered) return;
    const std::string text = Prompt->Field->Text;
    const bool yes = Prompt->Answer == 1;
    const TMode mode = Mode;
    Prompt.reset();
    Mode = TMode::Reading;
    if (mode == TMode::Search) {
        SearchWord = text;
        if (yes)
            FindFrom(V.TopLine);
        else
            Highlight = false;
    } else if (yes && !text.empty()) {
        Save(text);
    }
}

void TViewerRun::FindFrom(std::int32_t start) {
    for (std::int32_t i = std::max(start, 0); i < Count(); ++i) {
        const std::int32_t p = FindNoCase(V.Lines[static_cast<std::size_t>(i)], SearchWord);
        if (p == 0) continue;
        V.TopLine = i;
        Highlight = true;
        MatchLine = i;
        MatchPos = p;
        if (p > V.WinWidth) V.LeftCol = p - 1;
        return;
    }
    Highlight = false;
}

// The reader must not take a failed save for a saved file. The message
// takes the prompt's two rows, so that it stays inside the frame, and stays
// up until a key.
void TViewerRun::Save(const std::string& name) {
    std::string data;
    for (const std::string& line : V.Lines) data.append(line).append(1, '\n');
    if (SaveFile(name, data)) return;
    const TText reason(std::strerror(errno));
    PromptFrame(15, 12);
    WriteAt(18, 13, 127, PadRight(TText("Could not save ") + name + TText(":"), 49, ' '));
    WriteAt(18, 14, 112, PadRight(reason, 49, ' '));
    Mode = TMode::KeyWait;
}

// The screen's bottom row, where the notice stands until the next key.
constexpr int StatusRow = 25;
constexpr int StatusAttr = 112;
constexpr char SavingOffText[] = " Saving is off here: no file is written.";

void TViewerRun::SaySavingOff() {
    StatusUnder.clear();
    for (int col = 1; col <= 80; ++col)
        StatusUnder.push_back(TCharInfo{ConAttrAt(Narrow8(col), StatusRow), ConCharAt(Narrow8(col), StatusRow)});
    WriteAt(1, StatusRow, StatusAttr, PadRight(TText(SavingOffText), 80, ' '));
    Mode = TMode::KeyWait;
}

// Runs of one attribute are written at once.
void TViewerRun::RestoreStatusLine() {
    for (std::size_t from = 0; from < StatusUnder.size();) {
        std::size_t to = from;
        TText run;
        while (to < StatusUnder.size() && StatusUnder[to].Attr == StatusUnder[from].Attr)
            run += TText::Of(StatusUnder[to++].Ch);
        WriteAt(static_cast<int>(from) + 1, StatusRow, StatusUnder[from].Attr, run);
        from = to;
    }
    StatusUnder.clear();
}

// The window's corners are taken in 8 bits, as the box painter takes them.
void TViewerRun::Help() {
    DrawWindow(Narrow8(V.WinX + 5), Narrow8(V.WinY + 2), Narrow8(V.WinX + V.WinWidth - 10), Narrow8(V.WinY + 14), 0);
    WriteAt(V.WinX + 7, V.WinY + 3, 31, "Help");
    for (const THelpLine& line : HelpLines) WriteAt(V.WinX + 9, V.WinY + line.Row, 112, line.Text);
    Mode = TMode::KeyWait;
}

void TViewerRun::ToggleFullScreen() {
    V.FullScreen = !V.FullScreen;
    V.SavedScreen = std::make_unique<TConsoleImageRec>();
    ConSaveScreen(*V.SavedScreen);
    if (V.FullScreen) {
        V.SavedWin[0] = V.WinX;
        V.SavedWin[1] = V.WinY;
        V.SavedWin[2] = V.WinWidth;
        V.SavedWin[3] = V.WinHeight;
        V.WinX = 1;
        V.WinY = 1;
        V.WinWidth = TermCols;
        V.WinHeight = TermRows;
    } else {
        V.WinX = V.SavedWin[0];
        V.WinY = V.SavedWin[1];
        V.WinWidth = V.SavedWin[2];
        V.WinHeight = V.SavedWin[3];
    }
    ConRestoreScreen(*V.SavedScreen);
    V.SavedScreen.reset();
}

std::int32_t TViewerRun::LongestLine() const {
    std::size_t longest = 0;
    for (const std::string& line : V.Lines) longest = std::max(longest, line.size());
    return static_cast<std::int32_t>(longest);
}
