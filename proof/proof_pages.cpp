#include "proof/proof_pages.h"

#include <memory>
#include <set>

#include "engine/issue_check.h"
#include "term/console.h"
#include "term/cp437.h"
#include "term/keys.h"
#include "widgets/text_viewer.h"

namespace {

constexpr std::size_t StemLimit = 80;

// The text viewer's pages are drawn on a terminal of their own: its screen
// writes nothing and starts with the page's art, and each page is read from
// its cells.
class TPageTerminal {
public:
    explicit TPageTerminal(const TCanvas& art) {
        Term.SetScreen(std::make_unique<TOutput>(false, AnsiTermCaps()));
        static_cast<TCanvas&>(*Term.Screen) = art;
    }

    const TCanvas& Shown() const { return *Term.Screen; }

    TTerminal Term;
};

std::string Utf8(const TText& text) {
    std::string s;
    for (const unsigned char c : text) {
        std::uint8_t bytes[Cp437Utf8Max];
        s.append(reinterpret_cast<const char*>(bytes), Cp437ToUtf8Char(c, bytes));
    }
    return s;
}

// Collects the pictures, each under a file name of its own.
class TSheetBuilder {
public:
    TSheetBuilder(const TIssue& issue, const TIssueFolder& folder) : Issue(issue), Folder(folder) {}

    // A screen, and its plain-ASCII variant where the issue offers one;
    // each screen once, however many places show it.
    void Screen(const std::string& group, const std::string& name) {
        Art(group, name, name);
        if (HasAsciiVariant(Issue, name)) Art(group, name + "_asc", name + ", plain ASCII");
    }

    // A screen with a text in a window over it, a picture for each page.
    void TextPages(const std::string& group, const std::string& stem, const std::string& title, TCanvas art,
                   const std::vector<std::string>& sources, const std::string& text, const TViewerWindow& window) {
        const TFolderFile* file = Folder.Find(text);
        const std::string bytes = file != nullptr ? file->Bytes : std::string();
        std::vector<std::int32_t> tops;
        const std::vector<TCanvas> pages = ViewerPages(art, bytes, window, tops);
        const std::size_t lines = ViewerLines(bytes).size();
        std::vector<std::string> shown = sources;
        if (file != nullptr) shown.push_back(file->FileName);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            TProofImage image;
            image.Group = group;
            image.Title = title + (pages.size() > 1 ? ", page " + std::to_string(i + 1) + " of " +
                                                          std::to_string(pages.size())
                                                    : "");
            image.File = Name(stem + "-" + std::to_string(i + 1));
            image.Sources = shown;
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

    std::vector<TProofImage> Images;

private:
    void Art(const std::string& group, const std::string& name, const std::string& title) {
        const TFolderFile* file = Folder.Find(name);
        if (file == nullptr || !Shown.insert(file->Name).second) return;
        TProofImage image;
        image.Group = group;
        image.Title = title;
        image.File = Name(name);
        image.Sources = {file->FileName};
        image.Canvas = ReplayArt(file->Bytes);
        Images.push_back(std::move(image));
    }

    // A file name no other picture has.
    std::string Name(const std::string& stem) {
        const std::string safe = SafeStem(stem);
        std::string name = safe + ".png";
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
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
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
    viewer.Lines = TTextLines(ViewerLines(text));
    TViewerRun run(screen.Term, viewer);
    std::vector<TCanvas> pages{screen.Shown()};
    tops = {viewer.TopLine};
    while (!run.Done) {
        const std::int32_t top = viewer.TopLine;
        run.Step(TKey::Ext(KeyPgDn));
        if (viewer.TopLine == top) break;
        pages.push_back(screen.Shown());
        tops.push_back(viewer.TopLine);
    }
    return pages;
}

std::vector<TProofImage> ProofImages(const TIssue& issue, const TIssueFolder& folder) {
    TSheetBuilder sheet(issue, folder);
    sheet.Screen("Start-up and help", issue.Logo.Name);
    sheet.Screen("Start-up and help", issue.Help.Name);
    sheet.Screen("Main menu", issue.MainMenu.Screen.Name);
    sheet.Screen("Track menu", issue.TrackMenu.Box.Name);
    for (const TTextPage& page : issue.Pages) {
        const std::string group = "Page " + page.Id;
        sheet.Screen(group, page.Screen.Name);
        sheet.TextPages(group, "page-" + page.Id, page.Id, sheet.Drawn(page.Screen.Name),
                        {sheet.FileName(page.Screen.Name)}, page.Text.Name, PageViewerWindow(page.Window));
    }
    for (const TContentMenu& menu : issue.Menus) {
        const std::string group = "Menu " + menu.Id;
        sheet.Screen(group, menu.Screen.Name);
        sheet.Screen(group, menu.Header.Name);
        for (const TContentEntry& e : menu.Entries) {
            TCanvas header = sheet.Drawn(menu.Header.Name);
            const std::vector<THeaderField> fields = FillHeaderFields(header, e.Title, e.Author, e.Category);
            sheet.TextPages(group, "menu-" + menu.Id + "-" + e.File.Name, Utf8(e.Text), header,
                            {sheet.FileName(menu.Header.Name)}, e.File.Name, ArticleViewerWindow(fields));
        }
    }
    return std::move(sheet.Images);
}

std::vector<TProofImage> ScreenFileImages(const TIssueFolder& folder) {
    std::vector<TProofImage> images;
    for (const TFolderFile& f : folder.Files) {
        const std::string_view name = f.FileName;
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
    for (const char c : name.substr(0, StemLimit)) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        const bool plain = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '_' || lower == '-';
        stem += plain ? lower : '_';
    }
    return stem.empty() ? "_" : stem;
}
