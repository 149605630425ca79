// The telnet room's pure parts: the link over libtelnet, the terminal a
// caller's type gives, the switches, the log line.
#include <gtest/gtest.h>

#include "serve/telnet_call.h"
#include "serve/telnet_link.h"
#include "serve/telnet_options.h"

namespace {

// Plain char values, so that they fit the braces of Bytes without a narrowing conversion.
constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe';
constexpr char NAWS = 31, TTYPE = 24, ENVIRON = 39, BINARY = 0;

// A list keeps zero bytes, at which a string made from a bare literal would stop.
std::string Bytes(std::initializer_list<char> b) { return std::string(b); }

// The link after the room's opening, with what it sent cleared.
struct TOpenLink : TTelnetLink {
    // With the opening gone, Out holds only what the link sends in answer to a test's input.
    TOpenLink() : TTelnetLink(true) { Out.clear(); }
};

// Options 1 and 3 are echo and suppress-go-ahead. The link built with false sends nothing, has no
// answers to wait for and treats its output as binary from the start.
TEST(TelnetLink, OpensWithItsQuestionsAndOffers) {
    TTelnetLink link(true);
    EXPECT_EQ(link.Out, Bytes({IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 3, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO,
                               NAWS, IAC, DO, TTYPE, IAC, DO, ENVIRON}));
    TTelnetLink door(false);
    EXPECT_TRUE(door.Out.empty());
    EXPECT_TRUE(door.Settled());
    EXPECT_TRUE(door.BinaryOut);
}

// Enter arrives as CR NUL or CR LF depending on the client, and both must give one CR. In "\r\r\n"
// the first CR stands alone and the second takes the LF, so two come out; a lone LF passes
// unchanged.
TEST(TelnetLink, KeysComeOutWithEnterAsOneCrAndIacUndoubled) {
    const struct {
        std::string In;
        std::string Keys;
    } cases[] = {
        {std::string("ab\r\0c", 5), "ab\rc"},
        {"x\r\ny", "x\ry"},
        {"\r\r\n", "\r\r"},
        {"\n", "\n"},
        {Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', IAC, 'b'})},
        {Bytes({IAC, '\xf1', 'q'}), "q"},  // NOP
    };
    for (const auto& c : cases) {
        TOpenLink link;
        link.Receive(c.In);
        EXPECT_EQ(link.Keys, c.Keys);
    }
    TOpenLink split;  // CR at the end of one read, NUL at the start of the next
    split.Receive("a\r");
    split.Receive(std::string("\0b", 2));
    EXPECT_EQ(split.Keys, "a\rb");
}

TEST(TelnetLink, AnswersGiveSizeTypeAndLang) {
    TOpenLink link;
    link.Receive(Bytes({IAC, WILL, NAWS, IAC, SB, NAWS, 0, 100, 0, 30, IAC, SE}));
    ASSERT_TRUE(link.Size);
    EXPECT_EQ(*link.Size, (TWindowSize{100, 30}));
    link.Receive(Bytes({IAC, WILL, TTYPE}));
    // Out was not cleared after the window size, so this also shows that WILL NAWS got no reply:
    // the link had asked for it in its opening.
    EXPECT_EQ(link.Out, Bytes({IAC, SB, TTYPE, 1, IAC, SE}));
    EXPECT_TRUE(link.Owed());
    // The 0 after TTYPE means IS. The name is taken in small letters.
    link.Receive(Bytes({IAC, SB, TTYPE, 0}) + "XTERM-256color" + Bytes({IAC, SE}));
    EXPECT_EQ(link.TermType, "xterm-256color");
    link.Out.clear();
    link.Receive(Bytes({IAC, WILL, ENVIRON}));
    EXPECT_EQ(link.Out, Bytes({IAC, SB, ENVIRON, 1, 0}) + "LANG" + Bytes({IAC, SE}));
    // The two zeros are IS and VAR, and the 1 divides the name from its value.
    link.Receive(Bytes({IAC, SB, ENVIRON, 0, 0}) + "LANG" + Bytes({1}) + "de_DE.UTF-8" + Bytes({IAC, SE}));
    EXPECT_EQ(link.Lang, "de_DE.UTF-8");
    // Settled only now that size, type and environment have all been answered.
    EXPECT_TRUE(link.Settled());
    EXPECT_FALSE(link.Owed());
}

// Sizes are held between 20x5 and 400x200. A zero on either side means the caller does not know,
// so no size is taken, yet the question counts as answered and nobody waits for it any longer.
TEST(TelnetLink, WindowSizesAreClampedAndUnknownSidesIgnored) {
    const struct {
        int Cols, Rows;
        std::optional<TWindowSize> Size;
    } cases[] = {{80, 25, TWindowSize{80, 25}},
                 {1, 1, TWindowSize{20, 5}},
                 {5000, 9000, TWindowSize{400, 200}},
                 {0, 25, std::nullopt},
                 {132, 0, std::nullopt}};
    for (const auto& c : cases) {
        TOpenLink link;
        // Each side is split into a high and a low byte: 5000 becomes 19 and 136, as 19 * 256 +
        // 136 = 5000.
        std::string sb = Bytes({IAC, SB, NAWS, static_cast<char>(c.Cols >> 8), static_cast<char>(c.Cols & 255),
                                static_cast<char>(c.Rows >> 8), static_cast<char>(c.Rows & 255), IAC, SE});
        // A 255 inside the values comes doubled.
        std::string doubled;
        for (std::size_t i = 0; i < sb.size(); ++i) {
            doubled += sb[i];
            // Places 3 to 6 are the four size bytes; the IACs of the frame around them must stay
            // single.
            if (i >= 3 && i < 7 && sb[i] == IAC) doubled += IAC;
        }
        link.Receive(doubled);
        EXPECT_EQ(link.Size, c.Size) << c.Cols << "x" << c.Rows;
        EXPECT_TRUE(link.SizeSettled);
    }
}

// A name with an unwanted character or too long is dropped whole, not trimmed: 41 characters are
// too many for a type and 65 for a language. The type is made lower case, while the language keeps
// its capitals.
TEST(TelnetLink, OnlyPlainNamesAreTaken) {
    const struct {
        std::string Type, Lang, WantType, WantLang;
    } cases[] = {
        {"ANSI", "en_US.UTF-8", "ansi", "en_US.UTF-8"},
        {"xterm;rm -rf", "C.UTF-8\n", "", ""},
        {"../../etc/passwd", "$(reboot)", "", ""},
        {std::string(41, 'a'), std::string(65, 'b'), "", ""},
    };
    for (const auto& c : cases) {
        TOpenLink link;
        link.Receive(Bytes({IAC, WILL, TTYPE, IAC, SB, TTYPE, 0}) + c.Type + Bytes({IAC, SE}));
        link.Receive(Bytes({IAC, WILL, ENVIRON, IAC, SB, ENVIRON, 0, 0}) + "LANG" + Bytes({1}) + c.Lang +
                     Bytes({IAC, SE}));
        EXPECT_EQ(link.TermType, c.WantType);
        EXPECT_EQ(link.Lang, c.WantLang);
    }
}

TEST(TelnetLink, OutputDoublesIacAndPadsCrUntilBinary) {
    TOpenLink link;
    // Covers the three fates of CR before binary is agreed: followed by another character it gets
    // a NUL, before LF it stays as it is, and at the end of a Send it gets its NUL at once.
    link.Send(Bytes({'a', IAC, '\r', 'b', '\r', '\n', '\r'}));
    EXPECT_EQ(link.Out, Bytes({'a', IAC, IAC, '\r', '\0', 'b', '\r', '\n', '\r', '\0'}));
    link.Out.clear();
    link.Receive(Bytes({IAC, DO, BINARY}));
    link.Out.clear();
    // Once the caller has agreed to binary, CR goes out without padding.
    link.Send("\r\x1b[H\xdb");
    EXPECT_EQ(link.Out, "\r\x1b[H\xdb");
    link.Receive(Bytes({IAC, DONT, BINARY}));
    EXPECT_FALSE(link.BinaryOut);
}

TEST(TelnetLink, RefusesWhatItDoesNotOfferAndSurvivesJunk) {
    TOpenLink link;
    // An offer (WILL) is turned down with DONT and a request (DO) with WONT.
    link.Receive(Bytes({IAC, WILL, 37, IAC, DO, 38, IAC, WILL, 86}));  // authentication, encryption, compression
    EXPECT_EQ(link.Out, Bytes({IAC, DONT, 37, IAC, WONT, 38, IAC, DONT, 86}));
    TOpenLink junk;
    // An unknown command, an end without a beginning, an empty subnegotiation and a window size of
    // two bytes instead of four; the key after them must still come through.
    junk.Receive(Bytes({IAC, '\x01', IAC, SE, IAC, SB, IAC, SE, IAC, SB, NAWS, 1, 2, IAC, SE, 'k'}));
    EXPECT_FALSE(junk.Broken);
    EXPECT_NE(junk.Keys.find('k'), std::string::npos);
}

TEST(TelnetLink, AnOverlongSubnegotiationBreaksTheLink) {
    TOpenLink link;
    // There is no IAC SE at the end: the length alone breaks the link, so a caller cannot make it
    // gather text without end.
    link.Receive(Bytes({IAC, SB, TTYPE, 0}) + std::string(1 << 20, 'x'));
    EXPECT_TRUE(link.Broken);
    link.Receive("more");  // nothing more is taken
    EXPECT_TRUE(link.Keys.empty());
}

// Takes the place of the terminfo lookup, so the result does not depend on which entries the
// machine has installed.
bool KnownToTerminfo(const std::string& name) { return name.starts_with("xterm") || name == "ansi" || name == "vt100"; }

TEST(CallerTerminal, BbsNamesAndRawClientsGetCodePage437) {
    // The lookup knows "ansi", yet it becomes ansi-bbs: the BBS names are decided before terminfo
    // has a say. An empty or unknown type ends there too.
    const struct {
        std::string Type;
        std::string Term;
        bool Cp437;
    } cases[] = {
        {"", "ansi-bbs", true},       {"ansi", "ansi-bbs", true},     {"ansi-bbs", "ansi-bbs", true},
        {"syncterm", "ansi-bbs", true}, {"no-such-term", "ansi-bbs", true}, {"xterm-256color", "xterm-256color", false},
        {"vt100", "vt100", false},
    };
    for (const auto& c : cases) {
        const TCallerTerminal t = CallerTerminal(c.Type, KnownToTerminfo);
        EXPECT_EQ(t.Term, c.Term) << c.Type;
        EXPECT_EQ(t.Cp437, c.Cp437) << c.Type;
    }
}

TEST(TelnetOptions, SwitchesAndTheirFaults) {
    std::string error;
    auto o = ParseTelnetOptions({"--telnet"}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Address, "127.0.0.1");
    EXPECT_EQ(o->Port, 2323);
    // The switch is taken in any case, the brackets of an IPv6 address are removed, and --silent,
    // which is not a telnet switch, does not make the parse fail.
    o = ParseTelnetOptions({"--TELNET", "[::]:23", "--telnet-callers", "500", "--telnet-per-address", "2",
                            "--telnet-idle", "60", "--telnet-time", "120", "--silent"},
                           error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Address, "::");
    EXPECT_EQ(o->Port, 23);
    EXPECT_EQ(o->MaxCallers, 500);
    EXPECT_EQ(o->MaxPerAddress, 2);
    EXPECT_EQ(o->IdleSeconds, 60);
    EXPECT_EQ(o->TimeSeconds, 120);
    // A port above 65535, a blank in the host, no callers at all, an idle time that is too short,
    // a missing value and a value that is no number.
    const std::vector<std::string> bad[] = {{"--telnet", "host:99999"}, {"--telnet", "a b:1"},
                                             {"--telnet-callers", "0"},  {"--telnet-idle", "5"},
                                             {"--telnet-time"},          {"--telnet-per-address", "x"}};
    for (const auto& args : bad) {
        // Cleared each time, so that every faulty line has to give a message of its own.
        error.clear();
        EXPECT_FALSE(ParseTelnetOptions(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

// The character set is named only for a code page 437 terminal, and an IPv6 address is written
// without brackets.
TEST(CallLog, OneLineNamesCallerTerminalSizeDurationAndReason) {
    EXPECT_EQ(CallLogLine("2001:db8::1", {"ansi-bbs", true}, {80, 25}, 75, TCallEnd::Idle),
              "vesk: call from 2001:db8::1: terminal ansi-bbs (cp437), 80x25, 75 s, no key for too long");
    EXPECT_EQ(CallLogLine("192.0.2.1", {"xterm", false}, {132, 43}, 3, TCallEnd::SessionEnded),
              "vesk: call from 192.0.2.1: terminal xterm, 132x43, 3 s, the magazine ended");
}

}  // namespace
