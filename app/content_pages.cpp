#include "app/content_pages.h"

#include "app/content_table.h"
#include "app/main_menu.h"
#include "app/program.h"
#include "app/resource_store.h"
#include "app/work_dir.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"
#include "widgets/text_viewer.h"

std::vector<THeaderField> HeaderFields;

namespace {

constexpr std::int32_t SubmenuScreenSpeed = 500;
constexpr std::int32_t HeaderScreenSpeed = 1000;

enum TFieldRole : std::size_t { TitleField, AuthorField, CategoryField, WindowTopLeft, WindowBottomRight };

// The text window of the issue's own headers, used when a header marks no window.
constexpr std::uint8_t DefaultWinX = 1;
constexpr std::uint8_t DefaultWinY = 7;
constexpr std::uint8_t DefaultWinWidth = 79;
constexpr std::uint8_t DefaultWinHeight = 15;

// The about and editorial pages: an art screen, then a text below its heading.
void TextPage(const char* screen, const char* text, const char* screenFile, const char* textFile) {
    const TText art = TempDir() + TText(screenFile);
    const TText body = TempDir() + TText(textFile);
    WriteResource(TText(screen) + ArtSuffix, art);
    WriteResource(text, body);
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(art, ArtSpeed);
    ShowTextFile(body, 1, 5, 80, 17);
    DeleteWorkFile(art);
    DeleteWorkFile(body);
}

void SetUpContentBar(TBar& bar, const TContentMenu& menu) {
    for (const TContentEntry& e : menu.Entries) bar.Add(e.Text);
    SetUpMenuBar(bar, ArtSuffix.Empty() ? menu.Ansi : menu.Ascii);
    bar.ArrowX = menu.ArrowX;
    bar.ArrowY = menu.ArrowY;
}

// Every key that ends the list acts on the highlighted entry.
void ContentMenu(const TContentMenu& menu) {
    TBar bar;
    SetUpContentBar(bar, menu);
    CurrentScreen = TempDir() + TText(menu.ScreenFile);
    WriteResource(TText(menu.Screen) + ArtSuffix, CurrentScreen);
    for (;;) {
        Transition();
        ShowAnsiFile(CurrentScreen, SubmenuScreenSpeed);
        bar.Run(18, 14, 44, 7, bar.Current);
        const TContentEntry& e = menu.Entries[static_cast<std::size_t>(bar.Current)];
        if (e.Resource == nullptr) break;
        ArticlePage(e.Resource, e.Title, e.Author, e.Category);
    }
}

void ShowArticleText(const TText& path) {
    if (HeaderFields.size() <= WindowBottomRight) {
        ShowTextFile(path, DefaultWinX, DefaultWinY, DefaultWinWidth, DefaultWinHeight);
        return;
    }
    const THeaderField& from = HeaderFields[WindowTopLeft];
    const THeaderField& to = HeaderFields[WindowBottomRight];
    // The window starts in column 1, so the bottom-right marker's column is its width.
    ShowTextFile(path, from.X, from.Y, to.X, static_cast<std::uint8_t>(to.Y - from.Y));
}

}  // namespace

void ShowTextFile(const TText& path, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height) {
    TTextViewer viewer;
    viewer.TextFg = 7;
    viewer.TextBg = 16;
    viewer.ShowBar = true;
    viewer.BarFg = 7;
    viewer.BarBg = 0;
    viewer.WinX = x;
    viewer.WinY = y;
    viewer.WinWidth = width;
    viewer.WinHeight = height;
    viewer.SavingOff = NoSave;
    viewer.Load(path);
    viewer.Run();
}

void AboutPage() { TextPage("about", "abouttxt", "about.ans", "about.txt"); }

void EditorialPage() { TextPage("edit", "editorial", "edit.ans", "editorial.txt"); }

void TutorsMenu() { ContentMenu(TutorsTable); }

void ArticlesMenu() { ContentMenu(ArticlesTable); }

void ArticlePage(const TText& name, const TText& title, const TText& author, const TText& category) {
    ArticlePage(BuiltinResources, name, title, author, category);
}

void ArticlePage(const TResourceStore& store, const TText& name, const TText& title, const TText& author,
                 const TText& category) {
    const TText text = TempDir() + name + TText(".txt");
    const TText header = TempDir() + name + TText("_hdr.ans");
    WriteResource(store, name, text);
    WriteResource(store, TText("article_hdr") + ArtSuffix, header);
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(header, HeaderScreenSpeed);
    FindHeaderFields('!', ' ');
    WriteHeaderField(TitleField, title);
    WriteHeaderField(AuthorField, author);
    WriteHeaderField(CategoryField, category);
    ShowArticleText(text);
    DeleteWorkFile(text);
    DeleteWorkFile(header);
}

void FindHeaderFields(unsigned char marker, unsigned char blank) {
    HeaderFields.clear();
    // Not reset at a row's start: a run reaching column 80 goes on in column 1 below.
    bool inRun = false;
    for (std::uint8_t y = 1; y <= 25; ++y) {
        for (std::uint8_t x = 1; x <= 80; ++x) {
            if (ConCharAt(x, y) != marker) {
                inRun = false;
                continue;
            }
            if (inRun)
                ++HeaderFields.back().Width;
            else
                HeaderFields.push_back(THeaderField{x, y, ConAttrAt(x, y), 1});
            inRun = true;
            ConWriteAt(x, y, HeaderFields.back().Attr, TText::Of(blank));
        }
    }
}

void WriteHeaderField(std::size_t index, const TText& text) {
    if (index >= HeaderFields.size()) return;
    const THeaderField& f = HeaderFields[index];
    // A single-cell marker takes the whole text, running on over the art.
    ConWriteAt(f.X, f.Y, f.Attr, f.Width == 1 ? text : PadRight(text, f.Width, ' '));
}
