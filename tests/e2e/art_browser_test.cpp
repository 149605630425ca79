// The art browser and the art view driven through the real program on a
// pseudo-terminal: tall and wide pieces drawn, scrolled and panned with the
// window compared cell for cell with the canvas model at every step; iCE
// colours as bright backgrounds on an xterm-like terminal and as blink on
// the Linux console; the text viewer's background choices, which never
// blink; the list with its bad-input lines; the magazine's credits key.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/art_canvas.h"
#include "render/art_format.h"
#include "render/sauce.h"
#include "tests/support/art_corpus.h"
#include "tests/harness/pty_session.h"
#include "tests/support/sauce_maker.h"
#include "tests/support/zip_maker.h"

namespace fs = std::filesystem;

namespace {

const std::string Vesk = VESK_BINARY;
constexpr int Wait = 20000;

// 60 rows: a label, a ramp of shade blocks in changing colours; every third
// row fills all 80 columns and wraps instead of ending with CR LF.
std::string TallArt() {
    std::string s;
    for (int i = 0; i < 60; ++i) {
        s += "\x1b[0;" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i / 8) % 8) + "m";
        s += (i < 10 ? "row 0" : "row ") + std::to_string(i) + " ";
        const int len = i % 3 == 0 ? 73 : 10 + i % 50;
        for (int k = 0; k < len; ++k) s += static_cast<char>(176 + (k + i) % 3);
        if (i % 3 != 0) s += "\x1b[0m\r\n";
    }
    return s + "\x1b[0m";
}

// 30 rows of 132 columns, each wrapping into the next.
std::string WideArt() {
    std::string s;
    for (int i = 0; i < 30; ++i) {
        s += "\x1b[" + std::string(i % 2 ? "1;" : "0;") + std::to_string(31 + i % 7) + "m";
        std::string row = (i < 10 ? "0" : "") + std::to_string(i);
        for (int k = 2; k < 132; ++k) row += static_cast<char>(k % 10 == 0 ? '|' : 'a' + (k + i) % 26);
        s += row;
    }
    return s + "\x1b[0m";
}

// A model of what the window must show: the canvas from row top and column
// left, or centred when it fits.
struct TWindowModel {
    const TArtCanvas& Canvas;
    int Top = 0;
    int Left = 0;
    bool Ice = false;
};

std::string Differences(const TPtySession& s, const TWindowModel& m) {
    std::ostringstream out;
    int count = 0;
    const int cols = s.Options.Cols;
    const bool fits = m.Canvas.Width <= cols;
    const int off = fits ? (cols - m.Canvas.Width) / 2 : 0;
    for (int r = 1; r <= s.Options.Rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const int cc = fits ? c - 1 - off : m.Left + c - 1;
            const bool inside = cc >= 0 && cc < m.Canvas.Width;
            const TCharInfo want = inside ? m.Canvas.At(cc, m.Top + r - 1) : TCharInfo{7, ' '};
            const TScreenCell got = s.Cell(c, r);
            const int wantBg = (want.Attr >> 4 & 7) | (m.Ice && (want.Attr & 128) ? 8 : 0);
            const bool wantBlink = !m.Ice && (want.Attr & 128);
            const bool blank = want.Ch == ' ';
            if (got.Ch != want.Ch || got.Bg != wantBg || got.Blink != wantBlink ||
                (!blank && got.Fg != (want.Attr & 15)))
                if (count++ < 5)
                    out << "(" << c << "," << r << ") '" << got.Ch << "' " << int(got.Fg) << "/" << int(got.Bg)
                        << (got.Blink ? "b" : "") << " want '" << want.Ch << "' " << (want.Attr & 15) << "/" << wantBg
                        << (wantBlink ? "b" : "") << "\n";
        }
    if (count == 0) return "";
    return std::to_string(count) + " cells differ\n" + out.str() + s.ScreenText();
}

class Browser {
public:
    fs::path Dir;
    std::unique_ptr<TPtySession> S;

    Browser(int cols, int rows, const std::string& term = "xterm-256color") {
        char tmpl[] = "/tmp/vesk-browser-test.XXXXXX";
        Dir = mkdtemp(tmpl);
        TPtyOptions o;
        o.Cols = cols;
        o.Rows = rows;
        o.Env = {"TMPDIR=" + Dir.string(), "TERM=" + term};
        S = std::make_unique<TPtySession>(o);
    }
    ~Browser() {
        S.reset();
        fs::remove_all(Dir);
    }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = Dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    bool Start(std::vector<std::string> args) {
        args.insert(args.begin(), "--silent");
        return S->Start(Vesk, args);
    }
    bool Shows(const TWindowModel& m, int timeoutMs = Wait) {
        return S->WaitUntil([&](const TPtySession& s) { return Differences(s, m).empty(); }, timeoutMs);
    }
    // Waits until the piece is drawn and its keys are read: keys typed while
    // it draws belong to the drawing, so the credits key is pressed until
    // its box shows, and another key takes the box away again.
    bool Drawn(const TWindowModel& m) {
        if (!Shows(m)) return false;
        bool box = false;
        for (int i = 0; i < 20 && !box; ++i) {
            S->Send("i");
            box = S->WaitForText("by quill of tidewater", 500);
        }
        return box && S->Send(" ") && Shows(m, 5000);
    }
    bool LeaveList() { return S->Send(Keys::Escape) && S->WaitExit(Wait) && S->ExitedWith(0); }
};

TArtCanvas ModelOf(const std::string& file) {
    const TSauce s = ReadSauce(file);
    TArtCanvas c(ArtWidth(std::string_view(file).substr(0, s.DataSize), s.Width()));
    c.Feed(std::string_view(file).substr(0, s.DataSize));
    return c;
}

TEST(ArtView, TallArtScrollsAsTheModelAtEveryStep) {
    Browser b(80, 25);
    const std::string file = WithRecord(TallArt(), Credits("tall tower", 80, 60));
    const TArtCanvas model = ModelOf(file);
    ASSERT_EQ(model.Rows, 60);  // full rows wrap without a line end of their own
    const int last = model.Rows - 25;
    ASSERT_TRUE(b.Start({b.Write("tower.ans", file)}));
    ASSERT_TRUE(b.S->WaitForText("tall tower", Wait)) << b.S->ScreenText();
    b.S->Send(Keys::Enter);
    // Drawn scrolling up: the window ends on the piece's last rows.
    ASSERT_TRUE(b.Drawn({model, last})) << Differences(*b.S, {model, last});
    const struct {
        std::string_view Key;
        int Top;
    } steps[] = {
        {Keys::Home, 0},      {Keys::PageDown, 25},      {Keys::Down, 26},   {Keys::End, last},
        {Keys::Up, last - 1}, {Keys::PageUp, last - 26}, {Keys::Home, 0},    {Keys::Up, 0},
        {Keys::PageUp, 0},    {Keys::End, last},         {Keys::Down, last}, {Keys::PageDown, last},
    };
    for (const auto& step : steps) {
        b.S->Send(step.Key);
        ASSERT_TRUE(b.Shows({model, step.Top}, 5000)) << "top " << step.Top << "\n"
                                                      << Differences(*b.S, {model, step.Top});
    }
    // A taller window shows more of the last rows; Up then scrolls from there.
    ASSERT_TRUE(b.S->Resize(80, 40));
    ASSERT_TRUE(b.Shows({model, model.Rows - 40}, 5000)) << Differences(*b.S, {model, model.Rows - 40});
    b.S->Send(Keys::Up);
    ASSERT_TRUE(b.Shows({model, model.Rows - 41}, 5000)) << Differences(*b.S, {model, model.Rows - 41});
    b.S->Send(Keys::Escape);
    ASSERT_TRUE(b.S->WaitForText("tall tower", Wait));
    EXPECT_TRUE(b.LeaveList()) << b.S->DescribeStatus();
}

TEST(ArtView, WideArtPansAndIsCentredOnceTheWindowIsWideEnough) {
    Browser b(100, 30);
    const std::string file = WithRecord(WideArt(), Credits("long pier", 132, 30));
    const TArtCanvas model = ModelOf(file);
    ASSERT_EQ(model.Width, 132);
    ASSERT_TRUE(b.Start({b.Write("pier.ans", file)}));
    ASSERT_TRUE(b.S->WaitForText("long pier", Wait)) << b.S->ScreenText();
    b.S->Send(Keys::Enter);
    ASSERT_TRUE(b.Drawn({model, 0, 0})) << Differences(*b.S, {model, 0, 0});
    const struct {
        std::string_view Key;
        int Left;
    } steps[] = {{Keys::Right, 8},  {Keys::Right, 16}, {Keys::Left, 8},   {Keys::Right, 16},
                 {Keys::Right, 24}, {Keys::Right, 32}, {Keys::Right, 32}, {Keys::Left, 24}};
    for (const auto& step : steps) {
        b.S->Send(step.Key);
        ASSERT_TRUE(b.Shows({model, 0, step.Left}, 5000)) << "left " << step.Left << "\n"
                                                          << Differences(*b.S, {model, 0, step.Left});
    }
    ASSERT_TRUE(b.S->Resize(140, 30));
    ASSERT_TRUE(b.Shows({model, 0, 0}, 5000)) << Differences(*b.S, {model, 0, 0});
    b.S->Send(Keys::Escape);
    ASSERT_TRUE(b.S->WaitForText("long pier", Wait));
    EXPECT_TRUE(b.LeaveList());
}

TEST(ArtView, TheInfoKeyShowsTheCreditsOverThePicture) {
    Browser b(80, 25);
    TRecord rec = Credits("tall tower", 80, 60);
    rec.Date = "19970302";
    const std::string file = WithRecord(TallArt(), rec);
    const TArtCanvas model = ModelOf(file);
    ASSERT_TRUE(b.Start({b.Write("tower.ans", file)}));
    ASSERT_TRUE(b.S->WaitForText("tall tower", Wait));
    b.S->Send(Keys::Enter);
    ASSERT_TRUE(b.Drawn({model, model.Rows - 25}));
    b.S->Send("i");
    ASSERT_TRUE(b.S->WaitForText("by quill of tidewater", 5000)) << b.S->ScreenText();
    EXPECT_TRUE(b.S->WaitForText("tall tower", 1000));
    EXPECT_TRUE(b.S->WaitForText("date 1997-03-02", 1000));
    EXPECT_TRUE(b.S->WaitForText("80 x 60, font IBM VGA", 1000));
    b.S->Send(" ");
    EXPECT_TRUE(b.Shows({model, model.Rows - 25}, 5000)) << Differences(*b.S, {model, model.Rows - 25});
    b.S->Send(Keys::Escape);
    ASSERT_TRUE(b.S->WaitForText("tall tower", Wait));
    EXPECT_TRUE(b.LeaveList());
}

struct TIceCase {
    const char* Term;
    bool IceFlag;
    bool Bright;  // the bright half shows as a background, not as blink
};

class IceColours : public ::testing::TestWithParam<TIceCase> {};

TEST_P(IceColours, BitSevenShowsAsTheRecordAndTheTerminalAllow) {
    const TIceCase& c = GetParam();
    Browser b(80, 25, c.Term);
    // Bright backgrounds written both ways art writes them.
    const std::string art = "\x1b[0;5;44m bright blue \x1b[0;104;33m bright too \x1b[0;44m dark blue \x1b[0m\r\n";
    const std::string file = WithRecord(art, Credits("ice sample", 80, 1, c.IceFlag ? SauceFlagIce : 0));
    TArtCanvas model = ModelOf(file);
    ASSERT_TRUE(b.Start({b.Write("ice.ans", file)}));
    ASSERT_TRUE(b.S->WaitForText("ice sample", Wait));
    b.S->Send(Keys::Enter);
    ASSERT_TRUE(b.Drawn({model, 0, 0, c.Bright})) << Differences(*b.S, {model, 0, 0, c.Bright});
    const TScreenCell bright = b.S->Cell(2, 1);
    EXPECT_EQ(bright.Ch, 'b');
    EXPECT_EQ(bright.Bg, c.Bright ? 9 : 1);
    EXPECT_EQ(bright.Blink, !c.Bright);
    const TScreenCell dark = b.S->Cell(27, 1);
    EXPECT_EQ(dark.Ch, 'd');
    EXPECT_EQ(dark.Bg, 1);
    EXPECT_FALSE(dark.Blink);
    b.S->Send(Keys::Escape);
    ASSERT_TRUE(b.S->WaitForText("ice sample", Wait));
    EXPECT_TRUE(b.LeaveList());
}

INSTANTIATE_TEST_SUITE_P(Terminals, IceColours,
                         ::testing::Values(TIceCase{"xterm-256color", true, true}, TIceCase{"linux", true, false},
                                           TIceCase{"xterm-256color", false, false}, TIceCase{"linux", false, false}),
                         [](const ::testing::TestParamInfo<TIceCase>& i) {
                             std::string n = std::string(i.param.Term) + (i.param.IceFlag ? "_ice" : "_blink");
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

class ViewerBackgrounds : public ::testing::TestWithParam<const char*> {};

// The editorial page, then "*" (background 15, which sets bit 7): bright
// grey where the terminal has bright backgrounds, the plain grey on the
// Linux console, and no cell blinks on either.
TEST_P(ViewerBackgrounds, NeverBlink) {
    const bool bright = std::string(GetParam()) != "linux";
    Browser b(80, 25, GetParam());
    ASSERT_TRUE(b.Start({}));
    ASSERT_TRUE(b.S->WaitForText("e x i t", Wait)) << b.S->ScreenText();
    b.S->Send(Keys::Enter);
    // Keys typed while the page's art draws belong to the art display.
    ASSERT_TRUE(b.S->WaitForText("Hello, and welcome", Wait)) << b.S->ScreenText();
    auto litCells = [&](const TPtySession& s) {
        int n = 0;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) n += s.Cell(c, r).Bg == (bright ? 15 : 7);
        return n;
    };
    for (const int presses : {1, 3}) {
        for (int i = 0; i < presses; ++i) b.S->Send("*");
        ASSERT_TRUE(b.S->WaitUntil([&](const TPtySession& s) { return litCells(s) > 300; }, Wait)) << b.S->ScreenText();
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) ASSERT_FALSE(b.S->Cell(c, r).Blink) << c << "," << r;
    }
    b.S->Send(Keys::Tab);
    ASSERT_TRUE(b.S->WaitForText("e x i t", Wait));
    b.S->Send("x");
    EXPECT_TRUE(b.S->WaitExit(Wait) && b.S->ExitedWith(0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ViewerBackgrounds, ::testing::Values("xterm-256color", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param) == "linux" ? "linux" : "xterm";
                         });

// What a terminal of each depth must show for a grid cell, against what it
// shows: on 16 colours the nearest PC colours (bit 7 as the terminal and
// the piece allow), on 256 the nearest of the cube and greys. (A direct
// entry's colours are checked byte for byte in the output tests: the
// emulator reads its colon form otherwise.)
std::string CellDifference(const TScreenCell& got, const TGridCell& cell, bool ice, TColourDepth depth,
                           bool brightBacks) {
    const TShownCell want = ShownGridCell(cell, ice, depth);
    // Control bytes go out blank or in the Linux console's picture mode,
    // which the emulator shows blank.
    const bool blank = want.Ch == ' ' || want.Ch == 255 || want.Ch < 32 || want.Ch == 127;
    std::string why;
    if (!blank && got.Ch != want.Ch) why += "char " + std::to_string(got.Ch) + " not " + std::to_string(want.Ch) + " ";
    if (want.Fg != NoRgb) {
        const std::uint32_t fg = Colour256(Nearest256(want.Fg));
        const std::uint32_t bg = Colour256(Nearest256(want.Bg));
        const std::uint32_t gotFg = got.FgIndex >= 16 ? Colour256(static_cast<std::uint8_t>(got.FgIndex)) : got.FgRgb;
        const std::uint32_t gotBg = got.BgIndex >= 16 ? Colour256(static_cast<std::uint8_t>(got.BgIndex)) : got.BgRgb;
        if (!blank && gotFg != fg) why += "fg " + std::to_string(gotFg) + " not " + std::to_string(fg) + " ";
        if (gotBg != bg) why += "bg " + std::to_string(gotBg) + " not " + std::to_string(bg) + " ";
        return why;
    }
    const bool high = (want.Attr & 128) != 0;
    const bool bright = high && ice && brightBacks;
    const int wantBg = (want.Attr >> 4 & 7) | (bright ? 8 : 0);
    if (got.Bg != wantBg) why += "bg " + std::to_string(got.Bg) + " not " + std::to_string(wantBg) + " ";
    if (!blank && got.Fg != (want.Attr & 15)) why += "fg " + std::to_string(got.Fg) + " ";
    if (got.Blink != (high && !bright)) why += "blink ";
    return why;
}

std::string GridDifferences(const TPtySession& s, const TCorpusPiece& p, TColourDepth depth, bool brightBacks) {
    std::ostringstream out;
    int count = 0;
    const int off = p.Width <= s.Options.Cols ? (s.Options.Cols - p.Width) / 2 : 0;
    for (int r = 0; r < std::min(p.Rows(), s.Options.Rows); ++r)
        for (int c = 0; c < std::min(p.Width, s.Options.Cols); ++c) {
            const std::string why = CellDifference(s.Cell(off + c + 1, r + 1),
                                                   p.Cells[static_cast<std::size_t>(r) * p.Width + c], p.Ice, depth,
                                                   brightBacks);
            if (!why.empty() && count++ < 5) out << "(" << c << "," << r << ") " << why << "\n";
        }
    if (count == 0) return "";
    return p.Name + ": " + std::to_string(count) + " cells differ\n" + out.str() + s.ScreenText();
}

struct TDepthCase {
    const char* Term;
    TColourDepth Depth;
    bool BrightBacks;
};

class FormatsDraw : public ::testing::TestWithParam<TDepthCase> {};

// Every piece of the corpus opened from the list in turn and drawn cell for
// cell, its palette or 24-bit colours at the terminal's depth.
TEST_P(FormatsDraw, EveryPieceCellForCellAtTheTerminalsDepth) {
    const TDepthCase& c = GetParam();
    Browser b(80, 25, c.Term);
    const std::vector<TCorpusPiece> corpus = ArtCorpus();
    std::vector<std::string> args;
    for (const TCorpusPiece& p : corpus) args.push_back(b.Write(p.Name, p.Bytes));
    ASSERT_TRUE(b.Start(args));
    ASSERT_TRUE(b.S->WaitForText(corpus.back().Name, Wait)) << b.S->ScreenText();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const TCorpusPiece& p = corpus[i];
        b.S->Send(Keys::Enter);
        // Keys typed while it draws belong to the drawing: the credits key
        // is pressed until the box with the format's line shows.
        const TArtFormat format = ArtFormatOf(p.Name, p.Bytes, ReadSauce(p.Bytes));
        bool box = false;
        for (int k = 0; k < 40 && !box; ++k) {
            b.S->Send("i");
            box = b.S->WaitForText(ArtFormatName(format), 300);
        }
        ASSERT_TRUE(box) << p.Name << "\n" << b.S->ScreenText();
        b.S->Send(" ");
        ASSERT_TRUE(b.S->WaitUntil([&](const TPtySession& s) { return GridDifferences(s, p, c.Depth, c.BrightBacks).empty(); }, 5000))
            << GridDifferences(*b.S, p, c.Depth, c.BrightBacks);
        b.S->Send(Keys::Escape);
        ASSERT_TRUE(b.S->WaitForText("Enter: draw", Wait)) << b.S->ScreenText();
        b.S->Send(Keys::Down);
    }
    EXPECT_TRUE(b.LeaveList()) << b.S->DescribeStatus() << b.S->ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Terminals, FormatsDraw,
                         ::testing::Values(TDepthCase{"linux", TColourDepth::Sixteen, false},
                                           TDepthCase{"xterm", TColourDepth::Sixteen, true},
                                           TDepthCase{"xterm-256color", TColourDepth::Indexed256, true}),
                         [](const ::testing::TestParamInfo<TDepthCase>& i) {
                             std::string n = i.param.Term;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

TEST(ArtBrowser, ListsThePackAndALineForEachThingThatCannotBeRead) {
    Browser b(80, 25);
    const std::string zip = MakeZip({
        {"FILE_ID.DIZ", "tidewater pack 7\r\nthree pieces and a picture\r\n"},
        {"tower.ans", WithRecord(TallArt(), Credits("tall tower", 80, 60))},
        {"../../escape.ans", "climbing name"},
        {"cover.png", "\x89PNG"},
    });
    const std::string pack = b.Write("tide7.zip", zip);
    const std::string junk = b.Write("junk.zip", std::string(3000, '\x07'));
    ASSERT_TRUE(b.Start({pack, junk, (b.Dir / "not-there.ans").string()}));
    ASSERT_TRUE(b.S->WaitForText("tall tower", Wait)) << b.S->ScreenText();
    EXPECT_TRUE(b.S->WaitForText("tidewater pack 7", 1000));
    EXPECT_TRUE(b.S->WaitForText("junk.zip: not a zip archive", 1000)) << b.S->ScreenText();
    EXPECT_TRUE(b.S->WaitForText("escape.ans", 1000));
    EXPECT_TRUE(b.S->WaitForText("(not drawn)", 1000));
    const std::string screen = b.S->ScreenText();
    EXPECT_NE(screen.find("quill"), std::string::npos);
    EXPECT_EQ(screen.find("not-there"), std::string::npos) << "an argument naming nothing is ignored";
    // Enter on the picture gives its line and keeps the list.
    for (int i = 0; i < 3; ++i) b.S->Send(Keys::Down);
    b.S->Send(Keys::Enter);
    EXPECT_TRUE(b.S->WaitForText("cover.png: not text art: not drawn", 5000)) << b.S->ScreenText();
    EXPECT_FALSE(fs::exists(b.Dir.parent_path() / "escape.ans"));
    EXPECT_TRUE(b.LeaveList());
}

// A folder holding a zip holding a 7z holding a piece: the list names it by
// that path, and Enter draws it cell for cell.
TEST(ArtBrowser, APieceInsideA7zInsideAZipInsideAFolderListsAndDraws) {
    Browser b(80, 25);
    const std::string piece = WithRecord(TallArt(), Credits("deep tower", 80, 60));
    const std::string inner = MakeArchive("7zip", {{"pier.ans", piece}});
    fs::create_directories(b.Dir / "shelf" / "box");
    b.Write("shelf/box/p.zip", MakeZip({{"note.txt", "a note\r\n"}, {"in.7z", inner}}));
    ASSERT_TRUE(b.Start({(b.Dir / "shelf").string()}));
    // The first row is lit (its letters wave); the piece is on the second.
    ASSERT_TRUE(b.S->WaitForText("box/p.zip/in.7z/pier.ans", Wait)) << b.S->ScreenText();
    EXPECT_TRUE(b.S->WaitForText("deep tower", 1000));
    b.S->Send(Keys::Down);
    b.S->Send(Keys::Enter);
    const TArtCanvas model = ModelOf(piece);
    ASSERT_TRUE(b.Drawn({model, model.Rows - 25})) << Differences(*b.S, {model, model.Rows - 25});
    b.S->Send(Keys::Escape);
    ASSERT_TRUE(b.S->WaitForText("Enter: draw", Wait));
    EXPECT_TRUE(b.LeaveList());
}

// `s` shows every piece in turn, round again, each with its credits line on
// the last row, until a key; the list then comes back.
TEST(ArtBrowser, TheSlideshowShowsEveryPieceWithItsLineUntilAKey) {
    Browser b(80, 25);
    TRecord second = Credits("quay lights");
    second.Author = "gull";
    second.Group = "";
    second.Date = "19970101";
    const std::string pack = b.Write("show.zip", MakeZip({
        {"one.ans", WithRecord("\x1b[1;33mfirst slide\r\n", Credits("harbour dawn"))},
        {"tune.mod", "not a piece"},
        {"two.ans", WithRecord("\x1b[1;36msecond slide\r\n", second)},
        {"three.txt", "third slide, no record\r\n"},
    }));
    ASSERT_TRUE(b.Start({pack}));
    ASSERT_TRUE(b.S->WaitForText("three.txt", Wait)) << b.S->ScreenText();
    b.S->Send("s");
    const struct {
        const char* Text;
        const char* Line;
    } slides[] = {
        {"first slide", " harbour dawn  by quill of tidewater  1996-04-12"},
        {"second slide", " quay lights  by gull  1997-01-01"},
        {"third slide", " three.txt"},
        {"first slide", " harbour dawn  by quill of tidewater  1996-04-12"},
    };
    for (const auto& slide : slides) {
        ASSERT_TRUE(b.S->WaitUntil(
            [&](const TPtySession& s) {
                return s.RowText(1).rfind(slide.Text, 0) == 0 && s.RowText(25).rfind(slide.Line, 0) == 0;
            },
            Wait))
            << slide.Text << "\n" << b.S->ScreenText();
        EXPECT_EQ(b.S->Cell(1, 25).Bg, 1);
    }
    b.S->Send("q");
    ASSERT_TRUE(b.S->WaitForText("Enter: draw", Wait)) << b.S->ScreenText();
    EXPECT_TRUE(b.LeaveList());
}

TEST(ArtBrowser, AnArgumentNamingNothingStillOpensTheMagazine) {
    Browser b(80, 25);
    ASSERT_TRUE(b.Start({(b.Dir / "no-such-pack.zip").string()}));
    ASSERT_TRUE(b.S->WaitForText("e x i t", Wait)) << b.S->ScreenText();
    b.S->Send("x");
    EXPECT_TRUE(b.S->WaitExit(Wait) && b.S->ExitedWith(0));
}

// After "--issue DIR" a file is still art to browse, over the folder's
// issue, while a folder there would join a shelf.
TEST(ArtBrowser, AFileAfterAnIssueFolderIsBrowsed) {
    Browser b(80, 25);
    const std::string piece = b.Write("harbour.ans", WithRecord(TallArt(), Credits("harbour lights", 80, 60)));
    ASSERT_TRUE(b.Start({"--issue", ISSUE_DIR, piece}));
    ASSERT_TRUE(b.S->WaitForText("harbour lights", Wait)) << b.S->ScreenText() << b.S->Log;
    EXPECT_TRUE(b.S->WaitForText("Enter: draw", 1000)) << b.S->ScreenText();
    EXPECT_TRUE(b.LeaveList());
}

TEST(MagazineCredits, TheInfoKeyShowsTheMenuScreensRecord) {
    std::ifstream in(std::string(ISSUE_DIR) + "/menu.ans", std::ios::binary);
    const std::string menu((std::istreambuf_iterator<char>(in)), {});
    const TSauce s = ReadSauce(menu);
    ASSERT_TRUE(s.Present());
    Browser b(80, 25);
    ASSERT_TRUE(b.Start({}));
    ASSERT_TRUE(b.S->WaitForText("e x i t", Wait));
    b.S->Send("?");
    ASSERT_TRUE(b.S->WaitForText(s.Title, 5000)) << b.S->ScreenText();
    EXPECT_TRUE(b.S->WaitForText("by " + s.Author + " of vesk", 1000)) << b.S->ScreenText();
    b.S->Send(" ");
    EXPECT_TRUE(
        b.S->WaitUntil([&](const TPtySession& t) { return t.ScreenText().find(s.Title) == std::string::npos; }, 5000));
    b.S->Send("x");
    EXPECT_TRUE(b.S->WaitExit(Wait) && b.S->ExitedWith(0));
}

}  // namespace
