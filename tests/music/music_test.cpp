// The music side of the program on an 80 x 25 pty: the real player library
// plays through real ALSA into a capture file (ALSA_CONFIG_PATH), and the
// private working directory lands under a directory of the test (TMPDIR),
// so every test sees what is played and what is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/music/track_audio.h"
#include "tests/support/module_maker.h"
#include "tests/support/player_render.h"
#include "tests/support/zip_maker.h"

namespace music_test {
namespace {

const std::string Vesk = VESK_BINARY;
const std::string JunkPlayerVesk = JUNK_PLAYER_VESK;
const std::string ResourceDir = RESOURCE_DIR;

// Half a second of sound: long enough that no other stretch of a song
// matches it by chance.
constexpr std::size_t OpeningBytes = 44100 * 4 / 2;

// Sizes are the files' in kilobytes, rounded; times one pass of each module.
const std::vector<std::string> TrackEntries = {
    "22k_quon_remix           - 22kb  - 1:08", "lady lucifer             - 54kb  - 3:04",
    "bicycle race             - 27kb  - 1:24", "earthbound (snes)        - 962kb - 3:31",
    "super mario world (snes) - 336kb - 1:20", "[ c l o s e ]",
};
constexpr int CloseIndex = 5;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Pumps the program's output in short slices, so that a condition on
// something besides the screen (the capture file) is seen soon after it
// holds, also while the program writes nothing.
template <class Pred>
bool PollUntil(TPtySession& s, Pred pred, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        s.Pump(20);
    }
    return true;
}

// A list's Run that has ended takes the keys it read ahead with it: after a
// key that ends a Run and leaves no visible trace, let the next Run start.
void Settle(TPtySession& s) {
    PollUntil(
        s, [] { return false; }, 300);
}

// The main menu's list (column 53, row 10) is on screen; its highlighted
// entry changes letter case as it is animated.
bool AtMainMenu(const TPtySession& s) { return Lower(s.RowText(10)).find("e d i t o r i a l") != std::string::npos; }

bool TrackMenuShown(const TPtySession& s) { return s.RowBytes(1).substr(10, 9) == "Tracks..."; }

// The entry shown whole in the highlight colour (yellow on red), found by
// its text since the quick search scrolls the list; -1 while a redraw is
// under way.
int Highlighted(const TPtySession& s) {
    for (int row = 2; row <= 7; ++row) {
        if (s.Cell(6, row).Fg != 14 || s.Cell(6, row).Bg != 4) continue;
        const std::string text = Lower(s.RowBytes(row).substr(5, 45));
        for (int i = 0; i <= CloseIndex; ++i)
            if (text.rfind(TrackEntries[i], 0) == 0) return i;
    }
    return -1;
}

// As the menu opens: the first entry highlighted, the list from the top.
void ExpectTrackMenuDrawn(const TPtySession& s) {
    EXPECT_EQ(s.Cell(11, 1).Fg, 12) << "the title is bright red";
    for (int i = 0; i <= CloseIndex; ++i) {
        const int row = 2 + i;
        std::string padded = TrackEntries[i];
        padded.resize(45, ' ');
        EXPECT_EQ(Lower(s.RowBytes(row).substr(5, 45)), padded) << "row " << row;
        EXPECT_EQ(s.Cell(6, row).Fg, i == 0 ? 14 : 12) << "row " << row;
        for (int col : {6, 50}) EXPECT_EQ(s.Cell(col, row).Bg, 4) << "column " << col << " row " << row;
    }
}

class MusicTest : public ::testing::Test {
protected:
    std::string Dir;
    std::string TmpDir;         // TMPDIR of the program
    std::string Capture;        // what ALSA's default PCM receives
    std::string CaptureConfig;  // default PCM: the capture file over a null PCM
    std::string NoCardConfig;   // default PCM: a sound card that is not there
    std::unique_ptr<TPtySession> Session;
    std::vector<std::string> ExtraEnv;  // more for the program's environment

    void SetUp() override {
        char name[] = "/tmp/vesk-music-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
        TmpDir = Dir + "/tmp";
        ASSERT_EQ(mkdir(TmpDir.c_str(), 0700), 0);
        Capture = Dir + "/out.raw";
        CaptureConfig = Dir + "/capture.conf";
        NoCardConfig = Dir + "/nocard.conf";
        test_support::WriteCaptureConfig(CaptureConfig, Capture);
        std::ofstream(NoCardConfig) << "pcm.default { type hw card 9 }\n";
    }

    void TearDown() override {
        Session.reset();
        std::filesystem::remove_all(Dir);
    }

    TPtySession& Start(const std::string& config, const std::string& path, const std::vector<std::string>& args = {}) {
        TPtyOptions options;
        // No UTF-8 locale: the program writes code page 437, as the emulator reads it.
        options.Env = {"TMPDIR=" + TmpDir, "ALSA_CONFIG_PATH=" + config, "LC_ALL=C", "LANG=C"};
        options.Env.insert(options.Env.end(), ExtraEnv.begin(), ExtraEnv.end());
        Session = std::make_unique<TPtySession>(options);
        EXPECT_TRUE(Session->Start(path, args));
        return *Session;
    }

    // The program's private working directory under TmpDir, ending in "/".
    std::string WorkDir() const {
        for (const auto& entry : std::filesystem::directory_iterator(TmpDir))
            if (entry.path().filename().string().rfind("vesk.", 0) == 0) return entry.path().string() + "/";
        return {};
    }

    std::string Opening(int track) const {
        const char* names[] = {"music1.mod", "music2.mod", "music3.mod", "music4.it", "music5.it"};
        return TrackOpening(ResourceDir + "/" + names[track], OpeningBytes);
    }

    // The track's opening turns up in the capture after byte `from`: the
    // track was started from its beginning after that point. Its offset.
    std::size_t HeardAfter(int track, std::size_t from) {
        const std::string opening = Opening(track);
        EXPECT_FALSE(opening.empty());
        std::optional<std::size_t> at;
        const bool heard = !opening.empty() && PollUntil(
                                                   *Session,
                                                   [&] {
                                                       at = FindInFile(Capture, opening, from);
                                                       return at.has_value();
                                                   },
                                                   15000);
        EXPECT_TRUE(heard) << "track " << track + 1 << " is not heard after byte " << from;
        return at.value_or(0);
    }

    // ... and it is the first sound from there on.
    void ExpectStartsInSilence(int track, std::size_t from) {
        const std::size_t at = HeardAfter(track, from);
        EXPECT_EQ(std::optional<std::size_t>(at), FirstSound(Capture, from))
            << "something else plays before track " << track + 1;
    }

    // The capture stops growing: nothing more is played.
    bool WaitForQuiet() {
        std::size_t size = FileSize(Capture);
        auto since = std::chrono::steady_clock::now();
        return PollUntil(*Session, [&] {
            const std::size_t now = FileSize(Capture);
            if (now != size) {
                size = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(1000);
        });
    }

    void Press(std::string_view key, bool (*done)(const TPtySession&)) {
        ASSERT_TRUE(Session->Send(key));
        ASSERT_TRUE(Session->WaitUntil(done)) << "after key " << ::testing::PrintToString(std::string(key));
    }

    void MoveTo(int entry) {
        TPtySession& s = *Session;
        const std::string_view key = entry > Highlighted(s) ? Keys::Down : Keys::Up;
        while (Highlighted(s) != entry) {
            const int from = Highlighted(s);
            ASSERT_NE(from, -1) << s.ScreenText();
            ASSERT_TRUE(s.Send(key));
            ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) {
                const int now = Highlighted(t);
                return now != from && now != -1;
            }));
        }
    }

    void ExitThroughHotkey() {
        TPtySession& s = *Session;
        ASSERT_TRUE(s.Send("x"));
        ASSERT_TRUE(s.WaitExit(10000));
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
        EXPECT_NE(s.ScreenText().find(">  VESK emag."), std::string::npos) << s.ScreenText();
    }
};

// The art browser's track line (row 2) from its first column.
std::string BrowserTrackLine(const TPtySession& s) { return s.RowBytes(2).substr(1); }

// Art of 60 rows that takes a while to draw at the art speed.
std::string SlowArt() {
    std::string s;
    for (int i = 0; i < 60; ++i) s += "\x1b[0;3" + std::to_string(1 + i % 7) + "mharbour row " + std::to_string(i) + std::string(60, '\xb1') + "\r\n";
    return s;
}

// A module in a zip plays from the list with Enter and goes on while a
// piece draws, is looked at and left again; the track line names it.
TEST_F(MusicTest, APacksModulePlaysWithEnterAndGoesOnWhilePiecesDraw) {
    const std::string zip = Dir + "/pack.zip";
    const std::string tune = MakeMod("harbour tune", 64, 6);
    std::ofstream(zip, std::ios::binary) << MakeZip({{"art/harbour.ans", SlowArt()}, {"tunes/harbour.mod", tune}});
    const std::string tuneFile = Dir + "/harbour.mod";
    std::ofstream(tuneFile, std::ios::binary) << tune;
    const std::string opening = TrackOpening(tuneFile, OpeningBytes);
    ASSERT_FALSE(opening.empty());
    TPtySession& s = Start(CaptureConfig, Vesk, {zip});
    ASSERT_TRUE(s.WaitForText("tunes/harbour.mod", 20000)) << s.ScreenText();
    ASSERT_TRUE(s.WaitForText("(music)", 1000)) << s.ScreenText();
    const std::size_t pressed = FileSize(Capture);
    s.Send(Keys::Down);
    s.Send(Keys::Enter);
    // The module itself is heard from its beginning.
    ASSERT_TRUE(PollUntil(s, [&] { return FindInFile(Capture, opening, pressed).has_value(); }, 15000));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return BrowserTrackLine(t).rfind("> harbour tune", 0) == 0; }))
        << BrowserTrackLine(s);
    EXPECT_NE(BrowserTrackLine(s).find("/0:08"), std::string::npos) << BrowserTrackLine(s);
    s.Send(Keys::Up);
    s.Send(Keys::Enter);
    // While the piece draws and is shown, the sound goes on.
    ASSERT_TRUE(s.WaitForText("harbour row", 5000)) << s.ScreenText();
    const std::size_t before = FileSize(Capture);
    ASSERT_TRUE(PollUntil(s, [&] { return FileSize(Capture) > before + 100000; }, 10000));
    ASSERT_TRUE(s.WaitForText("harbour row 59", 20000)) << s.ScreenText();
    const std::size_t drawn = FileSize(Capture);
    ASSERT_TRUE(PollUntil(s, [&] { return FileSize(Capture) > drawn + 100000; }, 10000));
    s.Send(Keys::Escape);
    ASSERT_TRUE(s.WaitForText("Enter: draw", 5000)) << s.ScreenText();
    EXPECT_TRUE(s.WaitUntil([](const TPtySession& t) { return BrowserTrackLine(t).rfind("> harbour tune", 0) == 0; }))
        << BrowserTrackLine(s);
    s.Send(Keys::Escape);
    EXPECT_TRUE(s.WaitExit(10000) && s.ExitedWith(0));
}

// `m` plays the pack's modules in turn, and round again, as a music disk.
TEST_F(MusicTest, TheMusicDiskKeyPlaysThePacksModulesInTurn) {
    const std::string zip = Dir + "/disk.zip";
    std::ofstream(zip, std::ios::binary) << MakeZip({{"01.mod", MakeMod("first light", 16, 3)},
                                                     {"notes.txt", "liner notes\r\n"},
                                                     {"02.mod", MakeMod("second wind", 16, 3)}});
    TPtySession& s = Start(CaptureConfig, Vesk, {zip});
    ASSERT_TRUE(s.WaitForText("02.mod", 20000)) << s.ScreenText();
    s.Send("m");
    ASSERT_TRUE(s.WaitForText("music disk: 2 modules in turn", 5000)) << s.ScreenText();
    for (const char* title : {"> first light", "> second wind", "> first light"})
        ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return BrowserTrackLine(t).rfind(title, 0) == 0; }, 10000))
            << title << ": " << BrowserTrackLine(s);
    s.Send(Keys::Escape);
    EXPECT_TRUE(s.WaitExit(10000) && s.ExitedWith(0));
}

TEST_F(MusicTest, StartUpPlaysTrackOneAndPStopsItAndStartsItAgainFromItsBeginning) {
    TPtySession& s = Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    ExpectStartsInSilence(0, 0);
    const std::string work = WorkDir();
    EXPECT_TRUE(Exists(work + "bassmod.so"));
    EXPECT_TRUE(Exists(work + "music.mod"));

    ASSERT_TRUE(s.Send("P"));
    ASSERT_TRUE(WaitForQuiet()) << "the music goes on after P";
    const std::size_t stopped = FileSize(Capture);
    ASSERT_TRUE(s.Send("p"));
    ExpectStartsInSilence(0, stopped);
    ExitThroughHotkey();
}

TEST_F(MusicTest, TrackMenuPlaysTheChosenTracksAndClosesOnlyOnClose) {
    TPtySession& s = Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    ExpectStartsInSilence(0, 0);

    Press("T", [](const TPtySession& t) { return TrackMenuShown(t) && Highlighted(t) == 0; });
    ExpectTrackMenuDrawn(s);
    EXPECT_EQ(s.Cell(1, 1).Ch, 220) << "the frame starts at the top-left cell";

    // Enter on the track that plays starts it again from its beginning.
    std::size_t before = FileSize(Capture);
    ASSERT_TRUE(s.Send(Keys::Enter));
    HeardAfter(0, before);

    Settle(s);
    MoveTo(1);
    before = FileSize(Capture);
    ASSERT_TRUE(s.Send(Keys::Enter));
    HeardAfter(1, before);
    Settle(s);
    EXPECT_TRUE(TrackMenuShown(s));
    EXPECT_EQ(Highlighted(s), 1);

    // ESC on a track entry plays it too, and the menu stays.
    MoveTo(2);
    before = FileSize(Capture);
    ASSERT_TRUE(s.Send(Keys::Escape));
    HeardAfter(2, before);
    Settle(s);
    EXPECT_TRUE(TrackMenuShown(s));

    // "T" and "H" neither open the menu again nor show help: only the
    // list's quick search acts on them ("T", then "TH", find "earthbound").
    const std::size_t boxes = Count(s.Log, "Tracks...");
    Press("T", [](const TPtySession& t) { return Highlighted(t) == 3; });
    MoveTo(2);
    Press("H", [](const TPtySession& t) { return Highlighted(t) == 3; });
    EXPECT_TRUE(TrackMenuShown(s));
    EXPECT_EQ(Count(s.Log, "Tracks..."), boxes);

    // ESC on "[ c l o s e ]" closes the menu and brings the main menu back.
    MoveTo(CloseIndex);
    Press(Keys::Escape, [](const TPtySession& t) { return !TrackMenuShown(t) && AtMainMenu(t); });

    Press("M", [](const TPtySession& t) { return TrackMenuShown(t) && Highlighted(t) == 0; });
    MoveTo(CloseIndex);
    Press(Keys::Enter, [](const TPtySession& t) { return !TrackMenuShown(t) && AtMainMenu(t); });
    ExitThroughHotkey();
}

// A change of track outside the track menu shows what now plays on the
// bottom row for a moment, and the menu screen's row comes back after it.
TEST_F(MusicTest, ANewTrackIsNamedOnTheBottomRowForAMoment) {
    TPtySession& s = Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    ASSERT_TRUE(PollUntil(s, [&] { return s.RowText(25).find("now playing") == std::string::npos; }));
    const std::string bottom = s.RowBytes(25);
    ASSERT_TRUE(s.Send("P"));
    ASSERT_TRUE(WaitForQuiet()) << "the music goes on after P";
    EXPECT_EQ(s.RowBytes(25), bottom) << "stopping names no track";
    ASSERT_TRUE(s.Send("P"));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) {
        return t.RowText(25).find(" now playing: 22k_quon_remix - 1:08 ") != std::string::npos;
    })) << s.RowText(25);
    EXPECT_EQ(s.Cell(40, 25).Bg, 4) << "the notice is on red";
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return t.RowBytes(25) == bottom; }, 8000))
        << "the bottom row does not come back: " << s.RowText(25);
    ExitThroughHotkey();
}

std::string TrimRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The now-playing line under the list: row 8, columns 6 to 50.
std::string NowPlayingLine(const TPtySession& s) { return s.RowBytes(8).substr(5, 45); }

// The seconds of the position the line shows ("0:42/1:08"), or -1.
int ShownSeconds(const TPtySession& s) {
    const std::string line = NowPlayingLine(s);
    const std::size_t slash = line.find("/", 27);
    if (slash == std::string::npos || slash < 4) return -1;
    const std::string time = line.substr(slash - 4, 4);
    if (time[1] != ':') return -1;
    return (time[0] - '0') * 60 + std::stoi(time.substr(2));
}

TEST_F(MusicTest, TrackMenuKeysPauseSeekAndChangeTheVolumeAndTheLineFollows) {
    TPtySession& s = Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    ExpectStartsInSilence(0, 0);
    Press("T", [](const TPtySession& t) { return TrackMenuShown(t) && Highlighted(t) == 0; });
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) {
        return NowPlayingLine(t).rfind("> 22k_quon_remix", 0) == 0 &&
               NowPlayingLine(t).find("/1:08 100% one") != std::string::npos;
    })) << NowPlayingLine(s);
    EXPECT_NE(s.RowBytes(9).find(" space pause  , . seek  < > volume "), std::string::npos)
        << "the keys are not shown in the box";

    // Space pauses: the output stops, and the line says so; again, it goes on.
    Press(" ", [](const TPtySession& t) { return NowPlayingLine(t).rfind("= ", 0) == 0; });
    ASSERT_TRUE(WaitForQuiet()) << "the music goes on while paused";
    const std::size_t paused = FileSize(Capture);
    const int pausedAt = ShownSeconds(s);
    Press(" ", [](const TPtySession& t) { return NowPlayingLine(t).rfind("> ", 0) == 0; });
    ASSERT_TRUE(PollUntil(s, [&] { return FileSize(Capture) > paused + 44100 * 4; })) << "no sound after resume";

    // "." seeks 10 s on, "," back again.
    ASSERT_TRUE(s.Send("."));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return ShownSeconds(t) >= pausedAt + 10; }))
        << NowPlayingLine(s);
    const int ahead = ShownSeconds(s);
    ASSERT_TRUE(s.Send(","));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return ShownSeconds(t) >= 0 && ShownSeconds(t) <= ahead - 8; }))
        << NowPlayingLine(s);

    // "<" and ">" step the volume by 10 %.
    Press("<", [](const TPtySession& t) { return NowPlayingLine(t).find("  90%") != std::string::npos; });
    Press("<", [](const TPtySession& t) { return NowPlayingLine(t).find("  80%") != std::string::npos; });
    Press(">", [](const TPtySession& t) { return NowPlayingLine(t).find("  90%") != std::string::npos; });

    // None of these keys reached the list: the highlight has not moved.
    EXPECT_EQ(Highlighted(s), 0);
    // Choosing a track shows it on the line.
    MoveTo(2);
    ASSERT_TRUE(s.Send(Keys::Enter));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return NowPlayingLine(t).rfind("> bicycle race", 0) == 0; }))
        << NowPlayingLine(s);
    ExitThroughHotkey();
}

// "/" goes from one (repeat) to all (next) to mix (shuffle): a track seeked
// past its end is followed by the next, then by another at random, and in
// repeat it goes round again; the mode is kept for the next run.
TEST_F(MusicTest, PlayModesFollowATrackThatEnds) {
    ExtraEnv = {"XDG_CONFIG_HOME=" + Dir + "/config"};
    TPtySession& s = Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    const auto shows = [&](const std::string& start, const std::string& end) {
        return [=](const TPtySession& t) {
            const std::string line = TrimRight(NowPlayingLine(t));
            return line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                   line.compare(line.size() - end.size(), end.size(), end) == 0;
        };
    };
    ASSERT_TRUE(s.Send("T"));
    ASSERT_TRUE(s.WaitUntil(shows("> 22k_quon_remix", " one"))) << NowPlayingLine(s);
    ASSERT_TRUE(s.Send("/"));
    ASSERT_TRUE(s.WaitUntil(shows("> 22k_quon_remix", " all"))) << NowPlayingLine(s);

    // 70 s on is past the end of 1:08.
    std::size_t from = FileSize(Capture);
    ASSERT_TRUE(s.Send(std::string(7, '.')));
    ASSERT_TRUE(s.WaitUntil(shows("> lady lucifer", " all"), 10000)) << NowPlayingLine(s);
    HeardAfter(1, from);

    ASSERT_TRUE(s.Send("/"));
    ASSERT_TRUE(s.WaitUntil(shows("> lady lucifer", " mix"))) << NowPlayingLine(s);
    ASSERT_TRUE(s.Send(std::string(19, '.')));
    ASSERT_TRUE(s.WaitUntil(
        [&](const TPtySession& t) {
            return shows("> ", " mix")(t) && NowPlayingLine(t).rfind("> lady lucifer", 0) != 0 && ShownSeconds(t) < 30;
        },
        10000))
        << NowPlayingLine(s);
    const std::string shuffled = NowPlayingLine(s).substr(0, 26);

    // Repeat: the module loops by itself, so past its end it goes round.
    ASSERT_TRUE(s.Send("/"));
    ASSERT_TRUE(s.WaitUntil(shows(shuffled, " one"))) << NowPlayingLine(s);
    const int at = ShownSeconds(s);
    ASSERT_TRUE(s.Send(std::string(40, '.')));
    ASSERT_TRUE(s.WaitUntil([&](const TPtySession& t) { return ShownSeconds(t) >= 0 && ShownSeconds(t) != at; }))
        << NowPlayingLine(s);
    s.Pump(500);
    EXPECT_EQ(NowPlayingLine(s).substr(0, 26), shuffled) << "repeat went on to another track";

    ASSERT_TRUE(s.Send("/"));
    ASSERT_TRUE(s.WaitUntil(shows(shuffled, " all"))) << NowPlayingLine(s);
    ExitThroughHotkey();
    std::ifstream kept(Dir + "/config/vesk/settings.toml");
    const std::string text{std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("play_mode = \"next\"\n"), std::string::npos) << text;
}

// The volume and music on or off are kept for the next run: music kept off
// plays nothing at start, and P then starts track 1.
TEST_F(MusicTest, VolumeAndMusicOffAreKeptForTheNextRun) {
    ExtraEnv = {"XDG_CONFIG_HOME=" + Dir + "/config"};
    // The key goes, and the now-playing line then starts so and shows the volume.
    const auto press = [&](std::string_view key, std::string_view start, std::string_view volume) {
        ASSERT_TRUE(Session->Send(key));
        ASSERT_TRUE(Session->WaitUntil([=](const TPtySession& t) {
            return NowPlayingLine(t).rfind(start, 0) == 0 && NowPlayingLine(t).find(volume) != std::string::npos;
        })) << "after key " << key << ": " << NowPlayingLine(*Session);
    };
    TPtySession* s = &Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s->WaitUntil(AtMainMenu, 20000)) << s->ScreenText();
    ASSERT_NO_FATAL_FAILURE(press("T", "> 22k_quon_remix", " 100%"));
    ASSERT_NO_FATAL_FAILURE(press("<", "> ", "  90%"));
    ASSERT_NO_FATAL_FAILURE(press("<", "> ", "  80%"));
    ExitThroughHotkey();

    s = &Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s->WaitUntil(AtMainMenu, 20000)) << s->ScreenText();
    ASSERT_NO_FATAL_FAILURE(press("T", "> 22k_quon_remix", "  80%"));
    ASSERT_NO_FATAL_FAILURE(press("p", ". ", "  80%"));
    ExitThroughHotkey();

    s = &Start(CaptureConfig, Vesk);
    ASSERT_TRUE(s->WaitUntil(AtMainMenu, 20000)) << s->ScreenText();
    ASSERT_NO_FATAL_FAILURE(press("T", ". ", "  80%"));
    // The capture starts anew with each run's player.
    EXPECT_FALSE(FirstSound(Capture, 0).has_value()) << "music kept off played at start";
    ASSERT_NO_FATAL_FAILURE(press("p", "> 22k_quon_remix", "  80%"));
    EXPECT_TRUE(PollUntil(*s, [&] { return FirstSound(Capture, 0).has_value(); })) << "P plays nothing";
    ExitThroughHotkey();
}

// On a shelf the shelf itself is quiet; each issue plays its own first
// track when it opens, and leaving it stops that track.
TEST_F(MusicTest, OnAShelfEachIssuePlaysItsOwnTrack) {
    const std::string sampleDir = ResourceDir + "/../sample";
    const auto atShelf = [](const TPtySession& t) { return t.RowText(1).find("t h e   s h e l f") != std::string::npos; };
    TPtySession& s = Start(CaptureConfig, Vesk, {"--issue", ResourceDir, sampleDir});
    ASSERT_TRUE(s.WaitUntil(atShelf, 20000)) << s.ScreenText();
    Settle(s);
    EXPECT_FALSE(FirstSound(Capture, 0).has_value()) << "the shelf plays something";

    ASSERT_TRUE(s.Send(Keys::Enter));
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    ExpectStartsInSilence(0, 0);
    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitUntil(atShelf, 20000)) << s.ScreenText();
    ASSERT_TRUE(WaitForQuiet()) << "issue 01's track goes on on the shelf";
    const std::size_t left = FileSize(Capture);

    ASSERT_TRUE(s.Send(Keys::Down));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return t.RowText(18).find("vesk sample issue") != std::string::npos; }));
    ASSERT_TRUE(s.Send(Keys::Enter));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& t) { return Lower(t.RowText(10)).find("a r t i c l e s") != std::string::npos; },
                            20000))
        << s.ScreenText();
    const std::string opening = TrackOpening(sampleDir + "/tune.mod", OpeningBytes);
    ASSERT_FALSE(opening.empty());
    std::optional<std::size_t> at;
    ASSERT_TRUE(PollUntil(s, [&] { return (at = FindInFile(Capture, opening, left)).has_value(); }, 15000))
        << "the sample's track is not heard";
    EXPECT_EQ(at, FirstSound(Capture, left)) << "something else plays before the sample's track";

    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitUntil(atShelf, 20000)) << s.ScreenText();
    ASSERT_TRUE(s.Send(Keys::Escape));
    ASSERT_TRUE(s.WaitExit(10000));
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
}

// Music is off: by the switch, or because the player cannot be loaded or
// started. The program runs on, "P" and the track menu play nothing, and
// no track file is ever written.
// Stands for the program's working directory in an expected message.
const std::string WorkDirMark = "<work>/";

struct TMusicOff {
    const char* Name;
    const std::string* Binary;
    std::vector<std::string> Args;
    bool NoCard;                        // ALSA's default device cannot open
    std::vector<std::string> Messages;  // lines written before the logo, in order
    bool PlayerWritten;
};

void PrintTo(const TMusicOff& c, std::ostream* os) { *os << c.Name; }

class MusicOffTest : public MusicTest, public ::testing::WithParamInterface<TMusicOff> {};

TEST_P(MusicOffTest, RunsOnWithoutPlayingOrWritingTracks) {
    const TMusicOff& c = GetParam();
    TPtySession& s = Start(c.NoCard ? NoCardConfig : CaptureConfig, *c.Binary, c.Args);
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    const std::string work = WorkDir();
    ASSERT_FALSE(work.empty());

    if (c.Messages.empty()) {
        EXPECT_EQ(s.Log.find("Error loading DLL"), std::string::npos);
        EXPECT_EQ(s.Log.find("Init failed"), std::string::npos);
    }
    // Each message reaches the terminal, in order, before the logo.
    std::size_t at = 0;
    for (std::string m : c.Messages) {
        if (m.rfind(WorkDirMark, 0) == 0) m.replace(0, WorkDirMark.size(), work);
        at = s.Log.find(m, at);
        ASSERT_NE(at, std::string::npos) << "no " << ::testing::PrintToString(m);
        at += m.size();
    }
    EXPECT_EQ(Exists(work + "bassmod.so"), c.PlayerWritten);

    ASSERT_TRUE(s.Send("P"));
    Settle(s);
    Press("T", [](const TPtySession& t) { return TrackMenuShown(t) && Highlighted(t) == 0; });
    ASSERT_TRUE(s.Send(Keys::Enter));
    Settle(s);
    MoveTo(4);
    ASSERT_TRUE(s.Send(Keys::Escape));
    Settle(s);
    MoveTo(CloseIndex);
    Press(Keys::Enter, [](const TPtySession& t) { return !TrackMenuShown(t) && AtMainMenu(t); });
    ASSERT_TRUE(s.Send("P"));
    Settle(s);

    EXPECT_FALSE(Exists(work + "music.mod"));
    EXPECT_FALSE(Exists(Capture)) << "sound was played";
    ExitThroughHotkey();
}

INSTANTIATE_TEST_SUITE_P(Causes, MusicOffTest,
                         ::testing::Values(TMusicOff{"SilentSwitch", &Vesk, {"--silent"}, false, {}, false},
                                           TMusicOff{"NoSoundDevice", &Vesk, {}, true, {"Init failed"}, true},
                                           TMusicOff{
                                               "LibraryRefused",
                                               &JunkPlayerVesk,
                                               {},
                                               false,
                                               {"Error loading DLL", WorkDirMark + "bassmod.so: invalid ELF header"},
                                               true}),
                         [](const ::testing::TestParamInfo<TMusicOff>& info) { return std::string(info.param.Name); });

bool CanMountNoExecPrivately(const std::string& dir) {
    const std::string probe =
        "unshare -m --propagation private sh -c 'mount -t tmpfs -o noexec vesk-probe \"" + dir + "\"' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

std::string MountOptions(pid_t pid, const std::string& dir) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/mountinfo");
    for (std::string line; std::getline(in, line);)
        if (line.find(" " + dir + " ") != std::string::npos) return line;
    return {};
}

// On a noexec mount the loader may not map the written file for execution;
// the player still loads and track 1 plays.
TEST_F(MusicTest, PlayerLoadsFromAWorkingDirectoryOnANoexecMount) {
    if (!CanMountNoExecPrivately(TmpDir)) GTEST_SKIP() << "no private mount namespace here";
    TPtySession& s = Start(CaptureConfig, "/usr/bin/unshare",
                           {"-m", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o noexec,mode=0700 vesk-noexec \"$0\" && exec \"$1\"", TmpDir, Vesk});
    ASSERT_TRUE(s.WaitUntil(AtMainMenu, 20000)) << s.ScreenText();
    EXPECT_NE(MountOptions(s.Pid, TmpDir).find("noexec"), std::string::npos) << MountOptions(s.Pid, TmpDir);
    EXPECT_EQ(s.Log.find("Error loading DLL"), std::string::npos);
    ExpectStartsInSilence(0, 0);
    ExitThroughHotkey();
}

}  // namespace
}  // namespace music_test
