#include "app/content_pages.h"

#include "app/issue.h"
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

// The text window used when a header marks none: below a six-row heading, with a
// row to spare at the bottom.
constexpr std::uint8_t DefaultWinX = 1;
constexpr std::uint8_t DefaultWinY = 7;
constexpr std::uint8_t DefaultWinWidth = 79;
constexpr std::uint8_t DefaultWinHeight = 15;

void SetUpContentBar(TBar& bar, const TContentMenu& menu) {
    for (const TContentEntry& e : menu.Entries) bar.Add(e.Text.Str());
    bar.Add(menu.BackText.Str());
    SetUpMenuBar(bar, ArtSuffix.Empty() ? menu.Ansi : menu.Ascii);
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
    viewer.Load(path);
    viewer.Run();
}

void TextPage(const TTextPage& page) {
    const TText art = TempDir() + TText(page.Screen.Name) + TText(".ans");
    const TText body = TempDir() + TText(page.Id) + TText(".txt");
    WriteResource(ScreenName(page.Screen.Name), art);
    WriteResource(TText(page.Text.Name), body);
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(art, ArtSpeed);
    ShowTextFile(body, page.Window.X, page.Window.Y, page.Window.Width, page.Window.Height);
    DeleteWorkFile(art);
    DeleteWorkFile(body);
}

TText ContentMenuFile(const TContentMenu& menu) { return TempDir() + TText(menu.Screen.Name) + TText(".ans"); }

// Every key that ends the list acts on the highlighted entry.
void ContentMenu(const TContentMenu& menu) {
    TBar bar;
    SetUpContentBar(bar, menu);
    CurrentScreen = ContentMenuFile(menu);
    WriteResource(ScreenName(menu.Screen.Name), CurrentScreen);
    for (;;) {
        Transition();
        ShowAnsiFile(CurrentScreen, SubmenuScreenSpeed);
        bar.Run(menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
        const auto index = static_cast<std::size_t>(bar.Current);
        if (index >= menu.Entries.size()) break;
        const TContentEntry& e = menu.Entries[index];
        ArticlePage(IssueStore(), ScreenName(menu.Header.Name), TText(e.File.Name), e.Title, e.Author, e.Category);
    }
}

void ArticlePage(const TResourceStore& store, const TText& header, const TText& name, const TText& title,
                 const TText& author, const TText& category) {
    const TText text = TempDir() + name + TText(".txt");
    const TText headerFile = TempDir() + name + TText("_hdr.ans");
    WriteResource(store, name, text);
    WriteResource(store, header, headerFile);
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(headerFile, HeaderScreenSpeed);
    FindHeaderFields('!', ' ');
    WriteHeaderField(TitleField, title);
    WriteHeaderField(AuthorField, author);
    WriteHeaderField(CategoryField, category);
    ShowArticleText(text);
    DeleteWorkFile(text);
    DeleteWorkFile(headerFile);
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
