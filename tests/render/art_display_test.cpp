// The art display on files written by the tests: pipe codes (also across the
// 4096-byte block edge), the end of the art, the pauses and the speed keys.
// Pauses are counted through the display's Pause hook instead of timed.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "render/art_display.h"
#include "text/sealed_copies.h"
#include "tests/render/screen_fixture.h"

namespace {

int Pauses = 0;
int LastPauseMs = -1;

void CountPause(TTerminal&, std::uint16_t ms) {
    ++Pauses;
    LastPauseMs = ms;
}

class ArtDisplayTest : public ScreenTest {
protected:
    std::string Dir;

    void SetUp() override {
        ScreenTest::SetUp();
        char tmpl[] = "/tmp/vesk-art-test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        Pauses = 0;
        LastPauseMs = -1;
        Term.ArtSlashSpeed = 0;
    }

    void TearDown() override {
        std::filesystem::remove_all(Dir);
        ScreenTest::TearDown();
    }

    std::string Art(const std::string& bytes) const {
        const std::string path = Dir + "/art.ans";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs a display with counted pauses; the display object stays for
    // inspection.
    void Show(TArtDisplay& d, const std::string& path, std::int32_t speed) const {
        d.Pause = CountPause;
        RunArtDisplay(d, TText(path), speed);
    }

    int PausesFor(const std::string& bytes, std::int32_t speed) {
        Pauses = 0;
        TArtDisplay d(Term);
        Show(d, Art(bytes), speed);
        return Pauses;
    }
};

// Bytes that draw nothing, to move art to a block edge.
std::string Filler(std::size_t n) { return std::string(n, '\0'); }

struct TPipeCase {
    const char* Art;
    std::uint8_t StartAttr;
    const char* Shows;  // row 1 from column 1
    int Column;         // whose attribute is checked
    std::uint8_t Attr;
};

const TPipeCase PipeCases[] = {
    {"|07X", 0x1E, "X", 1, 0x17},  // light grey on the current background
    {"|15X", 0x84, "X", 1, 0x8F},  // bright white, blink kept
    {"|17X", 0x87, "X", 1, 0x17},  // blue background, blink cleared
    {"|04X", 0xAE, "X", 1, 0x24},  // red, bright and blink off, background kept
    {"|23X", 0x0C, "X", 1, 0x7C},
    {"|24", 7, "|24", 1, 7},
    {"|7x", 7, "|7x", 1, 7},
    {"|a1", 7, "|a1", 1, 7},
    {"||ab", 7, "||ab", 1, 7},
    {"||07X", 0x1E, "|X", 2, 0x17},  // the first "|" shown, "|07" a code
    {"|a|15X", 7, "|aX", 3, 0x0F},   // a "|" given back starts a code
    {"|", 7, "|", 1, 7},             // the file ends within the code: "|" and no more
    {"|1", 7, "|", 1, 7},
    {"||", 7, "|", 1, 7},
    {"|0\x1a"
     "7",
     7, "|0", 1, 7},  // a 26 given back still ends the art
    {"ab\x1a"
     "cd",
     7, "ab", 1, 7},
    {"\x1a"
     "ab",
     7, "", 1, 7},
    {"", 7, "", 1, 7},
};

TEST_F(ArtDisplayTest, PipeCodesAndTheEndOfTheArt) {
    for (const TPipeCase& c : PipeCases) {
        SCOPED_TRACE(std::string("art '") + c.Art + "'");
        ConSetAttr(Term, c.StartAttr);
        ConClear(Term);
        ShowAnsiFile(Term, TText(Art(c.Art)), 0);
        const std::string shows = c.Shows;
        EXPECT_EQ(CellText(1, 1, static_cast<int>(shows.size()) + 1), shows + " ");
        EXPECT_EQ(ConCol(Term), shows.size() + 1);
        EXPECT_EQ(ConAttrAt(Term, static_cast<std::uint8_t>(c.Column), 1), c.Attr);
    }
}

// Offsets put the "|" at the last, second-last and third-last byte of the
// first block, so that the code's bytes (or the bytes given back) straddle
// the edge in every way.
TEST_F(ArtDisplayTest, PipeCodesAcrossTheBlockEdge) {
    const struct {
        const char* Tail;
        const char* Shows;
    } tails[] = {{"|07X", "X"}, {"|ab", "|ab"}, {"|a|07X", "|aX"}, {"||07X", "|X"}, {"|7", "|"}};
    for (const auto& t : tails) {
        for (std::size_t pipeAt = ArtBlockSize - 2; pipeAt <= ArtBlockSize; ++pipeAt) {
            SCOPED_TRACE(std::string(t.Tail) + " with the bar at byte " + std::to_string(pipeAt));
            ConSetAttr(Term, 0x1E);
            ConClear(Term);
            ShowAnsiFile(Term, TText(Art(Filler(pipeAt - 1) + t.Tail)), 0);
            const std::string shows = t.Shows;
            EXPECT_EQ(CellText(1, 1, static_cast<int>(shows.size()) + 1), shows + " ");
            if (shows.back() == 'X') {
                EXPECT_EQ(ConAttrAt(Term, static_cast<std::uint8_t>(shows.size()), 1), 0x17);
            }
        }
    }
}

TEST_F(ArtDisplayTest, PausesAtMultiplesOfSpeedInEachBlock) {
    const struct {
        std::size_t Size;
        std::int32_t Speed;
        int Pauses;
    } cases[] = {
        {ArtBlockSize, 20, 204}, {2 * ArtBlockSize, 20, 408}, {ArtBlockSize + 100, 20, 209},
        {ArtBlockSize, 30, 136}, {ArtBlockSize, 1, 4097},     {ArtBlockSize, 0, 0},
        {ArtBlockSize, -5, 0},   {ArtBlockSize, 4097, 0},     {ArtBlockSize, 4096, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.Size) + ", speed " + std::to_string(c.Speed));
        EXPECT_EQ(PausesFor(Filler(c.Size), c.Speed), c.Pauses);
    }
    EXPECT_EQ(LastPauseMs, ArtPauseMs);
}

// The two bytes after a "|" advance the position without a pause of their
// own; bytes given back are stepped on again at their own positions. The end
// of the file is a step at position 1.
TEST_F(ArtDisplayTest, PipeCodeBytesAdvanceThePosition) {
    // Steps at 1-9, 10 (the bar) and 13-20.
    EXPECT_EQ(PausesFor(Filler(9) + "|07" + Filler(8), 10), 2);
    // Every bar but the last fails and is a step at its own position.
    EXPECT_EQ(PausesFor(std::string(1024, '|') + "07", 2), 512);
}

TEST_F(ArtDisplayTest, SpeedKeys) {
    const struct {
        const char* What;
        std::string Keys;
        std::int32_t Speed;
        int Pauses;
    } cases[] = {
        {"* sets 20", "*", 0, 204},
        {"+ adds 3", "+", 30, 124},
        {"ten - from 30 taken at once reach 0", "----------", 30, 0},
        {"/ with no second argument: 0", "/", 30, 0},
        {"bytes below 27 are ignored", "\x01\x1a\x0d", 30, 136},
        {"other keys are ignored", "a", 30, 136},
        {"Alt+X is a key of its own, no '-'", "\x1bx", 30, 136},
        {"an extended key whose second code is none of them", "\x1b[A", 30, 136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SendKeys(c.Keys);
        EXPECT_EQ(PausesFor(Filler(ArtBlockSize), c.Speed), c.Pauses);
        while (Term.Keyboard->KeyWaiting()) Term.Keyboard->TakeKey();  // keys the display left
    }
}

// Start-up reads the second command-line argument into the terminal's ArtSlashSpeed.
TEST_F(ArtDisplayTest, SlashTakesTheSlashSpeed) {
    Term.ArtSlashSpeed = 100;
    SendKeys("/");
    EXPECT_EQ(PausesFor(Filler(ArtBlockSize), 0), 40);
    Term.ArtSlashSpeed = 0;  // a second argument that is no number
    SendKeys("/");
    EXPECT_EQ(PausesFor(Filler(ArtBlockSize), 30), 0);
}

// Escape alone is known as such once the escape wait has passed; with a
// wait of 0 that is at once. It cuts the drawing short: the rest of the
// picture comes at once, without pauses and without taking keys (a menu
// redrawn after a page left with Escape must not stay half drawn).
TEST_F(ArtDisplayTest, EscapeDrawsTheRestAtOnce) {
    Term.Keyboard->EscapeWaitMs = 0;
    SendKeys("\x1b");
    EXPECT_EQ(PausesFor(std::string(ArtBlockSize + 500, 'A') + "Z", 30), 0);
    EXPECT_EQ(CellText(1, 1, 2), "AA");
    EXPECT_EQ(ConCharAt(Term, ConCol(Term) - 1, ConRow(Term)), 'Z');
}

// The display takes its own keys while they come first; the first key of
// any other kind stops it taking, and it and all behind it stay queued for
// whatever reads next, in the order typed.
TEST_F(ArtDisplayTest, KeysForWhatFollowsStayQueued) {
    const struct {
        const char* What;
        std::string Keys;
        int Pauses;
        std::vector<TKey> Left;
    } cases[] = {
        {"menu keys typed ahead",
         "\x1b[B\r\r",
         136,
         {TKey::Ext(KeyDown), TKey::Plain(KeyEnter), TKey::Plain(KeyEnter)}},
        {"a speed key first is taken", "*ab", 204, {TKey::Plain('a'), TKey::Plain('b')}},
        {"a speed key behind another key is not", "a*", 136, {TKey::Plain('a'), TKey::Plain('*')}},
        {"Alt+X is no speed key", "\x1bx", 136, {TKey::Ext(45, ModAlt)}},
        {"Alt+Down is no escape", "\x1b\x1b[B", 136, {TKey::Ext(KeyDown, ModAlt)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SendKeys(c.Keys);
        EXPECT_EQ(PausesFor(Filler(ArtBlockSize), 30), c.Pauses);
        std::vector<TKey> left;
        while (Term.Keyboard->KeyWaiting()) left.push_back(Term.Keyboard->TakeKey());
        EXPECT_EQ(left, c.Left);
    }
}

// A report the terminal sends (a cursor position, a focus change) is no
// key: the display goes on to its end without waiting for one.
TEST_F(ArtDisplayTest, ReportsDoNotHoldTheDisplay) {
    SendKeys("\x1b[1;2R\x1b[I");
    EXPECT_EQ(PausesFor(Filler(ArtBlockSize) + "Z", 30), 136);
    EXPECT_EQ(CellText(1, 1, 1), "Z");
    EXPECT_FALSE(Term.Keyboard->KeyWaiting());
}

TEST_F(ArtDisplayTest, MissingFileIsReported) {
    ConGoto(Term, 3, 4);
    const std::string missing = Dir + "/none.ans";
    ShowAnsiFile(Term, TText(missing), 30);
    const std::string line = "File " + missing + " not found.";
    EXPECT_EQ(CellText(3, 4, static_cast<int>(line.size())), line);
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 5);
}

// Handed the sealed copy of a file, the display draws what was written
// whatever the file became on disk; a copy that cannot be opened names the
// file itself.
TEST_F(ArtDisplayTest, DrawsTheSealedCopyItIsHanded) {
    const std::string path = Art("planted");
    TSealedCopies copies;
    copies.Keep(path, "written", 7);
    ShowAnsiFile(Term, copies.OpenForReading(path), TText(path), 0);
    EXPECT_EQ(CellText(1, 1, 7), "written");
    ConGoto(Term, 1, 2);
    ShowAnsiFile(Term, TFd(-1), TText(path), 0);
    const std::string line = "File " + path + " not found.";
    EXPECT_EQ(CellText(1, 2, static_cast<int>(line.size())), line);
}

// A directory opens but cannot be read: the display ends as at end of file.
TEST_F(ArtDisplayTest, ReadFailureEndsLikeEndOfFile) {
    FillScreen('.');
    ConGoto(Term, 1, 1);
    TArtDisplay d(Term);
    Show(d, Dir, 0);
    EXPECT_TRUE(d.AtEnd);
    EXPECT_EQ(CellText(1, 1, 2), "..");
    EXPECT_EQ(ConCol(Term), 1);
}

TEST_F(ArtDisplayTest, DrawsFromTheCursorAndLeavesCursorAndAttribute) {
    ConGoto(Term, 10, 5);
    ConSetAttr(Term, 0x1E);
    ShowAnsiFile(Term, TText(Art("ab\x1b[31mc")), 0);
    EXPECT_EQ(CellText(10, 5, 3), "abc");
    EXPECT_EQ(ConAttrAt(Term, 10, 5), 0x1E);
    EXPECT_EQ(ConGetAttr(Term), 0x1C);
    EXPECT_EQ(ConCol(Term), 13);
}

// Each display starts with a fresh interpreter: an unfinished sequence and a
// saved position are not carried over.
TEST_F(ArtDisplayTest, InterpreterStateEndsWithTheDisplay) {
    ConGoto(Term, 20, 10);
    ShowAnsiFile(Term, TText(Art("\x1b[s\x1b[5")), 0);
    ConGoto(Term, 1, 1);
    ShowAnsiFile(Term, TText(Art("Cx\x1b[u")), 0);
    EXPECT_EQ(CellText(1, 1, 2), "Cx");
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 1);
}

TEST(PipeToAnsi, EscapeTextOfEachCode) {
    EXPECT_EQ(PipeToAnsi(7, 0x1E).Str(), "\x1b[0;37m\x1b[44m");
    EXPECT_EQ(PipeToAnsi(0, 0x1E).Str(), "\x1b[0;30m\x1b[44m");
    EXPECT_EQ(PipeToAnsi(1, 0x1E).Str(), "\x1b[0;34m\x1b[44m");
    EXPECT_EQ(PipeToAnsi(12, 0x1E).Str(), "\x1b[1;31m");
    EXPECT_EQ(PipeToAnsi(15, 0x1E).Str(), "\x1b[1;37m");
    EXPECT_EQ(PipeToAnsi(17, 0x1E).Str(), "\x1b[44m");
    EXPECT_EQ(PipeToAnsi(22, 0x1E).Str(), "\x1b[43m");
    EXPECT_EQ(PipeToAnsi(24, 0x1E).Str(), "");
}

}  // namespace
