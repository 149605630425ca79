// The reading side of the issue: its text pages, its content menus and the
// article page with its header fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/issue_manifest.h"
#include "engine/resource_store.h"
#include "shell/menu_list.h"
#include "shell/reader_place.h"
#include "text/text_value.h"

// A placeholder field found on the article header screen.
struct THeaderField {
    std::uint8_t X;      // column of the first marker cell
    std::uint8_t Y;      // row
    std::uint8_t Attr;   // attribute of the first marker cell
    std::uint8_t Width;  // marker cells in the run, at least 1
};

// Fields of the last header shown, in screen order: title, author,
// category, then the text window's top-left and bottom-right markers.
extern std::vector<THeaderField> HeaderFields;

// The text viewer on the file, in the window from (x, y), width columns
// wide (scroll bar included), over rows y to y + height.
void ShowTextFile(const TText& path, std::uint8_t x, std::uint8_t y, std::uint8_t width, std::uint8_t height);

// An art screen (at once when instant, else at ArtSpeed), then its text in
// the page's window, opened where the reader left it; both files are
// deleted when the page closes.
void TextPage(const TTextPage& page, bool instant = false);

// Runs the content menu at.Menu, from the article at.MenuEntry when
// at.InArticle, until its last entry, the way back, is chosen; at follows
// the reader; its list gets the keys of its owner. Its screen file stays
// until shutdown.
void ContentMenu(TReaderPlace& at, const TMenuKeys& keys);
// The file in the working directory that holds the menu's screen.
TText ContentMenuFile(const TContentMenu& menu);

// The header art (resource header) with title, author and category filled
// in, then the text resource name in the window the header marks, opened
// where the reader left it; both come from store. The result is +1 or -1
// when the reader asked for the next or the previous text of the menu
// ("]", "["), else 0.
std::int32_t ArticlePage(const TResourceStore& store, const TText& header, const TText& name, const TText& title,
                         const TText& author, const TText& category);

// Rebuilds HeaderFields from the screen buffer: each run of marker cells,
// which may go on from column 80 into the next row, becomes a field, and its
// cells are overwritten with blank in the field's colour.
void FindHeaderFields(unsigned char marker, unsigned char blank);

// Writes text into field index; a field wider than one cell gets the text
// cut or padded to its width. An index the header does not have is skipped.
void WriteHeaderField(std::size_t index, const TText& text);
