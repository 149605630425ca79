// The view of one piece from outside the magazine: drawn at modem speed
// onto its own canvas (ANSI-like formats) or read into cells and uncovered
// cell by cell at the same speed (binary formats), and shown in the whole
// window, scrolling as a DOS
// terminal would while it draws; then scrolled with the arrows, PgUp, PgDn,
// Home and End, panned with Left and Right when it is wider than the
// window (centred when the window is wide enough), and its credits shown
// with "i". Escape or Enter goes back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/art_canvas.h"
#include "render/art_format.h"
#include "render/art_grid.h"
#include "render/sauce.h"
#include "term/keys.h"
#include "term/screen_output.h"
#include "term/terminal.h"

class TArtView {
public:
    TTerminal& Term;
    std::string Name;
    TSauce Sauce;
    TArtFormat Format = TArtFormat::Ansi;
    std::string CanvasArt;  // what the canvas is fed: the art, its codes as ANSI
    TArtCanvas Canvas;
    TArtGrid Grid;                // the cells of a binary format
    std::size_t GridShown = 0;    // of them, uncovered so far
    int ViewTop = 0;   // canvas row shown on the window's first row
    int ViewLeft = 0;  // canvas column shown in the window's first column, when it is narrower
    bool CreditsUp = false;
    bool Done = false;
    // A line over the window's last row (the slideshow's credits line).
    std::string Caption;
    // Any key stops the drawing, and stays to be read (the slideshow).
    bool AnyKeyStops = false;
    // Called at every pause of the drawing and every so often while the
    // view waits for a key (music that goes on to its next track).
    std::function<void()> Idle;

    TArtView(TTerminal& term, std::string name, std::string_view bytes);

    // Draws the art, speed byte positions between 6 ms pauses (0 or less:
    // none); the speed keys change it, Escape stops the drawing. Like the
    // art display it takes only those keys, while they come first.
    void Draw(std::int32_t& speed);
    // One key after the drawing.
    void Key(TKey key);
    // The window's picture, cols x rows cells row by row.
    void Fill(std::vector<TShownCell>& cells, int cols, int rows) const;

    bool UsesGrid() const { return IsGridFormat(Format); }
    bool Ice() const { return UsesGrid() ? Grid.Ice : Sauce.IceColours(); }
    int PieceWidth() const { return UsesGrid() ? Grid.Width : Canvas.Width; }
    int PieceRows() const { return UsesGrid() ? Grid.Rows : Canvas.Rows; }
    // The piece's cell at col, row as the terminal is to show it.
    TShownCell CellAt(int col, int row) const;
    // The line the credits box gives the format and the file's own font;
    // empty for ANSI.
    std::string FormatLine() const;

    int WindowRows() const;
    int WindowCols() const;
    int LastTop() const;
    int LastLeft() const;

private:
    void Follow();
    void DrawGrid(std::int32_t& speed);
    bool SpeedKeysStop(std::int32_t& speed);
};

// Draws the piece and runs its keys until the reader goes back. The speed
// is the reader's and keeps what the speed keys made of it; idle as above.
void ShowArtPiece(TTerminal& t, const std::string& name, std::string_view bytes, std::int32_t& speed,
                  const std::function<void()>& idle = {});

// One slide of a slideshow: the piece drawn at speed with caption on the
// last row, then kept for holdMs. False when a key ended it (the key is
// read and dropped).
bool ShowSlide(TTerminal& t, const std::string& name, std::string_view bytes, std::int32_t speed,
               const std::string& caption, int holdMs, const std::function<void()>& idle = {});

// The slideshow's line for a piece: its title, artist, group and date from
// its record, or its name where it has none.
std::string SlideCaption(const TSauce& sauce, const std::string& name);
