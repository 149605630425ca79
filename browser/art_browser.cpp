/*
 * Shows a pack's files in a lightbar list and draws, plays or runs as a slideshow what the reader
 * picks. RunArtBrowser opens the pack and loops: draw the frame, run the bar, act on its result,
 * and start over with a fresh frame, since pieces and slides clear the screen. A TBrowser on its
 * stack is the state shared by the bar's key and idle hooks and by the actions. Actions return a
 * line of text, empty for success, which the loop shows on the next frame. PackArguments and
 * IssueArgumentKind stand apart and sort the command line beforehand.
 */
#include "browser/art_browser.h"

#include <sys/stat.h>

#include <algorithm>

#include "browser/art_view.h"
#include "shell/module_title.h"
#include "shell/music.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"

namespace {

constexpr std::uint8_t TitleBarAttr = 0x1f;
constexpr std::uint8_t DescriptionAttr = 7;
constexpr std::uint8_t ProblemAttr = 12;
constexpr std::uint8_t HeadingAttr = 14;
constexpr std::uint8_t KeysAttr = 8;
constexpr std::uint8_t ListX = 2;
constexpr std::uint8_t ListWidth = 78;
constexpr std::uint8_t ListLastRow = 23;
constexpr std::uint8_t MessageRow = 24;
constexpr std::size_t DescriptionRowsMax = 6;
// With six description rows, three problems and the "and more" line, the heading lands on row 15
// and the list on row 16, which still leaves it rows 16 to 23. Raising either limit takes rows
// from the list.
constexpr std::size_t ProblemRowsMax = 3;
constexpr std::uint8_t TrackRow = 2;
constexpr std::uint8_t TrackAttr = 11;
// How long a slide stays once drawn.
constexpr int SlideHoldMs = 2500;

// Text for the screen: a "|" would start a colour code in the list, so it
// shows as the line-drawing bar; control bytes show as "?".
TText ScreenText(std::string_view s, std::size_t width) {
    TText t;
    for (const char ch : s.substr(0, std::min<std::size_t>(width, 255))) {
        const auto c = static_cast<unsigned char>(ch);
        t.Append(c == '|' ? static_cast<unsigned char>(179) : c < 32 || c == 127 ? static_cast<unsigned char>('?') : c);
    }
    return t;
}

// Cutting before padding gives exactly width cells, so a long value cannot push the columns after
// it to the right.
TText Column(std::string_view s, std::uint8_t width) { return PadRight(ScreenText(s, width), width, ' '); }

// A path too long for its column keeps its end, the file's own name.
TText PathColumn(std::string_view path, std::uint8_t width) {
    // The mark takes one cell, so width - 1 bytes of the path remain: a 30-byte path in 26 cells
    // starts at byte 5 and shows its last 25.
    if (path.size() <= width) return Column(path, width);
    return Column(std::string("\xae") + std::string(path.substr(path.size() - width + 1)), width);
}

// The three widths, the second name column, four spaces and the four cells for rows make 26 + 21 +
// 11 + 11 + 4 + 4 = 77, which must stay within ListWidth.
constexpr std::uint8_t FileWidth = 26;
constexpr std::uint8_t TitleWidth = 21;
constexpr std::uint8_t NameWidth = 11;

// Carriage returns are dropped, so both kinds of line ending split alike. Blank lines at the end
// go before the cut to six rows, while blank lines between text stay and count.
std::vector<std::string> DescriptionLines(const std::string& diz) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : diz) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // Text that does not end in a newline still has its last line here.
    if (!line.empty()) lines.push_back(line);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    if (lines.size() > DescriptionRowsMax) lines.resize(DescriptionRowsMax);
    return lines;
}

// Draws everything but the list; the list's first row.
std::uint8_t DrawFrame(TTerminal& t, const TArtPack& pack) {
    ConSetAttr(t, 7);
    ConClear(t);
    const std::string count = std::to_string(pack.Entries.size()) + (pack.Entries.size() == 1 ? " file" : " files");
    ConWriteAt(t, 1, 1, TitleBarAttr, PadRight(ScreenText(" " + pack.Name + "  " + count, 80), 80, ' '));
    std::uint8_t row = 3;
    for (const std::string& l : DescriptionLines(pack.Description))
        ConWriteAt(t, ListX, row++, DescriptionAttr, ScreenText(l, ListWidth));
    // The gap is left only under a description. Two lines on rows 3 and 4 put the heading on row
    // 6, without problems, and the list on row 7.
    if (row > 3) ++row;
    for (std::size_t i = 0; i < pack.Problems.size() && i < ProblemRowsMax; ++i)
        ConWriteAt(t, ListX, row++, ProblemAttr, ScreenText(pack.Problems[i], ListWidth));
    if (pack.Problems.size() > ProblemRowsMax)
        ConWriteAt(t, ListX, row++, ProblemAttr,
                   ScreenText("and " + std::to_string(pack.Problems.size() - ProblemRowsMax) + " more", ListWidth));
    if (!pack.Problems.empty()) ++row;
    ConWriteAt(t, ListX, row++, HeadingAttr,
               Column("file", FileWidth) + " " + Column("title", TitleWidth) + " " + Column("artist", NameWidth) + " " +
                   Column("group", NameWidth) + TText(" rows"));
    ConWriteAt(t, 1, 25, KeysAttr, "Enter: draw or play   m: music disk   s: slideshow   Esc: leave   in a piece: i");
    return row;
}

void Message(TTerminal& t, const std::string& text) {
    // The row is blanked first, or a shorter message would leave the tail of a longer one.
    ConWriteAt(t, 1, MessageRow, 7, RepeatChar(' ', 80));
    ConWriteAt(t, ListX, MessageRow, ProblemAttr, ScreenText(text, ListWidth));
}

// What the browser keeps while it runs: the magazine whose music and art
// speed it uses, the pack, the list, the music disk and the track line as
// last drawn. The list's key and idle hooks are bound to it.
struct TBrowser {
    // Three references, not copies: the magazine, pack and bar must outlive this struct and the
    // hooks bound to it.
    TMagazine& Magazine;
    const TArtPack& Pack;
    TBar& Bar;
    std::vector<std::size_t> Disk;  // the pack's modules in order, while `m` plays them
    // An index into Disk, not into the pack's entries; Disk[DiskAt] gives the entry.
    std::size_t DiskAt = 0;
    TText TrackLine;
    // Set by the key hook and cleared by the loop in RunArtBrowser, which runs the slideshow once
    // the bar has returned.
    bool SlideshowAsked = false;
};

// Plays the module; the line for the screen.
std::string PlayEntry(TMagazine& m, const TArtEntry& e, bool loop) {
    // The file is read anew for each play. An empty return means that the module is playing;
    // callers test for that.
    std::string bytes, problem;
    if (!ReadArtEntry(e, bytes, problem)) return e.Name + ": " + problem;
    std::string title = ModuleTitle(bytes);
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept;
    // "music/a.mod" becomes "a.mod".
    if (title.empty()) title = e.Name.substr(e.Name.find_last_of('/') + 1);
    // The player's state tells a reader's choice of no music from a module that fails. StartDisk
    // looks for the words "music is off" at the end of this line, so change both together.
    if (!PlayModule(m, TText(title), bytes, loop))
        return e.Name + ": " + (NowPlaying(m).State == TNowPlaying::TState::Off ? "music is off" : "cannot be played");
    return {};
}

// The idle hook calls this often, so an unchanged line is not written again. After DrawFrame has
// cleared the screen TrackLine still holds the old text, and only force brings it back.
void DrawTrackLine(TBrowser& b, bool force) {
    const TNowPlaying now = NowPlaying(b.Magazine);
    const TText line = now.State == TNowPlaying::TState::Off ? TText() : NowPlayingText(now);
    if (!force && line == b.TrackLine) return;
    b.TrackLine = line;
    ConWriteAt(*b.Magazine.Term, 1, TrackRow, 7, RepeatChar(' ', 80));
    ConWriteAt(*b.Magazine.Term, ListX, TrackRow, TrackAttr, line);
}

// The music disk goes on to its next module once one has ended.
void AdvanceDisk(TBrowser& b) {
    if (b.Disk.empty() || !ModuleEnded(b.Magazine)) return;
    // One lap at most, with the module that just ended tried last, so a disk of one module plays
    // it again: (0 + 1) % 1 is 0. Modules that fail are passed over.
    for (std::size_t tries = 0; tries < b.Disk.size(); ++tries) {
        b.DiskAt = (b.DiskAt + 1) % b.Disk.size();
        if (PlayEntry(b.Magazine, b.Pack.Entries[b.Disk[b.DiskAt]], false).empty()) return;
    }
    // A whole lap failed. Emptying the disk keeps the idle hook from reading the same files again
    // on each call.
    b.Disk.clear();
}

void ListIdle(TBrowser& b) {
    AdvanceDisk(b);
    DrawTrackLine(b, false);
}

// DiskAt stops at the first module that plays, where AdvanceDisk later goes on. Modules are played
// without looping, since one that never ended would hold up the disk.
std::string StartDisk(TBrowser& b) {
    b.Disk.clear();
    for (std::size_t i = 0; i < b.Pack.Entries.size(); ++i)
        if (b.Pack.Entries[i].Module) b.Disk.push_back(i);
    if (b.Disk.empty()) return "no music in this pack";
    for (b.DiskAt = 0; b.DiskAt < b.Disk.size(); ++b.DiskAt) {
        const std::string line = PlayEntry(b.Magazine, b.Pack.Entries[b.Disk[b.DiskAt]], false);
        if (line.empty()) return "music disk: " + std::to_string(b.Disk.size()) + " modules in turn";
        // With music off the other modules would fail the same way, so they are not read.
        if (line.ends_with("music is off")) break;
    }
    b.Disk.clear();
    return "music is off, or none of the modules can be played";
}

bool ListKey(TBrowser& b, TKey key) {
    if (key.Extended) return false;
    if (key.Code == 'm' || key.Code == 'M') {
        Message(*b.Magazine.Term, StartDisk(b));
        DrawTrackLine(b, true);
        return true;
    }
    if (key.Code == 's' || key.Code == 'S') {
        // The slideshow needs the whole screen and cannot run inside the bar's own hook, so the
        // key leaves a flag and asks the bar to return.
        b.SlideshowAsked = true;
        b.Bar.TakeEnds = true;
        return true;
    }
    return false;
}

// Every piece in turn at the art speed, round again, until a key.
std::string Slideshow(TBrowser& b) {
    const TArtPack& pack = b.Pack;
    std::vector<std::size_t> pieces;
    for (std::size_t i = 0; i < pack.Entries.size(); ++i)
        if (pack.Entries[i].Drawable) pieces.push_back(i);
    std::size_t unread = 0;  // pieces in a row that could not be read again
    // unread counts failures in a row, so a full lap without a readable piece ends the loop. With
    // no drawable piece the test fails at once, and the modulo by zero is never reached.
    for (std::size_t k = 0; unread < pieces.size(); k = (k + 1) % pieces.size()) {
        const TArtEntry& e = pack.Entries[pieces[k]];
        std::string bytes, problem;
        if (!ReadArtEntry(e, bytes, problem)) {
            ++unread;
            continue;
        }
        unread = 0;
        if (!ShowSlide(*b.Magazine.Term, e.Name, bytes, b.Magazine.ArtSpeed, SlideCaption(e.Sauce, e.Name), SlideHoldMs,
                       [&b] { AdvanceDisk(b); }))
            return {};
    }
    return "the pieces cannot be read again";
}

// Draws or plays the entry; the line for the browser's screen when it
// cannot.
std::string Open(TBrowser& b, const TArtEntry& e) {
    if (e.Module) {
        // A module picked by hand ends the music disk, so that AdvanceDisk does not later replace
        // it; it loops instead.
        b.Disk.clear();
        return PlayEntry(b.Magazine, e, true);
    }
    if (!e.Drawable) return e.Name + ": " + (e.Problem.empty() ? "not text art: not drawn" : e.Problem);
    std::string bytes, problem;
    if (!ReadArtEntry(e, bytes, problem)) return e.Name + ": " + problem;
    ShowArtPiece(*b.Magazine.Term, e.Name, bytes, b.Magazine.ArtSpeed, [&b] { AdvanceDisk(b); });
    return {};
}

}  // namespace

TText BrowserRow(const TArtEntry& e) {
    std::string title = e.Sauce.Title;
    // This comes before the test for drawable pieces, which would otherwise give an untitled
    // module "(not drawn)". A title from the record wins over both.
    if (e.Module && title.empty()) title = "(music)";
    if (!e.Drawable && title.empty()) title = e.Problem.empty() ? "(not drawn)" : "(" + e.Problem + ")";
    const std::string rows = e.Drawable ? std::to_string(e.Rows) : "-";
    return PathColumn(e.Name, FileWidth) + " " + Column(title, TitleWidth) + " " + Column(e.Sauce.Author, NameWidth) +
           " " + Column(e.Sauce.Group, NameWidth) + " " + PadLeft(TText(rows.substr(0, 4)), 4, ' ');
}

// For "--issue a b pic.ans", with b a folder and pic.ans an existing file, a and b are skipped and
// pic.ans goes on to the checks below.
std::vector<std::string> PackArguments(int argc, char** argv) {
    std::vector<std::string> args;
    bool issueFolders = false;  // among the folders after "--issue DIR"
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The folders after "--issue" and the one after "--check" are
        // issues, not art to browse, the numbers of the served limits are
        // no files, and the place after "--open" is one of the issue's.
        const TText lower = LowerStr(TText(a));
        if (issueFolders) {
            const TIssueArgument kind = IssueArgumentKind(a);
            if (kind == TIssueArgument::Folder) continue;
            // An art file keeps the folder mode on, so a folder after it still belongs to the
            // issue; a switch ends the mode and is then handled below.
            issueFolders = kind == TIssueArgument::ArtFile;
        }
        if (lower == TText("--issue")) {
            // The argument right after "--issue" is skipped without a look at the disk, unless it
            // starts with "--".
            if (i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--")) ++i;
            issueFolders = true;
            continue;
        }
        if (lower == TText("--check") || lower == TText("--idle") ||
            lower == TText("--ssh-per-address") || lower == TText("--open")) {
            ++i;
            continue;
        }
        if (a.starts_with("-") || lower == TText("help") || !IsPackArgument(a)) continue;
        args.push_back(a);
    }
    return args;
}

// Only the comparison with switches ignores case; stat gets the path as typed. It follows links,
// so a link to a regular file counts as an art file.
TIssueArgument IssueArgumentKind(const std::string& arg) {
    const std::string lower = LowerStr(TText(arg)).Str();
    if (lower.starts_with("-") || lower == "help" || lower == "/h") return TIssueArgument::Switch;
    struct stat st {};
    return stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TIssueArgument::ArtFile : TIssueArgument::Folder;
}

void RunArtBrowser(TMagazine& m, const std::vector<std::string>& args) {
    const TArtPack pack = OpenArtPack(args);
    TBar bar;
    // The hooks below hold this object by reference and it refers to pack and bar, so all three
    // stay in this function until the bar is done.
    TBrowser browser{m, pack, bar, {}, 0, TText(), false};
    bar.HiColor = "|15|17";
    bar.LoColor = "|07|16";
    bar.WaveAttrLow = bar.WaveAttrHigh = 0x1f;
    bar.OnTake = [&browser](TKey key) { return ListKey(browser, key); };
    bar.OnIdle = [&browser] { ListIdle(browser); };
    for (const TArtEntry& e : pack.Entries) bar.Add(BrowserRow(e).Str());
    std::string message = pack.Entries.empty() ? "nothing to show: Esc leaves" : "";
    for (;;) {
        const std::uint8_t top = DrawFrame(*m.Term, pack);
        DrawTrackLine(browser, true);
        if (!message.empty()) Message(*m.Term, message);
        // The bar is not run without rows; other keys are read and dropped until Escape.
        if (pack.Entries.empty()) {
            while (ConReadKey(*m.Term) != KeyEscape) {}
            return;
        }
        const std::uint8_t rows = static_cast<std::uint8_t>(std::max(1, ListLastRow - top + 1));
        // Passing bar.Current back in returns the reader to the row just opened.
        const std::int32_t r = bar.Run(*m.Term, ListX, top, ListWidth, rows, bar.Current);
        if (r == BarEscape) return;
        if (r == BarTaken && browser.SlideshowAsked) {
            browser.SlideshowAsked = false;
            message = Slideshow(browser);
            continue;
        }
        // A row number opens that entry; a negative result that got this far only clears the old
        // message.
        message = r >= 0 ? Open(browser, pack.Entries[static_cast<std::size_t>(r)]) : std::string();
    }
}
