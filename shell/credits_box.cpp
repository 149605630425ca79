/*
 * Turns an art file's description record into lines of text, frames them as a grid of cells and
 * paints that grid in the middle of the screen until a key is pressed. CreditsLines chooses the
 * lines, CreditsBox lays them out without touching a terminal, and ShowScreenCredits joins the two
 * and puts the covered screen back. The first line is the heading by position alone, so
 * CreditsLines has to put the title or name there.
 */
#include "shell/credits_box.h"

#include <algorithm>

#include "render/art_pack.h"
#include "term/console.h"

namespace {

constexpr std::uint8_t FrameAttr = 0x1b;  // light cyan on blue
constexpr std::uint8_t TitleAttr = 0x1f;  // white on blue
constexpr std::uint8_t TextAttr = 0x17;   // grey on blue
constexpr std::size_t ScreenArtMax = 1u << 20;

// Each part brings its own separator only when something stands before it, as in "80 x 50, iCE
// colours"; with nothing known the result is empty and CreditsLines leaves the line out.
std::string SizeLine(const TSauce& s) {
    std::string line;
    if (s.Width() > 0 && s.Lines() > 0) line = std::to_string(s.Width()) + " x " + std::to_string(s.Lines());
    if (s.IceColours()) line += std::string(line.empty() ? "" : ", ") + "iCE colours";
    if (!s.FontName.empty()) line += std::string(line.empty() ? "" : ", ") + "font " + s.FontName;
    return line;
}

}  // namespace

std::vector<std::string> CreditsLines(const TSauce& s, const std::string& name, const std::string& formatLine) {
    std::vector<std::string> lines;
    if (!s.Present()) {
        lines.push_back(name);
        if (!formatLine.empty()) lines.push_back(formatLine);
        lines.push_back(s.State == TSauceState::Damaged ? "credits record: " + s.Problem : "no credits record");
        return lines;
    }
    lines.push_back(s.Title.empty() ? name : s.Title);
    std::string by;
    if (!s.Author.empty()) by = "by " + s.Author;
    // With an author this reads "by A of G"; a group alone stands without either word.
    if (!s.Group.empty()) by += (by.empty() ? "" : " of ") + s.Group;
    if (!by.empty()) lines.push_back(by);
    if (!s.Date.empty()) lines.push_back("date " + s.DateText());
    const std::string size = SizeLine(s);
    if (!size.empty()) lines.push_back(size);
    if (!formatLine.empty()) lines.push_back(formatLine);
    if (!s.Comments.empty()) lines.push_back("");
    for (const std::string& c : s.Comments) lines.push_back(c);
    // A record can be present and still have a problem, which is then told after its contents.
    if (!s.Problem.empty()) lines.push_back("record: " + s.Problem);
    return lines;
}

TCellBox CreditsBox(const std::vector<std::string>& lines, int maxCols) {
    std::size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    TCellBox box;
    // The 4 extra columns are the frame and one blank on each side: a longest line of 30 gives 34
    // columns, and one of 90 under a limit of 76 gives 76, with 72 characters kept. The floor of 6
    // wins over a smaller maxCols and keeps Cols - 4 below from going negative.
    box.Cols = std::max(6, std::min(maxCols, static_cast<int>(longest) + 4));
    box.Rows = static_cast<int>(lines.size()) + 2;
    box.Cells.assign(static_cast<std::size_t>(box.Cols) * box.Rows, TCharInfo{TextAttr, ' '});
    // Cells lie row by row, with col and row counted from 0.
    auto at = [&](int col, int row) -> TCharInfo& { return box.Cells[static_cast<std::size_t>(row) * box.Cols + col]; };
    for (int c = 1; c < box.Cols - 1; ++c) {
        at(c, 0) = TCharInfo{FrameAttr, 196};
        at(c, box.Rows - 1) = TCharInfo{FrameAttr, 196};
    }
    for (int r = 1; r < box.Rows - 1; ++r) {
        at(0, r) = TCharInfo{FrameAttr, 179};
        at(box.Cols - 1, r) = TCharInfo{FrameAttr, 179};
    }
    at(0, 0) = TCharInfo{FrameAttr, 218};
    at(box.Cols - 1, 0) = TCharInfo{FrameAttr, 191};
    at(0, box.Rows - 1) = TCharInfo{FrameAttr, 192};
    at(box.Cols - 1, box.Rows - 1) = TCharInfo{FrameAttr, 217};
    const std::size_t room = static_cast<std::size_t>(box.Cols - 4);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string l = lines[i].substr(0, room);
        for (std::size_t k = 0; k < l.size(); ++k)
            at(2 + static_cast<int>(k), 1 + static_cast<int>(i)) =
                TCharInfo{i == 0 ? TitleAttr : TextAttr, static_cast<std::uint8_t>(l[k])};
    }
    return box;
}

void ShowScreenCredits(TTerminal& t, const TText& artFile) {
    std::string bytes, problem;
    TSauce sauce;
    if (ReadArtFile(artFile.Str(), ScreenArtMax, bytes, problem)) sauce = ReadSauce(bytes);
    const std::string path = artFile.Str();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const TCellBox box = CreditsBox(CreditsLines(sauce, path.substr(path.find_last_of('/') + 1)), 76);
    TConsoleImageRec saved;
    ConSaveScreen(t, saved);
    // Screen columns count from 1: a box of 76 starts at column 3 and ends at 78.
    const int left = (80 - box.Cols) / 2 + 1;
    const int top = (25 - box.Rows) / 2 + 1;
    for (int r = 0; r < box.Rows; ++r) {
        // One write for each run of cells in the same attribute.
        int c = 0;
        while (c < box.Cols) {
            const std::uint8_t attr = box.Cells[static_cast<std::size_t>(r) * box.Cols + c].Attr;
            TText run;
            int end = c;
            // The first cell always matches its own attribute, so each pass takes at least one
            // cell and the outer loop ends.
            while (end < box.Cols && box.Cells[static_cast<std::size_t>(r) * box.Cols + end].Attr == attr)
                run.Append(box.Cells[static_cast<std::size_t>(r) * box.Cols + end++].Ch);
            ConWriteAt(t, static_cast<std::uint8_t>(left + c), static_cast<std::uint8_t>(top + r), attr, run);
            c = end;
        }
    }
    t.Keyboard->ReadKey();  // any key closes the box
    ConRestoreScreen(t, saved);
}
