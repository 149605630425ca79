// The issue's art screens: format rules (what the display may meet in them,
// nothing that scrolls the terminal, SAUCE records, plain ASCII variants)
// and the geometry the program draws into (lists, text windows, header
// fields).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen_model.h"

namespace fs = std::filesystem;
using screens::Cell;
using screens::Field;
using screens::Replay;
using screens::ReplayArt;

namespace {

const fs::path kDir = VESK_RESOURCE_DIR;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The full screens; the track box (trackbox.ans, trackbox_asc.asc) is a ten-row box drawn
// over them, one line of its art a row.
std::vector<std::string> ArtFiles() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kDir)) {
        auto ext = e.path().extension();
        const auto name = e.path().filename();
        if ((ext == ".ans" || ext == ".asc") && name != "trackbox.ans" && name != "trackbox_asc.asc")
            names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsAscii(const std::string& name) { return fs::path(name).extension() == ".asc"; }

bool IsDark(const Cell& c) { return c.ch == ' ' && (c.attr & 0x70) == 0; }

// Every cell of the rectangle that is not a dark blank, as "(x,y)'c'".
std::string LitCells(const Replay& r, int x1, int y1, int x2, int y2,
                     const std::vector<std::pair<int, int>>& except = {}) {
    std::ostringstream out;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) {
            if (std::find(except.begin(), except.end(), std::make_pair(x, y)) != except.end()) continue;
            const Cell& c = r.at(x, y);
            if (!IsDark(c)) out << "(" << x << "," << y << ")'" << c.ch << "'/" << int(c.attr) << " ";
        }
    return out.str();
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& f : v) s += f + "\n";
    return s;
}

// ------------------------------------------- the replay as a checker --

std::string Row(char c, int n = 80) { return std::string(n, c); }

TEST(ScreenReplay, FlagsWhatWouldBreakTheScreen) {
    struct Case {
        const char* what;
        std::string bytes;
        bool faulty;
    };
    std::string full24;  // 24 rows that fill 80 columns each
    for (int i = 0; i < 24; ++i) full24 += Row('x');
    const Case kCases[] = {
        {"short rows with CR LF", "ab\r\ncd\r\n", false},
        {"short rows with LF", "ab\ncd", false},
        {"line end after a full row", Row('x') + "\r\nab", true},
        {"LF after a full row", Row('x') + "\nab", true},
        {"full rows that rely on the wrap", Row('x') + Row('y') + "ab", false},
        {"last cell of row 25 written", full24 + Row('z'), false},
        {"colour after the last cell", full24 + Row('z') + "\x1b[0m", false},
        {"character after the last cell", full24 + Row('z') + "!", true},
        {"line end on row 25", full24 + "ab\r\n", true},
        {"cursor forward within the row", "\x1b[78Cab", false},
        {"cursor forward past column 80", "\x1b[80Cab", true},
        {"cursor position", "\x1b[5;5Hab", true},
        {"clear screen", "\x1b[2Jab", true},
        {"two-byte escape",
         "\x1b"
         "cab",
         true},
        {"reverse video", "\x1b[7mab", true},
        {"bell byte",
         "a\x07"
         "b",
         true},
        {"tab", "a\tb", true},
        {"lone CR", "ab\rcd", true},
        {"bytes after 26 are not shown", std::string("ab\x1a") + "\x1b[2J\t", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Replay r = ReplayArt(c.bytes);
        EXPECT_EQ(!r.faults.empty(), c.faulty) << Joined(r.faults);
    }
}

TEST(ScreenReplay, TracksCellsColoursAndPipeCodes) {
    Replay r = ReplayArt("\x1b[0;1;33;44mA\x1b[2CB\n|04C|20D");
    EXPECT_EQ(r.at(1, 1).ch, 'A');
    EXPECT_EQ(int(r.at(1, 1).attr), 0x1E);  // bright yellow on blue
    EXPECT_EQ(r.at(4, 1).ch, 'B');
    EXPECT_TRUE(IsDark(r.at(2, 1)));        // skipped, never written
    EXPECT_EQ(int(r.at(1, 2).attr), 0x14);  // |04: red, background kept
    EXPECT_EQ(int(r.at(2, 2).attr), 0x44);  // |20: red background
    EXPECT_EQ(r.pipe_codes, 2);
    EXPECT_EQ(r.row, 2);
}

TEST(ScreenReplay, TracksWhichCellsAreWritten) {
    Replay r = ReplayArt("A\x1b[2CB \r\n" + Row('x') + "y");
    EXPECT_TRUE(r.WroteAt(1, 1));
    EXPECT_FALSE(r.WroteAt(2, 1));  // passed over by cursor-forward
    EXPECT_FALSE(r.WroteAt(3, 1));
    EXPECT_TRUE(r.WroteAt(4, 1));
    EXPECT_TRUE(r.WroteAt(5, 1));   // a blank is written like any character
    EXPECT_FALSE(r.WroteAt(6, 1));  // the line end writes nothing
    EXPECT_TRUE(r.WroteAt(80, 2));
    EXPECT_TRUE(r.WroteAt(1, 3));  // after the wrap
    EXPECT_FALSE(r.WroteAt(2, 3));
}

TEST(ScreenReplay, MarkerRunsContinueAcrossARowEnd) {
    Replay r = ReplayArt(std::string(79, ' ') + "!!\x1b[3C!");
    auto runs = screens::FindMarkerRuns(r, '!');
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].x, 80);
    EXPECT_EQ(runs[0].width, 2);  // (80,1) and (1,2)
    EXPECT_EQ(runs[1].x, 5);
    EXPECT_EQ(runs[1].y, 2);
}

// ------------------------------------------------------------ the set --

TEST(ScreenSet, EveryScreenOfTheIssueIsThere) {
    for (const char* name : {"logo.ans", "logo_asc.asc", "menu.ans", "menu_asc.asc", "tutors.ans", "tutors_asc.asc",
                             "articles.ans", "articles_asc.asc", "about.ans", "about_asc.asc", "edit.ans",
                             "edit_asc.asc", "article_hdr.ans", "article_hdr_asc.asc", "help.ans"})
        EXPECT_TRUE(fs::is_regular_file(kDir / name)) << name;
    EXPECT_TRUE(fs::is_regular_file(kDir / "help_asc.asc")) << "the help screen in ASCII art";
}

// ------------------------------------------------- rules for every file --

class EveryScreen : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override { bytes_ = ReadFile(kDir / GetParam()); }
    std::string bytes_;
};

TEST_P(EveryScreen, ReplaysWithinTheScreenAndNeverScrolls) {
    Replay r = ReplayArt(bytes_);
    EXPECT_TRUE(r.faults.empty()) << Joined(r.faults);
    EXPECT_EQ(r.pipe_codes, 0) << "pipe colour codes in the art";
}

TEST_P(EveryScreen, CoversItsRows) {
    Replay r = ReplayArt(bytes_);
    if (GetParam() == "logo_asc.asc") {
        EXPECT_EQ(r.row, 20);
    } else {
        EXPECT_GE(r.row, 24);
        EXPECT_LE(r.row, 25);
    }
}

TEST_P(EveryScreen, HoldsMarkersOnlyWhereAHeaderNeedsThem) {
    Replay r = ReplayArt(bytes_);
    auto visible = bytes_.substr(0, r.visible_end);
    bool header = GetParam().rfind("article_hdr", 0) == 0;
    EXPECT_EQ(std::count(visible.begin(), visible.end(), '!'), header ? 5 : 0);
}

TEST_P(EveryScreen, HasTheEncodingOfItsKind) {
    if (IsAscii(GetParam())) {
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            auto c = static_cast<unsigned char>(bytes_[i]);
            ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "byte " << int(c) << " at " << i;
        }
        return;
    }
    // ANSI: the picture, byte 26, then one SAUCE record and nothing else.
    ASSERT_GE(bytes_.size(), 129u);
    std::size_t end = bytes_.find('\x1a');
    ASSERT_EQ(end, bytes_.size() - 129) << "byte 26 right before the record";
    std::string rec = bytes_.substr(end + 1);
    auto u8 = [&](int i) { return static_cast<unsigned char>(rec[i]); };
    auto u16 = [&](int i) { return u8(i) | u8(i + 1) << 8; };
    auto trimmed = [&](int i, int n) {
        std::string s = rec.substr(i, n);
        s.erase(s.find_last_not_of(std::string(" \0", 2)) + 1);
        return s;
    };
    EXPECT_EQ(rec.substr(0, 7), "SAUCE00");
    EXPECT_FALSE(trimmed(7, 35).empty()) << "title";
    EXPECT_FALSE(trimmed(42, 20).empty()) << "author";
    EXPECT_EQ(trimmed(62, 20), "vesk") << "group";
    std::string date = rec.substr(82, 8);
    ASSERT_TRUE(std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) << date;
    int month = std::stoi(date.substr(4, 2)), day = std::stoi(date.substr(6, 2));
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << date;
    std::uint32_t size = u16(90) | static_cast<std::uint32_t>(u16(92)) << 16;
    EXPECT_EQ(size, end) << "file size field";
    EXPECT_EQ(u8(94), 1) << "data type: character";
    EXPECT_EQ(u8(95), 1) << "file type: ANSi";
    EXPECT_EQ(u16(96), 80) << "columns";
    EXPECT_EQ(u16(98), 25) << "rows";
    EXPECT_EQ(u8(104), 0) << "no comment block";
}

INSTANTIATE_TEST_SUITE_P(Resources, EveryScreen, testing::ValuesIn(ArtFiles()),
                         [](const testing::TestParamInfo<std::string>& i) {
                             std::string n = i.param;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

// ----------------------------------------- areas the program draws into --

struct Area {
    const char* file;
    const char* what;
    int x1, y1, x2, y2;
};

const Area kAreas[] = {
    {"menu.ans", "main menu list", 53, 10, 69, 16},
    {"menu_asc.asc", "main menu list", 53, 10, 69, 16},
    {"tutors.ans", "tutorials list", 18, 14, 61, 20},
    {"tutors_asc.asc", "tutorials list", 18, 14, 61, 20},
    {"articles.ans", "articles list", 18, 14, 61, 20},
    {"articles_asc.asc", "articles list", 18, 14, 61, 20},
    {"articles.ans", "scroll indicator", 45, 21, 46, 21},
    {"articles_asc.asc", "scroll indicator", 45, 21, 46, 21},
    {"about.ans", "text window", 1, 5, 80, 22},
    {"about_asc.asc", "text window", 1, 5, 80, 22},
    {"edit.ans", "text window", 1, 5, 80, 22},
    {"edit_asc.asc", "text window", 1, 5, 80, 22},
};

TEST(ScreenAreas, ListsAndTextWindowsAreDarkAndEmpty) {
    for (const Area& a : kAreas) {
        SCOPED_TRACE(std::string(a.file) + ": " + a.what);
        Replay r = ReplayArt(ReadFile(kDir / a.file));
        EXPECT_EQ(LitCells(r, a.x1, a.y1, a.x2, a.y2), "");
    }
}

TEST(ScreenAreas, PagesKeepTheirArtAboveAndBelowTheWindow) {
    for (const char* file : {"about.ans", "about_asc.asc", "edit.ans", "edit_asc.asc"}) {
        SCOPED_TRACE(file);
        Replay r = ReplayArt(ReadFile(kDir / file));
        EXPECT_NE(LitCells(r, 1, 1, 80, 4), "") << "art on rows 1-4";
        EXPECT_NE(LitCells(r, 1, 23, 80, 25), "") << "art on rows 23-25";
    }
}

// The menu screens are drawn over the screen before them without a clear,
// and the transition before them may leave that screen's column 80
// standing: each of them writes every cell, so nothing of the old screen
// shows through.
TEST(ScreenAreas, MenuScreensWriteEveryCell) {
    for (const char* file :
         {"menu.ans", "menu_asc.asc", "tutors.ans", "tutors_asc.asc", "articles.ans", "articles_asc.asc"}) {
        SCOPED_TRACE(file);
        Replay r = ReplayArt(ReadFile(kDir / file));
        std::ostringstream missed;
        for (int y = 1; y <= screens::kRows; ++y) {
            int from = 0;
            for (int x = 1; x <= screens::kCols + 1; ++x) {
                bool gap = x <= screens::kCols && !r.WroteAt(x, y);
                if (gap && !from) from = x;
                if (!gap && from) {
                    missed << "row " << y << " columns " << from << "-" << x - 1 << "; ";
                    from = 0;
                }
            }
        }
        EXPECT_EQ(missed.str(), "") << "cells the file never writes";
    }
}

// --------------------------------------------------------- the headers --

struct Header {
    const char* file;
    std::vector<Field> fields;
};

const Header kHeaders[] = {
    {"article_hdr.ans", {{30, 2, 15, 1}, {30, 3, 7, 1}, {30, 4, 8, 1}, {1, 7, 7, 1}, {79, 22, 7, 1}}},
    {"article_hdr_asc.asc", {{34, 2, 7, 1}, {34, 3, 7, 1}, {34, 4, 7, 1}, {1, 7, 7, 1}, {79, 22, 7, 1}}},
};

TEST(HeaderScreens, MarkersMakeExactlyTheFiveFields) {
    for (const Header& h : kHeaders) {
        SCOPED_TRACE(h.file);
        Replay r = ReplayArt(ReadFile(kDir / h.file));
        auto found = screens::FindMarkerRuns(r, '!');
        ASSERT_EQ(found.size(), h.fields.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            EXPECT_EQ(found[i].x, h.fields[i].x);
            EXPECT_EQ(found[i].y, h.fields[i].y);
            EXPECT_EQ(int(found[i].attr), int(h.fields[i].attr));
            EXPECT_EQ(found[i].width, 1);
        }
    }
}

TEST(HeaderScreens, TextWindowAndFieldRowsAreClear) {
    for (const Header& h : kHeaders) {
        SCOPED_TRACE(h.file);
        Replay r = ReplayArt(ReadFile(kDir / h.file));
        EXPECT_EQ(LitCells(r, 1, 7, 79, 22, {{1, 7}, {79, 22}}), "") << "text window";
        for (int i = 0; i < 3; ++i) {
            const Field& f = h.fields[i];
            EXPECT_EQ(LitCells(r, f.x + 1, f.y, 80, f.y), "") << "room for field " << i;
            EXPECT_NE(LitCells(r, 1, f.y, f.x - 1, f.y), "") << "a label left of field " << i;
        }
    }
}

// --------------------------------------------------------- the palette --

// What a screen shows of the 16 colours, counted on the cells that are not
// dark blanks: a blank shows its background, a full block its foreground,
// any other character both, and only those make a foreground/background
// pair. A set blink bit counts as the bright half of the background.
struct Palette {
    std::set<int> colours;
    std::set<std::pair<int, int>> pairs;
};

int Background(std::uint8_t attr) { return (attr >> 4 & 7) | (attr >> 4 & 8); }

Palette PaletteOf(const Replay& r) {
    Palette p;
    for (int y = 1; y <= screens::kRows; ++y)
        for (int x = 1; x <= screens::kCols; ++x) {
            const Cell& c = r.at(x, y);
            int fg = c.attr & 15, bg = Background(c.attr);
            if (c.ch == ' ') {
                if (bg != 0) p.colours.insert(bg);
            } else if (c.ch == 219) {
                p.colours.insert(fg);
            } else {
                p.colours.insert(fg);
                p.colours.insert(bg);
                p.pairs.insert({fg, bg});
            }
        }
    return p;
}

TEST(ScreenPalette, CountsWhatTheCellsShow) {
    // a blue blank, a red full block on green, a dark blank, 'x' in yellow
    // on blue twice, a shade in white on brown with the blink bit
    Replay r = ReplayArt("\x1b[44m \x1b[0;31;42m\xdb\x1b[0m \x1b[1;33;44mxx\x1b[0;37;43;5m\xb0");
    Palette p = PaletteOf(r);
    EXPECT_EQ(p.colours, (std::set<int>{1, 4, 7, 14}))
        << "the full block's green and the dark blank's black do not show";
    const std::set<std::pair<int, int>> pairs = {{14, 1}, {7, 14}};
    EXPECT_EQ(p.pairs, pairs);
}

// Scene screens of the kind the issue stands beside use nine colours and
// more, in a dozen or more pairings; the issue's ANSI screens hold to that.
TEST(ScreenPalette, EveryAnsiScreenUsesAFullPalette) {
    for (const std::string& file : ArtFiles()) {
        if (IsAscii(file)) continue;
        SCOPED_TRACE(file);
        Palette p = PaletteOf(ReplayArt(ReadFile(kDir / file)));
        EXPECT_GE(p.colours.size(), 9u);
        EXPECT_GE(p.pairs.size(), 12u);
    }
}

// ------------------------------------------------------ the right edge --

bool IsWordChar(unsigned char c) { return std::isalnum(c) != 0; }

// Rows with a letter or digit in column 80. The art keeps its texts clear
// of the last column, so one there is a text that ran off the screen (a
// clipped "you s", or a line that went on in column 1 of the next row).
std::string WordsAtTheEdge(const Replay& r) {
    std::ostringstream out;
    for (int y = 1; y <= screens::kRows; ++y)
        if (IsWordChar(r.at(80, y).ch)) out << "row " << y << ": " << r.RowText(y) << "\n";
    return out.str();
}

TEST(ScreenEdge, FindsATextAtColumn80) {
    EXPECT_NE(WordsAtTheEdge(ReplayArt(std::string(75, ' ') + "you s")), "");
    EXPECT_NE(WordsAtTheEdge(ReplayArt(std::string(79, ' ') + "ab")), "");
    EXPECT_EQ(WordsAtTheEdge(ReplayArt(std::string(77, ' ') + "ab \r\n")), "");
    EXPECT_EQ(WordsAtTheEdge(ReplayArt(std::string(78, ' ') + "a\xdd")), "");
}

TEST(ScreenEdge, NoTextRunsIntoTheRightEdge) {
    for (const std::string& file : ArtFiles()) {
        SCOPED_TRACE(file);
        EXPECT_EQ(WordsAtTheEdge(ReplayArt(ReadFile(kDir / file))), "");
    }
}

// The lines of text each screen is drawn with, which must show whole on
// one row (a text the layout let run off the screen shows cut).
struct Lines {
    const char* file;
    std::vector<std::string> texts;
};

const Lines kLines[] = {
    {"logo.ans", {"issue 01", "dec 2026", "e l e c t r o n i c   m a g a z i n e", "art . texts . tunes . code"}},
    {"logo_asc.asc",
     {"issue 01 . dec 2026", "e l e c t r o n i c   m a g a z i n e", "art  .  texts  .  tunes  .  code"}},
    {"menu.ans", {"issue 01", "five tracked modules to pick", "main menu", "speed"}},
    {"menu_asc.asc", {"issue 01", "five tracked modules to pick", "main", "speed"}},
    {"tutors.ans", {"learn . code . hack", "pick a tutorial", "advanced"}},
    {"tutors_asc.asc", {"learn . code . hack", "pick a tutorial", "advanced"}},
    {"articles.ans", {"news . views . history", "pick an article", "returns"}},
    {"articles_asc.asc", {"news . views . history", "pick an article", "returns"}},
    {"about.ans", {"who we are and how this was made", "esc back"}},
    {"about_asc.asc", {"who we are and how this was made", "esc back"}},
    {"edit.ans", {"a word before you start", "esc back"}},
    {"edit_asc.asc", {"a word before you start", "esc back"}},
    {"article_hdr.ans", {"category", "article reader", "esc back"}},
    {"article_hdr_asc.asc", {"category", "article reader", "esc back"}},
    {"help.ans", {"press any key to return", "at 0 all at once"}},
    {"help_asc.asc", {"press any key to return", "at 0 all at once"}},
};

TEST(ScreenEdge, EveryLineOfTextShowsWhole) {
    for (const Lines& l : kLines) {
        SCOPED_TRACE(l.file);
        Replay r = ReplayArt(ReadFile(kDir / l.file));
        for (const std::string& text : l.texts) {
            bool found = false;
            for (int y = 1; y <= screens::kRows && !found; ++y) found = r.RowText(y).find(text) != std::string::npos;
            EXPECT_TRUE(found) << "\"" << text << "\" is not on any row";
        }
    }
}

// ------------------------------------------------------------ the help --

class HelpScreen : public testing::TestWithParam<std::string> {};

TEST_P(HelpScreen, NamesEveryHotkey) {
    Replay r = ReplayArt(ReadFile(kDir / GetParam()));
    std::vector<std::string> rows;
    for (int y = 1; y <= screens::kRows; ++y) rows.push_back(r.RowText(y));
    auto has_token = [](const std::string& row, const std::string& tok) {
        std::istringstream in(row);
        std::string w;
        while (in >> w)
            if (w == tok) return true;
        return false;
    };
    struct Key {
        std::vector<std::string> keys;
        std::string word;
    };
    const Key kKeys[] = {{{"X"}, "exit"}, {{"T", "M"}, "tracks"}, {{"P"}, "music"},
                         {{"H"}, "help"}, {{"A"}, "ascii"},       {{"-", "+"}, "speed"}};
    for (const Key& k : kKeys) {
        SCOPED_TRACE(k.word);
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& s) {
            return s.find(k.word) != std::string::npos &&
                   std::all_of(k.keys.begin(), k.keys.end(), [&](const std::string& t) { return has_token(s, t); });
        });
        EXPECT_NE(row, rows.end()) << "no row names the key with its action";
    }
    bool returns = std::any_of(rows.begin(), rows.end(),
                               [](const std::string& s) { return s.find("any key") != std::string::npos; });
    EXPECT_TRUE(returns) << "the help must say that a key returns";
}

INSTANTIATE_TEST_SUITE_P(Variants, HelpScreen, testing::Values("help.ans", "help_asc.asc"),
                         [](const testing::TestParamInfo<std::string>& i) {
                             return i.param == "help.ans" ? std::string("Ansi") : std::string("Ascii");
                         });

// --------------------------------------------------------- the craft --

// Figures that tell drawn art from filled rows (tools/screens/figures.py
// prints the same while the screens are made). Cells are compared by what
// they show: a blank by its background, a full block by its foreground.
// Dark blanks are the empty canvas and the windows the program draws into:
// they make no run and an all-dark tile is not counted.
constexpr int kTileW = 4, kTileH = 2, kLongRun = 12;

std::pair<int, int> Shown(const Cell& c) {
    if (c.ch == ' ') return {' ', c.attr & 0xF0};
    if (c.ch == 219) return {219, c.attr & 0x0F};
    return {c.ch, c.attr};
}

bool IsTexture(unsigned char ch) { return ch == ' ' || (ch >= 176 && ch <= 223) || ch == 254; }

// Distinct tiles of 4 x 2 cells among those that show something.
double TileShare(const Replay& r) {
    std::set<std::vector<std::pair<int, int>>> distinct;
    int tiles = 0;
    for (int ty = 1; ty + kTileH - 1 <= screens::kRows; ty += kTileH)
        for (int tx = 1; tx <= screens::kCols; tx += kTileW) {
            std::vector<std::pair<int, int>> t;
            bool empty = true;
            for (int j = 0; j < kTileH; ++j)
                for (int i = 0; i < kTileW; ++i) {
                    const Cell& c = r.at(tx + i, ty + j);
                    empty = empty && IsDark(c);
                    t.push_back(Shown(c));
                }
            if (empty) continue;
            ++tiles;
            distinct.insert(t);
        }
    return tiles ? double(distinct.size()) / tiles : 1.0;
}

// Share of all cells that stand in a run of 12 or more identical cells.
double RunShare(const Replay& r) {
    int in_runs = 0;
    for (int y = 1; y <= screens::kRows; ++y) {
        int x = 1;
        while (x <= screens::kCols) {
            int n = 1;
            while (x + n <= screens::kCols && Shown(r.at(x + n, y)) == Shown(r.at(x, y))) ++n;
            if (n >= kLongRun && !IsDark(r.at(x, y))) in_runs += n;
            x += n;
        }
    }
    return double(in_runs) / (screens::kCols * screens::kRows);
}

// Cells whose glyph is used as texture though it is neither a block, a half
// block, a shade nor a line: a letter, digit or symbol outside a word (a
// run of text, gaps of up to three blanks bridged, holding a letter or a
// digit), or any other code page 437 glyph. Cells in except are skipped.
std::string Strays(const Replay& r, const std::vector<std::pair<int, int>>& except = {}) {
    std::ostringstream out;
    for (int y = 1; y <= screens::kRows; ++y) {
        int x = 1;
        while (x <= screens::kCols) {
            if (IsTexture(r.at(x, y).ch)) {
                ++x;
                continue;
            }
            int end = x;
            for (int next = x + 1; next <= screens::kCols && next - end <= 4; ++next) {
                unsigned char c = r.at(next, y).ch;
                if (!IsTexture(c))
                    end = next;
                else if (c != ' ')
                    break;
            }
            bool word = false;
            for (int i = x; i <= end; ++i) word = word || (r.at(i, y).ch < 128 && std::isalnum(r.at(i, y).ch));
            for (int i = x; i <= end; ++i) {
                unsigned char c = r.at(i, y).ch;
                if (IsTexture(c) || std::find(except.begin(), except.end(), std::make_pair(i, y)) != except.end())
                    continue;
                if (!word || c > 126) out << "(" << i << "," << y << ")" << int(c) << " ";
            }
            x = end + 1;
        }
    }
    return out.str();
}

TEST(ScreenCraft, FiguresTellFillsAndTilingFromDrawing) {
    const std::string block(1, '\xdb'), shade(1, '\xb1');
    std::string tiled, varied;
    for (int y = 0; y < 6; ++y) {
        std::string row;
        for (int x = 0; x < 20; ++x) row += y % 2 ? "\xb0\xb1\xb2 " : "\xdb\xdc\xdf ";
        tiled += row;
    }
    for (int y = 0; y < 6; ++y) {
        std::string row;
        for (int x = 0; x < 80; ++x) row += static_cast<char>(176 + (x * 13 + y * 29 + x * x * y) % 47);
        varied += row;
    }
    struct Case {
        const char* what;
        std::string bytes;
        double tiles_at_least, tiles_at_most, runs_at_least, runs_at_most;
    };
    const Case kCases[] = {
        {"one row of one colour", std::string(80, ' ').replace(0, 80, 80, '\xdb'), 0, 0.06, 0.04, 0.04},
        {"eleven identical cells make no run", std::string(11, '\xdb'), 0, 1, 0, 0},
        {"a blank row in a colour is a run", "\x1b[44m" + std::string(40, ' '), 0, 1, 0.02, 0.02},
        {"dark blanks are canvas", std::string(80, ' ') + "ab", 1, 1, 0, 0},
        {"a pattern of period four tiles", tiled, 0, 0.05, 0, 0},
        {"cells that change along the row", varied, 0.9, 1, 0, 0},
        {"a full block shows only its foreground",
         "\x1b[41m" + std::string(12, '\xdb') + "\x1b[0m" + std::string(1, '\xdb'), 0, 1, 0.0065, 0.0065},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Replay r = ReplayArt(c.bytes);
        ASSERT_TRUE(r.faults.empty()) << Joined(r.faults);
        EXPECT_GE(TileShare(r), c.tiles_at_least);
        EXPECT_LE(TileShare(r), c.tiles_at_most);
        EXPECT_GE(RunShare(r), c.runs_at_least);
        EXPECT_LE(RunShare(r), c.runs_at_most);
    }
}

TEST(ScreenCraft, StraysAreGlyphsOutsideWords) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string strays;
    };
    const Case kCases[] = {
        {"words and their punctuation", "art . texts . tunes", ""},
        {"a key and what it does", " - +   speed", ""},
        {"shades, blocks, lines and the square", "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf\xc4\xb3\xda\xfe", ""},
        {"a dot as a star", "    .    ", "(5,1)46 "},
        {"symbols with no letter", "$#%&", "(1,1)36 (2,1)35 (3,1)37 (4,1)38 "},
        {"a glyph of another set inside a word",
         "ab\xe0"
         "cd",
         "(3,1)224 "},
        {"a middle dot between words", "ab \xfa cd", "(4,1)250 "},
        {"a word cut off by a block",
         "+\xdb"
         "ab",
         "(1,1)43 "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Strays(ReplayArt(c.bytes)), c.strays);
    }
    EXPECT_EQ(Strays(ReplayArt("  !  "), {{3, 1}}), "") << "a marker the program looks for";
}

// Real art of the kind the issue stands beside shades inside its objects:
// most of its 4 x 2 tiles differ, few of its cells stand in long runs, and
// texture is made of blocks, shades and lines, never of stray letters.
TEST(ScreenCraft, EveryAnsiScreenIsDrawnNotFilled) {
    for (const std::string& file : ArtFiles()) {
        if (IsAscii(file)) continue;
        SCOPED_TRACE(file);
        Replay r = ReplayArt(ReadFile(kDir / file));
        std::vector<std::pair<int, int>> markers;
        for (const Header& h : kHeaders)
            if (file == h.file)
                for (const Field& f : h.fields) markers.push_back({f.x, f.y});
        EXPECT_GE(TileShare(r), 0.75);
        EXPECT_LE(RunShare(r), 0.20);
        EXPECT_EQ(Strays(r, markers), "");
    }
}

}  // namespace
