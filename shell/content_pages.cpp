/*
 * Text and article pages put their art and text resources into work files, draw the art, run a
 * text viewer over it and then delete the files. ContentMenu loops between its list and
 * ArticlePage and keeps the reader's position in the TReaderPlace it is given, so that a TReopen
 * thrown from inside can unwind without losing it. ArticlePage has to draw its header first,
 * because the fields and the text window are found by scanning the drawn screen for marker cells.
 * These paths meet in ViewText, which keeps the reading place in the magazine.
 */
#include "shell/content_pages.h"

#include <algorithm>

#include "shell/menu_list.h"
#include "shell/page_title.h"
#include "shell/reading_places.h"
#include "shell/transition.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"
#include "widgets/text_viewer.h"

namespace {

// The instant paths pass 0 in place of such a speed, which draws at once.
constexpr std::int32_t SubmenuScreenSpeed = 500;
constexpr std::int32_t HeaderScreenSpeed = 1000;

// Fields are numbered as the scan meets them, row by row and left to right, so header art has to
// carry its markers in this order; an extra marker among them shifts the ones after it.
enum TFieldRole : std::size_t { TitleField, AuthorField, CategoryField, WindowTopLeft, WindowBottomRight };

// The text window used when a header marks none: below a six-row heading, with a
// row to spare at the bottom.
constexpr std::uint8_t DefaultWinX = 1;
constexpr std::uint8_t DefaultWinY = 7;
constexpr std::uint8_t DefaultWinWidth = 79;
constexpr std::uint8_t DefaultWinHeight = 15;

// A text page's viewer: the colours of the issue's pages, the window, and
// the text opened where the reader left it (`place`: the text's name).
// Returns the viewer's Leave.
std::int32_t ViewText(TMagazine& m, const TText& path, const TViewerWindow& window, const std::string& place,
                      bool neighbours) {
    TTextViewer viewer;
    SetUpPageViewer(viewer, window);
    // The viewer works on the magazine's own search through these pointers, because the viewer
    // itself is gone when this function returns.
    viewer.KeptSearch = &m.KeptSearch;
    viewer.KeptSearchIsPattern = &m.KeptSearchIsPattern;
    viewer.NeighbourKeys = neighbours;
    viewer.SaveAllowed = !m.NoSave;
    viewer.Load(m.Copies.OpenForReading(path.Str()));
    // An empty place, as ShowTextFile passes, neither looks up a position nor stores one.
    if (!place.empty()) {
        const TReadingPlace at = m.ReadingPlaces.Find(place);
        viewer.TopLine = at.TopLine;
        viewer.LeftCol = at.LeftCol;
    }
    const auto remember = [&] {
        if (!place.empty()) m.ReadingPlaces.Remember(place, {viewer.TopLine, std::max(viewer.LeftCol, 0)});
    };
    try {
        viewer.Run(*m.Term);
    } catch (const TReopen&) {
        // The preview opens the text again where the reader is.
        remember();
        // ContentMenu catches the same exception further out to settle its own position, so it has
        // to travel on.
        throw;
    }
    remember();
    return viewer.Leave;
}

// The way back is added last, so its index equals Entries.size(); ContentMenu tells it from the
// texts by that.
void SetUpContentBar(TMagazine& m, TBar& bar, const TContentMenu& menu, const TMenuKeys& keys) {
    for (const TContentEntry& e : menu.Entries) bar.Add(e.Text.Str());
    bar.Add(menu.BackText.Str());
    SetUpMenuBar(bar, m.ArtSuffix.Empty() ? menu.Ansi : menu.Ascii, keys);
}

// The entry `step` texts on from `from`, round at either end.
std::size_t Neighbour(const TContentMenu& menu, std::size_t from, std::int32_t step) {
    // Adding count - 1 is one step back without an unsigned value going below zero: of 5 texts, 0
    // with step -1 gives (0 + 5 + 4) % 5 = 4, and 4 with step 1 gives 10 % 5 = 0. The menu must
    // have at least one entry.
    const std::size_t count = menu.Entries.size();
    return (from + count + (step > 0 ? 1 : count - 1)) % count;
}

}  // namespace

// A page window of 20 rows from row 4 becomes height 19, ending at row 23.
TViewerWindow PageViewerWindow(const TTextWindow& w) {
    // The viewer's height counts the rows below the window's first.
    return {w.X, w.Y, w.Width, static_cast<std::uint8_t>(w.Height - 1)};
}

TViewerWindow ArticleViewerWindow(const std::vector<THeaderField>& fields) {
    // Both corners are needed, so a header with four fields or fewer gets the default window,
    // columns 1 to 79 and rows 7 to 22.
    if (fields.size() <= WindowBottomRight) return {DefaultWinX, DefaultWinY, DefaultWinWidth, DefaultWinHeight};
    const THeaderField& from = fields[WindowTopLeft];
    const THeaderField& to = fields[WindowBottomRight];
    // The window runs from the top-left marker's column to the bottom-right one's.
    const auto width = static_cast<std::uint8_t>(to.X >= from.X ? to.X - from.X + 1 : 1);
    // In scan order the second corner is never above the first, though it may lie further left,
    // and then the width is 1. Corners at (5, 8) and (76, 22) give width 72 and height 14, rows 8
    // to 22.
    return {from.X, from.Y, width, static_cast<std::uint8_t>(to.Y - from.Y)};
}

void SetUpPageViewer(TTextViewer& viewer, const TViewerWindow& window) {
    viewer.TextFg = 7;
    viewer.TextBg = 16;
    viewer.ShowBar = true;
    viewer.BarFg = 7;
    viewer.BarBg = 0;
    viewer.WinX = window.X;
    viewer.WinY = window.Y;
    viewer.WinWidth = window.Width;
    viewer.WinHeight = window.Height;
}

void ShowTextFile(TMagazine& m, const TText& path, std::uint8_t x, std::uint8_t y, std::uint8_t width,
                  std::uint8_t height) {
    ViewText(m, path, {x, y, width, height}, {}, false);
}

void TextPage(TMagazine& m, const TTextPage& page, bool instant) {
    const TText art = TempDir() + TText(page.Screen.Name) + TText(".ans");
    const TText body = TempDir() + TText(page.Id) + TText(".txt");
    WriteResource(m.Copies, m.Store(), m.ScreenName(page.Screen.Name), art);
    WriteResource(m.Copies, m.Store(), TText(page.Text.Name), body);
    ShowPageTitle(m, page.Id);
    ConSetFore(*m.Term, 7);
    ConClear(*m.Term);
    ShowWrittenFile(*m.Term, m.Copies, art, instant ? 0 : m.ArtSpeed);
    // The place is kept under the text resource's name, as in ArticlePage, and not under the
    // page's id.
    ViewText(m, body, PageViewerWindow(page.Window), page.Text.Name, false);
    DeleteWorkFile(m.Copies, art);
    DeleteWorkFile(m.Copies, body);
}

TText ContentMenuFile(const TContentMenu& menu) { return TempDir() + TText(menu.Screen.Name) + TText(".ans"); }

// Every key that ends the list acts on the highlighted entry. From a text
// "]" and "[" open its neighbours straight away, and the list comes back on
// the last one read.
void ContentMenu(TMagazine& m, TReaderPlace& at, const TMenuKeys& keys) {
    const TContentMenu& menu = m.Issue.Menus[static_cast<std::size_t>(at.Menu)];
    TBar bar;
    SetUpContentBar(m, bar, menu, keys);
    bar.Current = at.MenuEntry;
    m.CurrentScreen = ContentMenuFile(menu);
    WriteResource(m.Copies, m.Store(), m.ScreenName(menu.Screen.Name), m.CurrentScreen);
    const TMenuOnShow shown(m, menu.Screen.Name, bar, menu.Ansi, menu.Ascii);
    try {
        for (;;) {
            // A reader coming back into an article skips the list and goes straight to the text at
            // MenuEntry.
            if (!at.InArticle) {
                ShowPageTitle(m, menu.Id);
                if (!at.Instant) Transition(*m.Term);
                ShowWrittenFile(*m.Term, m.Copies, m.CurrentScreen, at.Instant ? 0 : SubmenuScreenSpeed);
                at.Instant = false;
                bar.Run(*m.Term, menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
                at.MenuEntry = bar.Current;
                // With 4 texts the way back is entry 4, and MenuEntry keeps that value on leaving.
                if (static_cast<std::size_t>(at.MenuEntry) >= menu.Entries.size()) break;
                at.InArticle = true;
            }
            at.Instant = false;
            for (;;) {
                const TContentEntry& e = menu.Entries[static_cast<std::size_t>(at.MenuEntry)];
                const std::int32_t step = ArticlePage(m, m.Store(), m.ScreenName(menu.Header.Name), TText(e.File.Name),
                                                      e.Title, e.Author, e.Category);
                if (step == 0) break;
                // MenuEntry moves before the next text opens, so a TReopen out of that text leaves
                // it on the right one.
                at.MenuEntry = static_cast<std::int32_t>(Neighbour(menu, static_cast<std::size_t>(at.MenuEntry), step));
            }
            at.InArticle = false;
            bar.Current = at.MenuEntry;
        }
    } catch (const TReopen&) {
        // In the list the highlight may have moved since MenuEntry was last set, so it is taken
        // from the bar; in an article MenuEntry is already right and the bar may lag behind.
        if (!at.InArticle) at.MenuEntry = bar.Current;
        throw;
    }
}

std::int32_t ArticlePage(TMagazine& m, const TResourceStore& store, const TText& header, const TText& name,
                         const TText& title, const TText& author, const TText& category) {
    const TText text = TempDir() + name + TText(".txt");
    const TText headerFile = TempDir() + name + TText("_hdr.ans");
    WriteResource(m.Copies, store, name, text);
    WriteResource(m.Copies, store, header, headerFile);
    ShowPageTitle(m, title.Str());
    ConSetFore(*m.Term, 7);
    ConClear(*m.Term);
    ShowWrittenFile(*m.Term, m.Copies, headerFile, HeaderScreenSpeed);
    // The scan reads cells back from the screen, so the header must be drawn by now, and the
    // viewer's window below depends on the fields found.
    m.HeaderFields = FillHeaderFields(*m.Term->Screen, title, author, category);
    const std::int32_t step = ViewText(m, text, ArticleViewerWindow(m.HeaderFields), name.Str(), true);
    DeleteWorkFile(m.Copies, text);
    DeleteWorkFile(m.Copies, headerFile);
    return step;
}

void FindHeaderFields(TMagazine& m, unsigned char marker, unsigned char blank) {
    m.HeaderFields = FindHeaderFieldsOn(*m.Term->Screen, marker, blank);
}

void WriteHeaderField(const TMagazine& m, std::size_t index, const TText& text) {
    WriteHeaderFieldOn(*m.Term->Screen, m.HeaderFields, index, text);
}

std::vector<THeaderField> FindHeaderFieldsOn(TCanvas& canvas, unsigned char marker, unsigned char blank) {
    std::vector<THeaderField> fields;
    // Not reset at a row's start: a run reaching column 80 goes on in column 1 below.
    bool inRun = false;
    for (std::uint8_t y = 1; y <= 25; ++y) {
        for (std::uint8_t x = 1; x <= 80; ++x) {
            if (canvas.CellChar(x, y) != marker) {
                inRun = false;
                continue;
            }
            // Markers at columns 79 and 80 of row 3 and column 1 of row 4 make one field at (79,
            // 3) of width 3. inRun is true only once a field was added, so back() has one to
            // return.
            if (inRun)
                ++fields.back().Width;
            else
                fields.push_back(THeaderField{x, y, canvas.CellAttr(x, y), 1});
            inRun = true;
            // The whole run takes the colour of its first cell, whatever the others had.
            canvas.PutTextAt(x, y, fields.back().Attr, TText::Of(blank));
        }
    }
    return fields;
}

void WriteHeaderFieldOn(TCanvas& canvas, const std::vector<THeaderField>& fields, std::size_t index,
                        const TText& text) {
    if (index >= fields.size()) return;
    const THeaderField& f = fields[index];
    // A single-cell marker takes the whole text, running on over the art.
    canvas.PutTextAt(f.X, f.Y, f.Attr, f.Width == 1 ? text : PadRight(text, f.Width, ' '));
}

std::vector<THeaderField> FillHeaderFields(TCanvas& canvas, const TText& title, const TText& author,
                                           const TText& category) {
    // The fields are found before any is written, so a '!' in a title is not taken for a marker,
    // while one in the art is.
    std::vector<THeaderField> fields = FindHeaderFieldsOn(canvas, '!', ' ');
    WriteHeaderFieldOn(canvas, fields, TitleField, title);
    WriteHeaderFieldOn(canvas, fields, AuthorField, author);
    WriteHeaderFieldOn(canvas, fields, CategoryField, category);
    return fields;
}
