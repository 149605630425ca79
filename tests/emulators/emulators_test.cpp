// The program in the terminal emulators readers use, each under its own
// virtual X server: after the emulator's grid and palette are measured, the
// colour at each cell of the main menu and of a page is compared with the
// colour of the program's model for that cell (taken from the reference
// emulator of the pty harness), and after quitting the shell's screen must
// be back with the credits below its line and the next line on its own.
// An emulator that is not installed or cannot start is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/harness/x_screen.h"

namespace fs = std::filesystem;

// Beside the type, where the test framework looks for it.
void PrintTo(const TEmulatorKind& k, std::ostream* os) { *os << k.Name; }

namespace {

const std::string Vesk = VESK_BINARY;
constexpr int PictureWaitMs = 15000;
// Cells whose rendering may differ slightly (a glyph's edge, a cursor)
// without the picture being wrong.
constexpr int MismatchesAllowed = 10;

using TPicture = std::vector<TScreenCell>;  // 80 x 25, row by row

struct TReference {
    TPicture Menu, Page;
    int MenuHighlightRow = 0;  // the lightbar's wave changes this row's letters
};

TPicture PictureOf(const TPtySession& s) {
    TPicture p;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) p.push_back(s.Cell(col, row));
    return p;
}

// The model's pictures at 80 x 25 through the pty harness, whose emulator
// shows the model cell for cell.
const TReference& Reference() {
    static const TReference ref = [] {
        TReference r;
        TPtyOptions o;
        o.Feed = TFeedMode::Utf8;
        o.Env = {"LC_ALL=C.UTF-8"};
        TPtySession s(o);
        EXPECT_TRUE(s.Start(Vesk, {"--silent"}));
        EXPECT_TRUE(s.WaitForText("e x i t", 20000));
        s.Pump(1500);
        r.Menu = PictureOf(s);
        for (int row = 10; row <= 14; ++row)
            if (s.Cell(53, row).Fg == 15) r.MenuHighlightRow = row;
        s.Send(Keys::Enter);
        EXPECT_TRUE(s.WaitForText("welcome to vesk", 20000));
        s.Pump(1500);
        r.Page = PictureOf(s);
        s.Send("x");
        s.WaitExit(5000);
        return r;
    }();
    return ref;
}

constexpr int Near = 70 * 70;

// The cells of the picture the screenshot does not show in the model's
// colours, with the first few described.
int Mismatches(const TShot& shot, const TCellGrid& g, const TPicture& want, int skipRow, std::string& why) {
    int count = 0;
    why.clear();
    for (int row = 1; row <= 25; ++row) {
        if (row == skipRow) continue;
        for (int col = 1; col <= 80; ++col) {
            const TScreenCell& c = want[static_cast<std::size_t>((row - 1) * 80 + col - 1)];
            if (c.Blink) continue;
            const TRgb fg = g.Palette[c.Fg & 15];
            const TRgb bg = g.Palette[c.Bg & 7];
            const auto at = [&](double dx, double dy) { return shot.At(g.X(col + dx), g.Y(row + dy)); };
            bool ok = true;
            if (c.Glyph == U' ') {
                ok = ColourDistance(at(0.5, 0.5), bg) < Near;
            } else if (c.Glyph == U'\u2588') {
                ok = ColourDistance(at(0.5, 0.5), fg) < Near;
            } else if (c.Glyph == U'\u2580' || c.Glyph == U'\u2584') {
                const bool upperIsFg = c.Glyph == U'\u2580';
                ok = ColourDistance(at(0.5, 0.2), upperIsFg ? fg : bg) < Near &&
                     ColourDistance(at(0.5, 0.8), upperIsFg ? bg : fg) < Near;
            } else if (c.Glyph > U' ' && c.Glyph < 127 && ColourDistance(fg, bg) >= Near) {
                // A character: some pixel of the cell in its colour, nearer
                // to it than to the background.
                bool ink = false;
                for (double dy = 0.1; dy < 0.95 && !ink; dy += 0.05)
                    for (double dx = 0.1; dx < 0.95 && !ink; dx += 0.1) {
                        const TRgb p = at(dx, dy);
                        ink = ColourDistance(p, fg) < Near && ColourDistance(p, fg) < ColourDistance(p, bg);
                    }
                ok = ink;
            }
            if (ok) continue;
            if (++count <= 5)
                why += "(" + std::to_string(col) + "," + std::to_string(row) + ") fg " + std::to_string(c.Fg) + " bg " +
                       std::to_string(c.Bg) + " shows " + std::to_string(g.Nearest(at(0.5, 0.5))) + "\n";
        }
    }
    return count;
}

class RealEmulator : public ::testing::TestWithParam<TEmulatorKind> {
protected:
    std::string Dir;
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-emulator-test.XXXXXX";
        Dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(Dir); }
};

TEST_P(RealEmulator, ShowsTheModelsColoursAndGivesTheShellItsScreenBack) {
    const TEmulatorKind& kind = GetParam();
    const TReference& ref = Reference();
    TEmulatorRun run;
    if (!run.Start(kind, Vesk + " --silent", Dir, {"LC_ALL=C.UTF-8", "TMPDIR=" + Dir, "HOME=" + Dir}))
        GTEST_SKIP() << run.Why;
    TXScreen& x = run.X;
    TShot& shot = run.Shot;
    const TCellGrid& grid = run.Grid;
    ASSERT_TRUE(x.Key("Return"));

    std::string why;
    const auto shows = [&](const TPicture& p, int skipRow) {
        return [&, skipRow](const TShot& s) { return Mismatches(s, grid, p, skipRow, why) <= MismatchesAllowed; };
    };
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shows(ref.Menu, ref.MenuHighlightRow)))
        << kind.Name << ": the main menu differs in " << Mismatches(shot, grid, ref.Menu, ref.MenuHighlightRow, why)
        << " cells\n"
        << why;
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shows(ref.Page, 0)))
        << kind.Name << ": the editorial differs in " << Mismatches(shot, grid, ref.Page, 0, why) << " cells\n"
        << why;
    ASSERT_TRUE(x.Key("Tab"));
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shows(ref.Menu, ref.MenuHighlightRow))) << kind.Name << "\n" << why;
    ASSERT_TRUE(x.Key("x"));

    // The shell's screen: "shell line", the credits (a blank line, two
    // lines, a blank line) and "after" on a line of its own, the shell's
    // cursor below it; nothing of the canvas, every background the
    // emulator's own (that of the bottom right cell).
    const std::set<int> textRows = {1, 3, 4, 6};
    const auto shellScreen = [&](const TShot& s) {
        const TRgb own = s.At(grid.X(80.5), grid.Y(25.5));
        const auto cursor = [](int col, int row) { return col == 1 && row == 7; };
        for (int row = 1; row <= 25; ++row) {
            bool ink = false;
            for (int col = 1; col <= 40 && !ink; ++col)
                for (double dy = 0.2; dy < 0.9 && !ink && !cursor(col, row); dy += 0.1)
                    for (double dx = 0.1; dx < 0.95 && !ink; dx += 0.2)
                        ink = ColourDistance(s.At(grid.X(col + dx), grid.Y(row + dy)), own) >= Near;
            if (ink != (textRows.count(row) == 1)) return false;
            for (int col = 1; col <= 80; ++col)
                if (!cursor(col, row) && ColourDistance(s.At(grid.X(col + 0.5), grid.Y(row + 0.05)), own) >= Near)
                    return false;
        }
        return true;
    };
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shellScreen))
        << kind.Name << ": after quitting, the shell's screen is not as it was with the credits below";
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealEmulator, ::testing::ValuesIn(EmulatorKinds()),
                         [](const ::testing::TestParamInfo<TEmulatorKind>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
