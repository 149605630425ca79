/*
 * Builds the pictures of an issue by running the real viewer and list code on terminals that write
 * nothing, then copying the cells they leave. ProofImages walks the issue in reading order and
 * hands each screen, menu and text to one TSheetBuilder, which looks the files up in the folder,
 * draws them and collects the results. The builder carries state from call to call: Lines has to
 * be set before each addition, since every picture copies it, and the sets of screens shown and
 * names taken span the whole sheet. ScreenFileImages needs no manifest and replays the screen
 * files directly.
 */
#include "proof/proof_pages.h"

#include <functional>
#include <memory>
#include <set>

#include "engine/issue_check.h"
#include "shell/menu_list.h"
#include "shell/music.h"
#include "term/console.h"
#include "term/cp437.h"
#include "term/keys.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"
#include "widgets/text_viewer.h"

namespace {

// Counts the stem alone: a "~2" that tells two pictures apart and the ".png" come on top of it.
constexpr std::size_t StemLimit = 80;

// The text viewer and the lists draw for a picture on a terminal of their
// own: its screen writes nothing and starts with the picture's art, and the
// picture is read from its cells.
class TPageTerminal {
public:
    // The screen has to be set before the art goes in, because the art is copied into the object
    // Term then owns. The cast assigns the canvas part only and leaves the rest of the TOutput as
    // it was built.
    explicit TPageTerminal(const TCanvas& art) {
        Term.SetScreen(std::make_unique<TOutput>(false, AnsiTermCaps()));
        static_cast<TCanvas&>(*Term.Screen) = art;
    }

    const TCanvas& Shown() const { return *Term.Screen; }

    TTerminal Term;
};

// Entry labels are CP437 bytes while captions go into a UTF-8 page, so each byte is converted by
// itself and may grow to as many as Cp437Utf8Max bytes.
std::string Utf8(const TText& text) {
    std::string s;
    for (const unsigned char c : text) {
        std::uint8_t bytes[Cp437Utf8Max];
        s.append(reinterpret_cast<const char*>(bytes), Cp437ToUtf8Char(c, bytes));
    }
    return s;
}

// A menu's list as it opens over its screen: the entries, the first one
// highlighted.
struct TMenuList {
    std::vector<std::string> Items;
    TListPlace Place;
    // Both colour sets are borrowed from the issue, and DrawList dereferences the one it picks, so
    // they must be set before drawing.
    const TMenuColours* Ansi = nullptr;
    const TMenuColours* Ascii = nullptr;
};

// Constructing the TBarRun is what draws the list; no key is ever fed to it. The bar and the run
// end here, and only the cells on t are kept.
void DrawList(TTerminal& t, const TMenuList& list, bool ascii) {
    TBar bar;
    for (const std::string& item : list.Items) bar.Add(item);
    SetUpMenuBar(bar, ascii ? *list.Ascii : *list.Ansi, {});
    const TBarRun run(t, bar, list.Place.X, list.Place.Y, list.Place.Width, list.Place.Rows, 0);
}

// How a screen is drawn for its picture: its art (a file of the folder),
// in the plain-ASCII variant or not.
using TDraw = std::function<TCanvas(const TFolderFile& art, bool ascii)>;

// The variant flag can be ignored because the file handed in is already the one for that variant.
TCanvas ArtAlone(const TFolderFile& art, bool) { return ReplayArt(art.Bytes); }

// Collects the pictures, each under a file name of its own.
class TSheetBuilder {
public:
    TSheetBuilder(const TIssue& issue, const TIssueFolder& folder) : Issue(issue), Folder(folder) {}

    // A screen, and its plain-ASCII variant where the issue offers one;
    // each screen once, however many places show it.
    void Screen(const std::string& group, const std::string& name, const TDraw& draw = ArtAlone,
                const std::string& title = "") {
        // The name chooses the file and the flag tells draw which colours to use, so a screen
        // "main" with a variant is drawn from "main" with false and from "main_asc" with true.
        Art(group, name, name + title, draw, false);
        if (HasAsciiVariant(Issue, name)) Art(group, name + "_asc", name + title + ", plain ASCII", draw, true);
    }

    // A menu's screen with its list over it.
    void MenuScreen(const std::string& group, const std::string& name, const TMenuList& list) {
        // Capturing list by reference is sound because Screen calls the function before it returns
        // and does not keep it.
        Screen(
            group, name,
            [&](const TFolderFile& art, bool ascii) {
                TPageTerminal screen(ReplayArt(art.Bytes));
                DrawList(screen.Term, list, ascii);
                return screen.Shown();
            },
            ", with its list");
    }

    // The track menu as it opens over the main menu: the box, its keys, the
    // list of tracks and the line of track 1 just started.
    void TrackMenu(const TMenuList& mainList, TModuleMeasure measure) {
        const TTrackMenu& menu = Issue.TrackMenu;
        TMenuList tracks{{}, menu.List, &menu.Colours, &menu.Colours};
        // -1 stands for a length not known: the track's file is not in the folder, or no measure
        // function was given.
        std::int32_t firstLength = -1;
        for (const TTrack& t : menu.Tracks) {
            const TFolderFile* f = Folder.Find(t.File.Name);
            const std::int32_t ms = f != nullptr && measure != nullptr ? measure(f->Bytes.data(), f->Bytes.size()) : -1;
            if (tracks.Items.empty()) firstLength = ms;
            tracks.Items.push_back(TrackText(t.Title, f != nullptr ? f->Bytes.size() : 0, ms).Str());
        }
        // The closing entry comes last, so the list has one entry even when the issue has no
        // tracks.
        tracks.Items.push_back(menu.CloseText.Str());
        TNowPlaying now;
        if (!menu.Tracks.empty())
            now = {TNowPlaying::TState::Playing, menu.Tracks[0].Title, 0, firstLength, 100, true, TPlayMode::Repeat};
        Screen(
            "Track menu", menu.Box.Name,
            [&](const TFolderFile& box, bool ascii) {
                const std::string mainName = Issue.MainMenu.Screen.Name;
                // The two screens may differ in having a variant. If only the box has one, the
                // main menu's ANSI art lies beneath it, though its list still takes the
                // plain-ASCII colours.
                const bool mainAscii = ascii && HasAsciiVariant(Issue, mainName);
                TPageTerminal screen(Drawn(mainName + (mainAscii ? "_asc" : "")));
                DrawList(screen.Term, mainList, ascii);
                // The order is that of the layers: the box must cover the main menu's list, and
                // the tracks must come after the box or its art would overwrite them.
                DrawTrackBoxArt(screen.Term, box.Bytes, menu, false);
                DrawList(screen.Term, tracks, ascii);
                // The line goes on the row just below the list: with Y 8 and 10 rows, the list
                // takes rows 8 to 17 and this one 18. Padding to the list's width clears what the
                // box had there.
                ConWriteAt(screen.Term, menu.List.X, static_cast<std::uint8_t>(menu.List.Y + menu.List.Rows),
                           menu.PlayingAttr, PadRight(NowPlayingText(now), menu.List.Width, ' '));
                return screen.Shown();
            },
            ", over the main menu");
    }

    // A screen with a text in a window over it, a picture for each page,
    // or for the first one alone.
    void TextPages(const std::string& group, const std::string& stem, const std::string& title, TCanvas art,
                   const std::vector<std::string>& sources, const std::string& text, const TViewerWindow& window,
                   bool firstAlone = false) {
        // A text that is not in the folder is shown as an empty one, so the art still gets a
        // picture, but no file is added to its sources.
        const TFolderFile* file = Folder.Find(text);
        const std::string bytes = file != nullptr ? file->Bytes : std::string();
        std::vector<std::int32_t> tops;
        std::vector<TCanvas> pages = ViewerPages(art, bytes, window, tops);
        // There is always a first page to keep, as ViewerPages starts with the opening screen.
        // tops is left whole, so the caption still says "page 1 of 5" when the other four are
        // dropped.
        if (firstAlone) pages.resize(1);
        const std::size_t lines = ViewerLines(bytes).size();
        std::vector<std::string> shown = sources;
        if (file != nullptr) shown.push_back(file->FileName);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            TProofImage image;
            image.Group = group;
            image.Title =
                title +
                (tops.size() > 1 ? ", page " + std::to_string(i + 1) + " of " + std::to_string(tops.size()) : "");
            image.File = Name(stem + "-" + std::to_string(i + 1));
            image.Sources = shown;
            image.ManifestLines = Lines;
            // An empty text leaves both line numbers at 0, which PictureOfFault reads as a picture
            // without text.
            if (lines > 0) {
                image.FirstLine = static_cast<std::size_t>(tops[i]) + 1;
                image.LastLine = std::min(lines, image.FirstLine + window.Height);
            }
            image.Canvas = pages[i];
            image.Bit7 = TBit7::BrightOrPlain;
            Images.push_back(std::move(image));
        }
    }

    // The art of a resource as the art display leaves it on a cleared screen.
    TCanvas Drawn(const std::string& name) const {
        const TFolderFile* file = Folder.Find(name);
        return ReplayArt(file != nullptr ? std::string_view(file->Bytes) : std::string_view());
    }

    std::string FileName(const std::string& name) const {
        const TFolderFile* file = Folder.Find(name);
        return file != nullptr ? file->FileName : name;
    }

    // In the order added, which is also the order on the page; where several pictures match a
    // fault equally, the earlier one is linked.
    std::vector<TProofImage> Images;
    // The manifest lines of the pictures added next.
    std::vector<std::size_t> Lines;

private:
    void Art(const std::string& group, const std::string& name, const std::string& title, const TDraw& draw,
             bool ascii) {
        const TFolderFile* file = Folder.Find(name);
        // A missing file gives no picture and is not marked as shown. A screen used in several
        // places keeps the group, caption and manifest lines of the first place that added it.
        if (file == nullptr || !Shown.insert(file->Name).second) return;
        TProofImage image;
        image.Group = group;
        image.Title = title;
        image.File = Name(name);
        image.Sources = {file->FileName};
        image.ManifestLines = Lines;
        image.Canvas = draw(*file, ascii);
        Images.push_back(std::move(image));
    }

    // A file name no other picture has.
    std::string Name(const std::string& stem) {
        const std::string safe = SafeStem(stem);
        std::string name = safe + ".png";
        // The insertion both tests and reserves the name. Different stems can turn out alike:
        // "a.b" and "a b" both become "a_b", giving "a_b.png" and "a_b~2.png". SafeStem never
        // yields "~", so a numbered name cannot equal another stem's plain one.
        for (int n = 2; !Names.insert(name).second; ++n) name = safe + "~" + std::to_string(n) + ".png";
        return name;
    }

    const TIssue& Issue;
    const TIssueFolder& Folder;
    std::set<std::string> Shown;
    std::set<std::string> Names;
};

}  // namespace

std::vector<std::string> ViewerLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each line end closes a line, even an empty one: "a", CR LF, LF, "b" gives "a", "" and
        // "b".
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line;
        // start is set after this step for the same reason.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<TCanvas> ViewerPages(const TCanvas& art, std::string_view text, const TViewerWindow& window,
                                 std::vector<std::int32_t>& tops) {
    TPageTerminal screen(art);
    TTextViewer viewer;
    SetUpPageViewer(viewer, window);
    // The lines must be in place before the run is made, since its opening screen is taken as the
    // first page.
    viewer.Lines = TTextLines(ViewerLines(text));
    TViewerRun run(screen.Term, viewer);
    std::vector<TCanvas> pages{screen.Shown()};
    tops = {viewer.TopLine};
    while (!run.Done) {
        const std::int32_t top = viewer.TopLine;
        run.Step(TKey::Ext(KeyPgDn));
        // At the end of the text PgDn no longer moves the top line; without this test the last
        // page would be added again and again. pages and tops grow together, so one index serves
        // both.
        if (viewer.TopLine == top) break;
        pages.push_back(screen.Shown());
        tops.push_back(viewer.TopLine);
    }
    return pages;
}

std::vector<TProofImage> ProofImages(const TIssue& issue, const TIssueFolder& folder, TModuleMeasure measure) {
    TSheetBuilder sheet(issue, folder);
    sheet.Lines = {issue.Logo.Line};
    sheet.Screen("Start-up and help", issue.Logo.Name);
    sheet.Lines = {issue.Help.Line};
    sheet.Screen("Start-up and help", issue.Help.Name);
    const TMainMenu& main = issue.MainMenu;
    // The track menu is drawn over this same list, so its entries must be filled in before
    // TrackMenu is called.
    TMenuList mainList{{}, main.List, &main.Ansi, &main.Ascii};
    sheet.Lines = {main.Screen.Line};
    for (const TMainEntry& e : main.Entries) {
        mainList.Items.push_back(e.Text.Str());
        sheet.Lines.push_back(e.TextAt.Line);
    }
    sheet.MenuScreen("Main menu", main.Screen.Name, mainList);
    sheet.Lines = {issue.TrackMenu.Box.Line, issue.TrackMenu.CloseAt.Line};
    for (const TTrack& t : issue.TrackMenu.Tracks) sheet.Lines.push_back(t.File.Line);
    sheet.TrackMenu(mainList, measure);
    // Every page of a text under the ANSI art, and its first one under the
    // plain-ASCII art where the screen has it.
    for (const TTextPage& page : issue.Pages) {
        const std::string group = "Page " + page.Id;
        sheet.Lines = {page.Screen.Line};
        sheet.Screen(group, page.Screen.Name);
        // The lines change between the two additions so that a fault in the screen's value leads
        // to the bare art and one in the text's value to the text's first page.
        sheet.Lines = {page.Text.Line};
        for (const bool ascii : {false, true}) {
            if (ascii && !HasAsciiVariant(issue, page.Screen.Name)) continue;
            const std::string art = page.Screen.Name + (ascii ? "_asc" : "");
            sheet.TextPages(group, "page-" + page.Id + (ascii ? "-asc" : ""), page.Id + (ascii ? ", plain ASCII" : ""),
                            sheet.Drawn(art), {sheet.FileName(art)}, page.Text.Name, PageViewerWindow(page.Window),
                            ascii);
        }
    }
    for (const TContentMenu& menu : issue.Menus) {
        const std::string group = "Menu " + menu.Id;
        TMenuList list{{}, menu.List, &menu.Ansi, &menu.Ascii};
        sheet.Lines = {menu.Screen.Line, menu.BackAt.Line};
        for (const TContentEntry& e : menu.Entries) {
            list.Items.push_back(e.Text.Str());
            sheet.Lines.push_back(e.TextAt.Line);
        }
        list.Items.push_back(menu.BackText.Str());
        sheet.MenuScreen(group, menu.Screen.Name, list);
        sheet.Lines = {menu.Header.Line};
        sheet.Screen(group, menu.Header.Name);
        for (const TContentEntry& e : menu.Entries) {
            sheet.Lines = {e.File.Line};
            for (const bool ascii : {false, true}) {
                if (ascii && !HasAsciiVariant(issue, menu.Header.Name)) continue;
                const std::string art = menu.Header.Name + (ascii ? "_asc" : "");
                // Replayed afresh for every entry and variant before FillHeaderFields takes it, so
                // that nothing of one article's header reaches the next. The fields returned
                // decide the window the text is shown in.
                TCanvas header = sheet.Drawn(art);
                const std::vector<THeaderField> fields = FillHeaderFields(header, e.Title, e.Author, e.Category);
                sheet.TextPages(group, "menu-" + menu.Id + "-" + e.File.Name + (ascii ? "-asc" : ""),
                                Utf8(e.Text) + (ascii ? ", plain ASCII" : ""), header, {sheet.FileName(art)},
                                e.File.Name, ArticleViewerWindow(fields), ascii);
            }
        }
    }
    // Images is a member, so a plain return would copy every canvas.
    return std::move(sheet.Images);
}

std::vector<TProofImage> ScreenFileImages(const TIssueFolder& folder) {
    std::vector<TProofImage> images;
    for (const TFolderFile& f : folder.Files) {
        const std::string_view name = f.FileName;
        // The test is on the real file name and minds case: "LOGO.ANS" is passed over.
        if (!name.ends_with(".ans") && !name.ends_with(".asc")) continue;
        TProofImage image;
        image.Group = "Screens in the folder";
        image.Title = f.FileName;
        image.File = SafeStem(f.Name) + ".png";
        image.Sources = {f.FileName};
        image.Canvas = ReplayArt(f.Bytes);
        images.push_back(std::move(image));
    }
    return images;
}

std::string SafeStem(std::string_view name) {
    std::string stem;
    // The cut comes before the mapping, and each byte gives one character, so the limit holds for
    // the result: "Intro 2.ANS" becomes "intro_2_ans". With "/" and "." replaced, the name meets
    // what TOutFolder::Write requires.
    for (const char c : name.substr(0, StemLimit)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        const bool plain =
            (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_' || lower == '-';
        stem += plain ? lower : '_';
    }
    return stem.empty() ? "_" : stem;
}
