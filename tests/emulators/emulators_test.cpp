// The program in the terminal emulators readers use, each under its own
// virtual X server: after the emulator's grid and palette are measured, the
// colour at each cell of the main menu and of a page is compared with the
// colour of the program's model for that cell (taken from the reference
// emulator of the pty harness), and after quitting the shell's screen must
// be back with the credits below its line and the next line on its own.
// An emulator that is not installed or cannot start is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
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

std::vector<std::string> XtermCommand(const std::string& script, int cols, int rows) {
    return {"xterm",
            "-geometry",
            std::to_string(cols) + "x" + std::to_string(rows) + "+0+0",
            "-fa",
            "DejaVu Sans Mono",
            "-fs",
            "10",
            "-b",
            "0",
            "+sb",
            "-e",
            "/bin/sh",
            script};
}

const TEmulatorKind Kinds[] = {
    {"xterm", "xterm", [](const std::string& s, int c, int r) { return XtermCommand(s, c, r); }, {}},
    {"urxvt",
     "urxvt",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"urxvt",
                 "-geometry",
                 std::to_string(c) + "x" + std::to_string(r) + "+0+0",
                 "-fn",
                 "xft:DejaVu Sans Mono:pixelsize=13",
                 "-b",
                 "0",
                 "+sb",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {}},
    {"st",
     "st",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"st",
                 "-g",
                 std::to_string(c) + "x" + std::to_string(r) + "+0+0",
                 "-f",
                 "DejaVu Sans Mono:pixelsize=13",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {}},
    {"sakura",
     "sakura",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"sakura", "-c",          std::to_string(c), "-r", std::to_string(r), "-f", "DejaVu Sans Mono 10",
                 "-x",     "/bin/sh " + s};
     },
     {"NO_AT_BRIDGE=1"}},
    {"kitty",
     "kitty",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"kitty",
                 "--config",
                 "NONE",
                 "-o",
                 "initial_window_width=" + std::to_string(c) + "c",
                 "-o",
                 "initial_window_height=" + std::to_string(r) + "c",
                 "-o",
                 "remember_window_size=no",
                 "-o",
                 "window_padding_width=0",
                 "-o",
                 "font_family=DejaVu Sans Mono",
                 "-o",
                 "font_size=10",
                 "/bin/sh",
                 s};
     },
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
    {"alacritty",
     "alacritty",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"alacritty",
                 "-o",
                 "window.dimensions.columns=" + std::to_string(c),
                 "-o",
                 "window.dimensions.lines=" + std::to_string(r),
                 "-o",
                 "font.size=10",
                 "-o",
                 "font.normal.family=DejaVu Sans Mono",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
    // The multiplexers inside xterm; tmux's status line takes a row of its own.
    {"tmux",
     "tmux",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         std::vector<std::string> cmd = XtermCommand(s, c, r + 1);
         cmd.erase(cmd.end() - 2, cmd.end());
         const std::string socket =
             "vesk-test-" + std::to_string(getpid()) + "-" + fs::path(s).parent_path().filename().string();
         cmd.insert(cmd.end(), {"tmux", "-L", socket, "-f", "/dev/null", "new-session", "/bin/sh " + s});
         return cmd;
     },
     {}},
    {"screen",
     "screen",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         std::vector<std::string> cmd = XtermCommand(s, c, r);
         cmd.erase(cmd.end() - 2, cmd.end());
         const std::string rc = fs::path(s).parent_path() / "screenrc";
         // Without altscreen, screen ignores the alternate screen its own
         // terminfo entry offers, and the picture would stay.
         std::ofstream(rc) << "startup_message off\naltscreen on\n";
         cmd.insert(cmd.end(), {"screen", "-c", rc, "/bin/sh", s});
         return cmd;
     },
     {}},
};

class RealEmulator : public ::testing::TestWithParam<TEmulatorKind> {
protected:
    std::string Dir;
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-emulator-test.XXXXXX";
        Dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(Dir); }
};

// Shoots until pred holds or the time is up; the last shot stays in shot,
// and on failure is saved where VESK_SHOT_DIR names, when it does.
template <class Pred>
bool ShootUntil(const TXScreen& x, TShot& shot, int timeoutMs, Pred pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (x.Shoot(shot) && pred(shot)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (const char* dir = std::getenv("VESK_SHOT_DIR")) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name = name.substr(name.rfind('/') + 1);
        shot.Save(std::string(dir) + "/" + name + "-" + std::to_string(std::time(nullptr)) + ".ppm");
    }
    return false;
}

TEST_P(RealEmulator, ShowsTheModelsColoursAndGivesTheShellItsScreenBack) {
    const TEmulatorKind& kind = GetParam();
    if (!OnPath(kind.Binary)) GTEST_SKIP() << kind.Binary << " is not installed";
    const TReference& ref = Reference();
    TXScreen x;
    if (!x.Start()) GTEST_SKIP() << x.Why;
    const std::string script = Dir + "/run.sh";
    std::ofstream(script) << CalibrationScript(Vesk + " --silent");
    std::vector<std::string> env = kind.Env;
    env.insert(env.end(), {"LC_ALL=C.UTF-8", "TMPDIR=" + Dir, "HOME=" + Dir});
    ASSERT_GT(x.Launch(kind.Command(script, 80, 25), env), 0);

    TShot shot;
    TCellGrid grid;
    if (!ShootUntil(x, shot, 15000, [&](const TShot& s) { return grid.Measure(s); }))
        GTEST_SKIP() << kind.Name << " did not start or show its calibration picture";
    ASSERT_TRUE(x.Key("Return"));

    std::string why;
    const auto shows = [&](const TPicture& p, int skipRow) {
        return [&, skipRow](const TShot& s) { return Mismatches(s, grid, p, skipRow, why) <= MismatchesAllowed; };
    };
    EXPECT_TRUE(ShootUntil(x, shot, PictureWaitMs, shows(ref.Menu, ref.MenuHighlightRow)))
        << kind.Name << ": the main menu differs in " << Mismatches(shot, grid, ref.Menu, ref.MenuHighlightRow, why)
        << " cells\n"
        << why;
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(ShootUntil(x, shot, PictureWaitMs, shows(ref.Page, 0)))
        << kind.Name << ": the editorial differs in " << Mismatches(shot, grid, ref.Page, 0, why) << " cells\n"
        << why;
    ASSERT_TRUE(x.Key("Tab"));
    EXPECT_TRUE(ShootUntil(x, shot, PictureWaitMs, shows(ref.Menu, ref.MenuHighlightRow))) << kind.Name << "\n" << why;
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
    EXPECT_TRUE(ShootUntil(x, shot, PictureWaitMs, shellScreen))
        << kind.Name << ": after quitting, the shell's screen is not as it was with the credits below";
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealEmulator, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<TEmulatorKind>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
