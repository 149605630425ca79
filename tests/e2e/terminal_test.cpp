// The program on the reader's own terminal: windows of every size and a
// light theme, the notice for a window too small, resizes on every kind of
// screen, a stop and resume under an interactive shell, jobs sent to the
// background and brought forward, and keys typed ahead.
// The picture at 80 x 25 is the reference: everywhere else the canvas region
// of the window must show it cell for cell, with the margins blank black.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/program_screens.h"

namespace fs = std::filesystem;

namespace {

const std::string Vesk = VESK_BINARY;
constexpr int ScreenWait = 20000;

// One cell as compared. The lightbar's idle wave runs over the highlighted
// entry, changing its letters' case and colours: letters count without their
// case, and two pictures are the same when they differ at most in the
// colours of letters and blanks on one row (see Same).
struct TShown {
    char32_t Glyph;
    std::uint8_t Attr;
    bool operator==(const TShown&) const = default;
};

using TCanvas = std::vector<TShown>;  // 80 x 25, row by row

int OffCol(const TPtySession& s) { return std::max(0, (s.Options.Cols - 80) / 2); }
int OffRow(const TPtySession& s) { return std::max(0, (s.Options.Rows - 25) / 2); }

// The canvas as the window shows it; cells a small window cannot show are
// left out (zero).
TCanvas CanvasOf(const TPtySession& s) {
    TCanvas c(80 * 25, TShown{0, 0});
    for (int row = 1; row <= 25 && row + OffRow(s) <= s.Options.Rows; ++row)
        for (int col = 1; col <= 80 && col + OffCol(s) <= s.Options.Cols; ++col) {
            const TScreenCell cell = s.Cell(col + OffCol(s), row + OffRow(s));
            char32_t g = cell.Glyph;
            if (g >= U'A' && g <= U'Z') g += U'a' - U'A';
            c[static_cast<std::size_t>((row - 1) * 80 + col - 1)] = TShown{g, cell.SeenAttr()};
        }
    return c;
}

// The reference cut to what a window of cols x rows shows from the top left.
TCanvas Clipped(TCanvas c, int cols, int rows) {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            if (col > cols || row > rows) c[static_cast<std::size_t>((row - 1) * 80 + col - 1)] = TShown{0, 0};
    return c;
}

bool MarginsBlank(const TPtySession& s) {
    for (int row = 1; row <= s.Options.Rows; ++row)
        for (int col = 1; col <= s.Options.Cols; ++col) {
            const int mc = col - OffCol(s), mr = row - OffRow(s);
            if (mc >= 1 && mc <= 80 && mr >= 1 && mr <= 25) continue;
            const TScreenCell cell = s.Cell(col, row);
            if (cell.Glyph != U' ' || cell.Bg != 0) return false;
        }
    return true;
}

bool Same(const TCanvas& a, const TCanvas& b) {
    int waveRow = -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const char32_t g = a[i].Glyph;
        const bool waved = g == b[i].Glyph && (g == U' ' || (g >= U'a' && g <= U'z'));
        const int row = static_cast<int>(i / 80);
        if (!waved || (waveRow >= 0 && row != waveRow)) return false;
        waveRow = row;
    }
    return true;
}

bool Shows(const TPtySession& s, const TCanvas& c) {
    return Same(CanvasOf(s), Clipped(c, s.Options.Cols, s.Options.Rows)) && MarginsBlank(s);
}

// Where the canvas and c differ, for a failure message.
std::string Describe(const TPtySession& s, const TCanvas& c) {
    const TCanvas now = CanvasOf(s);
    const TCanvas want = Clipped(c, s.Options.Cols, s.Options.Rows);
    std::string out = MarginsBlank(s) ? "" : "margins not blank\n";
    int shown = 0;
    for (std::size_t i = 0; i < now.size() && shown < 8; ++i)
        if (!(now[i] == want[i])) {
            ++shown;
            out += "(" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ") U+" +
                   std::to_string(now[i].Glyph) + "/" + std::to_string(now[i].Attr) + " want U+" +
                   std::to_string(want[i].Glyph) + "/" + std::to_string(want[i].Attr) + "\n";
        }
    return out + s.ScreenText();
}

TPtyOptions Window(int cols, int rows) {
    TPtyOptions o;
    o.Cols = cols;
    o.Rows = rows;
    return o;
}

class Reader {
public:
    std::string TmpDir;
    std::unique_ptr<TPtySession> S;

    // The program's clock runs clockSpeed times faster than real time, so
    // the art, the pauses and the wipes take a tenth of their time; a test
    // of what happens while they run keeps real time.
    explicit Reader(TPtyOptions o, std::vector<std::string> env = {"LC_ALL=C", "LC_CTYPE=C", "LANG=C"},
                    int clockSpeed = 10) {
        char tmpl[] = "/tmp/vesk-term-test.XXXXXX";
        TmpDir = mkdtemp(tmpl);
        o.Env.push_back("TMPDIR=" + TmpDir);
        o.Env.push_back("VESK_CLOCK_SPEED=" + std::to_string(clockSpeed));
        o.Env.insert(o.Env.end(), env.begin(), env.end());
        if (std::find(env.begin(), env.end(), "LC_ALL=C.UTF-8") != env.end()) o.Feed = TFeedMode::Utf8;
        S = std::make_unique<TPtySession>(o);
    }
    ~Reader() {
        S.reset();
        fs::remove_all(TmpDir);
    }

    bool Start(std::vector<std::string> args = {}) {
        args.push_back("--silent");
        return S->Start(Vesk, args);
    }

    // The screen once nothing but the wave has changed for 400 ms (the art
    // display draws without a break longer than a few milliseconds).
    TCanvas Settled() {
        TCanvas last = CanvasOf(*S);
        auto since = std::chrono::steady_clock::now();
        const auto end = since + std::chrono::milliseconds(ScreenWait);
        while (std::chrono::steady_clock::now() < end) {
            S->Pump(50);
            const TCanvas now = CanvasOf(*S);
            if (!Same(now, last)) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::milliseconds(400)) {
                return now;
            }
        }
        return last;
    }

    // The main menu: the logo, the pause, the wipe and the menu art.
    TCanvas ToMainMenu() {
        EXPECT_TRUE(S->WaitForText("e x i t", ScreenWait)) << S->ScreenText();
        return Settled();
    }

    bool Key(std::string_view k) { return S->Send(k); }

    // Waits for c; the milliseconds it took, or -1.
    int WaitShows(const TCanvas& c, int timeoutMs = 5000) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!S->WaitUntil([&](const TPtySession& s) { return Shows(s, c); }, timeoutMs)) return -1;
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    }

    bool LeaveWithX() { return Key("x") && S->WaitExit(ScreenWait) && S->ExitedWith(0); }
};

// The pictures at 80 x 25, once per test program: the main menu, the
// editorial's page and the articles menu.
struct TReference {
    TCanvas Menu, Editorial, Articles;
};

const TReference& Reference() {
    static const TReference ref = [] {
        TReference r;
        Reader reader(TPtyOptions{});
        EXPECT_TRUE(reader.Start());
        r.Menu = reader.ToMainMenu();
        reader.Key(Keys::Enter);
        r.Editorial = reader.Settled();
        reader.Key(Keys::Tab);
        EXPECT_GE(reader.WaitShows(r.Menu, ScreenWait), 0);
        reader.Key(Keys::Down);
        reader.Settled();
        reader.Key(Keys::Enter);
        r.Articles = reader.Settled();
        EXPECT_TRUE(reader.LeaveWithX());
        return r;
    }();
    return ref;
}

// The main menu, Enter to the editorial's page and Tab back to the menu,
// each picture as the reference shows it.
void WalkMenuAndPage(Reader& r, const TReference& ref) {
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    r.Key(Keys::Enter);
    ASSERT_GE(r.WaitShows(ref.Editorial, ScreenWait), 0) << Describe(*r.S, ref.Editorial);
    r.Key(Keys::Tab);
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
}

struct TWindowCase {
    int Cols, Rows;
    bool Light;
    bool Utf8;
};

void PrintTo(const TWindowCase& w, std::ostream* os) { *os << w.Cols << "x" << w.Rows; }

class ReaderWindow : public ::testing::TestWithParam<TWindowCase> {};

TEST_P(ReaderWindow, MenuAndPageShowTheCanvasCellForCell) {
    const TReference& ref = Reference();
    const TWindowCase w = GetParam();
    TPtyOptions o = Window(w.Cols, w.Rows);
    o.LightTheme = w.Light;
    Reader r(o, w.Utf8 ? std::vector<std::string>{"LC_ALL=C.UTF-8"} : std::vector<std::string>{"LC_ALL=C"});
    ASSERT_TRUE(r.Start());
    ASSERT_NO_FATAL_FAILURE(WalkMenuAndPage(r, ref));
    EXPECT_TRUE(r.LeaveWithX()) << r.S->DescribeStatus();
}

INSTANTIATE_TEST_SUITE_P(Windows, ReaderWindow,
                         ::testing::Values(TWindowCase{80, 25, false, false}, TWindowCase{80, 25, true, false},
                                           TWindowCase{81, 26, false, false}, TWindowCase{100, 30, false, true},
                                           TWindowCase{132, 43, true, false}, TWindowCase{200, 60, true, true}),
                         [](const ::testing::TestParamInfo<TWindowCase>& info) {
                             const TWindowCase& w = info.param;
                             return std::to_string(w.Cols) + "x" + std::to_string(w.Rows) + (w.Light ? "Light" : "") +
                                    (w.Utf8 ? "Utf8" : "");
                         });

TEST(SmallWindow, NoticeThenTheMenuOnceTheWindowIsLargeEnough) {
    const TReference& ref = Reference();
    Reader r(Window(80, 24));
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.S->WaitForText("make the window larger", ScreenWait)) << r.S->ScreenText();
    EXPECT_TRUE(r.S->WaitForText("this one is 80 x 24")) << r.S->ScreenText();
    EXPECT_TRUE(r.S->WaitForText("80 x 25")) << r.S->ScreenText();
    // Still too small: the notice follows the size.
    r.S->Resize(79, 24);
    EXPECT_TRUE(r.S->WaitForText("this one is 79 x 24")) << r.S->ScreenText();
    r.S->Resize(80, 25);
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

TEST(SmallWindow, EnterGoesOnWithTheTopLeftOfTheCanvas) {
    const TReference& ref = Reference();
    Reader r(Window(78, 24));
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.S->WaitForText("make the window larger", ScreenWait)) << r.S->ScreenText();
    r.Key(Keys::Enter);
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    // Shrinking while reading brings the notice back; enlarging repaints.
    r.S->Resize(60, 20);
    EXPECT_TRUE(r.S->WaitForText("this one is 60 x 20")) << r.S->ScreenText();
    r.S->Resize(100, 30);
    ASSERT_GE(r.WaitShows(ref.Menu), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

TEST(SmallWindow, EscapeLeavesWithStatusZero) {
    Reader r(Window(80, 24));
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.S->WaitForText("make the window larger", ScreenWait)) << r.S->ScreenText();
    r.Key(Keys::Escape);
    ASSERT_TRUE(r.S->WaitExit(ScreenWait));
    EXPECT_TRUE(r.S->ExitedWith(0)) << r.S->DescribeStatus();
    EXPECT_TRUE(fs::is_empty(r.TmpDir));
}

// A field of /proc/PID/status in KiB ("VmHWM", "VmRSS"); -1 when absent.
long StatusKib(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// A caller may claim any window size (over SSH the client sets it): one of
// 65535 x 65535 is answered at once with a picture of the largest window
// the program draws, without the memory a picture of that size would take.
// The emulator stays 80 x 25; only the pty is told the size.
TEST(HugeWindow, IsAnsweredAtOnceWithinBoundedMemory) {
    const TReference& ref = Reference();
    Reader r(Window(80, 25));
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    const std::size_t before = r.S->Log.size();
    const winsize huge{65535, 65535, 0, 0};
    ASSERT_EQ(ioctl(r.S->Master, TIOCSWINSZ, &huge), 0);
    // The repaint of the margins (a cleared screen and the canvas placed
    // 460 columns in) comes within a second.
    const std::string placed = ";461H";
    EXPECT_TRUE(r.S->WaitUntil(
        [&](const TPtySession& s) { return s.Log.find(placed, before) != std::string::npos; }, 1000))
        << "no repaint within a second";
    const long peak = StatusKib(r.S->Pid, "VmHWM");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 64 * 1024) << "KiB at the peak";
    ASSERT_TRUE(r.S->Resize(80, 25));
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

// A mouse report (a terminal left in mouse mode, or a caller's bytes) is no
// key: the X10 report of a click in column 88 carries an "x", the exit
// hotkey, and must not end the program.
TEST(MouseReport, IsNoKey) {
    const TReference& ref = Reference();
    Reader r(Window(80, 25));
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    ASSERT_TRUE(r.Key("\x1b[M x!\x1b[<0;88;1M"));
    EXPECT_FALSE(r.S->WaitExit(500)) << "ended by a mouse report: " << r.S->DescribeStatus();
    EXPECT_GE(r.WaitShows(ref.Menu), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

// A served reader who types nothing (--idle 120, on a clock forty times
// fast) is warned over the picture a minute before the end; a byte takes
// the warning away and the picture is back. Left alone once more, the
// warning comes again and then the program ends as through its exit,
// status 0.
TEST(IdleReader, IsWarnedThenTheProgramEnds) {
    const TReference& ref = Reference();
    Reader r(Window(80, 25), {"LC_ALL=C", "LC_CTYPE=C", "LANG=C"}, 40);
    ASSERT_TRUE(r.Start({"--idle", "120"}));
    r.ToMainMenu();
    ASSERT_TRUE(r.S->WaitForText("Still reading?", ScreenWait)) << r.S->ScreenText();
    EXPECT_TRUE(r.S->WaitForText("Without a key the magazine closes in a minute.")) << r.S->ScreenText();
    ASSERT_TRUE(r.Key("\x0c"));  // Ctrl+L: a byte, and no key that does anything else
    ASSERT_GE(r.WaitShows(ref.Menu), 0) << Describe(*r.S, ref.Menu);
    ASSERT_TRUE(r.S->WaitForText("Still reading?", ScreenWait)) << r.S->ScreenText();
    ASSERT_TRUE(r.S->WaitExit(ScreenWait)) << "still running after the warning's minute";
    EXPECT_TRUE(r.S->ExitedWith(0)) << r.S->DescribeStatus();
    EXPECT_TRUE(fs::is_empty(r.TmpDir));
}

// Over SSH (SSH_CONNECTION set, as sshd sets it) a session beyond the
// limit for its client address is told so and ends, status 1, while the
// one before it reads on; sessions from another address are not counted.
TEST(SshPerAddress, ASessionBeyondTheLimitIsTurnedAway) {
    const TReference& ref = Reference();
    Reader first(Window(80, 25), {"LC_ALL=C", "SSH_CONNECTION=192.0.2.7 50122 192.0.2.1 22"});
    ASSERT_TRUE(first.Start({"--ssh-per-address", "1"}));
    first.ToMainMenu();
    for (const char* address : {"192.0.2.7", "192.0.2.8"}) {
        TPtyOptions o = Window(80, 25);
        o.Env = {"TMPDIR=" + first.TmpDir, "LC_ALL=C", std::string("SSH_CONNECTION=") + address + " 50123 192.0.2.1 22"};
        TPtySession second(o);
        ASSERT_TRUE(second.Start(Vesk, {"--silent", "--ssh-per-address", "1"}));
        if (std::string(address) == "192.0.2.7") {
            ASSERT_TRUE(second.WaitExit(ScreenWait));
            EXPECT_TRUE(second.ExitedWith(1)) << second.DescribeStatus();
            EXPECT_NE(second.Log.find("Your address has 1 session open already"), std::string::npos) << second.Log;
        } else {
            EXPECT_TRUE(second.WaitForText("e x i t", ScreenWait)) << second.ScreenText();
            ASSERT_TRUE(second.Send("x"));
            ASSERT_TRUE(second.WaitExit(ScreenWait));
        }
    }
    EXPECT_GE(first.WaitShows(ref.Menu), 0) << Describe(*first.S, ref.Menu);
    EXPECT_TRUE(first.LeaveWithX());
    EXPECT_TRUE(fs::is_empty(first.TmpDir)) << "the places go with their sessions";
}

// A screen reached from the main menu, the keys that reach it, and the keys
// that go back to the main menu from it.
struct TScreenCase {
    const char* Name;
    std::vector<std::string> To;  // each waits for the screen to settle
    std::string Shown;            // a text the screen shows once it is there
    std::string Back;
};

void PrintTo(const TScreenCase& c, std::ostream* os) { *os << c.Name; }

class ResizeOn : public ::testing::TestWithParam<TScreenCase> {};

// Each resize repaints the whole canvas from the model, promptly; the widget
// carries on where it was, and the keys after it still work.
TEST_P(ResizeOn, RepaintsTheSamePictureAndKeepsGoing) {
    const TScreenCase& c = GetParam();
    Reader r(Window(100, 30));
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    for (const std::string& key : c.To) {
        r.Key(key);
        r.Settled();
    }
    if (!c.Shown.empty()) {
        ASSERT_TRUE(r.S->WaitForText(c.Shown, ScreenWait)) << r.S->ScreenText();
    }
    const TCanvas before = r.Settled();
    for (const auto& [cols, rows] : std::vector<std::pair<int, int>>{{132, 43}, {81, 26}, {80, 25}, {200, 60}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        r.S->Resize(cols, rows);
        const int ms = r.WaitShows(before);
        ASSERT_GE(ms, 0) << Describe(*r.S, before);
        std::printf("repainted %s at %dx%d in %d ms\n", c.Name, cols, rows, ms);
    }
    r.Key(c.Back);
    r.ToMainMenu();
    EXPECT_TRUE(r.LeaveWithX()) << r.S->ScreenText();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ResizeOn,
    ::testing::Values(
        TScreenCase{"MainMenu", {}, "", ""},
        TScreenCase{"Viewer", {std::string(Keys::Enter)}, "", std::string(Keys::Tab)},
        TScreenCase{
            "Prompt", {std::string(Keys::Enter), "\x06"}, "Enter word to find:", "abc\r\r" + std::string(Keys::Tab)},
        TScreenCase{"Help", {"h"}, "", std::string(Keys::Escape)},
        TScreenCase{"TrackMenu", {"t"}, "Tracks...", std::string(Keys::Escape)}),
    [](const ::testing::TestParamInfo<TScreenCase>& info) { return std::string(info.param.Name); });

TEST(ResizeDuring, ArtDisplayAndTransitionEndOnTheRightPicture) {
    const TReference& ref = Reference();
    Reader r(Window(100, 30), {"LC_ALL=C", "LC_CTYPE=C", "LANG=C"}, 1);
    ASSERT_TRUE(r.Start());
    // The logo is drawing.
    ASSERT_TRUE(r.S->WaitUntil([](const TPtySession& s) { return s.Log.size() > 2000; }, ScreenWait));
    r.S->Resize(132, 43);
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    r.Settled();
    // The wipe into the articles menu, then its art.
    r.Key(Keys::Down);
    r.Settled();
    const std::size_t before = r.S->Log.size();
    r.Key(Keys::Enter);
    ASSERT_TRUE(r.S->WaitUntil([&](const TPtySession& s) { return s.Log.size() > before + 500; }, ScreenWait));
    r.S->Resize(90, 28);
    ASSERT_GE(r.WaitShows(ref.Articles, ScreenWait), 0) << Describe(*r.S, ref.Articles);
    EXPECT_TRUE(r.LeaveWithX());
}

// The pid of the one child of pid.
pid_t ChildOf(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t child = 0;
        if (in >> child && child > 0) return child;
        usleep(10000);
    }
    return -1;
}

TEST(StopAndResume, UnderAnInteractiveShell) {
    const TReference& ref = Reference();
    char tmpl[] = "/tmp/vesk-stop-test.XXXXXX";
    const std::string tmp = mkdtemp(tmpl);
    TPtyOptions o;
    o.Env = {"TMPDIR=" + tmp, "LC_ALL=C", "PS1=$ ", "TERM=xterm", "VESK_CLOCK_SPEED=10"};
    TPtySession s(o);
    ASSERT_TRUE(s.Start("/bin/bash", {"--norc", "--noprofile", "-i"}));
    ASSERT_TRUE(s.WaitForText("$", ScreenWait)) << s.ScreenText();
    termios cooked{};
    ASSERT_TRUE(s.ReadTermios(cooked));
    ASSERT_TRUE(s.Send(Vesk + " --silent\r"));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return Shows(t, ref.Menu); }, ScreenWait)) << s.ScreenText();
    const pid_t vesk = ChildOf(s.Pid);
    ASSERT_GT(vesk, 0);

    ASSERT_EQ(kill(vesk, SIGTSTP), 0);
    ASSERT_TRUE(s.WaitForText("Stopped", ScreenWait)) << s.ScreenText();
    termios now{};
    ASSERT_TRUE(s.ReadTermios(now));
    EXPECT_FALSE(IsRawTermios(now)) << DescribeTermios(now);
    // The shell passes from the job's settings to its line editor's once its
    // prompt is back; by then they are those it had before the program ran.
    EXPECT_TRUE(s.WaitUntil([&](const TPtySession& t) { return t.ReadTermios(now) && SameTermios(now, cooked); },
                            ScreenWait))
        << DescribeTermios(now) << " / " << DescribeTermios(cooked);
    EXPECT_NE(s.Log.rfind("\x1b[?25h"), std::string::npos) << "cursor shown while stopped";

    ASSERT_TRUE(s.Send("fg\r"));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return Shows(t, ref.Menu); }, ScreenWait)) << s.ScreenText();
    EXPECT_TRUE(s.Raw());
    // The next key works: the highlight moves, and X leaves back to the shell.
    ASSERT_TRUE(s.Send(Keys::Down));
    EXPECT_TRUE(s.WaitUntil([&](const TPtySession& t) { return !Shows(t, ref.Menu); }, 5000));
    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return !t.Raw(); }, ScreenWait));
    ASSERT_TRUE(s.Send("exit $?\r"));
    ASSERT_TRUE(s.WaitExit(ScreenWait));
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    fs::remove_all(tmp);
}

// Keys typed at once, before the screens they are meant for have been drawn:
// each loop takes its own keys and leaves the rest queued, through the wipes
// and the art in between.
TEST(TypedAhead, DownEnterEnterAtOnceOpenTheFirstArticle) {
    Reader r(TPtyOptions{});
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    r.Key(std::string(Keys::Down) + std::string(Keys::Enter) + std::string(Keys::Enter));
    ASSERT_TRUE(r.S->WaitForText("news from the scene", ScreenWait)) << r.S->ScreenText();
    r.Settled();
    r.Key(Keys::Tab);
    ASSERT_TRUE(r.S->WaitForText("da news", ScreenWait)) << r.S->ScreenText();
    EXPECT_TRUE(r.LeaveWithX());
}

// A paste is drawn once: the keys already queued are all taken before the
// next redraw, so a thousand page moves that end where they began send next
// to nothing (one flush per key would send a page each).
TEST(TypedAhead, APasteIsDrawnOnce) {
    Reader r(TPtyOptions{});
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    r.Key(Keys::Enter);
    const TCanvas page = r.Settled();
    std::string paste;
    for (int i = 0; i < 500; ++i) paste += std::string(Keys::PageDown) + std::string(Keys::PageUp);
    const std::size_t before = r.S->Log.size();
    r.Key(paste);
    r.Settled();
    const std::size_t sent = r.S->Log.size() - before;
    std::printf("a paste of %zu bytes: %zu bytes out\n", paste.size(), sent);
    EXPECT_LT(sent, 32u * 1024u);
    EXPECT_TRUE(Same(CanvasOf(*r.S), page)) << r.S->ScreenText();
    r.Key(Keys::Tab);
    r.ToMainMenu();
    EXPECT_TRUE(r.LeaveWithX());
}

// The name, Enter and the answer typed in one go, once the prompt shows or
// together with the save key itself, reach the save prompt's line editor and
// then its YES / NO choice: the file is saved.
TEST(TypedAhead, SaveNameEnterAndYesInOneWriteSaveTheFile) {
    for (const bool withSaveKey : {false, true}) {
        SCOPED_TRACE(withSaveKey ? "with Ctrl+S" : "after the prompt shows");
        Reader r(TPtyOptions{});
        const std::string saved = r.TmpDir + "/saved.txt";
        ASSERT_TRUE(r.Start());
        r.ToMainMenu();
        r.Key(Keys::Enter);
        r.Settled();
        if (!withSaveKey) {
            r.Key("\x13");
            ASSERT_TRUE(r.S->WaitForText("Enter Filename:", ScreenWait)) << r.S->ScreenText();
        }
        r.Key((withSaveKey ? "\x13" : "") + saved + "\ry");
        // Queued at once, the prompt may come and go between two flushes and
        // draw nothing: the file is looked for, not the screen.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScreenWait);
        while (!fs::exists(saved) && std::chrono::steady_clock::now() < end) r.S->Pump(20);
        ASSERT_TRUE(fs::exists(saved)) << r.S->ScreenText();
        r.Settled();
        EXPECT_GT(fs::file_size(saved), 100u);
        EXPECT_EQ(r.S->ScreenText().find("Enter Filename:"), std::string::npos) << "the prompt is closed";
        r.Key(Keys::Tab);
        r.ToMainMenu();
        EXPECT_TRUE(r.LeaveWithX());
    }
}

TEST(TypedAhead, HelpAndTheKeyThatLeavesItAtOnce) {
    const TReference& ref = Reference();
    Reader r(TPtyOptions{});
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    r.Key("hq");
    ASSERT_TRUE(r.S->WaitForText("menu hotkeys", ScreenWait)) << r.S->ScreenText();
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

// The keys of each terminal as it sends them, replayed at the main menu
// with TERM naming that terminal: each row's bytes, then the text the
// screen they lead to shows.
struct TTerminalKeys {
    const char* Name;
    const char* Term;
    std::string Bytes;
    const char* Shows;
};

void PrintTo(const TTerminalKeys& c, std::ostream* os) { *os << c.Name; }

class TerminalKeys : public ::testing::TestWithParam<TTerminalKeys> {};

TEST_P(TerminalKeys, LeadWhereTheyShould) {
    const TTerminalKeys& c = GetParam();
    TPtyOptions o;
    o.Term = c.Term;
    Reader r(o);
    ASSERT_TRUE(r.Start());
    r.ToMainMenu();
    r.Key(c.Bytes);
    ASSERT_TRUE(r.S->WaitForText(c.Shows, ScreenWait)) << r.S->ScreenText();
    r.Settled();
    EXPECT_EQ(r.S->ScreenText().find("Press any key..."), std::string::npos) << "the viewer's help is up";
    r.Key(Keys::Tab);  // out of a viewer; a menu takes Tab for nothing
    r.Settled();
    EXPECT_TRUE(r.LeaveWithX());
}

INSTANTIATE_TEST_SUITE_P(Rows, TerminalKeys,
                         ::testing::Values(
                             // Alt+Down as urxvt and PuTTY send it moves like Down: no Escape.
                             TTerminalKeys{"UrxvtAltDown", "rxvt-unicode-256color", "\x1b\x1b[B\r", "da news"},
                             TTerminalKeys{"UrxvtCtrlDown", "rxvt-unicode-256color", "\x1bOb\r", "da news"},
                             // Keypad Enter as LF (alacritty, tmux) and in application mode.
                             TTerminalKeys{"AlacrittyKeypadEnter", "alacritty", "\n", "welcome to vesk"},
                             TTerminalKeys{"ScreenApplicationKeypad", "screen", "\x1bOB\x1bOM", "da news"},
                             // st's Delete and Insert in the viewer are no F1 and no text.
                             TTerminalKeys{"StDeleteAndInsert", "st-256color", "\r\x1b[P\x1b[4h", "welcome to vesk"}),
                         [](const ::testing::TestParamInfo<TTerminalKeys>& info) {
                             return std::string(info.param.Name);
                         });

// A shell with vesk at its main menu as a job of its own.
class ShellJob {
public:
    std::string Tmp;
    std::unique_ptr<TPtySession> S;
    pid_t Vesk = -1;

    ShellJob() {
        char tmpl[] = "/tmp/vesk-job-test.XXXXXX";
        Tmp = mkdtemp(tmpl);
        TPtyOptions o;
        o.Env = {"TMPDIR=" + Tmp, "LC_ALL=C", "PS1=$ ", "TERM=xterm", "VESK_CLOCK_SPEED=10"};
        S = std::make_unique<TPtySession>(o);
    }
    ~ShellJob() {
        S.reset();
        fs::remove_all(Tmp);
    }

    bool StartAtMenu(const TCanvas& menu) {
        if (!S->Start("/bin/bash", {"--norc", "--noprofile", "-i"}) || !S->WaitForText("$", ScreenWait)) return false;
        if (!S->Send(VESK_BINARY " --silent\r")) return false;
        if (!S->WaitUntil([&](const TPtySession& t) { return Shows(t, menu); }, ScreenWait)) return false;
        Vesk = ChildOf(S->Pid);
        return Vesk > 0;
    }

    // Nothing arrives for ms milliseconds.
    bool Quiet(int ms) {
        const std::size_t before = S->Log.size();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) S->Pump(20);
        return S->Log.size() == before;
    }

    bool Leave() {
        return S->Send("x") && S->WaitUntil([](const TPtySession& t) { return !t.Raw(); }, ScreenWait) &&
               S->Send("exit $?\r") && S->WaitExit(ScreenWait) && S->ExitedWith(0);
    }
};

// Continued in the background, the program draws nothing, leaves the
// terminal as the shell has it and waits; brought forward, it takes the
// terminal again and repaints at once.
TEST(JobControl, InTheBackgroundNothingIsDrawnUntilBroughtForward) {
    const TReference& ref = Reference();
    ShellJob job;
    ASSERT_TRUE(job.StartAtMenu(ref.Menu)) << job.S->ScreenText();
    ASSERT_EQ(kill(job.Vesk, SIGTSTP), 0);
    ASSERT_TRUE(job.S->WaitForText("Stopped", ScreenWait)) << job.S->ScreenText();
    ASSERT_TRUE(job.S->Send("bg\r"));
    ASSERT_TRUE(job.S->WaitForText("--silent &", ScreenWait)) << job.S->ScreenText();
    job.Quiet(300);  // the shell's prompt
    EXPECT_TRUE(job.Quiet(1000)) << "written from the background: " << job.S->ScreenText();
    EXPECT_FALSE(job.S->Raw());
    ASSERT_TRUE(job.S->Send("fg\r"));
    ASSERT_TRUE(job.S->WaitUntil([&](const TPtySession& t) { return Shows(t, ref.Menu); }, 5000))
        << job.S->ScreenText();
    EXPECT_TRUE(job.S->Raw());
    ASSERT_TRUE(job.S->Send(Keys::Down));
    EXPECT_TRUE(job.S->WaitUntil([&](const TPtySession& t) { return !Shows(t, ref.Menu); }, 5000));
    EXPECT_TRUE(job.Leave()) << job.S->DescribeStatus();
}

// Stopped again and again while the lightbar's wave is drawing, the program
// leaves nothing of its picture on the shell's screen: every row there is
// the shell's own (prompts, the command, the job lines), while stopped and
// after leaving.
TEST(JobControl, StopsWhileTheWaveDrawsLeaveNothingOnTheShellsScreen) {
    const TReference& ref = Reference();
    ShellJob job;
    ASSERT_TRUE(job.StartAtMenu(ref.Menu)) << job.S->ScreenText();
    const std::string command = std::string(VESK_BINARY) + " --silent";
    const auto shellsOwn = [&](const TPtySession& t, std::string& stray) {
        static const std::regex jobLine(R"(\[1\]\+ +Stopped +.*)");
        for (int row = 1; row <= 25; ++row) {
            const std::string line = t.RowText(row);
            if (line.empty() || line == "$" || line == "$ fg" || line == "$ " + command || line == command ||
                line == "$ x" || std::regex_match(line, jobLine))
                continue;
            stray = "row " + std::to_string(row) + ": '" + line + "'";
            return false;
        }
        return true;
    };
    std::string stray;
    for (int round = 1; round <= 12; ++round) {
        SCOPED_TRACE("stop " + std::to_string(round));
        ASSERT_EQ(kill(job.Vesk, round % 3 == 0 ? SIGTTOU : SIGTSTP), 0);
        ASSERT_TRUE(job.S->WaitUntil([](const TPtySession& t) { return !t.Raw(); }, ScreenWait));
        job.Quiet(150);
        EXPECT_TRUE(shellsOwn(*job.S, stray)) << stray << "\n" << job.S->ScreenText();
        ASSERT_TRUE(job.S->Send("fg\r"));
        ASSERT_TRUE(job.S->WaitUntil([&](const TPtySession& t) { return Shows(t, ref.Menu); }, ScreenWait))
            << job.S->ScreenText();
        job.S->Pump(40 * round % 200);
    }
    EXPECT_TRUE(job.Leave()) << job.S->DescribeStatus();
}

// A stop by SIGTTIN or SIGTTOU resumes like one by SIGTSTP: the repaint
// comes on fg, without waiting for a key.
TEST(JobControl, AStopByTtinOrTtouRepaintsAtOnceOnFg) {
    const TReference& ref = Reference();
    for (const int sig : {SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(sig == SIGTTIN ? "SIGTTIN" : "SIGTTOU");
        ShellJob job;
        ASSERT_TRUE(job.StartAtMenu(ref.Menu)) << job.S->ScreenText();
        ASSERT_EQ(kill(job.Vesk, sig), 0);
        ASSERT_TRUE(job.S->WaitForText("Stopped", ScreenWait)) << job.S->ScreenText();
        ASSERT_TRUE(job.S->Send("fg\r"));
        EXPECT_TRUE(job.S->WaitUntil([&](const TPtySession& t) { return Shows(t, ref.Menu); }, 3000))
            << job.S->ScreenText();
        EXPECT_TRUE(job.Leave()) << job.S->DescribeStatus();
    }
}

// The help text needs no answer from the terminal, so none is asked for.
TEST(HelpSwitch, DoesNotAskTheTerminal) {
    TPtyOptions o;
    o.Env = {"LC_ALL=C"};
    TPtySession s(o);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.Start(Vesk, {"--help"}));
    ASSERT_TRUE(s.WaitExit(ScreenWait));
    EXPECT_TRUE(s.ExitedWith(0));
    EXPECT_EQ(s.Log.find("\x1b[6n"), std::string::npos);
    std::printf(
        "--help took %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
}

// Each kind of terminal as its terminfo entry describes it and as it
// behaves: the picture equals the model's, cell for cell, and after quitting
// the shell's screen (empty here) is back with the credits on it and the
// cursor on a fresh line below them.
struct TKindCase {
    const char* Name;
    const char* Term;
    bool BoldIsBright;
    bool Light;
};

void PrintTo(const TKindCase& k, std::ostream* os) { *os << k.Name; }

class TerminalKind : public ::testing::TestWithParam<TKindCase> {};

TEST_P(TerminalKind, ShowsTheCanvasAndLeavesTheShellsScreen) {
    const TReference& ref = Reference();
    const TKindCase k = GetParam();
    TPtyOptions o;
    o.Term = k.Term;
    o.BoldIsBright = k.BoldIsBright;
    o.LightTheme = k.Light;
    Reader r(o);
    ASSERT_TRUE(r.Start());
    ASSERT_NO_FATAL_FAILURE(WalkMenuAndPage(r, ref));
    ASSERT_TRUE(r.LeaveWithX()) << r.S->DescribeStatus();
    EXPECT_EQ(r.S->RowText(2), ">  VESK emag.") << r.S->ScreenText();
    EXPECT_EQ(r.S->RowText(3), test_support::CreditLines[2]);
    EXPECT_EQ(r.S->RowText(6), "") << "nothing of the canvas is left";
    EXPECT_EQ(r.S->CursorCol(), 1);
    EXPECT_EQ(r.S->CursorRow(), 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalKind,
                         ::testing::Values(
                             // Bright colours as colours of their own, where bold is only a heavier face.
                             TKindCase{"BoldNotBright", "xterm-256color", false, false},
                             // No background-colour erase: every blank is written in its colours.
                             TKindCase{"NoBceLight", "screen-256color", true, true},
                             TKindCase{"KittyLight", "xterm-kitty", false, true},
                             // Eight colours, bright by bold, as on the Linux console.
                             TKindCase{"EightColours", "xterm", true, false},
                             TKindCase{"Rxvt", "rxvt-unicode-256color", false, false},
                             // An entry the database does not have: the ANSI set.
                             TKindCase{"UnknownTerm", "no-such-terminal-anywhere", true, true}),
                         [](const ::testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.Name); });

// A terminal that cannot place its cursor gets a plain notice and nothing
// else until the reader answers it.
TEST(DumbTerminal, NoticeThenEscapeLeaves) {
    TPtyOptions o;
    o.Term = "dumb";
    Reader r(o);
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.S->WaitForText("vesk needs a terminal that can place its cursor", ScreenWait)) << r.S->Log;
    EXPECT_EQ(r.S->Log.find('\x1b'), std::string::npos) << "no sequence the terminal cannot act on";
    EXPECT_EQ(r.S->RowText(2), "this one (TERM=dumb) cannot");
    ASSERT_TRUE(r.Key(Keys::Escape));
    ASSERT_TRUE(r.S->WaitExit(ScreenWait));
    EXPECT_TRUE(r.S->ExitedWith(0)) << r.S->DescribeStatus();
    EXPECT_EQ(r.S->Log.find('\x1b'), std::string::npos);
    EXPECT_NE(r.S->Log.find(">  VESK emag."), std::string::npos);
}

TEST(DumbTerminal, EnterGoesOnWithTheAnsiSet) {
    const TReference& ref = Reference();
    TPtyOptions o;
    o.Term = "dumb";
    Reader r(o);
    ASSERT_TRUE(r.Start());
    ASSERT_TRUE(r.S->WaitForText("Enter: go on anyway", ScreenWait)) << r.S->Log;
    ASSERT_TRUE(r.Key(Keys::Enter));
    ASSERT_GE(r.WaitShows(ref.Menu, ScreenWait), 0) << Describe(*r.S, ref.Menu);
    EXPECT_TRUE(r.LeaveWithX());
}

}  // namespace
