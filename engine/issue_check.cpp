#include "engine/issue_check.h"

#include <algorithm>
#include <set>

#include "render/ansi_interp.h"
#include "render/esc_parser.h"
#include "term/canvas.h"
#include "text/utf8.h"

namespace {

constexpr int ScreenRows = 25;
constexpr unsigned char HeaderMarker = '!';
constexpr std::size_t FaultsPerFile = 20;

// Collects the faults of one file, at most FaultsPerFile of them: a file
// saved in the wrong form would otherwise give one fault a byte.
class TFileFaults {
public:
    explicit TFileFaults(const std::string& file) : File(file) {}

    void Add(std::size_t line, std::string what) {
        if (Faults.size() < FaultsPerFile)
            Faults.push_back({File, line, std::move(what)});
        else if (Faults.size() == FaultsPerFile)
            Faults.push_back({File, 0, "more faults follow; the first ones are listed"});
    }

    std::string File;
    std::vector<TIssueFault> Faults;
};

// The number of a pipe colour code "|NN" the display takes (00-23), -1 for
// a code of two digits past 23, -2 when the bytes are no code of digits.
int PipeNumber(std::string_view s, std::size_t at) {
    if (at + 2 >= s.size()) return -2;
    const char a = s[at + 1];
    const char b = s[at + 2];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -2;
    const int n = (a - '0') * 10 + (b - '0');
    return n <= 23 ? n : -1;
}

bool AcceptedRendition(std::int32_t code) {
    return code == 0 || code == 1 || code == 5 || code == 7 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
}

// Whether the art display acts on a sequence's command.
bool DisplayActsOn(TCsiCommand command) {
    switch (command) {
    case TCsiCommand::PreviousLine:
    case TCsiCommand::Mode:
    case TCsiCommand::Unknown: return false;
    default: return true;
    }
}

// Replays an art file on a canvas of its own exactly as the art display
// draws it (the same parser and the same interpreter), in a window of rows
// rows, and notes every fault on the way.
class TArtReplay : public TEscSinkBase {
public:
    TArtReplay(TFileFaults& faults, int rows) : Faults(faults), Rows(rows), Ansi(Canvas), Display(Ansi, true) {
        Ansi.Parser.Syntax.Pipes = TPipeRule::Art;
        Canvas.ClearAll();
    }

    // As the art display reads a file: a byte 26 ends it (SAUCE may follow)
    // except within a pipe code, whose bytes that make none are read again.
    void Run(std::string_view art) {
        std::size_t i = 0;
        while (i < art.size()) {
            const auto c = static_cast<unsigned char>(art[i]);
            if (c == 26 && !Ansi.Parser.PipeOpen()) return;
            const std::size_t again = Ansi.Parser.Feed(c, *this);
            if (c == '\n') ++Line;
            for (std::size_t k = 0; k < again; ++k)
                if (art[i - k] == '\n') --Line;
            i = i + 1 - again;
        }
        Ansi.Parser.Finish(*this);
    }

    // The parser's sink: each part noted, then drawn by the display's
    // interpreter.
    void Text(unsigned char c) { Put(c, false); }

    void Control(unsigned char c) {
        if (c == '\n') {
            LineEnd();
            return;
        }
        if (c != 0 && c != 9 && c != '\r') Faults.Add(Line, "control byte " + std::to_string(c) + " is not code page 437 text");
        if (c == 12) Below = false;
        if (c == 0 || c == 8 || c == 9 || c == 12 || c == '\r')
            Display.Control(c);
        else
            Put(c, true);
    }

    void Escape(unsigned char c) {
        Faults.Add(Line, "an escape not followed by [ is dropped by the display");
        Display.Escape(c);
    }

    void PipeColour(std::uint8_t n) { Display.PipeColour(n); }

    void PipeRefused(std::string_view code) {
        if (code.size() == 2 && code[0] >= '0' && code[0] <= '9' && code[1] >= '0' && code[1] <= '9')
            Faults.Add(Line, "pipe code |" + std::string(code) + " is outside 00-23");
    }

    void Csi(const TCsi& csi) {
        NoteSequence(csi);
        Display.Csi(csi);
    }

    TCanvas Canvas;

private:
    // Whether the cursor has gone past the window's last row; the canvas
    // keeps it on its own last row, so this is told apart here.
    bool PastTheWindow() const { return Below || Canvas.CurRow > Rows; }

    void Put(unsigned char c, bool control) {
        if (PastTheWindow() && !Tall) {
            Faults.Add(Line, "the art is taller than its window of " + std::to_string(Rows) + " rows");
            Tall = true;
        }
        const bool wraps = Canvas.CurCol == CanvasCols;
        if (wraps && Canvas.CurRow >= Rows) Below = true;
        if (control)
            Display.Control(c);
        else
            Display.Text(c);
        JustWrapped = wraps;
    }

    void LineEnd() {
        if (JustWrapped)
            Faults.Add(Line, "the row before fills 80 columns and wraps, so this line end leaves a blank row");
        JustWrapped = false;
        if (PastTheWindow() || Canvas.CurRow >= Rows) {
            if (!Tall) Faults.Add(Line, "a line end on row " + std::to_string(Rows) + " scrolls the screen");
            Tall = true;
            Below = true;
        }
        Display.Control('\n');
    }

    void NoteSequence(const TCsi& csi) {
        const bool privateMode = csi.Private();
        if (privateMode && csi.Command != TCsiCommand::Rendition) {
            Faults.Add(Line, std::string("escape sequence ending in ") + static_cast<char>(csi.Final) +
                                 " is dropped by the display");
            return;
        }
        JustWrapped = false;
        TCsiParams p(csi.Params);
        switch (csi.Command) {
        case TCsiCommand::CursorForward:
            if (Canvas.CurCol + static_cast<std::int64_t>(p.Count()) > CanvasCols)
                Faults.Add(Line, "cursor forward past column 80: the art is wider than 80 columns");
            return;
        case TCsiCommand::CursorDown:
        case TCsiCommand::NextLine:
            if (Canvas.CurRow + static_cast<std::int64_t>(p.Count()) > Rows) Below = true;
            return;
        case TCsiCommand::Position: {
            const std::int32_t row = p.Count();
            if (p.Count() > CanvasCols)
                Faults.Add(Line, "cursor position past column 80: the art is wider than 80 columns");
            if (row > Rows) Faults.Add(Line, "cursor position past row " + std::to_string(Rows));
            Below = row > Rows;
            return;
        }
        case TCsiCommand::CursorUp:
        case TCsiCommand::EraseScreen:
        case TCsiCommand::Restore: Below = false; return;
        case TCsiCommand::Rendition:
            while (!p.Empty()) {
                const std::int32_t code = p.Next();
                if (privateMode || !AcceptedRendition(code))
                    Faults.Add(Line, "colour parameter " + std::to_string(code) + " is dropped by the display");
            }
            return;
        default:
            if (DisplayActsOn(csi.Command)) return;
            if (csi.ProperFinal())
                Faults.Add(Line, std::string("escape sequence ending in ") + static_cast<char>(csi.Final) +
                                     " is dropped by the display");
            else
                Faults.Add(Line, "escape sequence broken off by byte " + std::to_string(csi.Final));
            return;
        }
    }

    TFileFaults& Faults;
    int Rows;
    TAnsiState Ansi;
    TAnsiSink Display;
    std::size_t Line = 1;
    bool JustWrapped = false;
    bool Tall = false;
    bool Below = false;
};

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

const TFolderFile* Find(const TIssueFolder& folder, const std::string& name) { return folder.Find(name); }

// What the checker knows of the manifest's references while it walks them.
class TIssueWalk {
public:
    TIssueWalk(const TIssue& issue, const TIssueFolder& folder) : Issue(issue), Folder(folder) {}

    // The file a reference names, marked as used; a fault when there is none.
    const TFolderFile* Use(const TResourceRef& ref, const char* what) {
        const TFolderFile* f = Find(Folder, ref.Name);
        if (f == nullptr) {
            if (!ref.Name.empty())
                Faults.push_back({ManifestFileName, ref.Line,
                                  std::string(what) + " \"" + ref.Name + "\" names no file in the folder"});
            return nullptr;
        }
        Used.insert(f->Name);
        return f;
    }

    // A screen and, where the issue offers one, its ASCII variant.
    std::vector<const TFolderFile*> UseScreen(const TResourceRef& ref, const char* what) {
        std::vector<const TFolderFile*> files;
        if (const TFolderFile* f = Use(ref, what)) files.push_back(f);
        if (!ref.Name.empty() && HasAsciiVariant(Issue, ref.Name)) {
            const TResourceRef variant{ref.Name + "_asc", Issue.AsciiLine};
            const TFolderFile* f = Find(Folder, variant.Name);
            if (f == nullptr)
                Faults.push_back({ManifestFileName, Issue.AsciiLine,
                                  "the screen \"" + ref.Name + "\" is offered in ASCII, but no file " + variant.Name +
                                      " is in the folder"});
            else
                files.push_back(Use(variant, what));
        }
        for (const TFolderFile* f : files) Screens.insert(f);
        return files;
    }

    void Add(std::vector<TIssueFault> more) { Faults.insert(Faults.end(), more.begin(), more.end()); }

    const TIssue& Issue;
    const TIssueFolder& Folder;
    std::vector<TIssueFault> Faults;
    std::set<std::string> Used;
    std::set<const TFolderFile*> Screens;
};

// The text width an article header leaves: the column of its fifth marker,
// or 0 with a fault when it marks fewer than five fields.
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
    return runs[4].X;
}

void CheckMenus(TIssueWalk& walk, TModuleMeasure measure) {
    const TIssue& issue = walk.Issue;
    walk.UseScreen(issue.Logo, "the logo");
    walk.UseScreen(issue.Help, "the help screen");
    walk.UseScreen(issue.MainMenu.Screen, "the main menu's screen");
    for (const TTextPage& page : issue.Pages) {
        walk.UseScreen(page.Screen, "the page's screen");
        if (const TFolderFile* text = walk.Use(page.Text, "the page's text"))
            walk.Add(CheckText(*text, page.Window.Width));
    }
    for (const TContentMenu& menu : issue.Menus) {
        walk.UseScreen(menu.Screen, "the menu's screen");
        int width = 0;
        for (const TFolderFile* header : walk.UseScreen(menu.Header, "the menu's article header")) {
            const int w = HeaderTextWidth(walk, *header);
            if (w > 0) width = width == 0 ? w : std::min(width, w);
        }
        for (const TContentEntry& e : menu.Entries) {
            const TFolderFile* text = walk.Use(e.File, "the entry's text");
            if (text != nullptr && width > 0) walk.Add(CheckText(*text, width));
        }
    }
    walk.UseScreen(issue.TrackMenu.Box, "the track box");
    for (const TTrack& t : issue.TrackMenu.Tracks) {
        const TFolderFile* module = walk.Use(t.File, "the track");
        if (module == nullptr || measure == nullptr) continue;
        if (measure(module->Bytes.data(), module->Bytes.size()) < 0)
            walk.Faults.push_back({module->FileName, 0, "the player cannot load this module"});
    }
}

}  // namespace

std::vector<TIssueFault> CheckScreen(const TFolderFile& file, int rows) {
    TFileFaults faults(file.FileName);
    TArtReplay replay(faults, rows);
    replay.Run(file.Bytes);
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
        if (text.size() > room)
            faults.Add(line, "the line is " + std::to_string(text.size()) +
                                 " characters (colour codes counted); its window shows " + std::to_string(room));
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 32) faults.Add(line, "control byte " + std::to_string(c) + " is not code page 437 text");
            if (c == '|' && PipeNumber(text, i) == -1)
                faults.Add(line, "pipe code |" + std::string(text.substr(i + 1, 2)) + " is outside 00-23");
        }
        start = end + 1;
        ++line;
    }
    if (LooksUtf8(s)) faults.Add(0, "holds UTF-8 text; texts are code page 437");
    return faults.Faults;
}

TCanvas ReplayArt(std::string_view art) {
    TFileFaults ignored("");
    TArtReplay replay(ignored, CanvasRows);
    replay.Run(art);
    return replay.Canvas;
}

std::vector<TMarkerRun> HeaderMarkers(std::string_view art) {
    const TCanvas canvas = ReplayArt(art);
    std::vector<TMarkerRun> runs;
    bool inRun = false;
    for (int y = 1; y <= ScreenRows; ++y) {
        for (int x = 1; x <= CanvasCols; ++x) {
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

std::vector<TIssueFault> CheckIssue(const TIssue& issue, const TIssueFolder& folder, TModuleMeasure measure) {
    TIssueWalk walk(issue, folder);
    CheckMenus(walk, measure);
    for (const TFolderFile* screen : walk.Screens) walk.Add(CheckScreen(*screen, ScreenRows));
    walk.Used.insert("ISSUE");
    for (const TFolderFile& f : folder.Files)
        if (!walk.Used.contains(f.Name))
            walk.Faults.push_back({f.FileName, 0, "no key of " + std::string(ManifestFileName) + " names this file"});
    return walk.Faults;
}

std::vector<TIssueFault> CheckIssueDir(const std::string& dir, TModuleMeasure measure) {
    TFolderRead read = ReadIssueFolder(dir);
    // A file that cannot be read would also show up as a file the manifest
    // names and the folder lacks; the one fault of reading it says more.
    if (!read.Faults.empty()) return read.Faults;
    std::vector<TIssueFault> faults;
    TManifestResult manifest = ParseFolderManifest(*read.Folder);
    faults.insert(faults.end(), manifest.Faults.begin(), manifest.Faults.end());
    // The files are checked against a sound manifest only: a faulty one
    // would give a fault for every file it failed to name.
    if (!manifest.Faults.empty()) return faults;
    const std::vector<TIssueFault> more = CheckIssue(manifest.Issue, *read.Folder, measure);
    faults.insert(faults.end(), more.begin(), more.end());
    return faults;
}

std::string TrackTimesText(const std::string& dir, TModuleMeasure measure) {
    const TFolderRead read = ReadIssueFolder(dir);
    if (read.Folder == nullptr) return {};
    const TManifestResult manifest = ParseFolderManifest(*read.Folder);
    std::string text;
    for (const TTrack& t : manifest.Issue.TrackMenu.Tracks) {
        const TFolderFile* f = read.Folder->Find(t.File.Name);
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
