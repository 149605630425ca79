#include "engine/issue_check.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

constexpr int Columns = 80;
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

bool AcceptedRendition(int code) {
    return code == 0 || code == 1 || code == 5 || code == 7 || (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
}

std::vector<int> Params(const std::string& p) {
    std::vector<int> out;
    std::size_t i = 0;
    for (;;) {
        const std::size_t j = std::min(p.find(';', i), p.size());
        int v = 0;
        for (std::size_t k = i; k < j; ++k) v = std::min(9999, v * 10 + (p[k] - '0'));
        out.push_back(v);
        if (j >= p.size()) break;
        i = j + 1;
    }
    return out;
}

// Replays an art file the way the art display and the escape interpreter
// take it, on a screen of rows rows, and notes every fault on the way.
class TArtReplay {
public:
    TArtReplay(TFileFaults& faults, int rows) : Faults(faults), Rows(rows) {}

    void Run(std::string_view art) {
        for (std::size_t i = 0; i < art.size(); ++i) {
            const auto c = static_cast<unsigned char>(art[i]);
            if (c == 26 && State == TState::Text) return;  // the display ends here; SAUCE may follow
            if (c == '|' && State == TState::Text) {
                const int n = PipeNumber(art, i);
                if (n >= 0) {
                    i += 2;
                    continue;
                }
                if (n == -1) Faults.Add(Line, "pipe code |" + std::string(art.substr(i + 1, 2)) + " is outside 00-23");
            }
            Feed(c);
            if (c == '\n') ++Line;
        }
    }

    std::array<std::array<unsigned char, Columns>, ScreenRows> Cells{};

private:
    enum class TState { Text, Escape, Sequence };

    void Feed(unsigned char c) {
        switch (State) {
        case TState::Escape:
            State = c == '[' ? TState::Sequence : TState::Text;
            if (c != '[') Faults.Add(Line, "an escape not followed by [ is dropped by the display");
            Param.clear();
            return;
        case TState::Sequence:
            if ((c >= '0' && c <= '9') || c == ';' || c == '?') {
                if (Param.size() < 64) Param.push_back(static_cast<char>(c));
                return;
            }
            State = TState::Text;
            Final(c);
            return;
        case TState::Text: Text(c); return;
        }
    }

    void Text(unsigned char c) {
        switch (c) {
        case 0: return;
        case 27: State = TState::Escape; return;
        case '\r': Col = 1; return;
        case '\n':
            if (JustWrapped)
                Faults.Add(Line, "the row before fills 80 columns and wraps, so this line end leaves a blank row");
            JustWrapped = false;
            Col = 1;
            if (Row >= Rows && !Tall) {
                Faults.Add(Line, "a line end on row " + std::to_string(Rows) + " scrolls the screen");
                Tall = true;
            }
            ++Row;
            return;
        case 9: Col = std::min(Columns, Col + 8); return;
        default: break;
        }
        if (c < 32) {
            Faults.Add(Line, "control byte " + std::to_string(c) + " is not code page 437 text");
            return;
        }
        Put(c);
    }

    void Put(unsigned char c) {
        if (Row > Rows) {
            if (!Tall) Faults.Add(Line, "the art is taller than its window of " + std::to_string(Rows) + " rows");
            Tall = true;
            return;
        }
        if (Row <= ScreenRows) Cells[static_cast<std::size_t>(Row - 1)][static_cast<std::size_t>(Col - 1)] = c;
        JustWrapped = false;
        if (Col < Columns) {
            ++Col;
            return;
        }
        Col = 1;
        ++Row;
        JustWrapped = true;
    }

    void Final(unsigned char c) {
        const std::vector<int> p = Params(Param);
        const bool privateMode = Param.find('?') != std::string::npos;
        if (privateMode && c != 'm') {
            Faults.Add(Line,
                       std::string("escape sequence ending in ") + static_cast<char>(c) + " is dropped by the display");
            return;
        }
        JustWrapped = false;
        switch (c) {
        case 'C':
            if (Col + std::max(1, p[0]) > Columns)
                Faults.Add(Line, "cursor forward past column 80: the art is wider than 80 columns");
            Col = std::min(Columns, Col + std::max(1, p[0]));
            return;
        case 'D': Col = std::max(1, Col - std::max(1, p[0])); return;
        case 'A': Row = std::max(1, Row - std::max(1, p[0])); return;
        case 'B': Row += std::max(1, p[0]); return;
        case 'E':
            Col = 1;
            Row += std::max(1, p[0]);
            return;
        case 'G': Col = 1; return;
        case 'H':
        case 'f':
            Row = std::max(1, p[0]);
            Col = std::max(1, p.size() > 1 ? p[1] : 1);
            if (Col > Columns) {
                Faults.Add(Line, "cursor position past column 80: the art is wider than 80 columns");
                Col = Columns;
            }
            if (Row > Rows) Faults.Add(Line, "cursor position past row " + std::to_string(Rows));
            return;
        case 'J':
            Cells = {};
            Row = Col = 1;
            return;
        case 'K':
        case 's':
        case 'u':
        case 'n': return;
        case 'm':
            for (const int code : p)
                if (privateMode || !AcceptedRendition(code))
                    Faults.Add(Line, "colour parameter " + std::to_string(code) + " is dropped by the display");
            return;
        default:
            if (c >= 0x40 && c <= 0x7E)
                Faults.Add(Line, std::string("escape sequence ending in ") + static_cast<char>(c) +
                                     " is dropped by the display");
            else
                Faults.Add(Line, "escape sequence broken off by byte " + std::to_string(c));
            return;
        }
    }

    TFileFaults& Faults;
    int Rows;
    TState State = TState::Text;
    std::string Param;
    int Col = 1;
    int Row = 1;
    std::size_t Line = 1;
    bool JustWrapped = false;
    bool Tall = false;
};

// A text saved as UTF-8: a BOM, or a well-formed multi-byte sequence.
bool LooksUtf8(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
        if (extra == 0 || i + extra >= s.size()) continue;
        bool ok = true;
        for (std::size_t k = 1; k <= extra; ++k) ok = ok && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok) return true;
    }
    return false;
}

// Art is full of byte pairs that happen to be UTF-8; only the three-byte
// forms of punctuation, box drawing and blocks (U+2000-U+27FF) and the BOM
// show a screen saved as UTF-8.
bool ArtLooksUtf8(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return true;
    for (std::size_t i = 0; i + 2 < s.size(); ++i) {
        const auto a = static_cast<unsigned char>(s[i]);
        const auto b = static_cast<unsigned char>(s[i + 1]);
        const auto c = static_cast<unsigned char>(s[i + 2]);
        if (a == 0xE2 && b >= 0x80 && b <= 0x9F && (c & 0xC0) == 0x80) return true;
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

std::vector<TMarkerRun> HeaderMarkers(std::string_view art) {
    TFileFaults ignored("");
    TArtReplay replay(ignored, ScreenRows);
    replay.Run(art);
    std::vector<TMarkerRun> runs;
    bool inRun = false;
    for (int y = 1; y <= ScreenRows; ++y) {
        for (int x = 1; x <= Columns; ++x) {
            if (replay.Cells[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] != HeaderMarker) {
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
