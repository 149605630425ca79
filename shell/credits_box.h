// The credits box: what a piece's description record says (title, artist,
// group, date, size, colours, font, comments, or why there is nothing to
// show), framed as rows of cells that a view paints over a finished picture.
#pragma once

#include <string>
#include <vector>

#include "render/sauce.h"
#include "term/screen_output.h"
#include "term/terminal.h"
#include "text/text_value.h"

// formatLine, when not empty, says what the file is beyond its record (its
// format and its own font) and follows the size line.
std::vector<std::string> CreditsLines(const TSauce& sauce, const std::string& name,
                                      const std::string& formatLine = std::string());

struct TCellBox {
    int Cols = 0;
    int Rows = 0;
    std::vector<TCharInfo> Cells;  // Rows rows of Cols cells
};

// The lines in a frame at most maxCols wide; longer lines are cut.
TCellBox CreditsBox(const std::vector<std::string>& lines, int maxCols);

// The magazine's info key: the credits of the art file now on screen over
// the screen, until a key, then the screen as it was.
void ShowScreenCredits(TTerminal& t, const TText& artFile);
