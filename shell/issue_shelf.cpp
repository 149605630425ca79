/*
 * Shows several issues as a list with a live preview and carries the session from one issue to the
 * next. A load function fills the shelf and shows its first issue in the magazine; RunShelf then
 * draws the screen and returns an index or -1, OpenShelfIssue puts the chosen issue in the
 * magazine, and CloseShelfIssue ends its music and removes its menu files. The shelf object keeps
 * the highlighted row and the music choice between these calls, while ArtSuffix in the magazine
 * decides the art variant. For the preview, a logo is interpreted onto a canvas, which SmallView
 * shrinks to half blocks or density characters.
 */
#include "shell/issue_shelf.h"

#include <algorithm>
#include <array>

#include "engine/issue_manifest.h"
#include "render/ansi_interp.h"
#include "render/esc_parser.h"
#include "shell/content_pages.h"
#include "shell/main_menu.h"
#include "shell/music.h"
#include "shell/page_title.h"
#include "shell/settings.h"
#include "shell/transition.h"
#include "shell/work_dir.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"

namespace {

// The screen: a double frame over rows 1-24, the list on the left under
// its column labels, the small view of the highlighted issue's logo on the
// right with its details below, and the keys on row 25.
constexpr std::uint8_t ListX = 3;
constexpr std::uint8_t ListY = 5;
// From column 3, 35 columns end at 37, which leaves column 38 blank before the divider. ShelfRow
// has to build rows of this width: 18 + 1 + 4 + 2 + 10 = 35.
constexpr std::uint8_t ListWidth = 35;
constexpr std::uint8_t ListRows = 17;
constexpr std::uint8_t TitleWidth = 18;  // a row: title, number (4), two blanks, date (10)
constexpr std::uint8_t DividerCol = 39;
constexpr std::uint8_t ViewX = 40;
constexpr std::uint8_t ViewY = 3;
constexpr std::uint8_t DetailsX = 41;
constexpr std::uint8_t DetailsWidth = 38;
constexpr std::uint8_t DetailsY = 18;
constexpr std::uint8_t FrameBottom = 24;
constexpr std::uint8_t KeysRow = 25;

constexpr std::uint8_t FrameAttr = 0x03;
constexpr std::uint8_t HeadingAttr = 0x0B;
constexpr std::uint8_t LabelAttr = 0x08;
constexpr std::uint8_t TitleAttr = 0x0F;
constexpr std::uint8_t FactsAttr = 0x07;
constexpr std::uint8_t SummaryAttr = 0x08;
constexpr std::uint8_t KeyAttr = 0x0F;

// The frame's characters in code page 437 and in plain ASCII.
struct TFrameChars {
    unsigned char TopLeft, TopRight, BottomLeft, BottomRight, Across, Down;
    // TeeLeft and TeeRight end the rule under the small view, the first on the single divider, the
    // second on the double outer frame. The tables below list their values in the order of these
    // members.
    unsigned char InnerAcross, InnerDown, TeeTop, TeeBottom, TeeLeft, TeeRight, Dot;
};
constexpr TFrameChars Cp437Frame = {201, 187, 200, 188, 205, 186, 196, 179, 209, 207, 195, 182, 250};
constexpr TFrameChars AsciiFrame = {'+', '+', '+', '+', '=', '|', '-', '|', '+', '+', '+', '+', '-'};

const TFrameChars& FrameOf(bool ascii) { return ascii ? AsciiFrame : Cp437Frame; }

// The title as the list shows it: without its colour codes, so that the
// columns after it line up.
TText PlainTitle(const std::string& title) {
    TText plain;
    // A code is a bar and two digits up to 23: "|15Hello" gives "Hello", while "|24" and a bar at
    // the very end stay as text.
    for (std::size_t i = 0; i < title.size(); ++i) {
        const bool digits = i + 2 < title.size() && title[i + 1] >= '0' && title[i + 1] <= '2' && title[i + 2] >= '0' &&
                            title[i + 2] <= '9';
        if (title[i] == '|' && digits && (title[i + 1] - '0') * 10 + (title[i + 2] - '0') <= 23) {
            i += 2;
            continue;
        }
        plain = plain + TText::Of(static_cast<unsigned char>(title[i]));
    }
    return plain;
}

TText Cut(const TText& s, std::uint8_t width) {
    TText cut = s;
    if (cut.Length() > width) cut.Truncate(width);
    return cut;
}

TText ShelfRow(const TIssue& issue) {
    // The title is cut after its codes are gone, so they don't count towards the 18 columns.
    return PadRight(Cut(PlainTitle(issue.Title), TitleWidth), TitleWidth, ' ') + TText(" ") +
           PadLeft(IntToText(static_cast<std::int32_t>(issue.Number)), 4, ' ') + TText("  ") + TText(issue.Date);
}

void DrawFrame(TTerminal& t, std::size_t issues, bool ascii) {
    const TFrameChars& f = FrameOf(ascii);
    ConSetFore(t, 7);
    ConClear(t);
    TText top = TText::Of(f.TopLeft) + RepeatChar(f.Across, 78) + TText::Of(f.TopRight);
    TText bottom = TText::Of(f.BottomLeft) + RepeatChar(f.Across, 78) + TText::Of(f.BottomRight);
    ConWriteAt(t, 1, 1, FrameAttr, top);
    ConWriteAt(t, 1, FrameBottom, FrameAttr, bottom);
    ConWriteAt(t, DividerCol, 1, FrameAttr, TText::Of(f.TeeTop));
    ConWriteAt(t, DividerCol, FrameBottom, FrameAttr, TText::Of(f.TeeBottom));
    for (std::uint8_t y = 2; y < FrameBottom; ++y) {
        ConWriteAt(t, 1, y, FrameAttr, TText::Of(f.Down));
        ConWriteAt(t, DividerCol, y, FrameAttr, TText::Of(f.InnerDown));
        ConWriteAt(t, 80, y, FrameAttr, TText::Of(f.Down));
    }
    // The view's 13 rows fill 3 to 15, so the rule lies on row 16. It runs from the divider in
    // column 39 to the frame in column 80 and replaces the vertical lines the loop has written
    // there, so it must come after the loop.
    const std::uint8_t viewBottom = ViewY + SmallViewRows;
    ConWriteAt(t, DividerCol, viewBottom, FrameAttr,
               TText::Of(f.TeeLeft) + RepeatChar(f.InnerAcross, 80 - DividerCol - 1) + TText::Of(f.TeeRight));
    ConWriteAt(t, 4, 1, HeadingAttr, TText(" t h e   s h e l f "));
    const TText count = TText(" ") + IntToText(static_cast<std::int32_t>(issues)) + TText(" issues ");
    // Leaves one frame character before the divider: " 12 issues " is 11 long, starts at 39 - 1 -
    // 11 = 27 and ends at 37.
    ConWriteAt(t, static_cast<std::uint8_t>(DividerCol - 1 - count.Length()), 1, LabelAttr, count);
    ConWriteAt(t, ListX, ListY - 2, LabelAttr, TText("issue"));
    ConWriteAt(t, ListX + TitleWidth + 2, ListY - 2, LabelAttr, TText("no.  date"));
    ConWriteAt(t, ListX, ListY - 1, LabelAttr, RepeatChar(f.InnerAcross, ListWidth));
    // The keys, centred on the bottom row: each key bright, its meaning dim.
    const std::array<std::pair<const char*, const char*>, 3> keys = {
        {{"enter", " open the issue"}, {"esc", " leave"}, {"a", " ascii art"}}};
    // Each pair counts 4 blanks after it, the last one too: 24 + 13 + 15 = 52, so the line starts
    // at column 1 + 28 / 2 = 15. The second loop must step by the same amounts.
    std::uint8_t width = 0;
    for (const auto& [key, what] : keys) width = static_cast<std::uint8_t>(width + TText(key).Length() + TText(what).Length() + 4);
    std::uint8_t x = static_cast<std::uint8_t>(1 + (80 - width) / 2);
    for (const auto& [key, what] : keys) {
        ConWriteAt(t, x, KeysRow, KeyAttr, TText(key));
        x = static_cast<std::uint8_t>(x + TText(key).Length());
        ConWriteAt(t, x, KeysRow, LabelAttr, TText(what));
        x = static_cast<std::uint8_t>(x + TText(what).Length() + 4);
    }
}

// The logo drawn by the display's interpreter on a canvas of its own.
TCanvas LogoCanvas(const TLoadedIssue& issue, bool ascii) {
    TCanvas canvas;
    canvas.ClearAll();
    const std::string& logo = issue.Manifest.Logo.Name;
    // Without an ASCII variant in the manifest the ANSI logo is used, and SmallView still turns it
    // into plain characters.
    const TText name = ascii && HasAsciiVariant(issue.Manifest, logo) ? TText(logo) + TText("_asc") : TText(logo);
    const TResource* res = FindResource(*issue.Store, name);
    if (res == nullptr) return canvas;
    TAnsiState ansi(canvas);
    ansi.Parser.Syntax.Pipes = TPipeRule::Art;
    TAnsiSink sink(ansi, true);
    EscFeedArt(ansi.Parser, std::string_view(res->Bytes, res->Size), sink);
    return canvas;
}

// Words of the text on up to two lines of width characters.
std::array<TText, 2> TwoLines(const std::string& text, std::uint8_t width) {
    std::array<TText, 2> lines;
    std::size_t line = 0;
    std::size_t at = 0;
    // Each pass either takes a word or moves to the next line, so the loop ends. Text left over
    // after the second line is dropped without a mark.
    while (at < text.size() && line < lines.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const TText word(text.substr(at, end - at));
        const TText joined = lines[line].Empty() ? word : lines[line] + TText(" ") + word;
        if (joined.Length() <= width) {
            lines[line] = joined;
            at = end + 1;
        } else if (lines[line].Empty()) {
            // A word longer than a whole line is cut and its rest is lost, since the position
            // moves past the full word.
            lines[line] = Cut(word, width);
            at = end + 1;
        } else {
            // The position stays, so the same word is tried again on the next line.
            ++line;
        }
    }
    return lines;
}

void DrawSmallView(TTerminal& t, const std::vector<TCharInfo>& cells) {
    for (int r = 0; r < SmallViewRows; ++r) {
        int c = 0;
        while (c < SmallViewCols) {
            const std::uint8_t attr = cells[static_cast<std::size_t>(r * SmallViewCols + c)].Attr;
            TText run;
            const int from = c;
            while (c < SmallViewCols && cells[static_cast<std::size_t>(r * SmallViewCols + c)].Attr == attr)
                run = run + TText::Of(cells[static_cast<std::size_t>(r * SmallViewCols + c++)].Ch);
            ConWriteAt(t, static_cast<std::uint8_t>(ViewX + from), static_cast<std::uint8_t>(ViewY + r), attr, run);
        }
    }
}

// The highlighted issue on the right: its logo, title, number, date and summary.
void DrawDetails(TTerminal& t, const TLoadedIssue& issue, bool ascii) {
    DrawSmallView(t, SmallView(LogoCanvas(issue, ascii), ascii));
    const TIssue& m = issue.Manifest;
    // Blanks rows 18 to 23 first, as a shorter title or summary would leave the end of the
    // previous one behind. The 40 blanks stop at column 79 and spare the frame.
    for (std::uint8_t y = DetailsY; y < FrameBottom; ++y) ConWriteAt(t, ViewX, y, 7, RepeatChar(' ', 80 - ViewX));
    ConWriteAt(t, DetailsX, DetailsY, TitleAttr, Cut(PlainTitle(m.Title), DetailsWidth));
    const TText dot = TText("  ") + TText::Of(FrameOf(ascii).Dot) + TText("  ");
    ConWriteAt(t, DetailsX, DetailsY + 1, FactsAttr,
               TText("issue ") + IntToText(static_cast<std::int32_t>(m.Number)) + dot + TText(m.Date));
    const std::array<TText, 2> summary = TwoLines(m.Package.Summary, DetailsWidth);
    for (std::size_t i = 0; i < summary.size(); ++i)
        ConWriteAt(t, DetailsX, static_cast<std::uint8_t>(DetailsY + 3 + i), SummaryAttr, summary[i]);
}

enum class TShelfKey : std::uint8_t { None, Leave, FlipArt };

// "X" leaves, as it leaves an issue; "A" switches the art variant.
TShelfKey ShelfKey(TKey key) {
    if (key.Extended || (key.Mods & (ModAlt | ModCtrl)) != 0) return TShelfKey::None;
    const unsigned char upper = UpperChar(key.Code);
    return upper == 'X' ? TShelfKey::Leave : upper == 'A' ? TShelfKey::FlipArt : TShelfKey::None;
}

// The art variant is kept as the hotkey keeps it; the rest of the settings
// are the last issue's to keep.
void FlipArt(TMagazine& m) {
    m.ArtSuffix = m.ArtSuffix.Empty() ? TText("_asc") : TText();
    TSettings now = m.KeptSettings.Written;
    now.Ascii = !m.ArtSuffix.Empty();
    m.KeptSettings.Keep(now);
}

int TrackCountOf(const TLoadedIssue& issue) { return static_cast<int>(issue.Manifest.TrackMenu.Tracks.size()); }

}  // namespace

void LoadShelfFolders(TIssueShelf& shelf, TMagazine& m, const std::vector<std::string>& dirs) {
    shelf.Issues.clear();
    // The list of folders must not be empty: front() below needs an issue.
    shelf.Issues.resize(dirs.size());
    bool faulty = false;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        const std::vector<TIssueFault> faults = ReadIssueFolderChecked(dirs[i], shelf.Issues[i]);
        // A faulty folder doesn't end the loop, so one run reports the faults of all folders. The
        // program ends only after that, before m gets an issue.
        if (faults.empty()) continue;
        PrintIssueFaults(dirs[i], faults);
        faulty = true;
    }
    if (faulty) throw TProgramEnd{2};
    m.Source.Show(shelf.Issues.front(), m.Issue);
}

void LoadBuiltinShelf(TIssueShelf& shelf, TMagazine& m) {
    if (BuiltinIssues.Count < 2) return;
    shelf.Issues.clear();
    shelf.Issues.resize(BuiltinIssues.Count);
    for (std::size_t i = 0; i < BuiltinIssues.Count; ++i) {
        const std::vector<TIssueFault> faults = ReadBuiltinIssue(*BuiltinIssues.Items[i], shelf.Issues[i]);
        if (!faults.empty()) StopOnIssueFaults("", faults);
    }
    m.Source.Show(shelf.Issues.front(), m.Issue);
}

std::int32_t RunShelf(TIssueShelf& shelf, TMagazine& m) {
    TTerminal& t = *m.Term;
    TBar bar;
    for (const TLoadedIssue& issue : shelf.Issues) bar.Add(ShelfRow(issue.Manifest).Str());
    bar.HiColor = "|15|19";
    bar.LoColor = "|07|16";
    bar.WaveAttrLow = bar.WaveAttrHigh = 0x3E;
    bar.BarAttr = 0;
    // Rows are added in the order of Issues, so the bar's index is also the issue's. The variant
    // is read at each call, so the details follow a switch made with "A".
    bar.OnHighlight = [&](std::int32_t index) {
        if (index >= 0 && static_cast<std::size_t>(index) < shelf.Issues.size())
            DrawDetails(t, shelf.Issues[static_cast<std::size_t>(index)], !m.ArtSuffix.Empty());
    };
    TShelfKey taken = TShelfKey::None;
    // Run only reports that a key was taken, so the handler leaves its meaning in taken for the
    // code after Run. A key that means nothing here sets TakeEnds to false and isn't taken.
    bar.OnTake = [&](TKey key) {
        taken = ShelfKey(key);
        bar.TakeEnds = taken != TShelfKey::None;
        return bar.TakeEnds;
    };
    ShowWindowTitle(m, "the shelf");
    Transition(t);
    for (;;) {
        DrawFrame(t, shelf.Issues.size(), !m.ArtSuffix.Empty());
        taken = TShelfKey::None;
        const std::int32_t end = bar.Run(t, ListX, ListY, ListWidth, ListRows, shelf.Current);
        // Kept before any return, so the list opens on the same row when the reader comes back.
        shelf.Current = bar.Current;
        if (end == BarEscape || (end == BarTaken && taken == TShelfKey::Leave)) return -1;
        if (end != BarTaken) return bar.Current;
        // Only the art switch gets here; the loop then draws the frame again in the new variant.
        FlipArt(m);
    }
}

void OpenShelfIssue(TIssueShelf& shelf, TMagazine& m, std::int32_t index) {
    const TLoadedIssue& issue = shelf.Issues[static_cast<std::size_t>(index)];
    m.Source.Show(issue, m.Issue);
    m.ReadingPlaces.Issue = issue.Manifest.Package.Name;
    // Track numbers run on through the shelf: with 3, 2 and 4 tracks, the issue at index 2 has a
    // base of 5. This matches the order of ShelfTrackModules. The base has to be complete before
    // StartIssueMusic, which may start a track.
    m.Music.CueTrackBase = 0;
    for (std::int32_t i = 0; i < index; ++i) m.Music.CueTrackBase += TrackCountOf(shelf.Issues[static_cast<std::size_t>(i)]);
    StartIssueMusic(m, shelf.MusicOn);
}

void CloseShelfIssue(TIssueShelf& shelf, TMagazine& m) {
    // Read before StopIssueMusic, so that it tells how the reader left the music. When Off is set,
    // MusicOn keeps its earlier value.
    const TMusicSetting music = MusicSetting(m);
    KeepSettings(m);
    if (!music.Off) shelf.MusicOn = music.Playing;
    StopIssueMusic(m);
    for (const TContentMenu& menu : m.Issue.Menus) DeleteWorkFile(m.Copies, ContentMenuFile(menu));
    // MainMenu deletes this file only when it returns normally; a TLeaveIssue from the hotkey
    // skips that, so the file is removed here as well.
    DeleteWorkFile(m.Copies, TempDir() + TText(MainMenuFile));
}

std::vector<const TResource*> ShelfTrackModules(const TIssueShelf& shelf) {
    std::vector<const TResource*> modules;
    // A track that isn't stored keeps its place as null. Skipping it would shift the later ones
    // away from the numbers counted in OpenShelfIssue.
    for (const TLoadedIssue& issue : shelf.Issues)
        for (const TTrack& track : issue.Manifest.TrackMenu.Tracks) modules.push_back(FindResource(*issue.Store, track.File.Name));
    return modules;
}

namespace {

// How much of a cell its character covers in its foreground colour, in
// quarters: none for a blank, all for a full block, the shades by their
// density, and half for half blocks, letters and lines.
int Coverage(unsigned char ch) {
    switch (ch) {
    case 0:
    case ' ':
    case 255: return 0;
    case 219: return 4;
    case 176: return 1;
    case 178: return 3;
    // The medium shade, 177, also lands here, as half is its density.
    default: return 2;
    }
}

// The colour a part of the picture shows most, from the cells given; a
// tie goes to a colour over black.
struct TInk {
    std::array<int, 16> Weight{};

    void Add(const TCanvas& art, int col, int row) {
        // Positions count from 1. A cell beyond the canvas adds no weight, not even to black;
        // SmallView's last row asks for art rows 25 and 26.
        if (col > CanvasCols || row > CanvasRows) return;
        const auto c = static_cast<std::uint8_t>(col);
        const auto r = static_cast<std::uint8_t>(row);
        const std::uint8_t attr = art.CellAttr(c, r);
        const int cover = Coverage(art.CellChar(c, r));
        // Each cell adds 4 in all, split between its two colours: character 176 in 0x1E adds 1 to
        // colour 14 and 3 to colour 1. The background's mask leaves out the attribute's top bit.
        Weight[attr & 15] += cover;
        Weight[(attr >> 4) & 7] += 4 - cover;
    }

    std::uint8_t Colour() const {
        // A letter in 7 on black weighs 2 against 2, so 7 wins; between two other colours the
        // lower number stays. With no weight at all the tie rule picks 1, and the last line turns
        // that back into black.
        std::uint8_t best = 0;
        for (std::uint8_t c = 1; c < 16; ++c)
            if (Weight[c] > Weight[best] || (Weight[c] == Weight[best] && best == 0)) best = c;
        return Weight[best] > 0 ? best : 0;
    }

    // Quarters of the cells given in any colour but black, over all of them.
    int Lit() const {
        int lit = 0;
        for (std::size_t c = 1; c < Weight.size(); ++c) lit += Weight[c];
        return lit;
    }
};

// The upper colour over the lower one in a half block; the background
// takes only the dark colours, so a bright lower colour goes into the
// foreground of a lower half block instead.
TCharInfo HalfBlock(std::uint8_t upper, std::uint8_t lower) {
    // Character 223 has the foreground in its upper half, 220 in its lower. So 14 over 1 gives
    // 0x1E with 223, and 1 over 14 gives 0x1E with 220. Two different bright colours can't both be
    // kept: 14 over 12 gives 0x4E, with the lower one darkened to 4.
    if (upper == lower) return upper < 8 ? TCharInfo{static_cast<std::uint8_t>(upper << 4), ' '} : TCharInfo{upper, 219};
    if (lower < 8) return {static_cast<std::uint8_t>(upper | (lower << 4)), 223};
    if (upper < 8) return {static_cast<std::uint8_t>(lower | (upper << 4)), 220};
    return {static_cast<std::uint8_t>(upper | ((lower & 7) << 4)), 223};
}

// From blank to solid, for the ASCII view.
constexpr char Ramp[] = " .:-=+*#%@";

}  // namespace

std::vector<TCharInfo> SmallView(const TCanvas& art, bool ascii) {
    std::vector<TCharInfo> cells;
    cells.reserve(static_cast<std::size_t>(SmallViewCols * SmallViewRows));
    for (int r = 0; r < SmallViewRows; ++r) {
        for (int c = 0; c < SmallViewCols; ++c) {
            const int col = 2 * c + 1;
            const int row = 2 * r + 1;
            TInk upper;
            TInk lower;
            for (const int dx : {0, 1}) {
                upper.Add(art, col + dx, row);
                lower.Add(art, col + dx, row + 1);
            }
            if (!ascii) {
                cells.push_back(HalfBlock(upper.Colour(), lower.Colour()));
                continue;
            }
            TInk both = upper;
            for (std::size_t k = 0; k < both.Weight.size(); ++k) both.Weight[k] += lower.Weight[k];
            // The size counts the closing null, so steps is 9, the index of "@". Four cells give a
            // Lit of 0 to 16, and rounding up keeps faint ones visible: 1 gives 24 / 16 = 1 ("."),
            // 8 gives 87 / 16 = 5 ("+"), 16 gives 9.
            const int steps = static_cast<int>(sizeof Ramp) - 2;
            const int level = std::min(steps, (both.Lit() * steps + 15) / 16);
            const std::uint8_t colour = both.Colour();
            // Black can weigh most while Lit isn't zero; the character then takes colour 7, as it
            // would vanish in black on black.
            cells.push_back({static_cast<std::uint8_t>(colour == 0 ? 7 : colour), static_cast<unsigned char>(Ramp[level])});
        }
    }
    return cells;
}
