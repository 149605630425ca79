// Checks of the end-to-end driver itself, with the shell and the usual
// utilities as children, so that a failing program test points at the
// program and not at the driver.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/harness/pty_session.h"

namespace {

const std::string Sh = "/bin/sh";

TEST(Cp437Table, EveryByteRoundTripsThroughUnicode) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(c)), c) << "byte " << b;
    }
    EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
    EXPECT_EQ(Cp437ToUnicode(155), U'\u00A2');
    EXPECT_EQ(UnicodeToCp437(U'\u263A'), '?');
}

TEST(PtySessionScreen, HighBytesShowAsCp437GlyphsIncludingTheC1Range) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Sh, {"-c", "printf '\\260\\333\\200\\233\\237 done'"}));
    ASSERT_TRUE(s.WaitForText("done"));
    EXPECT_EQ(s.RowText(1), "\u2591\u2588\u00C7\u00A2\u0192 done");
    EXPECT_EQ(s.RowBytes(1).substr(0, 5), "\xB0\xDB\x80\x9B\x9F");
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    EXPECT_EQ(s.Log.substr(0, 5), "\xB0\xDB\x80\x9B\x9F");
}

TEST(PtySessionScreen, Utf8FeedPassesOutputUnchanged) {
    TPtyOptions o;
    o.Feed = TFeedMode::Utf8;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Sh, {"-c", "printf '\\342\\226\\210x'"}));
    ASSERT_TRUE(s.WaitForText("x"));
    EXPECT_EQ(s.Cell(1, 1).Glyph, U'\u2588');
    EXPECT_EQ(s.Cell(1, 1).Ch, 219);
    EXPECT_EQ(s.Cell(2, 1).Ch, 'x');
}

struct TColourCase {
    const char* Sgr;
    std::uint8_t Fg, Bg;
    bool Blink;
    std::uint8_t Attr;
};

// One cell per case, written in a single run of the child.
TEST(PtySessionScreen, ColoursAreReportedInPcOrder) {
    const TColourCase cases[] = {
        {"0", 7, 0, false, 7},        {"0;34", 1, 0, false, 1},    {"0;31", 4, 0, false, 4},
        {"0;33", 6, 0, false, 6},     {"0;36", 3, 0, false, 3},    {"0;1", 15, 0, false, 15},
        {"0;1;31", 12, 0, false, 12}, {"0;1;30", 8, 0, false, 8},  {"0;44", 7, 1, false, 23},
        {"0;32;46", 2, 3, false, 50}, {"0;5;41", 7, 4, true, 199}, {"0;1;33;44", 14, 1, false, 30},
    };
    std::string script = "printf '";
    for (const TColourCase& c : cases) script += std::string("\\033[") + c.Sgr + "mX";
    script += "\\033[0m end'";
    TPtySession s;
    ASSERT_TRUE(s.Start(Sh, {"-c", script}));
    ASSERT_TRUE(s.WaitForText("end"));
    int col = 1;
    for (const TColourCase& c : cases) {
        const TScreenCell cell = s.Cell(col++, 1);
        EXPECT_EQ(cell.Ch, 'X');
        EXPECT_EQ(cell.Fg, c.Fg) << c.Sgr;
        EXPECT_EQ(cell.Bg, c.Bg) << c.Sgr;
        EXPECT_EQ(cell.Blink, c.Blink) << c.Sgr;
        EXPECT_EQ(cell.Attr(), c.Attr) << c.Sgr;
    }
}

TEST(PtySessionScreen, CursorAndRowsFollowPositioning) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Sh, {"-c", "printf '\\033[2J\\033[25;70Hbottom\\033[3;5H'; sleep 5"}));
    ASSERT_TRUE(s.WaitForRow(25, std::string(69, ' ') + "bottom"));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& p) { return p.CursorRow() == 3; }));
    EXPECT_EQ(s.CursorCol(), 5);
    EXPECT_EQ(s.RowText(1), "");
}

TEST(PtySessionSize, TheChildSeesTheRequestedSize) {
    TPtyOptions o;
    o.Cols = 132;
    o.Rows = 43;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Sh, {"-c", "stty size"}));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_NE(s.Log.find("43 132"), std::string::npos) << s.Log;
}

TEST(PtySessionInput, KeysReachTheChildThroughThePty) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Sh, {"-c", "read line; echo \"got:$line\""}));
    ASSERT_TRUE(s.Send("abc\r"));
    ASSERT_TRUE(s.WaitForText("got:abc"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0));
}

TEST(PtySessionInput, InputPipeGivesEndOfFileWhenClosed) {
    TPtyOptions o;
    o.InputPipe = true;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Sh, {"-c", "cat; echo done"}));
    ASSERT_TRUE(s.Send("piped\n"));
    ASSERT_TRUE(s.WaitForText("piped"));
    s.CloseInput();
    ASSERT_TRUE(s.WaitForText("done"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_TRUE(s.ExitedWith(0));
}

TEST(PtySessionInput, WritingAfterTheReaderHasGoneFailsQuietly) {
    TPtyOptions o;
    o.InputPipe = true;
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Sh, {"-c", "read x; echo done"}));
    ASSERT_TRUE(s.Send("line\n"));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_FALSE(s.Send("late\n"));
}

TEST(PtySessionTermios, SettingsAreReadBeforeAndAfterTheChild) {
    TPtySession s;
    // The flags cfmakeraw changes, one by one.
    ASSERT_TRUE(s.Start(Sh, {"-c",
                             "stty -ignbrk -brkint -parmrk -istrip -inlcr -igncr -icrnl -ixon -opost "
                             "-echo -echonl -icanon -isig -iexten cs8 -parenb min 1 time 0"}));
    EXPECT_FALSE(IsRawTermios(s.InitialTermios)) << DescribeTermios(s.InitialTermios);
    ASSERT_TRUE(s.WaitExit());
    termios after{};
    ASSERT_TRUE(s.ReadTermios(after));
    EXPECT_FALSE(SameTermios(s.InitialTermios, after));
    EXPECT_TRUE(s.Raw()) << DescribeTermios(after);
}

TEST(PtySessionProcess, ExitStatusAndSignalsAreReported) {
    TPtySession exits;
    ASSERT_TRUE(exits.Start(Sh, {"-c", "exit 3"}));
    ASSERT_TRUE(exits.WaitExit());
    EXPECT_TRUE(exits.ExitedWith(3)) << exits.DescribeStatus();

    TPtySession killed;
    ASSERT_TRUE(killed.Start(Sh, {"-c", "echo ready; sleep 10"}));
    ASSERT_TRUE(killed.WaitForText("ready"));
    ASSERT_TRUE(killed.Signal(SIGTERM));
    ASSERT_TRUE(killed.WaitExit());
    EXPECT_TRUE(killed.KilledBy(SIGTERM)) << killed.DescribeStatus();

    TPtySession missing;
    ASSERT_TRUE(missing.Start("/nonexistent/program"));
    ASSERT_TRUE(missing.WaitExit());
    EXPECT_TRUE(missing.ExitedWith(127));
}

TEST(PtySessionProcess, EnvironmentEntriesAreAddedAndReplaced) {
    TPtyOptions o;
    o.Env = {"VESK_PROBE=one", "HOME=/nowhere"};
    TPtySession s(o);
    ASSERT_TRUE(s.Start(Sh, {"-c", "echo \"$VESK_PROBE:$HOME\""}));
    ASSERT_TRUE(s.WaitForText("one:/nowhere"));
}

TEST(PtySessionProcess, MasterGoneAfterTheChildEnds) {
    TPtySession s;
    ASSERT_TRUE(s.Start(Sh, {"-c", "echo bye"}));
    ASSERT_TRUE(s.WaitExit());
    EXPECT_NE(s.Log.find("bye"), std::string::npos);
    EXPECT_FALSE(s.Pump(100));
    EXPECT_TRUE(s.MasterGone);
}

// Closing the master hangs the terminal up: a child on its controlling
// terminal gets SIGHUP, any other child only sees its reads fail. (A child
// blocked in a read may see the failed read before the signal arrives, so
// the first child does not read.)
TEST(PtySessionProcess, ClosingTheMasterHangsUpOnlyAControllingTerminal) {
    TPtySession controlling;
    ASSERT_TRUE(controlling.Start(Sh, {"-c", "echo ready; exec sleep 10"}));
    ASSERT_TRUE(controlling.WaitForText("ready"));
    controlling.CloseMaster();
    ASSERT_TRUE(controlling.WaitExit());
    EXPECT_TRUE(controlling.KilledBy(SIGHUP)) << controlling.DescribeStatus();

    TPtyOptions o;
    o.ControllingTty = false;
    TPtySession detached(o);
    ASSERT_TRUE(detached.Start(Sh, {"-c", "echo ready; read x; exit 5"}));
    ASSERT_TRUE(detached.WaitForText("ready"));
    detached.CloseMaster();
    ASSERT_TRUE(detached.WaitExit());
    EXPECT_TRUE(detached.ExitedWith(5)) << detached.DescribeStatus();
}

}  // namespace
