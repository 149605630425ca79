// The magazine end to end: the program on an 80 x 25 pty with its own
// TMPDIR, driven by keys, checked on the emulated screen against replays of
// the issue's art, in the private working directory, in the exit status and
// in the pty's settings afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/issue_manifest.h"
#include "tests/content_screens/screen_model.h"
#include "tests/harness/pty_session.h"
#include "tests/support/pipe_codes.h"
#include "tests/support/issue_fixture.h"
#include "tests/support/program_screens.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string Vesk = VESK_BINARY;
const std::string PageDriver = PAGE_DRIVER;
const std::string ResourceDir = VESK_RESOURCE_DIR;

// Transitions take their real time (the column wipe alone over two seconds).
constexpr int ScreenWait = 20000;

const TContentMenu& TutorsTable = SourceMenu("01", "tutors");
const TContentMenu& ArticlesTable = SourceMenu("01", "articles");

const char* const MainEntries[] = {"e d i t o r i a l", "a r t i c l e s", "t u t o r s", "a b o u t", "e x i t"};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ArtFile(const std::string& base, bool ascii) {
    return ResourceDir + "/" + base + (ascii ? "_asc.asc" : ".ans");
}

screens::Replay Art(const std::string& base, bool ascii) { return screens::ReplayArt(ReadFile(ArtFile(base, ascii))); }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// count cells of row from col on, as code page 437 bytes.
std::string Cells(const TPtySession& s, int col, int row, int count) {
    return s.RowBytes(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(count));
}

using test_support::MainHighlight;
using test_support::Plain;

std::vector<std::string> FirstLines(const std::string& path, std::size_t count) {
    std::istringstream in(ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; lines.size() < count && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The text viewer shows each line's first width - 1 characters, colour
// codes acting, from column x of the window's rows on.
bool ShowsText(const TPtySession& s, const std::string& path, int x, int y, int width) {
    const std::vector<std::string> lines = FirstLines(path, 3);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string visible = TrimRight(Plain(lines[k].substr(0, static_cast<std::size_t>(width - 1))));
        if (Cells(s, x, y + static_cast<int>(k), static_cast<int>(visible.size())) != visible) return false;
    }
    return true;
}

struct TRect {
    int X1, Y1, X2, Y2;
    bool Holds(int x, int y) const { return x >= X1 && x <= X2 && y >= Y1 && y <= Y2; }
};

// The characters of rows y1 to y2 are those of the art, apart from column
// 80 (a wipe may leave it as it was) and the rectangle where a list or a
// text window is drawn over the art.
bool ShowsArt(const TPtySession& s, const screens::Replay& art, int y1, int y2, TRect over = {0, 0, -1, -1}) {
    for (int y = y1; y <= y2; ++y)
        for (int x = 1; x < 80; ++x)
            if (!over.Holds(x, y) && s.Cell(x, y).Ch != art.at(x, y).ch) return false;
    return true;
}

const TRect MainList = {53, 10, 69, 16};
const TRect SubList = {18, 14, 61, 20};

// The entries of a list at column x from row y, ignoring the letter case
// that the highlight animation changes.
bool ShowsEntries(const TPtySession& s, int x, int y, int width, const std::vector<std::string>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (Lower(TrimRight(Cells(s, x, y + static_cast<int>(i), width))) != Lower(TrimRight(entries[i]))) return false;
    return true;
}

// The list draws every entry plain, then the highlighted one.
bool MainMenuShown(const TPtySession& s) {
    return ShowsEntries(s, 53, 10, 17, {std::begin(MainEntries), std::end(MainEntries)}) && MainHighlight(s) >= 0;
}

std::vector<std::string> EntryTexts(const TContentMenu& m, std::size_t from, std::size_t count) {
    const std::vector<std::string> all = MenuTexts(m);
    std::vector<std::string> texts;
    for (std::size_t i = from; i < from + count && i < all.size(); ++i) texts.push_back(all[i]);
    return texts;
}

// The submenu list with entry index drawn highlighted on one of its rows.
bool SubmenuShows(const TPtySession& s, const TContentMenu& m, std::size_t index, int hiFg) {
    // The list puts the entry it starts on at the top, unless that would
    // leave rows empty below the last entry.
    const std::size_t rows = 7;
    const std::size_t entries = m.Entries.size() + 1;
    const std::size_t top = std::min(index, entries > rows ? entries - rows : 0);
    if (!ShowsEntries(s, 18, 14, 44, EntryTexts(m, top, rows))) return false;
    return s.Cell(18, 14 + static_cast<int>(index - top)).Fg == hiFg;
}

struct THeaderPlace {
    int Col;
    std::uint8_t TitleAttr, AuthorAttr, CategoryAttr;
};

constexpr THeaderPlace AnsiHeader = {30, 15, 7, 8};
constexpr THeaderPlace AsciiHeader = {34, 7, 7, 7};

bool ShowsField(const TPtySession& s, int col, int row, std::uint8_t attr, const std::string& text) {
    if (Cells(s, col, row, static_cast<int>(text.size())) != text) return false;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        if (s.Cell(col + i, row).Attr() != attr) return false;
    return true;
}

class Shell : public ::testing::Test {
protected:
    std::string TmpDir;
    std::unique_ptr<TPtySession> S;

    void SetUp() override {
        char name[] = "/tmp/vesk-shell-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        TmpDir = name;
    }

    void TearDown() override {
        if (S && !S->Finished) {
            S->Signal(SIGKILL);
            S->WaitExit();
        }
        fs::remove_all(TmpDir);
    }

    // Under a locale without UTF-8 the program asks the terminal, and the
    // emulator, fed code page 437, answers as such a terminal does. The
    // program's clock runs ten times faster: its art, pauses and wipes are
    // what these tests wait for.
    void Start(const std::string& path, std::vector<std::string> args, TPtyOptions o = {}) {
        o.Env.insert(o.Env.end(), {"TMPDIR=" + TmpDir, "LC_ALL=C", "LC_CTYPE=C", "LANG=C", "VESK_CLOCK_SPEED=10"});
        S = std::make_unique<TPtySession>(o);
        ASSERT_TRUE(S->Start(path, args));
    }

    // The logo, then the main menu's list over its whole art. No key goes
    // to cut the logo short: on a loaded machine the logo may be done before
    // the key is read, and the key then cuts short the menu's art instead,
    // or leaves the menu.
    void StartToMenu(std::vector<std::string> args = {}, TPtyOptions o = {}) {
        args.push_back("--silent");
        ASSERT_NO_FATAL_FAILURE(Start(Vesk, args, o));
        const screens::Replay menu = Art("menu", std::find(args.begin(), args.end(), "--ascii") != args.end());
        ASSERT_TRUE(S->WaitUntil(
            [&](const TPtySession& s) { return MainMenuShown(s) && ShowsArt(s, menu, 1, 25, MainList); }, ScreenWait))
            << S->ScreenText();
    }

    // The files made from resources: every name in the working directory
    // but its lock.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& dir : fs::directory_iterator(TmpDir))
            for (const auto& f : fs::directory_iterator(dir.path())) names.insert(f.path().filename().string());
        names.erase("lock");
        return names;
    }

    bool TmpDirEmpty() const { return fs::is_empty(TmpDir); }

    void Keys(std::string_view k, int times = 1) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(S->Send(k));
    }

    // The wait for a key shows nothing to tell when it has begun, and a key
    // sent while the art before it is still drawing is taken by the display:
    // the key goes again every half second until pred holds.
    template <class Pred>
    bool SendUntil(std::string_view key, Pred pred) {
        for (int waited = 0; waited < ScreenWait; waited += 500) {
            if (!S->Send(key)) return false;
            if (S->WaitUntil(pred, 500)) return true;
        }
        return false;
    }

    // From the main menu into a submenu (entry 1 or 2).
    void OpenSubmenu(int mainIndex, const TContentMenu& m, int hiFg) {
        Keys(Keys::Down, mainIndex);
        Keys(Keys::Enter);
        ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return SubmenuShows(s, m, 0, hiFg); }, ScreenWait))
            << S->ScreenText();
    }

    void WaitArticle(const TContentEntry& e) {
        const std::string text = ResourceDir + "/" + e.File.Name + ".txt";
        ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return ShowsText(s, text, 1, 7, 79); }, ScreenWait))
            << e.File.Name << "\n"
            << S->ScreenText();
    }

    // The program has ended normally: status 0, only the credits on the
    // screen, the terminal as before and no working directory left.
    void ExpectCleanEnd() {
        ASSERT_TRUE(S->WaitExit(ScreenWait));
        EXPECT_TRUE(S->ExitedWith(0)) << S->DescribeStatus();
        test_support::ExpectScreenIs(*S, test_support::CreditLines);
        test_support::ExpectSettingsBack(*S);
        EXPECT_TRUE(TmpDirEmpty()) << "the working directory is left";
    }
};

// ---- start-up, main menu and the ways out -----------------------------

TEST_F(Shell, LogoInFullThenTheMainMenuOverItsArt) {
    ASSERT_NO_FATAL_FAILURE(Start(Vesk, {"--silent"}));
    const screens::Replay logo = Art("logo", false);
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return ShowsArt(s, logo, 1, 25); }, ScreenWait))
        << S->ScreenText();
    const screens::Replay menu = Art("menu", false);
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) { return MainMenuShown(s) && ShowsArt(s, menu, 1, 25, MainList); }, ScreenWait))
        << S->ScreenText();
    EXPECT_EQ(MainHighlight(*S), 0);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(S->Cell(53, 10 + i).Attr(), 8) << "entry " << i;
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans"}));
    Keys(Keys::Escape);
    ExpectCleanEnd();
}

struct TExitCase {
    const char* Name;
    int Downs;
    std::string_view Key;
};

void PrintTo(const TExitCase& c, std::ostream* os) { *os << c.Name; }

class ShellExit : public Shell, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(ShellExit, EndsWithStatusZeroAndOnlyTheCredits) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    Keys(Keys::Down, GetParam().Downs);
    Keys(GetParam().Key);
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellExit,
                         ::testing::Values(TExitCase{"Escape", 0, Keys::Escape}, TExitCase{"ExitEntry", 4, Keys::Enter},
                                           TExitCase{"EscapeOnExitEntry", 4, Keys::Escape},
                                           TExitCase{"HotkeyLower", 2, "x"}, TExitCase{"HotkeyUpper", 0, "X"}),
                         [](const auto& info) { return std::string(info.param.Name); });

class ShellAboutByArrow : public Shell, public ::testing::WithParamInterface<std::string_view> {};

TEST_P(ShellAboutByArrow, OpensTheAboutPageAndComesBackToIt) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    Keys(Keys::Down, 3);
    Keys(GetParam());
    const screens::Replay about = Art("about", false);
    const std::string text = ResourceDir + "/abouttxt.txt";
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) {
            return ShowsText(s, text, 1, 5, 80) && ShowsArt(s, about, 1, 4) && ShowsArt(s, about, 23, 25);
        },
        ScreenWait))
        << S->ScreenText();
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "about.ans", "about.txt"}));
    Keys(Keys::Tab);
    ASSERT_TRUE(S->WaitUntil(MainMenuShown, ScreenWait)) << S->ScreenText();
    EXPECT_EQ(MainHighlight(*S), 3);
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans"}));
    Keys("x");
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Arrows, ShellAboutByArrow, ::testing::Values(Keys::Left, Keys::Right),
                         [](const auto& info) { return std::string(info.param == Keys::Left ? "Left" : "Right"); });

TEST_F(Shell, EditorialPageOpensWithItsTextAndLeavesNoFile) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu({"--ascii"}));
    Keys(Keys::Enter);
    const screens::Replay edit = Art("edit", true);
    const std::string text = ResourceDir + "/editorial.txt";
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) { return ShowsText(s, text, 1, 5, 80) && ShowsArt(s, edit, 1, 4); }, ScreenWait))
        << S->ScreenText();
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "edit.ans", "editorial.txt"}));
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil(MainMenuShown, ScreenWait)) << S->ScreenText();
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans"}));
    Keys("X");
    ExpectCleanEnd();
}

// ESC in the articles menu acts on the highlighted entry: on "da news" it
// opens the article, on "[ b a c k ]" it goes back to the main menu.
TEST_F(Shell, ReturningFromTheArticlesMenuHighlightsArticles) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(1, ArticlesTable, 10));
    Keys(Keys::Escape);
    ASSERT_NO_FATAL_FAILURE(WaitArticle(ArticlesTable.Entries[0]));
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait));
    Keys(Keys::End);
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil(MainMenuShown, ScreenWait)) << S->ScreenText();
    EXPECT_EQ(MainHighlight(*S), 1);
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "articles.ans"})) << "the submenu screen stays";
    Keys("x");
    ExpectCleanEnd();
}

// Another process of the same user changes the menu screen in the
// private directory, by a new file renamed over it or by writing into it:
// the menu drawn again after the help screen is still the issue's own.
class ShellScreenChanged : public Shell, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellScreenChanged, MenuIsDrawnFromWhatTheProgramWrote) {
    const bool rename = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    const fs::path dir = fs::directory_iterator(TmpDir)->path();
    const std::string planted = "\x1b[2J" + std::string(500, 'Z') + "\r\n";
    if (rename) {
        { std::ofstream(dir / "planted.ans", std::ios::binary) << planted; }
        fs::rename(dir / "planted.ans", dir / "menu1.ans");
    } else {
        std::ofstream(dir / "menu1.ans", std::ios::binary | std::ios::in) << planted;
    }
    ASSERT_EQ(ReadFile((dir / "menu1.ans").string()).substr(0, planted.size()), planted);
    Keys("h");
    const screens::Replay help = Art("help", false);
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return ShowsArt(s, help, 1, 25); }, ScreenWait))
        << S->ScreenText();
    const screens::Replay menu = Art("menu", false);
    ASSERT_TRUE(SendUntil(" ", [&](const TPtySession& s) {
        return MainMenuShown(s) && ShowsArt(s, menu, 1, 25, MainList);
    })) << S->ScreenText();
    EXPECT_EQ(S->ScreenText().find("ZZZZ"), std::string::npos) << S->ScreenText();
    Keys(Keys::Escape);
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Ways, ShellScreenChanged, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "RenamedOver" : "WrittenInto"); });

// The help screen comes in the art variant of the moment, as every screen.
class ShellHelp : public Shell, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellHelp, HelpScreenThenTheMenuScreenAgain) {
    const bool ascii = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartToMenu(ascii ? std::vector<std::string>{"--ascii"} : std::vector<std::string>{}));
    Keys("h");
    const screens::Replay help = Art("help", ascii);
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return ShowsArt(s, help, 1, 25); }, ScreenWait))
        << S->ScreenText();
    const screens::Replay menu = Art("menu", ascii);
    ASSERT_TRUE(SendUntil(" ", [&](const TPtySession& s) {
        return MainMenuShown(s) && ShowsArt(s, menu, 1, 25, MainList);
    })) << S->ScreenText();
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans"}));
    Keys(Keys::Escape);
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Art, ShellHelp, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Ascii" : "Ansi"); });

// "A" changes the art of every screen drawn after it, the main menu's own
// included: the page opened next and the main menu when it comes back.
class ShellArtVariant : public Shell, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellArtVariant, TheMainMenuSwitchesAtOnceAndTheNextPageToo) {
    const bool startAscii = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartToMenu(startAscii ? std::vector<std::string>{"--ascii"} : std::vector<std::string>{}));
    const screens::Replay menu = Art("menu", startAscii);
    // One flush may reach the emulator in pieces: the list rows can come
    // before the art's last rows.
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return ShowsArt(s, menu, 1, 25, MainList); }, ScreenWait))
        << S->ScreenText();
    // The letter also goes into the list's quick search, which stays on "e d i t o r i a l".
    // The main menu switches at once, and what opens next comes in the other variant too.
    Keys("a");
    const screens::Replay switchedAtOnce = Art("menu", !startAscii);
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) { return MainMenuShown(s) && ShowsArt(s, switchedAtOnce, 1, 25, MainList); },
        ScreenWait))
        << S->ScreenText();
    Keys(Keys::Down, 3);
    Keys(Keys::Enter);
    const screens::Replay about = Art("about", !startAscii);
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) {
            return ShowsText(s, ResourceDir + "/abouttxt.txt", 1, 5, 80) && ShowsArt(s, about, 1, 4);
        },
        ScreenWait))
        << S->ScreenText();
    Keys(Keys::Enter);
    const screens::Replay switched = Art("menu", !startAscii);
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) { return MainMenuShown(s) && ShowsArt(s, switched, 1, 25, MainList); }, ScreenWait))
        << S->ScreenText();
    Keys(Keys::Escape);
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Start, ShellArtVariant, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "FromAscii" : "FromAnsi"); });

TEST_F(Shell, LowerCaseXExitsFromASubmenu) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(2, TutorsTable, 12));
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "tutors.ans"}));
    Keys("x");
    ExpectCleanEnd();
}

// Under --ascii the track box is drawn in plain characters too.
TEST_F(Shell, TrackBoxInAsciiArtHoldsOnlyAsciiCharacters) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu({"--ascii"}));
    Keys("t");
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return Cells(s, 6, 2, 14) == "22k_quon_remix"; }, ScreenWait))
        << S->ScreenText();
    EXPECT_EQ(Cells(*S, 11, 1, 9), "Tracks...");
    std::string high;
    for (int y = 1; y <= 10; ++y)
        for (int x = 1; x <= 56; ++x)
            if (S->Cell(x, y).Ch > 126) high += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
    EXPECT_EQ(high, "") << S->ScreenText();
    Keys("x");
    ExpectCleanEnd();
}

TEST_F(Shell, LowerCaseXExitsFromTheTrackMenu) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    Keys("t");
    ASSERT_TRUE(S->WaitForText("Tracks...", ScreenWait)) << S->ScreenText();
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return Cells(s, 6, 2, 14) == "22k_quon_remix"; }, ScreenWait))
        << S->ScreenText();
    Keys("x");
    ExpectCleanEnd();
}

// ---- settings kept from one run to the next ---------------------------

class ShellSettings : public Shell {
protected:
    const test_support::TTempDir Config{"vesk-config"};
    const std::string File = Config.Path.string() + "/vesk/settings.toml";

    TPtyOptions WithConfig() const { return TPtyOptions{.Env = {"XDG_CONFIG_HOME=" + Config.Path.string()}}; }

    void WriteSettings(const std::string& text) const {
        fs::create_directories(Config.Path / "vesk");
        std::ofstream(File) << text;
    }

    // The main menu over the art of one variant, whatever the switches say.
    void WaitMenu(bool ascii) {
        const screens::Replay menu = Art("menu", ascii);
        ASSERT_TRUE(S->WaitUntil(
            [&](const TPtySession& s) { return MainMenuShown(s) && ShowsArt(s, menu, 1, 25, MainList); }, ScreenWait))
            << S->ScreenText();
    }
};

TEST_F(ShellSettings, ArtSpeedAndVariantSurviveARestart) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu({}, WithConfig()));
    Keys("++A");
    Keys("x");
    ExpectCleanEnd();
    const std::string kept = ReadFile(File);
    EXPECT_NE(kept.find("art_speed = 70\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("ascii = true\n"), std::string::npos) << kept;

    ASSERT_NO_FATAL_FAILURE(Start(Vesk, {"--silent"}, WithConfig()));
    ASSERT_NO_FATAL_FAILURE(WaitMenu(true));
    Keys("-A");
    Keys("x");
    ExpectCleanEnd();
    const std::string again = ReadFile(File);
    EXPECT_NE(again.find("art_speed = 50\n"), std::string::npos) << again;
    EXPECT_NE(again.find("ascii = false\n"), std::string::npos) << again;
}

TEST_F(ShellSettings, ABadFileGetsANoticeAndTheDefaults) {
    WriteSettings("ascii = true\nvolume = 1000\n");
    ASSERT_NO_FATAL_FAILURE(Start(Vesk, {"--silent"}, WithConfig()));
    ASSERT_TRUE(S->WaitForText("are not used: line 2: volume is a whole number from 0 to 100", ScreenWait))
        << S->ScreenText();
    ASSERT_NO_FATAL_FAILURE(WaitMenu(false));
    Keys("x");
    ExpectCleanEnd();
    EXPECT_EQ(ReadFile(File), "ascii = true\nvolume = 1000\n") << "no setting changed, so the file stays";
}

// The switch wins over the file; a served reader's file is neither read nor
// written.
TEST_F(ShellSettings, SwitchesWinAndServedReadersKeepNothing) {
    WriteSettings("ascii = false\n");
    ASSERT_NO_FATAL_FAILURE(StartToMenu({"--ascii"}, WithConfig()));
    Keys("x");
    ExpectCleanEnd();

    WriteSettings("ascii = true\n");
    ASSERT_NO_FATAL_FAILURE(StartToMenu({"--no-save"}, WithConfig()));
    Keys("A+");
    Keys("x");
    ExpectCleanEnd();
    EXPECT_EQ(ReadFile(File), "ascii = true\n");
}

// ---- article pages ----------------------------------------------------

class ShellFirstTutorial : public Shell, public ::testing::WithParamInterface<bool> {};

TEST_P(ShellFirstTutorial, HeaderShowsTheTitleInTheMarkersColourAndAnEmptyAuthor) {
    const bool ascii = GetParam();
    const THeaderPlace place = ascii ? AsciiHeader : AnsiHeader;
    ASSERT_NO_FATAL_FAILURE(StartToMenu(ascii ? std::vector<std::string>{"--ascii"} : std::vector<std::string>{}));
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(2, TutorsTable, ascii ? 15 : 12));
    Keys(Keys::Enter);
    const TContentEntry& e = TutorsTable.Entries[0];
    ASSERT_NO_FATAL_FAILURE(WaitArticle(e));
    EXPECT_TRUE(ShowsField(*S, place.Col, 2, place.TitleAttr, "hex editor {2} :endianness: [basic]")) << S->RowText(2);
    EXPECT_TRUE(ShowsField(*S, place.Col, 4, place.CategoryAttr, "cracking/programming")) << S->RowText(4);
    // Nothing is written over the author's row: it is the art with its marker blanked.
    const screens::Replay header = Art("article_hdr", ascii);
    ASSERT_EQ(header.at(place.Col, 3).ch, '!');
    EXPECT_EQ(S->Cell(place.Col, 3).Ch, ' ');
    EXPECT_EQ(S->Cell(place.Col, 3).Attr(), place.AuthorAttr);
    for (int x = place.Col + 1; x < 80; ++x) EXPECT_EQ(S->Cell(x, 3).Ch, header.at(x, 3).ch) << "column " << x;
    EXPECT_TRUE(ShowsArt(*S, header, 1, 6, {place.Col, 2, 79, 4}));
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "tutors.ans", "bendian.txt", "bendian_hdr.ans"}));
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return SubmenuShows(s, TutorsTable, 0, ascii ? 15 : 12); },
                             ScreenWait));
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "tutors.ans"}));
    Keys("x");
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Art, ShellFirstTutorial, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Ascii" : "Ansi"); });

struct TEntryCase {
    const TContentMenu* Menu;
    int MainIndex;
    int HiFg;
    std::size_t Index;
};

std::vector<TEntryCase> EveryEntry() {
    std::vector<TEntryCase> cases;
    for (std::size_t i = 0; i < TutorsTable.Entries.size(); ++i) cases.push_back({&TutorsTable, 2, 12, i});
    for (std::size_t i = 0; i < ArticlesTable.Entries.size(); ++i) cases.push_back({&ArticlesTable, 1, 10, i});
    return cases;
}

void PrintTo(const TEntryCase& c, std::ostream* os) {
    *os << c.Menu->Screen.Name << " entry " << c.Index << " (" << c.Menu->Entries[c.Index].File.Name << ")";
}

class ShellEveryEntry : public Shell, public ::testing::WithParamInterface<TEntryCase> {};

// Opened three times, closed with Tab, Enter and Escape; each time the
// header carries the table's values and the page's two files go with it.
TEST_P(ShellEveryEntry, OpensShowsItsTextAndClosesWithoutLeavingFiles) {
    const TEntryCase c = GetParam();
    const TContentEntry& e = c.Menu->Entries[c.Index];
    const std::string screenFile = c.Menu->Screen.Name + ".ans";
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(c.MainIndex, *c.Menu, c.HiFg));
    Keys(Keys::Down, static_cast<int>(c.Index));
    for (const std::string_view close : {Keys::Tab, Keys::Enter, Keys::Escape}) {
        Keys(Keys::Enter);
        ASSERT_NO_FATAL_FAILURE(WaitArticle(e));
        EXPECT_TRUE(ShowsField(*S, 30, 2, 15, e.Title.Str())) << S->RowText(2);
        EXPECT_TRUE(ShowsField(*S, 30, 3, 7, e.Author.Str())) << S->RowText(3);
        EXPECT_TRUE(ShowsField(*S, 30, 4, 8, e.Category.Str())) << S->RowText(4);
        const std::string name = e.File.Name;
        EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", screenFile, name + ".txt", name + "_hdr.ans"}));
        Keys(close);
        ASSERT_TRUE(
            S->WaitUntil([&](const TPtySession& s) { return SubmenuShows(s, *c.Menu, c.Index, c.HiFg); }, ScreenWait))
            << S->ScreenText();
        EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", screenFile}));
    }
    Keys("x");
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(Content, ShellEveryEntry, ::testing::ValuesIn(EveryEntry()), [](const auto& info) {
    return info.param.Menu->Screen.Name + "_" + info.param.Menu->Entries[info.param.Index].File.Name;
});

// "]" and "[" open the next and the previous text of the menu with their
// own headers, round at either end; each text opens where it was left, and
// the menu comes back on the last text read.
TEST_F(Shell, BracketsOpenTheNeighbouringTextsWhereTheyWereLeft) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    ASSERT_NO_FATAL_FAILURE(OpenSubmenu(1, ArticlesTable, 10));
    const auto& entries = ArticlesTable.Entries;
    const std::size_t last = entries.size() - 1;  // the entry before "[ b a c k ]"
    Keys(Keys::Enter);
    ASSERT_NO_FATAL_FAILURE(WaitArticle(entries[0]));
    Keys(Keys::PageDown);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return !ShowsText(s, ResourceDir + "/news.txt", 1, 7, 79); },
                             ScreenWait));
    const std::string scrolled = S->RowText(7);
    Keys("]");
    ASSERT_NO_FATAL_FAILURE(WaitArticle(entries[1]));
    EXPECT_TRUE(ShowsField(*S, 30, 2, 15, entries[1].Title.Str())) << S->RowText(2);
    Keys("[");
    ASSERT_TRUE(S->WaitUntil([&](const TPtySession& s) { return s.RowText(7) == scrolled; }, ScreenWait))
        << "the first text does not open where it was left\n"
        << S->ScreenText();
    EXPECT_TRUE(ShowsField(*S, 30, 2, 15, entries[0].Title.Str())) << S->RowText(2);
    Keys("[");
    ASSERT_NO_FATAL_FAILURE(WaitArticle(entries[last]));
    EXPECT_TRUE(ShowsField(*S, 30, 2, 15, entries[last].Title.Str())) << S->RowText(2);
    EXPECT_EQ(Files(), (std::set<std::string>{"menu1.ans", "articles.ans", entries[last].File.Name + ".txt",
                                              entries[last].File.Name + "_hdr.ans"}));
    Keys(Keys::Escape);
    ASSERT_TRUE(
        S->WaitUntil([&](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, last, 10); }, ScreenWait))
        << S->ScreenText();
    Keys("x");
    ExpectCleanEnd();
}

// ---- ways out of an open article --------------------------------------

class ShellArticleOpen : public Shell {
protected:
    void OpenFirstArticle(TPtyOptions o = {}, std::vector<std::string> args = {}) {
        ASSERT_NO_FATAL_FAILURE(StartToMenu(std::move(args), o));
        ASSERT_NO_FATAL_FAILURE(OpenSubmenu(1, ArticlesTable, 10));
        Keys(Keys::Enter);
        ASSERT_NO_FATAL_FAILURE(WaitArticle(ArticlesTable.Entries[0]));
        ASSERT_EQ(Files(), (std::set<std::string>{"menu1.ans", "articles.ans", "news.txt", "news_hdr.ans"}));
    }
};

// The hotkeys belong to the menu lists; in the viewer "x" is no key, and
// the exit hotkey works again once the article is closed.
TEST_F(ShellArticleOpen, ExitHotkeyAfterClosingLeavesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle());
    Keys("x");
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait))
        << S->ScreenText();
    Keys("X");
    ExpectCleanEnd();
}

// Escape twice in quick succession: the first leaves the article, the
// second reaches the articles menu while its art is drawing and cuts the
// drawing short; the menu's art must still be there whole.
TEST_F(ShellArticleOpen, SecondQuickEscapeLeavesTheMenuArtWhole) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle());
    Keys(Keys::Escape);
    S->Pump(120);
    Keys(Keys::Escape);
    const screens::Replay articles = Art("articles", false);
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) {
            return SubmenuShows(s, ArticlesTable, 0, 10) && ShowsArt(s, articles, 1, 25, SubList);
        },
        ScreenWait))
        << S->ScreenText();
    Keys("x");
    ExpectCleanEnd();
}

TEST_F(ShellArticleOpen, SignalLeavesNoWorkingDirectory) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle());
    ASSERT_TRUE(S->Signal(SIGTERM));
    ASSERT_TRUE(S->WaitExit(ScreenWait));
    EXPECT_TRUE(S->KilledBy(SIGTERM)) << S->DescribeStatus();
    EXPECT_TRUE(TmpDirEmpty());
}

TEST_F(ShellArticleOpen, LostTerminalEndsWithStatusZeroAndNoWorkingDirectory) {
    TPtyOptions o;
    o.ControllingTty = false;
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle(o));
    S->CloseMaster();
    ASSERT_TRUE(S->WaitExit(ScreenWait));
    EXPECT_TRUE(S->ExitedWith(0)) << S->DescribeStatus();
    EXPECT_TRUE(TmpDirEmpty());
}

// With --no-save, Ctrl+S in an article says on the status line that saving
// is off, and the reader's keys write nothing anywhere.
TEST_F(ShellArticleOpen, NoSaveSaysSoAndWritesNothing) {
    const auto listing = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(fs::current_path())) names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle({}, {"--no-save"}));
    Keys("\x13");
    ASSERT_TRUE(S->WaitUntil(
        [](const TPtySession& s) { return s.ScreenText().find("Saving is off here.") != std::string::npos; },
        ScreenWait))
        << S->ScreenText();
    Keys("saved-by-reader.txt");
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait))
        << S->ScreenText();
    Keys("X");
    ExpectCleanEnd();
    EXPECT_EQ(listing(), before);
}

// ---- the mouse --------------------------------------------------------

// SGR reports as xterm sends them: a press and its release, a wheel notch.
std::string Click(int col, int row) {
    const std::string at = std::to_string(col) + ";" + std::to_string(row);
    return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}
std::string WheelDown(int col, int row) {
    return "\x1b[<65;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

// Clicks open the articles menu and its first article; the wheel scrolls it
// three lines a notch; the mouse mode is the entry's, on and off again.
TEST_F(ShellArticleOpen, ClicksOpenEntriesAndTheWheelScrolls) {
    ASSERT_NO_FATAL_FAILURE(StartToMenu());
    EXPECT_NE(S->Log.find("\x1b[?1006;1000h"), std::string::npos) << "xterm's mouse mode is not asked for";
    Keys(Click(56, 11));
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait))
        << S->ScreenText();
    Keys(Click(20, 14));
    ASSERT_NO_FATAL_FAILURE(WaitArticle(ArticlesTable.Entries[0]));
    const std::string text = ResourceDir + "/" + ArticlesTable.Entries[0].File.Name + ".txt";
    const std::string seventh = TrimRight(Plain(FirstLines(text, 7)[6]).substr(0, 78));
    Keys(WheelDown(40, 12) + WheelDown(40, 12));
    ASSERT_TRUE(S->WaitUntil(
        [&](const TPtySession& s) { return Cells(s, 1, 7, static_cast<int>(seventh.size())) == seventh; }, ScreenWait))
        << S->ScreenText();
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait))
        << S->ScreenText();
    Keys("X");
    ExpectCleanEnd();
    EXPECT_NE(S->Log.rfind("\x1b[?1006;1000l"), std::string::npos) << "the mouse mode is left on";
}

// The search goes on as the word is typed, lit on the text's first row
// before Enter; a bad pattern is told as it is typed.
TEST_F(ShellArticleOpen, TypedSearchLightsAsItGoesAndABadPatternIsTold) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstArticle());
    Keys("\x06\x19" "chee");
    ASSERT_TRUE(S->WaitUntil(
        [](const TPtySession& s) {
            return Cells(s, 1, 7, 17) == "\"the cheese party" && s.Cell(6, 7).Bg == 4 && s.Cell(9, 7).Bg == 4 &&
                   s.Cell(10, 7).Bg != 4;
        },
        ScreenWait))
        << S->ScreenText();
    Keys(Keys::Escape);
    ASSERT_NO_FATAL_FAILURE(WaitArticle(ArticlesTable.Entries[0]));
    Keys("\x10\x19" "chee(se");
    ASSERT_TRUE(S->WaitForText("bad pattern: mismatched '(' and ')'", ScreenWait)) << S->ScreenText();
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return s.ScreenText().find("Enter pattern") == std::string::npos; }, ScreenWait))
        << S->ScreenText();
    Keys(Keys::Escape);
    ASSERT_TRUE(S->WaitUntil([](const TPtySession& s) { return SubmenuShows(s, ArticlesTable, 0, 10); }, ScreenWait))
        << S->ScreenText();
    Keys("X");
    ExpectCleanEnd();
}

struct TMouseCase {
    const char* Name;
    std::string Term;
    std::vector<std::string> Args;
    std::string On;  // what turns the mouse on; empty: nothing does
};

void PrintTo(const TMouseCase& c, std::ostream* os) { *os << c.Name; }

class ShellMouseMode : public Shell, public ::testing::WithParamInterface<TMouseCase> {};

// A served reader has no mouse unless the room asks; the Linux console has
// none; an entry without XM gets the button reports its kmous names.
TEST_P(ShellMouseMode, FollowsTheEntryAndTheSwitches) {
    const TMouseCase& c = GetParam();
    TPtyOptions o;
    o.Term = c.Term;
    ASSERT_NO_FATAL_FAILURE(StartToMenu(c.Args, o));
    // Reports reach the menu whatever the mode: they never become keys.
    Keys(WheelDown(56, 11) + Click(1, 1));
    Keys("x");
    ExpectCleanEnd();
    if (c.On.empty()) {
        for (const char* on : {"\x1b[?1000h", "\x1b[?1006;1000h"})
            EXPECT_EQ(S->Log.find(on), std::string::npos) << "mouse mode asked for";
    } else {
        EXPECT_NE(S->Log.find(c.On), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellMouseMode,
    ::testing::Values(TMouseCase{"Xterm", "xterm-256color", {}, "\x1b[?1006;1000h"},
                      TMouseCase{"ServedReader", "xterm-256color", {"--no-save"}, ""},
                      TMouseCase{"ServedReaderWhoAsked", "xterm-256color", {"--no-save", "--mouse"}, "\x1b[?1006;1000h"},
                      TMouseCase{"SwitchedOff", "xterm-256color", {"--no-mouse"}, ""},
                      TMouseCase{"LinuxConsole", "linux", {}, ""},
                      TMouseCase{"KmousOnly", "screen", {}, "\x1b[?1000h\x1b[?1006h"}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- a header with fewer than five marker runs ------------------------

TEST_F(Shell, HeaderWithTwoRunsFillsThemAndFallsBackToTheIssuesWindow) {
    ASSERT_NO_FATAL_FAILURE(Start(PageDriver, {}));
    ASSERT_TRUE(S->WaitUntil(
        [](const TPtySession& s) {
            return s.RowText(7) == "first line of the fixture" && Cells(s, 1, 22, 8) == "line 16 ";
        },
        ScreenWait))
        << S->ScreenText();
    EXPECT_EQ(S->RowText(1), "fixture header");
    EXPECT_TRUE(ShowsField(*S, 10, 2, 14, "Tit")) << S->RowText(2);
    EXPECT_EQ(S->RowText(2), "         Tit");
    EXPECT_TRUE(ShowsField(*S, 10, 3, 7, "handle")) << S->RowText(3);
    EXPECT_EQ(S->RowText(4), "") << "the category has no field";
    EXPECT_EQ(Cells(*S, 1, 8, 12), "second line ");
    EXPECT_EQ(S->Cell(8, 8).Attr(), 14);
    // The window is 79 columns wide: 78 of text and the scroll bar.
    EXPECT_EQ(Cells(*S, 1, 9, 79), std::string(78, 'x') + Cells(*S, 79, 9, 1));
    EXPECT_NE(S->Cell(79, 9).Ch, 'x');
    EXPECT_EQ(Cells(*S, 80, 9, 1), " ");
    // Rows 7 to 22: sixteen lines of text, nothing below.
    EXPECT_EQ(S->RowText(23), "");
    EXPECT_EQ(Files(), (std::set<std::string>{"fix.txt", "fix_hdr.ans"}));
    Keys(Keys::Tab);
    ASSERT_TRUE(S->WaitForRow(1, "closed files=0", ScreenWait)) << S->ScreenText();
    Keys(" ");
    ExpectCleanEnd();
}

}  // namespace
