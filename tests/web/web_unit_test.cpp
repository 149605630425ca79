// The web room's pure parts: the music cue filter over a stream cut at every
// place, the page's control messages, the room's switches, and how it
// counts addresses and reads Host and X-Forwarded-For.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/frame_watch.h"
#include "shell/music_cue.h"
#include "serve/web_address.h"
#include "serve/web_options.h"
#include "serve/web_session.h"

namespace {

// What came out of the filter over a whole stream: the text for the terminal, and the cues in the
// order they were met.
struct TFiltered {
    std::string Out;
    std::vector<TMusicCue> Cues;
};

// One filter takes all the pieces, so what it remembers between calls is under test. Cutting five
// bytes by 2 gives pieces of 2, 2 and 1, as substr stops at the end. The piece size must be above
// zero or the loop would not end. Nothing is flushed afterwards, so bytes the filter still held
// would be missing from Out.
TFiltered FilterInPieces(const std::string& in, std::size_t piece) {
    TMusicCueFilter filter;
    TFiltered result;
    for (std::size_t i = 0; i < in.size(); i += piece)
        filter.Feed(std::string_view(in).substr(i, piece), result.Out, result.Cues);
    return result;
}

struct TCueCase {
    const char* Name;
    std::string In;
    std::string Out;
    std::vector<TMusicCue> Cues;
};

// A cue is the intro, a known verb, a value where the verb takes one, and the closing bell byte.
// Whatever misses that form has to come out unchanged, byte for byte: a longer number in the
// intro, a value out of range, a value too many or too few, or a body that is too long. After a
// false start the filter must still notice an intro that begins with the very next byte.
const TCueCase CueCases[] = {
    {"PlainText", "\x1b[0;1;37mhello\x1b[K", "\x1b[0;1;37mhello\x1b[K", {}},
    {"PlayCue", "ab\x1b]7391;play;3\acd", "abcd", {{TCueKind::Play, 3}}},
    {"StopCue", "\x1b]7391;stop\a", "", {{TCueKind::Stop, 0}}},
    {"PlayerKeys",
     "\x1b]7391;pause\a\x1b]7391;resume\a\x1b]7391;seek;-10000\a\x1b]7391;volume;90\a",
     "",
     {{TCueKind::Pause, 0}, {TCueKind::Resume, 0}, {TCueKind::Seek, -10000}, {TCueKind::Volume, 90}}},
    {"TwoCuesBackToBack", "\x1b]7391;play;12\a\x1b]7391;stop\a!", "!", {{TCueKind::Play, 12}, {TCueKind::Stop, 0}}},
    {"OtherOscPassesThrough", "\x1b]0;title\a\x1b]73910;x\a", "\x1b]0;title\a\x1b]73910;x\a", {}},
    {"FalseStartThenCue", "\x1b\x1b]7391;play;1\a", "\x1b", {{TCueKind::Play, 1}}},
    {"EscapeInsideIntro", "\x1b]73\x1b[m", "\x1b]73\x1b[m", {}},
    {"UnknownVerbKept", "\x1b]7391;rewind\a", "\x1b]7391;rewind\a", {}},
    {"StopWithValueKept", "\x1b]7391;stop;1\a", "\x1b]7391;stop;1\a", {}},
    {"VolumeAboveAHundredKept", "\x1b]7391;volume;101\a", "\x1b]7391;volume;101\a", {}},
    {"SeekWithoutValueKept", "\x1b]7391;seek\a", "\x1b]7391;seek\a", {}},
    {"TrackZeroKept", "\x1b]7391;play;0\a", "\x1b]7391;play;0\a", {}},
    {"TrackNotANumberKept", "\x1b]7391;play;1x\a", "\x1b]7391;play;1x\a", {}},
    {"OverlongBodyKept", "\x1b]7391;play;123456789012345\aZ", "\x1b]7391;play;123456789012345\aZ", {}},
    {"Utf8AroundCue", "\xe2\x96\x88\x1b]7391;play;2\a\xe2\x96\x91", "\xe2\x96\x88\xe2\x96\x91", {{TCueKind::Play, 2}}},
};

void PrintTo(const TCueCase& c, std::ostream* os) { *os << c.Name; }

class CueFilter : public ::testing::TestWithParam<TCueCase> {};

TEST_P(CueFilter, SameResultWhereverTheStreamIsCut) {
    const TCueCase& c = GetParam();
    // With pieces of size k the first cut falls after byte k, so every place in the stream is cut
    // at least once. The stop cue has 12 bytes and is run with sizes 1 to 13; the last two sizes
    // feed it whole.
    for (std::size_t piece = 1; piece <= c.In.size() + 1; ++piece) {
        const TFiltered got = FilterInPieces(c.In, piece);
        EXPECT_EQ(got.Out, c.Out) << "pieces of " << piece;
        // Fatal, because the loop below reads as many cues as the case expects.
        ASSERT_EQ(got.Cues.size(), c.Cues.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < c.Cues.size(); ++i) {
            EXPECT_EQ(got.Cues[i].Kind, c.Cues[i].Kind);
            EXPECT_EQ(got.Cues[i].Value, c.Cues[i].Value);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CueFilter, ::testing::ValuesIn(CueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ties the writer and the reader of cues together: a change to the form on one side alone fails
// here.
TEST(CueFilter, WhatTheSessionWritesIsWhatTheRoomTakesOut) {
    for (const TMusicCue cue :
         {TMusicCue{TCueKind::Play, 1}, TMusicCue{TCueKind::Play, 5}, TMusicCue{TCueKind::Stop},
          TMusicCue{TCueKind::Pause}, TMusicCue{TCueKind::Resume}, TMusicCue{TCueKind::Seek, -10000},
          TMusicCue{TCueKind::Seek, 10000}, TMusicCue{TCueKind::Volume, 0}, TMusicCue{TCueKind::Volume, 100}}) {
        // The letters on both sides show that exactly the cue is removed, and feeding single bytes
        // is the hardest cut.
        const TFiltered got = FilterInPieces("x" + MusicCueText(cue) + "y", 1);
        EXPECT_EQ(got.Out, "xy");
        ASSERT_EQ(got.Cues.size(), 1u);
        EXPECT_EQ(got.Cues[0].Kind, cue.Kind);
        EXPECT_EQ(got.Cues[0].Value, cue.Value);
    }
}

struct TControlCase {
    std::string_view Json;
    bool Ok;
    // No value means that the message did not name this size, which is different from naming a bad
    // one.
    std::optional<int> Cols;
    std::optional<int> Rows;
};

// Sizes must be whole numbers that fit an int; a string, a fraction, an exponent or a larger
// number refuses the whole message. Unknown keys are skipped with all they hold, and a brace
// inside a string does not end an object. Nesting has a limit. The parser does not judge whether a
// size makes sense: -3 is read as it stands.
const TControlCase ControlCases[] = {
    {R"({"cols":80,"rows":25})", true, 80, 25},
    {R"( { "rows" : 30 , "cols" : 100 } )", true, 100, 30},
    {R"({"cols":132})", true, 132, std::nullopt},
    {R"({"other":{"a":[1,2,{"b":"}"}]},"rows":40})", true, std::nullopt, 40},
    {R"({"name":"a\"b","cols":-3})", true, -3, std::nullopt},
    {R"({})", true, std::nullopt, std::nullopt},
    {R"({"cols":"80"})", false, {}, {}},
    {R"({"cols":80.5})", false, {}, {}},
    {R"({"cols":1e3})", false, {}, {}},
    {R"({"cols":99999999999})", false, {}, {}},
    {R"({"cols":80,"rows":25} trailing)", false, {}, {}},
    {R"({"cols":80,)", false, {}, {}},
    {R"([80,25])", false, {}, {}},
    {"", false, {}, {}},
    {"\xff\xfe\x00\x01", false, {}, {}},
    {std::string_view("{\"a\":1\0,\"cols\":2}", 15), false, {}, {}},
    {R"({"a":[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]})", false, {}, {}},
};

TEST(ControlMessage, ReadsSizesAndRefusesTheRest) {
    for (const TControlCase& c : ControlCases) {
        // A new message for each case, so that no size is carried over from the one before.
        TControlMessage m;
        EXPECT_EQ(ParseControlMessage(c.Json, m), c.Ok) << c.Json;
        // The sizes in a refused message are not looked at.
        if (!c.Ok) continue;
        EXPECT_EQ(m.Cols, c.Cols) << c.Json;
        EXPECT_EQ(m.Rows, c.Rows) << c.Json;
    }
}

struct TOptionsCase {
    std::vector<std::string> Args;
    bool Ok;
    std::string Address;
    int Port;
};

// A lone number is a port on the loopback address, and anything else needs both address and port.
// Brackets keep the colons of an IPv6 address apart from the one before the port, and are dropped
// from the result. A following switch is not taken for the value. Port 0 is accepted, which asks
// the system for a free port, and 65536 is one above the highest.
const TOptionsCase OptionsCases[] = {
    {{"--web"}, true, "127.0.0.1", 8080},
    {{"--web", "9000"}, true, "127.0.0.1", 9000},
    {{"--WEB", "0.0.0.0:80"}, true, "0.0.0.0", 80},
    {{"--web", "[::1]:8081"}, true, "::1", 8081},
    {{"--web", "localhost:0"}, true, "localhost", 0},
    {{"--web", "--silent"}, true, "127.0.0.1", 8080},
    {{"--web", "65536"}, false, "", 0},
    {{"--web", "host:"}, false, "", 0},
    {{"--web", ":80"}, false, "", 0},
    {{"--web", "a/b:80"}, false, "", 0},
    {{"--web", "80x"}, false, "", 0},
};

TEST(WebOptions, ListenAddress) {
    for (const TOptionsCase& c : OptionsCases) {
        std::string error;
        const auto options = ParseWebOptions(c.Args, error);
        // Fatal, since the options are read through the optional below.
        ASSERT_EQ(options.has_value(), c.Ok) << c.Args.back();
        if (!c.Ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->Address, c.Address) << c.Args.back();
        EXPECT_EQ(options->Port, c.Port) << c.Args.back();
    }
}

// Origins and hosts come out in lower case, and an IPv4 address written in its IPv6 form comes out
// as plain IPv4, so that later comparisons can be exact. A switch given twice adds to its list.
// Resuming can be turned off with 0, while 0 readers is refused.
TEST(WebOptions, CapsTimeoutOriginsProxiesAndHosts) {
    std::string error;
    const auto options = ParseWebOptions({"--web", "--web-readers", "3", "--web-per-address", "2", "--web-idle", "30",
                                          "--web-resume", "0", "--web-origin", "HTTPS://Mag.Example.net", "--web-proxy", "127.0.0.1",
                                          "--web-proxy", "::ffff:10.0.0.2", "--web-host", "Mag.Example.NET"},
                                         error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->MaxReaders, 3);
    EXPECT_EQ(options->MaxPerAddress, 2);
    EXPECT_EQ(options->IdleSeconds, 30);
    EXPECT_EQ(options->ResumeSeconds, 0);
    EXPECT_EQ(options->Origins, std::vector<std::string>{"https://mag.example.net"});
    EXPECT_EQ(options->Proxies, (std::vector<std::string>{"127.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(options->Hosts, std::vector<std::string>{"mag.example.net"});
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--web-readers", "0"},
                                               {"--web-readers"},
                                               {"--web-per-address", "x"},
                                               {"--web-idle", "5"},
                                               {"--web-resume", "3601"},
                                               {"--web-origin"},
                                               {"--web-proxy"},
                                               {"--web-proxy", "proxy.example.net"},
                                               {"--web-host"},
                                               {"--web-host", "mag.example.net:443"},
                                               {"--web-host", "bad name"}}) {
        // Emptied first, so that the text of the previous case cannot pass for this one's. The
        // message has to name the switch at fault.
        error.clear();
        EXPECT_FALSE(ParseWebOptions(bad, error)) << bad[0];
        EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
    }
}

// An IPv6 subscriber usually has a whole /64 to choose addresses from, so only the first 64 bits
// count. Two addresses that differ after those bits share one key, and a change inside them gives
// another.
TEST(WebAddress, KeysCountAnIpv6SubscriberByPrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},
        {"2001:db8:1:2::5", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::5", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const auto& [address, key] : cases) {
        const auto parsed = ParseAddress(address);
        ASSERT_TRUE(parsed) << address;
        EXPECT_EQ(AddressKey(*parsed), key) << address;
    }
}

// Each proxy adds the address it saw at the end of the list, so the last entry is the only one the
// proxy itself wrote. If that entry is empty or unreadable the answer is nothing, not the entry
// before it.
TEST(WebAddress, ForwardedForTakesTheProxysEntryOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"198.51.100.1, 203.0.113.8", "203.0.113.8"},
        {" 2001:db8::1 ", "2001:db8::1"},
        {"203.0.113.8, not an address", ""},
        {"", ""},
        {"203.0.113.8,", ""},
    };
    for (const auto& [header, address] : cases) {
        const auto got = ForwardedAddress(header);
        EXPECT_EQ(got ? got->to_string() : "", address) << header;
    }
}

// Numeric addresses and localhost pass without being given, other names only when listed. Letter
// case and a closing dot make no difference. A name must match as a whole, a port must be digits,
// and brackets may hold only an IPv6 address.
TEST(WebAddress, HostNamesTheRoomOrIsRefused) {
    const std::vector<std::string> names = {"mag.example.net"};
    struct THostCase {
        const char* Header;
        bool Allowed;
    };
    const THostCase cases[] = {
        {"127.0.0.1:8080", true},   {"[::1]:8080", true},        {"192.0.2.5", true},
        {"localhost:8080", true},   {"LocalHost", true},         {"mag.example.net", true},
        {"MAG.example.net.:443", true}, {"evil.example:8080", false}, {"mag.example.net.evil.example", false},
        {"", false},                {"[::1", false},             {"mag.example.net:80x", false},
        {"a b", false},             {"[mag.example.net]", false},
    };
    for (const THostCase& c : cases) EXPECT_EQ(HostAllowed(c.Header, names), c.Allowed) << c.Header;
    EXPECT_FALSE(HostAllowed("mag.example.net", {})) << "a name is refused unless given";
}

// A client frame (masked) with a payload of the given size, filled with
// bytes that look like ping headers, so that reading into a payload shows.
std::string ClientFrame(unsigned char opcode, std::size_t size, bool fin = true) {
    // The top bit of the first byte marks the last frame of a message, and the low four bits are
    // the opcode.
    std::string f(1, static_cast<char>((fin ? 0x80 : 0) | opcode));
    // WebSocket has three forms of length: up to 125 in the second byte, else 126 followed by two
    // bytes, or 127 followed by eight, high byte first. A size of 300 gives 0x01 0x2C, and 70000
    // ends in 0x01 0x11 0x70. The 0x80 in the second byte says that the payload is masked.
    if (size < 126) {
        f += static_cast<char>(0x80 | size);
    } else if (size < 65536) {
        f += static_cast<char>(0x80 | 126);
        f += static_cast<char>(size >> 8);
        f += static_cast<char>(size & 0xFF);
    } else {
        f += static_cast<char>(0x80 | 127);
        for (int i = 7; i >= 0; --i) f += static_cast<char>((static_cast<std::uint64_t>(size) >> (8 * i)) & 0xFF);
    }
    // Four bytes of mask key, then the payload as it stands on the wire. 0x89 is the first byte of
    // a ping, so a watch that loses its place sees frames that are not there.
    return f + std::string(4, '\x11') + std::string(size, '\x89');
}

TEST(FrameWatch, CountsEmptyFramesWhereverTheStreamIsCut) {
    // Keys and big frames between the empty ones count for nothing.
    std::string stream;
    // Exactly as many empty frames as are allowed, continuations and pings in turn. The frames
    // between them use all three forms of length.
    for (int i = 0; i < TFrameWatch::MaxEmptyFrames; ++i) {
        stream += ClientFrame(i % 2 ? 0x9 : 0x0, 0, false);
        stream += ClientFrame(0x2, i % 3 == 0 ? 70000 : i % 3 == 1 ? 300 : 3);
    }
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{13}, stream.size()}) {
        TFrameWatch watch;
        // One time for all pieces, so that no allowance can come back while the stream is fed.
        const auto now = TFrameWatch::TClock::now();
        for (std::size_t i = 0; i < stream.size(); i += piece)
            ASSERT_TRUE(watch.Feed(std::string_view(stream).substr(i, piece), now)) << "piece " << piece;
        // One empty frame more goes over the limit; a pong counts like the others.
        EXPECT_FALSE(watch.Feed(ClientFrame(0xA, 0), now)) << "piece " << piece;
    }
    // Spread over time they are borne.
    TFrameWatch watch;
    auto now = TFrameWatch::TClock::now();
    // Ten times the limit in all, but a second apart: it is the rate that counts, not the total.
    for (int i = 0; i < 10 * TFrameWatch::MaxEmptyFrames; ++i, now += std::chrono::seconds(1))
        ASSERT_TRUE(watch.Feed(ClientFrame(0x9, 0), now)) << i;
}

}  // namespace
