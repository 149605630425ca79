#include "engine/issue_check.h"

#include <algorithm>
#include <set>

#include "engine/near_names.h"
#include "render/ansi_interp.h"
#include "render/esc_parser.h"
#include "render/sauce.h"
#include "term/canvas.h"
#include "text/text_helpers.h"
#include "text/utf8.h"
#include "text/visible_part.h"

namespace {

constexpr int Columns = CanvasCols;
constexpr unsigned char HeaderMarker = '!';
constexpr std::size_t FaultsPerFile = 20;

// Collects the faults of one file, at most FaultsPerFile of them: a file
// saved in the wrong form would otherwise give one fault a byte.
class TFileFaults {
public:
    explicit TFileFaults(const std::string& file) : File(file) {}

    void Add(std::size_t line, std::string what, std::size_t column = 0) {
        if (Faults.size() < FaultsPerFile)
            Faults.push_back({File, line, std::move(what), column});
        else if (Faults.size() == FaultsPerFile)
            Faults.push_back({File, 0, "more faults follow; the first ones are listed"});
    }

    std::string File;
    std::vector<TIssueFault> Faults;
};

// A line of text as the display's parser reads it under a rule: the
// characters it shows and the codes it finds, each code by the 1-based
// column of its "|".
struct TTextCode {
    std::size_t Column = 0;
    std::string Code;  // the characters after the "|"
};
class TTextRead : public TEscSinkBase {
public:
    void Text(unsigned char c) { Shown.push_back(static_cast<char>(c)); }
    void Control(unsigned char c) { Shown.push_back(static_cast<char>(c)); }
    void PipeColour(std::uint8_t) { Colours.push_back(Found()); }
    void Mci(unsigned char, unsigned char) { Mcis.push_back(Found()); }
    void PipeRefused(std::string_view) { Refused.push_back(Found()); }

    std::string_view Line;
    std::size_t Bar = 0;  // the 1-based column of the "|" of the open code
    std::string Shown;
    std::vector<TTextCode> Colours;
    std::vector<TTextCode> Mcis;
    std::vector<TTextCode> Refused;

private:
    TTextCode Found() const { return {Bar, std::string(Line.substr(Bar, 2))}; }
};

TTextRead ReadText(std::string_view line, TPipeRule rule, bool mci) {
    TEscParser parser(TEscSyntax{false, rule, mci});
    TTextRead read;
    read.Line = line;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t again = parser.Feed(static_cast<unsigned char>(line[i]), read);
        if (parser.PipeOpen() && parser.CodeLength == 0) read.Bar = i + 1;
        i = i + 1 - again;
    }
    parser.Finish(read);
    return read;
}

bool TwoDigits(std::string_view code) {
    return code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9';
}

// The parameters of a sequence as the display reads them, at most 9999 each.
std::vector<int> Params(std::string_view text) {
    TCsiParams params(text);
    std::vector<int> out;
    do {
        out.push_back(std::min(9999, params.Next()));
    } while (!params.Empty());
    return out;
}

// Watches the art display draw an art file on a canvas of its own, on a
// screen of rows rows, and notes every fault on the way. Parsing and drawing
// are the display's: its parser hands each part to this sink, which passes
// it on to the display's interpreter and reads the cursor back from the
// canvas. The faults follow the rows as the author laid them out, past the
// screen's edges too: Shift holds the rows the canvas did not go (moves cut
// off at the edge) less the rows of wide lines that are not counted twice.
class TArtWatch : public TEscSinkBase {
public:
    TArtWatch(TFileFaults& faults, int rows, int sauceWidth = 0)
        : Faults(faults), Rows(rows), SauceWidth(sauceWidth), Ansi(Canvas), Display(Ansi, true) {
        Ansi.Parser.Syntax.Pipes = TPipeRule::Art;
        Canvas.ClearAll();
    }

    // As the art display reads a file: a byte 26 ends it (SAUCE may follow)
    // except within a pipe code, whose bytes that make none are read again.
    void Run(std::string_view art) {
        Art = art;
        while (At < art.size()) {
            const auto c = static_cast<unsigned char>(art[At]);
            if (c == 26 && !Ansi.Parser.PipeOpen()) return;
            const std::size_t again = Ansi.Parser.Feed(c, *this);
            if (Ansi.Parser.Mode == TEscMode::Escape) SequenceAt = Column();
            if (c == '\n') {
                ++Line;
                LineStart = At + 1;
            }
            StepBack(again);
            ++At;
        }
        Ansi.Parser.Finish(*this);
    }

    // The parser's sink: each part noted, then drawn by the display.
    void Text(unsigned char c) {
        if (Row() > Rows) {
            if (!Tall) Faults.Add(Line, "the art is taller than its window of " + std::to_string(Rows) + " rows");
            Tall = true;
            Display.Text(c);
            return;
        }
        if (JustWrapped && WideAt == 0) WideAt = Column();
        LinePut = true;
        const int col = Canvas.CurCol;
        Display.Text(c);
        JustWrapped = col == Columns;
    }

    void Control(unsigned char c) {
        switch (c) {
        case 0:
        case 9: break;
        case '\r': EndOfLine(); break;
        case '\n':
            EndOfLine();
            if (JustWrapped)
                Faults.Add(Line, "the row before fills 80 columns and wraps, so this line end leaves a blank row");
            JustWrapped = false;
            if (Row() >= Rows && !Tall) {
                Faults.Add(Line, "a line end on row " + std::to_string(Rows) + " scrolls the screen");
                Tall = true;
            }
            Display.Control(c);
            LineStarts();
            return;
        default: Faults.Add(Line, "control byte " + std::to_string(c) + " is not code page 437 text", Column()); break;
        }
        Display.Control(c);
        if (c == 12) FromTheTop();
    }

    void Escape(unsigned char c) {
        Faults.Add(Line, "an escape not followed by [ is dropped by the display", SequenceAt);
        Display.Escape(c);
    }

    void Csi(const TCsi& csi) {
        const int row = Row();
        const int col = Canvas.CurCol;
        Display.Csi(csi);
        if (csi.Private() && csi.Command != TCsiCommand::Rendition) {
            Dropped(csi);
            return;
        }
        JustWrapped = false;
        TCsiParams p(csi.Params);
        switch (csi.Command) {
        case TCsiCommand::CursorForward:
            if (col + p.Count() > Columns)
                Faults.Add(Line, "cursor forward past column 80: the art is wider than 80 columns", SequenceAt);
            return;
        case TCsiCommand::CursorUp: LineStarts(); return;
        case TCsiCommand::CursorDown:
        case TCsiCommand::NextLine:
            Reach(row + p.Count());
            LineStarts();
            return;
        case TCsiCommand::Position: {
            const int wantRow = p.Count();
            if (p.Count() > Columns)
                Faults.Add(Line, "cursor position past column 80: the art is wider than 80 columns", SequenceAt);
            if (wantRow > Rows) Faults.Add(Line, "cursor position past row " + std::to_string(Rows), SequenceAt);
            FromTheTop();
            Reach(wantRow);
            LineStarts();
            return;
        }
        case TCsiCommand::EraseScreen:
            FromTheTop();
            LineStarts();
            return;
        case TCsiCommand::Rendition:
            for (const int code : Params(csi.Params))
                if (csi.Private() || !AnsiRenditionTaken(static_cast<std::uint8_t>(code & 255)))
                    Faults.Add(Line, "colour parameter " + std::to_string(code) + " is dropped by the display",
                               SequenceAt);
            return;
        default:
            if (!AnsiActsOn(csi.Command)) Dropped(csi);
            return;
        }
    }

    void PipeColour(std::uint8_t n) { Display.PipeColour(n); }

    void PipeRefused(std::string_view code) {
        if (TwoDigits(code))
            Faults.Add(Line, "pipe code |" + std::string(code) + " is outside 00-23", Column() - code.size());
    }

    TCanvas Canvas;

private:
    // The row the author's layout has reached: the canvas's, the rows the
    // terminal scrolled and the shift.
    int Row() const { return Canvas.CurRow + static_cast<int>(Canvas.Scrolled) + Shift; }

    // A move the display cut off at the screen's edge: the rows it wanted
    // still count.
    void Reach(int wanted) { Shift += std::max(0, wanted - Row()); }

    // The screen was cleared or the cursor placed by row: rows count from
    // the canvas's top again.
    void FromTheTop() { Shift = -static_cast<int>(Canvas.Scrolled); }

    void Dropped(const TCsi& csi) {
        if (csi.ProperFinal())
            Faults.Add(Line,
                       std::string("escape sequence ending in ") + static_cast<char>(csi.Final) +
                           " is dropped by the display",
                       SequenceAt);
        else
            Faults.Add(Line, "escape sequence broken off by byte " + std::to_string(csi.Final), SequenceAt);
    }

    // The bytes after a "|" that make no code are read again.
    void StepBack(std::size_t bytes) {
        for (std::size_t k = 0; k < bytes; ++k, --At)
            if (Art[At] == '\n') {
                --Line;
                const std::size_t before = At == 0 ? std::string_view::npos : Art.rfind('\n', At - 1);
                LineStart = before == std::string_view::npos ? 0 : before + 1;
            }
    }

    // The column in the file of the byte being read.
    std::size_t Column() const { return At - LineStart + 1; }

    // A line end after a line that ran past column 80 and on into the next
    // row. Art drawn for 80 columns may flow from row to row that way, so
    // such a line is called too wide when the screen's SAUCE record says it
    // is wider than 80, or, without one, when the line before it ran past
    // column 80 as well. The rows of a wide line are then counted as the
    // author drew them, so that a wide screen is not also called tall.
    void EndOfLine() {
        if (WideAt == 0) {
            if (LinePut) Previous = {};
            LineStarts();
            return;
        }
        const int rows = Row() - LineRow;
        const TWideLine wide{Line, WideAt, rows * Columns + Canvas.CurCol - 1, rows};
        if (SauceWidth > Columns || Previous.Line != 0) {
            if (Previous.Line != 0 && !Previous.Said) Wide(Previous);
            Wide(wide);
            Previous = wide;
            Previous.Said = true;
        } else {
            Previous = wide;
        }
        LineStarts();
    }

    struct TWideLine {
        std::size_t Line = 0;
        std::size_t Column = 0;
        int Width = 0;
        int ExtraRows = 0;
        bool Said = false;
    };

    void Wide(const TWideLine& w) {
        Faults.Add(w.Line,
                   "the line is " + std::to_string(w.Width) +
                       " columns wide; the screen has 80, so the rest wraps onto the next row",
                   w.Column);
        Shift -= w.ExtraRows;
    }

    void LineStarts() {
        WideAt = 0;
        LinePut = false;
        LineRow = Row();
    }

    TFileFaults& Faults;
    int Rows;
    int SauceWidth;
    TAnsiState Ansi;
    TAnsiSink Display;
    std::string_view Art;
    TWideLine Previous;
    int Shift = 0;
    std::size_t Line = 1;
    std::size_t At = 0;         // the byte being read
    std::size_t LineStart = 0;  // where its line of the file starts
    int LineRow = 1;            // the row that line started on
    std::size_t WideAt = 0;     // the column in the file of the line's first cell past column 80
    bool LinePut = false;       // the line has put a character
    std::size_t SequenceAt = 0; // the column of the escape sequence being read
    bool JustWrapped = false;
    bool Tall = false;
};

// The width a SAUCE record at the end of a character screen gives it, 0
// when it has none or gives none.
int ScreenSauceWidth(std::string_view art) {
    const TSauce sauce = ReadSauce(art);
    const bool characterArt = sauce.DataType == SauceDataCharacter && sauce.FileType <= SauceFileAnsimation;
    return sauce.Present() && characterArt ? sauce.Width() : 0;
}

// A text saved as UTF-8: a BOM, or a well-formed multi-byte sequence.
bool LooksUtf8(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const TUtf8Char ch = DecodeUtf8Char(s.substr(i));
        if (ch.Status == TUtf8Status::Whole && ch.Length > 1) return true;
    }
    return false;
}

// Art is full of byte pairs that happen to be UTF-8; only the three-byte
// forms of punctuation, box drawing and blocks (U+2000-U+27FF) and the BOM
// show a screen saved as UTF-8.
bool ArtLooksUtf8(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        const TUtf8Char ch = DecodeUtf8Char(s.substr(i, 3));
        if (ch.Status == TUtf8Status::Whole && ch.Code >= 0x2000 && ch.Code <= 0x27FF) return true;
    }
    return false;
}

// The resource names of the folder's files in lower case, for "did you mean".
std::vector<std::string> FileNames(const TIssueFolder& folder) {
    std::vector<std::string> names;
    for (const TFolderFile& f : folder.Files) {
        std::string n = f.Name;
        for (char& c : n)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        names.push_back(n);
    }
    return names;
}

// The label's first letter as the reader types it, or 0.
char FirstLetter(std::string_view s) {
    for (const char c : ReadText(s, TPipeRule::Writer, false).Shown)
        if (c != ' ') return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return 0;
}

// The menus' hotkeys that take the reader away from a list before its quick
// search sees the letter (the shell's table of hotkeys): X leaves the
// magazine, H covers the menu with the help screen.
struct TCoveringKey {
    char Key;
    const char* Does;
};
constexpr TCoveringKey CoveringKeys[] = {
    {'X', "leaves the magazine"},
    {'H', "opens the help screen"},
};

// A part of the check that reads a file's bytes: the work --check shows its
// progress by.
struct TFileCheck {
    const TFolderFile* File = nullptr;
    enum class TKind { Screen, Text, Module } Kind = TKind::Screen;
    int Width = 0;  // a text's window width
};

// What the checker knows of the manifest's references while it walks them.
class TIssueWalk {
public:
    TIssueWalk(const TIssue& issue, const TIssueFolder& folder)
        : Issue(issue), Folder(folder), Names(FileNames(folder)) {}

    // The file a reference names, marked as used; a fault when there is
    // none, unless the reference is a draft's.
    const TFolderFile* Use(const TResourceRef& ref, const char* what, bool draft = false) {
        const TFolderFile* f = Folder.Find(ref.Name);
        if (f == nullptr) {
            if (!ref.Name.empty() && !draft)
                Fault(ref, std::string(what) + " \"" + ref.Name + "\" names no file in the folder" +
                               DidYouMean(ref.Name, Names, "\""));
            return nullptr;
        }
        Used.insert(f->Name);
        return f;
    }

    // A screen and, where the issue offers one, its ASCII variant.
    std::vector<const TFolderFile*> UseScreen(const TResourceRef& ref, const char* what, bool draft = false) {
        std::vector<const TFolderFile*> files;
        if (const TFolderFile* f = Use(ref, what, draft)) files.push_back(f);
        if (!ref.Name.empty() && HasAsciiVariant(Issue, ref.Name)) {
            const TResourceRef variant{ref.Name + "_asc", Issue.AsciiLine};
            const TFolderFile* f = Folder.Find(variant.Name);
            if (f == nullptr && !draft)
                Faults.push_back({ManifestFileName, Issue.AsciiLine,
                                  "the screen \"" + ref.Name + "\" is offered in ASCII, but no file " + variant.Name +
                                      " is in the folder"});
            if (f != nullptr) files.push_back(Use(variant, what));
        }
        if (!draft)
            for (const TFolderFile* f : files) Check(f, TFileCheck::TKind::Screen);
        return files;
    }

    void Check(const TFolderFile* file, TFileCheck::TKind kind, int width = 0) {
        if (file == nullptr) return;
        for (const TFileCheck& c : Checks)
            if (c.File == file && c.Kind == kind && c.Width == width) return;
        Checks.push_back({file, kind, width});
    }

    void Fault(const TResourceRef& ref, std::string what) {
        Faults.push_back({ManifestFileName, ref.Line, std::move(what), ref.Column});
    }
    void Fault(TManifestPlace at, std::string what) {
        Faults.push_back({ManifestFileName, at.Line, std::move(what), at.Column});
    }

    void Add(std::vector<TIssueFault> more) { Faults.insert(Faults.end(), more.begin(), more.end()); }

    const TIssue& Issue;
    const TIssueFolder& Folder;
    const std::vector<std::string> Names;
    std::vector<TIssueFault> Faults;
    std::set<std::string> Used;
    std::vector<TFileCheck> Checks;
};

// The text window an article header leaves, from its top-left to its
// bottom-right marker: its width, or 0 with a fault when it marks fewer
// than five fields.
int HeaderTextWidth(TIssueWalk& walk, const TFolderFile& header) {
    const std::vector<TMarkerRun> runs = HeaderMarkers(header.Bytes);
    if (runs.size() < 5) {
        walk.Faults.push_back({header.FileName, 0,
                               "an article header marks five fields with !: title, author, category and the text "
                               "window's two corners; this one marks " +
                                   std::to_string(runs.size())});
        return 0;
    }
    if (runs[4].Y <= runs[3].Y)
        walk.Faults.push_back(
            {header.FileName, 0, "the text window's bottom-right marker is not below its top-left one"});
    if (runs[4].X < runs[3].X) {
        walk.Faults.push_back(
            {header.FileName, 0, "the text window's bottom-right marker stands left of its top-left one"});
        return 0;
    }
    return runs[4].X - runs[3].X + 1;
}

// A label in a list: cut off when wider than the list; found by typing its
// first letter unless that letter is a hotkey that takes the reader away.
void CheckLabel(TIssueWalk& walk, const TText& label, TManifestPlace at, const TListPlace& list, bool typed) {
    const std::size_t width = VisibleLength(label);  // as the list pads it
    if (width > list.Width)
        walk.Fault(at, "the label \"" + label.Str() + "\" is " + std::to_string(width) +
                           " characters; its list is " + std::to_string(list.Width) + " wide and cuts it off");
    if (!typed) return;
    const char first = FirstLetter(label.View());
    for (const TCoveringKey& k : CoveringKeys)
        if (first == k.Key)
            walk.Fault(at, "the label \"" + label.Str() + "\" starts with " + static_cast<char>(k.Key + 32) +
                               ", the key that " + k.Does + " in every menu: typing it never finds the entry");
}

// Lines printed on the shell's own screen, where no colour code is read.
void CheckPlainLines(TIssueWalk& walk, const std::vector<TText>& lines, const std::vector<TManifestPlace>& at,
                     const char* what) {
    for (std::size_t i = 0; i < lines.size() && i < at.size(); ++i) {
        const TTextRead read = ReadText(lines[i].View(), TPipeRule::Art, false);
        if (!read.Colours.empty())
            walk.Fault(at[i], std::string(what) + " are printed on the shell as they stand: the colour code |" +
                                  read.Colours[0].Code + " would show as it is written");
    }
}

void CheckMenus(TIssueWalk& walk) {
    const TIssue& issue = walk.Issue;
    walk.UseScreen(issue.Logo, "the logo");
    walk.UseScreen(issue.Help, "the help screen");
    walk.UseScreen(issue.MainMenu.Screen, "the main menu's screen");
    CheckPlainLines(walk, issue.Credits, issue.CreditsAt, "the credits");
    CheckPlainLines(walk, issue.HelpText, issue.HelpTextAt, "the help text's lines");
    for (const TMainEntry& e : issue.MainMenu.Entries) CheckLabel(walk, e.Text, e.TextAt, issue.MainMenu.List, true);
    for (const TTextPage& page : issue.Pages) {
        walk.UseScreen(page.Screen, "the page's screen", page.Draft);
        const TFolderFile* text = walk.Use(page.Text, "the page's text", page.Draft);
        if (!page.Draft) walk.Check(text, TFileCheck::TKind::Text, page.Window.Width);
    }
    for (const TContentMenu& menu : issue.Menus) {
        walk.UseScreen(menu.Screen, "the menu's screen");
        int width = 0;
        for (const TFolderFile* header : walk.UseScreen(menu.Header, "the menu's article header")) {
            const int w = HeaderTextWidth(walk, *header);
            if (w > 0) width = width == 0 ? w : std::min(width, w);
        }
        for (const TContentEntry& e : menu.Entries) {
            const TFolderFile* text = walk.Use(e.File, "the entry's text", e.Draft);
            if (e.Draft) continue;
            CheckLabel(walk, e.Text, e.TextAt, menu.List, true);
            if (width > 0) walk.Check(text, TFileCheck::TKind::Text, width);
        }
        CheckLabel(walk, menu.BackText, menu.BackAt, menu.List, true);
    }
    walk.UseScreen(issue.TrackMenu.Box, "the track box");
    CheckLabel(walk, issue.TrackMenu.CloseText, issue.TrackMenu.CloseAt, issue.TrackMenu.List, false);
    for (const TTrack& t : issue.TrackMenu.Tracks) walk.Check(walk.Use(t.File, "the track"), TFileCheck::TKind::Module);
}

// The faults in the order of the files, each one once.
std::vector<TIssueFault> Distinct(std::vector<TIssueFault> faults) {
    std::vector<TIssueFault> out;
    std::set<std::string> seen;
    for (TIssueFault& f : faults)
        if (seen.insert(FaultText(f)).second) out.push_back(std::move(f));
    return out;
}

}  // namespace

std::vector<TIssueFault> CheckScreen(const TFolderFile& file, int rows) {
    TFileFaults faults(file.FileName);
    const int width = ScreenSauceWidth(file.Bytes);
    if (width > Columns)
        faults.Add(0, "its SAUCE record gives it " + std::to_string(width) + " columns; the screen has 80");
    TArtWatch watch(faults, rows, width);
    watch.Run(file.Bytes);
    if (ArtLooksUtf8(std::string_view(file.Bytes).substr(0, file.Bytes.find('\x1a'))))
        faults.Add(0, "holds UTF-8 text; screens are code page 437");
    return faults.Faults;
}

std::vector<TIssueFault> CheckText(const TFolderFile& file, int width) {
    TFileFaults faults(file.FileName);
    const std::string_view s = file.Bytes;
    const auto room = static_cast<std::size_t>(std::max(1, width - 1));
    std::size_t line = 1;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        std::string_view text = s.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // As the viewer draws it: colour codes take no column.
        if (const std::size_t wide = VisibleWidth(text); wide > room)
            faults.Add(line, "the line is " + std::to_string(wide) + " columns wide; its window shows " + std::to_string(room),
                       IndexOfColumn(text, room) + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == 9)
                faults.Add(line, "a tab: the terminal moves to its own next tab stop, out of the window; indent with blanks",
                           i + 1);
            else if (c < 32)
                faults.Add(line, "control byte " + std::to_string(c) + " is not code page 437 text", i + 1);
        }
        for (const TTextCode& code : ReadText(text, TPipeRule::Art, false).Refused)
            if (TwoDigits(code.Code))
                faults.Add(line, "pipe code |" + code.Code + " is outside 00-23", code.Column);
        for (const TTextCode& code : ReadText(text, TPipeRule::Writer, true).Mcis)
            faults.Add(line,
                       "|" + code.Code +
                           " is a screen code (MCI); a text shows it as it stands, only menu screens act on it",
                       code.Column);
        start = end + 1;
        ++line;
    }
    if (LooksUtf8(s)) faults.Add(0, "holds UTF-8 text; texts are code page 437");
    if (s.empty()) faults.Add(0, "is empty: the reader would see the heading flash and be back at the menu");
    return faults.Faults;
}

TCanvas ReplayArt(std::string_view art) {
    TFileFaults ignored("");
    TArtWatch watch(ignored, CanvasRows);
    watch.Run(art);
    return watch.Canvas;
}

std::vector<TMarkerRun> HeaderMarkers(std::string_view art) {
    const TCanvas canvas = ReplayArt(art);
    std::vector<TMarkerRun> runs;
    bool inRun = false;
    for (int y = 1; y <= CanvasRows; ++y) {
        for (int x = 1; x <= Columns; ++x) {
            if (canvas.CellChar(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) != HeaderMarker) {
                inRun = false;
                continue;
            }
            if (inRun)
                ++runs.back().Width;
            else
                runs.push_back({x, y, 1});
            inRun = true;
        }
    }
    return runs;
}

std::vector<TIssueFault> CheckIssue(const TIssue& issue, const TIssueFolder& folder, TModuleMeasure measure,
                                    TCheckProgress progress) {
    TIssueWalk walk(issue, folder);
    CheckMenus(walk);
    // A module is measured once, however many tracks name it.
    std::set<const TFolderFile*> measured;
    for (std::size_t i = 0; i < walk.Checks.size(); ++i) {
        if (progress != nullptr) progress(i, walk.Checks.size());
        const TFileCheck& c = walk.Checks[i];
        switch (c.Kind) {
        case TFileCheck::TKind::Screen: walk.Add(CheckScreen(*c.File, CanvasRows)); break;
        case TFileCheck::TKind::Text: walk.Add(CheckText(*c.File, c.Width)); break;
        case TFileCheck::TKind::Module:
            if (measure != nullptr && measured.insert(c.File).second &&
                measure(c.File->Bytes.data(), c.File->Bytes.size()) < 0)
                walk.Faults.push_back({c.File->FileName, 0, "the player cannot load this module"});
            break;
        }
    }
    if (progress != nullptr) progress(walk.Checks.size(), walk.Checks.size());
    walk.Used.insert("ISSUE");
    for (const TFolderFile& f : folder.Files)
        if (!walk.Used.contains(f.Name))
            walk.Faults.push_back({f.FileName, 0, "no key of " + std::string(ManifestFileName) + " names this file"});
    return Distinct(std::move(walk.Faults));
}

std::vector<TIssueFault> CheckIssueDir(const std::string& dir, TModuleMeasure measure, TCheckProgress progress) {
    TFolderRead read = ReadIssueFolder(dir);
    // A file that cannot be read would also show up as a file the manifest
    // names and the folder lacks; the one fault of reading it says more.
    if (!read.Faults.empty()) return read.Faults;
    TManifestResult manifest = ParseFolderManifest(*read.Folder);
    // The files are checked against a sound manifest only: a faulty one
    // would give a fault for every file it failed to name.
    if (!manifest.Faults.empty()) return Distinct(std::move(manifest.Faults));
    return CheckIssue(manifest.Issue, *read.Folder, measure, progress);
}

std::string TrackTimesText(const std::string& dir, TModuleMeasure measure) {
    const TFolderRead read = ReadIssueFolder(dir);
    if (read.Folder == nullptr) return {};
    const TManifestResult manifest = ParseFolderManifest(*read.Folder);
    std::string text;
    std::set<const TFolderFile*> listed;
    for (const TTrack& t : manifest.Issue.TrackMenu.Tracks) {
        const TFolderFile* f = read.Folder->Find(t.File.Name);
        if (f != nullptr && !listed.insert(f).second) continue;
        const std::int32_t ms = f != nullptr ? measure(f->Bytes.data(), f->Bytes.size()) : -1;
        text += f != nullptr ? f->Name : t.File.Name;
        text += " " + std::to_string(ms) + "\n";
    }
    return text;
}

std::int32_t TrackTimeOf(std::string_view times, std::string_view name) {
    while (!times.empty()) {
        const std::size_t end = std::min(times.find('\n'), times.size());
        const std::string_view line = times.substr(0, end);
        const std::size_t blank = line.find(' ');
        if (blank != std::string_view::npos && blank == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return (a >= 'a' && a <= 'z' ? a - 32 : a) == (b >= 'a' && b <= 'z' ? b - 32 : b);
            })) {
            std::int64_t v = 0;
            bool negative = false;
            for (const char c : line.substr(blank + 1)) {
                if (c == '-')
                    negative = true;
                else if (c >= '0' && c <= '9')
                    v = std::min<std::int64_t>(v * 10 + (c - '0'), 0x7FFFFFFF);
            }
            return negative ? -1 : static_cast<std::int32_t>(v);
        }
        times.remove_prefix(std::min(end + 1, times.size()));
    }
    return -1;
}
