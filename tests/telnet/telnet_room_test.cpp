// The telnet room end to end: the built program as a room on a free
// loopback port; scripted callers that negotiate (or do not) and read the
// picture back through libvterm; netkit telnet on a harness pty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/pty_session.h"
#include "tests/support/program_screens.h"
#include "tests/support/room_process.h"
#include "tests/telnet/telnet_caller.h"

namespace {

constexpr int MenuWaitMs = 20000;

// Sends no telnet at all and decodes what arrives as code page 437, the set the room uses for a
// caller that names no terminal.
TCallerScript RawClient() {
    TCallerScript s;
    s.Negotiate = false;
    s.Utf8 = false;
    return s;
}

// utf8 sets only how this caller's emulator decodes; it is not told to the room, so it must match
// what the room chooses for the type.
TCallerScript Named(const std::string& type, bool utf8) {
    TCallerScript s;
    s.TermType = type;
    s.Utf8 = utf8;
    return s;
}

// The column (1-based) where text starts on the screen, 0 when it is not there.
int ColumnOf(const TTelnetCaller& c, const std::string& text) {
    for (int row = 1; row <= c.Script.Rows; ++row) {
        const std::string line = c.RowText(row);
        const std::size_t at = line.find(text);
        if (at == std::string::npos) continue;
        // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx). With two
        // half blocks before the text, find gives 6 and the column is 3.
        int col = 1;
        for (std::size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
        return col;
    }
    return 0;
}

// googletest makes a new fixture for each test, so each has a room of its own. StartRoom comes
// before Call, which needs Room.Port.
class TelnetRoom : public ::testing::Test {
protected:
    TRoomProcess Room;

    void StartRoom(const std::vector<std::string>& switches = {}) {
        Room.KeepLog = true;
        // A failed ASSERT here leaves only StartRoom, not the test that called it.
        ASSERT_TRUE(Room.Start(VESK_BINARY, {"--telnet", "127.0.0.1:0"}, switches)) << Room.Error;
    }

    std::unique_ptr<TTelnetCaller> Call(TCallerScript script = {}) {
        auto c = std::make_unique<TTelnetCaller>(script);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one
        // to return.
        EXPECT_TRUE(c->Connect(Room.Port));
        return c;
    }

    // The log is written by another process, so a line may come a little after the event it tells
    // of; this looks every 20 ms. Callers are not pumped meanwhile.
    bool LogHas(const std::string& text, int timeoutMs = 5000) const {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            if (Room.LogText().find(text) != std::string::npos) return true;
            usleep(20000);
        }
        return false;
    }
};

TEST_F(TelnetRoom, ANegotiatingCallerGetsItsSizeAndTypeAndAResizeRedraws) {
    StartRoom();
    // The type is sent in capitals and must come back in small letters in the log line below.
    TCallerScript script = Named("XTERM-256COLOR", true);
    script.Lang = "C.UTF-8";
    script.Cols = 100;
    script.Rows = 30;
    auto c = Call(script);
    ASSERT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs)) << c->ScreenText();
    // UTF-8 as the locale said, centred in 100 columns.
    EXPECT_NE(c->ScreenText().find("▀"), std::string::npos) << c->ScreenText();
    const int before = ColumnOf(*c, "e l e c t r o n i c");
    c->Resize(90, 28);
    // The text is centred, so ten columns fewer (100 to 90) move it five to the left.
    ASSERT_TRUE(c->WaitUntil([&](const TTelnetCaller& t) { return ColumnOf(t, "e l e c t r o n i c") == before - 5; },
                             5000))
        << c->ScreenText();
    c->Send("x");
    EXPECT_TRUE(c->WaitClosed(10000));
    // The line names the size after the change, not the 100x30 the call began with.
    EXPECT_TRUE(LogHas("call from 127.0.0.1: terminal xterm-256color, 90x28, "));
    EXPECT_TRUE(LogHas("the magazine ended"));
    EXPECT_TRUE(Room.WaitNoLeftovers(5000));
}

TEST_F(TelnetRoom, RawClientsAndBbsTypesGetCodePage437At80x25) {
    StartRoom();
    // One caller never tells a type and the other says ANSI; both must end up with the same
    // character set.
    auto raw = Call(RawClient());
    auto bbs = Call(Named("ANSI", false));
    for (TTelnetCaller* c : {raw.get(), bbs.get()}) {
        ASSERT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs))
            << c->ScreenText();
        EXPECT_NE(c->Data.find('\xdf'), std::string::npos);             // the upper half block, one byte
        EXPECT_EQ(c->Data.find("\xe2\x96\x80"), std::string::npos);     // never its UTF-8 form
        EXPECT_NE(c->ScreenText().find("▀"), std::string::npos);
    }
    raw->Send("x");
    EXPECT_TRUE(raw->WaitClosed(10000));
    EXPECT_TRUE(LogHas("terminal ansi-bbs (cp437), 80x25"));
}

TEST_F(TelnetRoom, CallersBeyondTheCapsAreToldToTryLater) {
    StartRoom({"--telnet-callers", "3", "--telnet-per-address", "2"});
    auto a = Call();
    auto b = Call();
    // A connection can succeed in the kernel's queue before the room has accepted it. The first
    // telnet command shows that the room has taken the call, so both callers count before the
    // third one tries.
    ASSERT_TRUE(a->WaitUntil([](const TTelnetCaller& t) { return !t.Commands.empty(); }, 5000));
    ASSERT_TRUE(b->WaitUntil([](const TTelnetCaller& t) { return !t.Commands.empty(); }, 5000));
    // The room as a whole still has a place for a third caller; it is the limit of two per address
    // that refuses it, since all come from 127.0.0.1.
    auto third = Call(RawClient());
    EXPECT_TRUE(third->WaitClosed(5000));
    EXPECT_EQ(third->Data, "full, try later\r\n");
    EXPECT_TRUE(LogHas("call from 127.0.0.1 refused: full"));
    a->Drop();
    // Waits until the room has noticed the reset and given the place back, or the next call could
    // be refused as well.
    ASSERT_TRUE(LogHas("the caller left"));
    auto next = Call();
    EXPECT_TRUE(next->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs));
}

TEST_F(TelnetRoom, AnIdleCallerIsWarnedAKeyTakesItBackThenTheCallEnds) {
    StartRoom({"--telnet-idle", "10"});
    auto c = Call();
    ASSERT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs));
    ASSERT_TRUE(c->WaitForText("No key for a while: this call ends in 5 seconds", 10000)) << c->ScreenText();
    // Cursor down: it counts as a key and takes the warning away without leaving the menu.
    c->Send("\x1b[B");
    EXPECT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.ScreenText().find("No key") == std::string::npos; },
                             5000));
    // The key starts the ten idle seconds anew, so the wait has to be longer than ten.
    ASSERT_TRUE(c->WaitClosed(15000));
    EXPECT_NE(c->Data.find("No key for 10 seconds: the call ends here."), std::string::npos);
    EXPECT_TRUE(LogHas("no key for too long"));
    EXPECT_TRUE(Room.WaitNoLeftovers(5000));
}

TEST_F(TelnetRoom, TheTimeLimitEndsTheCallWithANotice) {
    StartRoom({"--telnet-time", "10"});
    auto c = Call();
    ASSERT_TRUE(c->WaitForText("This call ends in 5 seconds.", 15000)) << c->ScreenText();
    ASSERT_TRUE(c->WaitClosed(15000));
    // Searches from the end of everything received; the search below then goes backwards from this
    // place, so it finds only what came before the notice.
    const std::size_t notice = c->Data.rfind("Time is up: the call ends here.");
    ASSERT_NE(notice, std::string::npos);
    // The session gave the terminal back (its cursor shown again) before the notice.
    EXPECT_NE(c->Data.rfind("\x1b[?25h", notice), std::string::npos);
    EXPECT_TRUE(LogHas("time is up"));
    EXPECT_TRUE(Room.WaitNoLeftovers(5000));
}

TEST_F(TelnetRoom, JunkNegotiationNeverHangsTheRoom) {
    StartRoom();
    const std::string iac = "\xff";
    std::string junk;
    // 20000 groups of IAC, a command from 236 to 255 and a running third byte. Among them are
    // subnegotiations that begin without sense, and doubled IACs.
    for (int i = 0; i < 20000; ++i) junk += iac + static_cast<char>(236 + i % 20) + static_cast<char>(i * 7);
    std::string storm;
    // Odd option numbers are offered with WILL and even ones refused with WONT, for options 0 to
    // 39 over and over.
    for (int i = 0; i < 50000; ++i) storm += iac + (i % 2 ? "\xfb" : "\xfc") + static_cast<char>(i % 40);
    // One terminal type answer (option 24) with a mebibyte of text, correctly closed by IAC SE.
    const std::string huge = iac + "\xfa\x18" + std::string(1 << 20, 'A') + iac + "\xf0";
    for (const std::string* bytes : std::vector<const std::string*>{&junk, &storm, &huge}) {
        auto c = Call(RawClient());
        c->SendRaw(*bytes);
        // The condition never holds, so this just reads for 300 ms, or less if the room hangs up
        // first.
        c->WaitUntil([](const TTelnetCaller&) { return false; }, 300);
        c->Drop();
    }
    // A normal call after the three bad ones shows that the room still accepts and serves.
    auto fresh = Call();
    EXPECT_TRUE(fresh->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs));
    EXPECT_TRUE(Room.Running());
    EXPECT_TRUE(LogHas("the caller broke the telnet protocol"));
    fresh->Drop();
    EXPECT_TRUE(Room.WaitNoLeftovers(10000));
}

TEST_F(TelnetRoom, StoppingTheRoomEndsEveryCall) {
    StartRoom();
    std::vector<std::unique_ptr<TTelnetCaller>> callers;
    for (int i = 0; i < 3; ++i) callers.push_back(Call());
    for (auto& c : callers)
        ASSERT_TRUE(c->WaitUntil([](const TTelnetCaller& t) { return t.AtMainMenu(); }, MenuWaitMs));
    EXPECT_EQ(Room.Stop(), 0);
    // The room has already exited; the callers still have to read what lies in their sockets
    // before they see the end.
    for (auto& c : callers) EXPECT_TRUE(c->WaitClosed(5000));
    EXPECT_TRUE(Room.Leftovers().empty());
}

// Debian's netkit telnet (telnet-ssl) in a terminal of its own: it sends
// its TERM and window, the session asks the terminal about UTF-8.
TEST_F(TelnetRoom, NetkitTelnetReachesTheMenuResizesAndLeavesItsTerminalAsItWas) {
    constexpr char Netkit[] = "/usr/bin/telnet-ssl";
    if (access(Netkit, X_OK) != 0) GTEST_SKIP() << Netkit << " is not installed (scripts/install-deps.sh)";
    StartRoom();
    TPtyOptions options;
    // The emulator decodes UTF-8 to match the locale given to telnet.
    options.Feed = TFeedMode::Utf8;
    options.Env = {"LC_ALL=C.UTF-8"};
    TPtySession s(options);
    ASSERT_TRUE(s.Start(Netkit, {"127.0.0.1", std::to_string(Room.Port)}));
    ASSERT_TRUE(s.WaitUntil([](const TPtySession& p) { return test_support::MainMenuOnScreen(p); }, MenuWaitMs))
        << s.ScreenText() << s.Log;
    EXPECT_NE(s.ScreenText().find("▀"), std::string::npos);
    ASSERT_TRUE(s.Resize(100, 30));
    // Centred in the larger window: ten more columns on the left.
    EXPECT_TRUE(s.WaitUntil(
        [](const TPtySession& p) { return p.ScreenText().find("\n            e l e c t r o n i c") != std::string::npos; },
        5000))
        << s.ScreenText();
    ASSERT_TRUE(s.Send("x"));
    ASSERT_TRUE(s.WaitExit(10000)) << s.ScreenText();
    // The terminal settings can be compared only now that telnet has exited and put back its own
    // changes.
    test_support::ExpectSettingsBack(s);
    EXPECT_TRUE(LogHas("terminal xterm-256color, 100x30"));
}

// A room of issue 01's program started on folders, named relative to where
// the room runs: every caller's session shows them, one issue or a shelf.
TEST(TelnetRoomIssue, CallersSeeTheFoldersTheRoomWasStartedWith) {
    // Each entry pairs the switches with a text that only the named folders bring up: the sample
    // issue's own words for one folder, the shelf for two.
    const std::pair<std::vector<std::string>, std::string> rooms[] = {
        {{"--issue", "issues/sample"}, "This is the sample issue."},
        {{"--issue", "issues/sample", "issues/01"}, "t h e   s h e l f"},
    };
    for (const auto& [switches, first] : rooms) {
        TRoomProcess room;
        // Has to be set before Start, because the issue folders are relative to it.
        room.WorkDir = VESK_SOURCE_DIR;
        ASSERT_TRUE(room.Start(VESK_BINARY, {"--telnet", "127.0.0.1:0"}, switches)) << room.Error;
        TTelnetCaller c;
        ASSERT_TRUE(c.Connect(room.Port));
        ASSERT_TRUE(c.WaitForText(first, MenuWaitMs)) << first << "\n" << c.ScreenText();
        // Guards against the built-in issue being shown in place of the folders.
        EXPECT_FALSE(c.AtMainMenu()) << "issue 01's menu:\n" << c.ScreenText();
        EXPECT_EQ(room.Stop(), 0);
        EXPECT_TRUE(c.WaitClosed(5000));
    }
}

}  // namespace
