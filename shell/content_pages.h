// The reading side of the issue: its text pages, its content menus and the
// article page with its header fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/issue_manifest.h"
#include "engine/resource_store.h"
#include "shell/magazine.h"
#include "shell/menu_list.h"
#include "shell/reader_place.h"
#include "term/canvas.h"
#include "text/text_value.h"

class TTextViewer;

// The text viewer on the file, in the window from (x, y), width columns
// wide (scroll bar included), over rows y to y + height.
void ShowTextFile(TMagazine& m, const TText& path, std::uint8_t x, std::uint8_t y, std::uint8_t width,
                  std::uint8_t height);

// An art screen (at once when instant, else at ArtSpeed), then its text in
// the page's window, opened where the reader left it; both files are
// deleted when the page closes.
void TextPage(TMagazine& m, const TTextPage& page, bool instant = false);

// Runs the content menu at.Menu, from the article at.MenuEntry when
// at.InArticle, until its last entry, the way back, is chosen; at follows
// the reader; its list gets the keys of its owner. Its screen file stays
// until shutdown.
void ContentMenu(TMagazine& m, TReaderPlace& at, const TMenuKeys& keys);
// The file in the working directory that holds the menu's screen.
TText ContentMenuFile(const TContentMenu& menu);

// The header art (resource header) with title, author and category filled
// in, then the text resource name in the window the header marks, opened
// where the reader left it; both come from store. The result is +1 or -1
// when the reader asked for the next or the previous text of the menu
// ("]", "["), else 0.
std::int32_t ArticlePage(TMagazine& m, const TResourceStore& store, const TText& header, const TText& name,
                         const TText& title, const TText& author, const TText& category);

// Rebuilds the magazine's HeaderFields from the screen buffer: each run of
// marker cells, which may go on from column 80 into the next row, becomes a
// field, and its cells are overwritten with blank in the field's colour.
void FindHeaderFields(TMagazine& m, unsigned char marker, unsigned char blank);

// Writes text into field index; a field wider than one cell gets the text
// cut or padded to its width. An index the header does not have is skipped.
void WriteHeaderField(const TMagazine& m, std::size_t index, const TText& text);

// The two above on any canvas with the header art drawn on it: the fields
// found there, and a text written into one of them.
std::vector<THeaderField> FindHeaderFieldsOn(TCanvas& canvas, unsigned char marker, unsigned char blank);
void WriteHeaderFieldOn(TCanvas& canvas, const std::vector<THeaderField>& fields, std::size_t index, const TText& text);
// What the article page does to its header art once drawn: the fields
// found, and the title, author and category written into them.
std::vector<THeaderField> FillHeaderFields(TCanvas& canvas, const TText& title, const TText& author,
                                           const TText& category);

// A viewer's window: top-left cell, width with the scroll bar, and height,
// the rows below the first.
struct TViewerWindow {
    std::uint8_t X, Y, Width, Height;
};
// The window of a text page, and of an article under the header whose
// fields are given (a default one below the heading when it marks none).
TViewerWindow PageViewerWindow(const TTextWindow& window);
TViewerWindow ArticleViewerWindow(const std::vector<THeaderField>& fields);
// The colours and the window every page's viewer is given.
void SetUpPageViewer(TTextViewer& viewer, const TViewerWindow& window);
