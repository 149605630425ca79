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
int Mismatches(const TShot& shot, const TCellGrid& g, const TPicture& want, const std::set<int>& skipRows,
               std::string& why) {
    int count = 0;
    why.clear();
    for (int row = 1; row <= 25; ++row) {
        if (skipRows.count(row) == 1) continue;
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
        return [&, skipRow](const TShot& s) { return Mismatches(s, grid, p, {skipRow}, why) <= MismatchesAllowed; };
    };
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shows(ref.Menu, ref.MenuHighlightRow)))
        << kind.Name << ": the main menu differs in " << Mismatches(shot, grid, ref.Menu, {ref.MenuHighlightRow}, why)
        << " cells\n"
        << why;
    ASSERT_TRUE(x.Key("Return"));
    EXPECT_TRUE(run.ShootUntil(PictureWaitMs, shows(ref.Page, 0)))
        << kind.Name << ": the editorial differs in " << Mismatches(shot, grid, ref.Page, {}, why) << " cells\n"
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

// The keys of the rows typed into the emulator that sends them in
// its own way, and the typeahead rows: the screen each leads to must be the
// one the plain keys lead to in the pty harness, or the file the save
// prompt writes must be there under the name typed.
enum class TPlace { None, Menu, Editorial, Articles, FirstArticle, ArticleSixLinesOn };

// A settled picture and the rows still moving in it (a lightbar's wave).
struct TSettled {
    TPicture Picture;
    std::set<int> Moving;
};

std::set<int> ChangedRows(const TPicture& a, const TPicture& b) {
    std::set<int> rows;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (!(a[i].Glyph == b[i].Glyph && a[i].Fg == b[i].Fg && a[i].Bg == b[i].Bg))
            rows.insert(static_cast<int>(i / 80) + 1);
    return rows;
}

// Settled once 600 ms pass with changes in at most one row.
TSettled Settle(TPtySession& s) {
    using Clock = std::chrono::steady_clock;
    TSettled out{PictureOf(s), {}};
    auto since = Clock::now();
    const auto end = since + std::chrono::milliseconds(PictureWaitMs);
    while (Clock::now() < end) {
        s.Pump(50);
        const TPicture now = PictureOf(s);
        const std::set<int> rows = ChangedRows(out.Picture, now);
        out.Picture = now;
        out.Moving.insert(rows.begin(), rows.end());
        if (out.Moving.size() > 1) {
            out.Moving.clear();
            since = Clock::now();
        } else if (Clock::now() - since > std::chrono::milliseconds(600)) {
            break;
        }
    }
    return out;
}

const std::vector<std::string> KeyRowEnv = {"LC_ALL=C.UTF-8", "VESK_CLOCK_SPEED=10"};

const TSettled& PlaceReference(TPlace place) {
    static const std::vector<TSettled> places = [] {
        std::vector<TSettled> p(6);
        char tmpl[] = "/tmp/vesk-emulator-ref.XXXXXX";
        const std::string tmp = mkdtemp(tmpl);
        TPtyOptions o;
        o.Feed = TFeedMode::Utf8;
        o.Env = KeyRowEnv;
        o.Env.push_back("TMPDIR=" + tmp);
        {
            TPtySession s(o);
            EXPECT_TRUE(s.Start(Vesk, {"--silent"}));
            EXPECT_TRUE(s.WaitForText("e x i t", 20000));
            p[static_cast<int>(TPlace::Menu)] = Settle(s);
            s.Send(Keys::Enter);
            p[static_cast<int>(TPlace::Editorial)] = Settle(s);
            s.Send(Keys::Tab);
            Settle(s);
            s.Send(Keys::Down);
            Settle(s);
            s.Send(Keys::Enter);
            p[static_cast<int>(TPlace::Articles)] = Settle(s);
            s.Send(Keys::Enter);
            p[static_cast<int>(TPlace::FirstArticle)] = Settle(s);
            for (int i = 0; i < 6; ++i) s.Send(Keys::Down);
            p[static_cast<int>(TPlace::ArticleSixLinesOn)] = Settle(s);
        }
        fs::remove_all(tmp);
        return p;
    }();
    return places[static_cast<std::size_t>(place)];
}

struct TKeyStep {
    std::vector<std::string> Keys;  // X keysyms, sent in one go
    std::string Typed;              // then typed; "$DIR" stands for the test's folder
    TPlace Shows = TPlace::None;    // the screen this step ends on
    int WheelDown = 0;              // notches the wheel turns first
};

struct TKeyRow {
    const char* Name;
    const char* Emulator;
    std::vector<TKeyStep> Steps;
    const char* Saved = "";  // a file the steps save in the test's folder
};

void PrintTo(const TKeyRow& r, std::ostream* os) { *os << r.Name; }

const TKeyStep ToEditorial{{"Return"}, "", TPlace::Editorial};

const std::vector<TKeyRow> KeyRows = {
    {"UrxvtAltDownAtTheMenuMovesLikeDown", "urxvt", {{{"alt+Down", "Return"}, "", TPlace::Articles}}},
    {"UrxvtAltDownInTheViewerKeepsThePage", "urxvt", {ToEditorial, {{"alt+Down", "alt+Up"}, "", TPlace::Editorial}}},
    {"UrxvtCtrlDownMovesLikeDown", "urxvt", {{{"ctrl+Down", "Return"}, "", TPlace::Articles}}},
    {"UrxvtAltLeftTypesNothingInTheSavePrompt",
     "urxvt",
     {ToEditorial, {{"ctrl+s", "alt+Left"}, "$DIR/alt.txt"}, {{"Return", "y"}, ""}},
     "alt.txt"},
    {"StDeleteOpensNoHelp", "st", {{{"Delete", "Return"}, "", TPlace::Editorial}}},
    // Nothing binds Insert: taken whole, it types nothing and closes nothing.
    {"StInsertTypesNothingInTheSavePrompt",
     "st",
     {ToEditorial, {{"ctrl+s", "Insert"}, "$DIR/ins.txt"}, {{"Return", "y"}, ""}},
     "ins.txt"},
    {"XtermKeypadEnterInApplicationModeActs", "xterm", {{{"KP_Enter"}, "", TPlace::Editorial}}},
    {"AlacrittyKeypadEnterActs", "alacritty", {{{"KP_Enter"}, "", TPlace::Editorial}}},
    {"TmuxKeypadEnterActs", "tmux", {{{"KP_Enter"}, "", TPlace::Editorial}}},
    {"XtermKeypadOperatorTypesItsCharacter",
     "xterm",
     {ToEditorial, {{"ctrl+s"}, "$DIR/a"}, {{"KP_Add"}, "b"}, {{"Return", "y"}, ""}},
     "a+b"},
    {"XtermDownEnterEnterAtOnceOpenTheFirstArticle",
     "xterm",
     {{{"Down", "Return", "Return"}, "", TPlace::FirstArticle}}},
    {"SakuraDownEnterEnterAtOnceOpenTheFirstArticle",
     "sakura",
     {{{"Down", "Return", "Return"}, "", TPlace::FirstArticle}}},
    // Two notches of the wheel scroll the text as six presses of Down do.
    {"XtermWheelScrollsTheViewer",
     "xterm",
     {{{"Down", "Return", "Return"}, "", TPlace::FirstArticle}, {{}, "", TPlace::ArticleSixLinesOn, 2}}},
    {"KittyWheelScrollsTheViewer",
     "kitty",
     {{{"Down", "Return", "Return"}, "", TPlace::FirstArticle}, {{}, "", TPlace::ArticleSixLinesOn, 2}}},
    {"XtermHelpAndItsLeavingKeyAtOnce", "xterm", {{{"h", "q"}, "", TPlace::Menu}}},
    {"SakuraHelpAndItsLeavingKeyAtOnce", "sakura", {{{"h", "q"}, "", TPlace::Menu}}},
};

const TEmulatorKind* KindNamed(const std::string& name) {
    for (const TEmulatorKind& k : EmulatorKinds())
        if (name == k.Name) return &k;
    return nullptr;
}

std::string WithDir(std::string text, const std::string& dir) {
    const std::size_t at = text.find("$DIR");
    if (at != std::string::npos) text.replace(at, 4, dir);
    return text;
}

class EmulatorKeys : public ::testing::TestWithParam<TKeyRow> {
protected:
    std::string Dir;
    void SetUp() override {
        char tmpl[] = "/tmp/vesk-emulator-keys.XXXXXX";
        Dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(Dir); }
};

TEST_P(EmulatorKeys, LeadWhereThePlainKeysLead) {
    const TKeyRow& row = GetParam();
    const TEmulatorKind* kind = KindNamed(row.Emulator);
    ASSERT_NE(kind, nullptr) << row.Emulator;
    const TSettled& menu = PlaceReference(TPlace::Menu);
    TEmulatorRun run;
    std::vector<std::string> env = KeyRowEnv;
    env.insert(env.end(), {"TMPDIR=" + Dir, "HOME=" + Dir});
    if (!run.Start(*kind, Vesk + " --silent", Dir, env)) GTEST_SKIP() << run.Why;
    std::string why;
    const auto shows = [&](const TSettled& want) {
        return [&](const TShot& s) {
            return Mismatches(s, run.Grid, want.Picture, want.Moving, why) <= MismatchesAllowed;
        };
    };
    ASSERT_TRUE(run.X.Key("Return"));
    ASSERT_TRUE(run.ShootUntil(PictureWaitMs, shows(menu))) << "the main menu never showed\n" << why;
    for (const TKeyStep& step : row.Steps) {
        if (step.WheelDown > 0) {
            ASSERT_TRUE(run.X.Wheel(true, step.WheelDown));
        }
        if (!step.Keys.empty()) {
            ASSERT_TRUE(run.X.Keys(step.Keys));
        }
        if (!step.Typed.empty()) {
            ASSERT_TRUE(run.X.Type(WithDir(step.Typed, Dir)));
        }
        if (step.Shows == TPlace::None) continue;
        const TSettled& want = PlaceReference(step.Shows);
        ASSERT_TRUE(run.ShootUntil(PictureWaitMs, shows(want)))
            << "after " << ::testing::PrintToString(step.Keys) << " the screen differs in "
            << Mismatches(run.Shot, run.Grid, want.Picture, want.Moving, why) << " cells\n"
            << why;
    }
    if (row.Saved[0] != '\0') {
        const fs::path saved = fs::path(Dir) / row.Saved;
        EXPECT_TRUE(run.ShootUntil(PictureWaitMs, [&](const TShot&) { return fs::exists(saved); }))
            << saved << " was not saved";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EmulatorKeys, ::testing::ValuesIn(KeyRows),
                         [](const ::testing::TestParamInfo<TKeyRow>& info) { return std::string(info.param.Name); });

}  // namespace
