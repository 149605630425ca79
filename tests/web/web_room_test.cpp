// The web reading room end to end, without a browser: the built program as
// a room on a free loopback port, HTTP requests and WebSocket readers.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/resource_store.h"
#include "serve/web_session.h"
#include "tests/web/web_client.h"

namespace {

// Upper bound for a session to start and draw its first menu or shelf. The waits end as soon as
// their condition holds, so a larger value costs time only in a run that fails.
constexpr int MenuTimeoutMs = 20000;
constexpr int EndTimeoutMs = 5000;
// The bytes that open a music cue inside a session's terminal output. They are searched for in a
// reader's log, to show that the room took its cues out of the stream.
constexpr char CueIntro[] = "\x1b]7391;";

// Gives each test a room of its own, not yet started, and the io_context its readers run on.
// Starting is left to the test, because switches, WorkDir and binary differ and must be set before
// the start. Readers are locals of the test body, so they are gone before Io is.
class WebRoom : public ::testing::Test {
protected:
    TWebRoomProcess Room;
    boost::asio::io_context Io;

    // Has to return void, as a fatal gtest assertion compiles only in such a function. A failed
    // start leaves this helper, not the test that called it.
    void StartRoom(const std::vector<std::string>& switches = {}) {
        ASSERT_TRUE(Room.Start(VESK_BINARY, switches)) << Room.Error;
    }

    // A reader that has reached the main menu.
    std::unique_ptr<TWebReader> MenuReader(bool keepLog = false) {
        auto reader = std::make_unique<TWebReader>(Io);
        // Set before connecting, so that the log holds the session's output from the first byte
        // on.
        reader->KeepLog = keepLog;
        // EXPECT and not ASSERT, since this function returns a value. A reader that failed to
        // connect or to reach the menu is still handed back, and the failure is on record.
        EXPECT_TRUE(reader->Connect(Room.Port));
        EXPECT_TRUE(RunUntil(
            Io, [&] { return AtMainMenu(*reader); }, MenuTimeoutMs));
        return reader;
    }

    // Waits for a control message, which reaches the page as a text message apart from the
    // terminal output. Messages pile up in Texts, so one received before the call satisfies the
    // wait at once. Clear Texts first when the same message is expected a second time.
    bool WaitText(TWebReader& reader, const std::string& text, int timeoutMs = 5000) {
        return RunUntil(
            Io, [&] { return reader.SawText(text); }, timeoutMs);
    }

    // Waits for text in the picture as it stands. Text that has been drawn over no longer counts,
    // which is what lets a test also check that a notice has gone.
    bool WaitScreen(TWebReader& reader, const std::string& text, int timeoutMs = 5000) {
        return RunUntil(
            Io, [&] { return reader.ScreenHas(text); }, timeoutMs);
    }

    // A session is gone when both its process and its directory are. They are polled because the
    // room notices the end of a link some time after the reader has ended it.
    bool WaitSessionsGone(int timeoutMs = EndTimeoutMs) {
        return RunUntil(
            Io, [&] { return Room.Sessions().empty() && Room.Leftovers().empty(); }, timeoutMs);
    }
};

TEST_F(WebRoom, ServesThePageTheTracksAndNothingElse) {
    StartRoom();
    const THttpResult page = HttpGet(Room.Port, "/");
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.ContentType, "text/html; charset=utf-8");
    // With this default the browser refuses any kind of content that the policy does not allow by
    // name.
    EXPECT_NE(page.Policy.find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page.Policy.find("unsafe-inline' 'wasm"), std::string::npos) << "inline script allowed";
    EXPECT_NE(page.Body.find("VeskCp437"), std::string::npos);
    // What the page loads, at the addresses it names, each with its tag.
    struct TLoaded {
        const char* Prefix;
        const char* Type;
        const char* Holds;
    };
    const TLoaded loaded[] = {
        {"/assets/script.", "text/javascript; charset=utf-8", "new WebSocket"},
        {"/assets/font.", "font/ttf", ""},
        {"/assets/worklet.", "text/javascript; charset=utf-8", "libopenmpt-processor"},
    };
    // The addresses are read out of the page instead of being written here, because each holds a
    // hash that changes with the contents.
    for (const TLoaded& l : loaded) {
        const std::size_t at = page.Body.find(l.Prefix);
        ASSERT_NE(at, std::string::npos) << l.Prefix;
        // The address runs from the prefix up to the quote that closes it. With the prefix at 100
        // and the next quote at 137, substr takes 37 characters.
        const std::string address = page.Body.substr(at, page.Body.find('"', at) - at);
        const THttpResult got = HttpGet(Room.Port, address);
        EXPECT_EQ(got.Status, 200) << address;
        EXPECT_EQ(got.ContentType, l.Type) << address;
        EXPECT_NE(got.Body.find(l.Holds), std::string::npos) << address;
        // The seconds make one year, 365 times 86400. A browser may keep the copy that long
        // without asking, because changed contents get a new hash and so a new address.
        EXPECT_EQ(got.Cache, "public, max-age=31536000, immutable") << address;
        // The next check cuts the quotes off the tag, and an empty tag has none to cut: substr(1)
        // would throw.
        ASSERT_FALSE(got.Tag.empty()) << address;
        EXPECT_NE(address.find(got.Tag.substr(1, got.Tag.size() - 2)), std::string::npos) << "the tag is the hash";
        // A browser holding it already gets nothing again.
        const THttpResult again = HttpGet(Room.Port, address, "GET", {{"If-None-Match", got.Tag}});
        EXPECT_EQ(again.Status, 304) << address;
        EXPECT_TRUE(again.Body.empty()) << address;
        // A tag that does not match must bring the whole body again, or a browser would go on
        // using an old copy.
        EXPECT_EQ(HttpGet(Room.Port, address, "GET", {{"If-None-Match", "\"other\""}}).Status, 200) << address;
    }
    // The page keeps one address whatever it holds, so a browser has to ask each time before using
    // its copy. That is how it learns the new asset addresses. An unchanged page costs only the
    // 304 checked next.
    EXPECT_EQ(page.Cache, "no-cache");
    EXPECT_EQ(HttpGet(Room.Port, "/", "GET", {{"If-None-Match", page.Tag}}).Status, 304);
    // A hash that is not the current one is refused, instead of being answered with the current
    // script under a wrong address.
    EXPECT_EQ(HttpGet(Room.Port, "/assets/script.0000000000000000.js").Status, 404);
    EXPECT_EQ(HttpGet(Room.Port, "/index.html?from=link").Status, 200);
    // HEAD has to announce the same length as GET while sending no body. One target is the page
    // and the other a track.
    for (const char* target : {"/", "/tracks/1"}) {
        const THttpResult head = HttpGet(Room.Port, target, "HEAD");
        EXPECT_EQ(head.Status, 200) << target;
        EXPECT_TRUE(head.Body.empty()) << target;
        EXPECT_EQ(head.Length, HttpGet(Room.Port, target).Length) << target;
    }

    // The tracks built into the program are named music1 to music5, and the room serves them under
    // the same numbers, from 1.
    for (int n = 1; n <= 5; ++n) {
        const TResource* track = FindResource(BuiltinResources, TText("music") + TText(std::to_string(n)));
        ASSERT_NE(track, nullptr);
        const THttpResult got = HttpGet(Room.Port, "/tracks/" + std::to_string(n));
        EXPECT_EQ(got.Status, 200) << n;
        // Built with an explicit size, since a module holds zero bytes that would end a plain C
        // string early.
        EXPECT_EQ(got.Body, std::string(track->Bytes, track->Size)) << "track " << n << " not byte for byte";
    }

    struct TRefused {
        const char* Target;
        const char* Method;
        int Status;
    };
    // A track number counts only in its one plain form: 01 and 1x are refused though they begin
    // like track 1, and 0 and 6 lie just outside 1 to 5. A path that is not served gives 404, a
    // served one asked for with the wrong method 405. The WebSocket path gives 404 to a request
    // that does not ask for an upgrade.
    const TRefused refused[] = {
        {"/tracks/0", "GET", 404},          {"/tracks/6", "GET", 404},   {"/tracks/01", "GET", 404},
        {"/tracks/1x", "GET", 404},         {"/tracks/", "GET", 404},    {"/tracks/-1", "GET", 404},
        {"/../etc/passwd", "GET", 404},     {"/etc/passwd", "GET", 404}, {"/resources/music1.mod", "GET", 404},
        {"/proc/self/environ", "GET", 404}, {"/ws", "GET", 404},         {"/", "POST", 405},
        {"/tracks/1", "DELETE", 405},
    };
    for (const TRefused& r : refused) EXPECT_EQ(HttpGet(Room.Port, r.Target, r.Method).Status, r.Status) << r.Target;
}

// Follows cues from key to page: the session writes them into its terminal output, the room takes
// them out and sends them on as JSON text. The log of the reader is kept to prove the taking out.
TEST_F(WebRoom, SessionReachesTheMenuAndItsMusicGoesOutAsCues) {
    StartRoom();
    auto reader = MenuReader(true);
    EXPECT_TRUE(WaitText(*reader, R"({"music":"play","track":1})"));
    reader->SendKeys("p");
    EXPECT_TRUE(WaitText(*reader, R"({"music":"stop"})"));
    // The play message from the menu's start is still in Texts and would satisfy the next wait at
    // once.
    reader->Texts.clear();
    reader->SendKeys("p");
    EXPECT_TRUE(WaitText(*reader, R"({"music":"play","track":1})"));

    // The track menu: the second entry plays track 2.
    reader->SendKeys("t");
    ASSERT_TRUE(WaitScreen(*reader, "Tracks..."));
    reader->SendKeys("\x1b[B");
    // The condition never holds, so this simply runs Io for 200 ms. It gives the session time to
    // take the arrow key before Enter arrives.
    RunUntil(
        Io, [] { return false; }, 200);
    reader->SendKeys("\r");
    EXPECT_TRUE(WaitText(*reader, R"({"music":"play","track":2})"));
    // Its player keys: pause and resume, seek, volume.
    const std::pair<const char*, const char*> playerKeys[] = {
        {" ", R"({"music":"pause"})"},
        {" ", R"({"music":"resume"})"},
        {".", R"({"music":"seek","ms":10000})"},
        {",", R"({"music":"seek","ms":-10000})"},
        {"<", R"({"music":"volume","percent":90})"},
        {">", R"({"music":"volume","percent":100})"},
        {">", R"({"music":"volume","percent":100})"},
    };
    // The order of the keys matters. Space pauses first and resumes on the second press. Volume
    // goes from 100 to 90 and back to 100, and one more step up stays at 100 but still sends its
    // cue. Texts is emptied each round, or the last round would pass on the message of the one
    // before.
    for (const auto& [key, cue] : playerKeys) {
        reader->Texts.clear();
        reader->SendKeys(key);
        EXPECT_TRUE(WaitText(*reader, cue)) << "key '" << key << "'";
    }
    EXPECT_EQ(reader->Log.find(CueIntro), std::string::npos) << "a cue reached the reader's terminal";

    // X leaves the magazine: the session ends and leaves nothing behind.
    reader->SendKeys("x");
    EXPECT_TRUE(RunUntil(
        Io, [&] { return reader->Closed; }, EndTimeoutMs));
    // 1000 is the WebSocket code for a normal end, so the page can tell this from a broken link.
    EXPECT_EQ(reader->CloseCode, 1000);
    EXPECT_TRUE(WaitSessionsGone());
}

// The magazine answers a window that is too small with a notice naming its size. Seeing 70 x 20
// there shows that both numbers reached the session, and the right way round.
TEST_F(WebRoom, WindowSizesArePassedOn) {
    StartRoom();
    auto reader = MenuReader();
    reader->SendText(R"({"cols":70,"rows":20})");
    EXPECT_TRUE(WaitScreen(*reader, "this one is 70 x 20"));
    // Rows come first this time, as the order of the keys in the message must not matter. Back at
    // 80 x 25 the menu has to return and the notice has to go.
    reader->SendText(R"({"rows":25,"cols":80})");
    EXPECT_TRUE(RunUntil(
        Io, [&] { return AtMainMenu(*reader) && !reader->ScreenHas("this one is"); }, 5000));
}

TEST_F(WebRoom, WebReadersCannotSave) {
    StartRoom();
    auto reader = MenuReader();
    reader->SendKeys("\r");  // the editorial, in the text viewer
    // Runs Io for three full seconds so that the viewer is open when the next key arrives.
    RunUntil(
        Io, [] { return false; }, 3000);
    // This byte is what a terminal sends for Ctrl+S.
    reader->SendKeys("\x13");
    EXPECT_TRUE(WaitScreen(*reader, "Saving is off here."));
    EXPECT_FALSE(reader->ScreenHas("Enter Filename:"));
}

// Close stands for a reader who leaves, Drop for a link that is lost. Only the second keeps the
// session waiting, here for 2 seconds.
TEST_F(WebRoom, ClosingTheLinkEndsTheSessionADroppedOneWaitsFirst) {
    StartRoom({"--web-resume", "2"});
    struct TLinkEnd {
        bool Drop;
        bool KeptAWhile;
    };
    for (const TLinkEnd end : {TLinkEnd{false, false}, TLinkEnd{true, true}}) {
        auto reader = MenuReader();
        ASSERT_EQ(Room.Sessions().size(), 1u);
        if (end.Drop)
            reader->Drop();
        else
            reader->Close();
        // One second lies inside the 2 seconds a dropped session waits. After a close the sessions
        // are gone by then and RunUntil gives true; after a drop it gives false, which is what
        // KeptAWhile asks for. The wait below then covers the rest of the 2 seconds.
        EXPECT_EQ(RunUntil(
                      Io, [&] { return Room.Sessions().empty(); }, 1000),
                  !end.KeptAWhile)
            << (end.Drop ? "drop" : "close");
        EXPECT_TRUE(WaitSessionsGone(EndTimeoutMs)) << (end.Drop ? "drop" : "close") << ": " << Room.Leftovers().size()
                                                    << " left";
    }
    EXPECT_TRUE(Room.Running());
}

// The session's first word: {"session":"TOKEN","resumed":...}; the token.
std::string SessionToken(const TWebReader& reader, bool resumed) {
    // The fixed text before the token is 12 characters long, and this tail is 18 for a session
    // that is not resumed. A message of 62 characters therefore holds a token of 62 - 12 - 18 =
    // 32.
    const std::string tail = std::string(R"(","resumed":)") + (resumed ? "true" : "false") + "}";
    for (const std::string& t : reader.Texts)
        if (t.starts_with(R"({"session":")") && t.ends_with(tail))
            return t.substr(12, t.size() - 12 - tail.size());
    // Empty means that no such message has come yet, so callers can poll this until it gives a
    // token.
    return {};
}

// Resuming is shown three ways: the token stays the same, the screen is where the reader left it,
// and the process is the one from before the drop.
TEST_F(WebRoom, APageWhoseLinkDroppedComesBackToItsSession) {
    StartRoom();
    auto first = MenuReader();
    const std::string token = SessionToken(*first, false);
    ASSERT_EQ(token.size(), 32u);
    // Moves away from the main menu, so that a resumed session can be told from a new one by its
    // screen.
    first->SendKeys("t");
    ASSERT_TRUE(WaitScreen(*first, "Tracks..."));
    const std::vector<pid_t> before = Room.Sessions();
    // A drop, because a close would end the session at once and leave nothing to come back to.
    first->Drop();

    // Another page, and a token that is no session's: new sessions.
    struct TComer {
        std::vector<std::string> Protocols;
        bool Resumes;
    };
    // The order matters. The first two come while the dropped session waits and must not be given
    // it. The third takes it with the right token. The fourth offers the same token when the
    // session already has a page again, and gets a new session.
    const TComer comers[] = {
        {{"vesk"}, false},
        {{"vesk", "vesk.resume.0123456789abcdef0123456789abcdef"}, false},
        {{"vesk", "vesk.resume." + token}, true},
        {{"vesk", "vesk.resume." + token}, false},  // the session has its page back
    };
    // Keeps every comer connected to the end of the test; the count of sessions below depends on
    // it.
    std::vector<std::unique_ptr<TWebReader>> readers;
    for (const TComer& c : comers) {
        readers.push_back(std::make_unique<TWebReader>(Io));
        TWebReader& r = *readers.back();
        // Has to be set before Connect, since the protocols are offered in the handshake.
        r.Protocols = c.Protocols;
        ASSERT_TRUE(r.Connect(Room.Port)) << r.Error;
        EXPECT_TRUE(RunUntil(
            Io, [&] { return !SessionToken(r, c.Resumes).empty(); }, 5000))
            << c.Protocols.back();
        if (c.Resumes) {
            EXPECT_EQ(SessionToken(r, true), token);
            // The magazine draws its screen again: the track menu, where it was.
            EXPECT_TRUE(WaitScreen(r, "Tracks...")) << "the resumed page is not where it was";
            // The colours of all 25 times 80 = 2000 cells, with columns and rows counted from 1.
            // Moving the bar in a menu changes colours even where the letters stay, so comparing
            // two pictures shows that a key was taken.
            const auto picture = [&r] {
                std::vector<int> cells;
                for (int row = 1; row <= 25; ++row)
                    for (int col = 1; col <= 80; ++col) cells.push_back(r.CellColours(col, row));
                return cells;
            };
            const std::vector<int> shown = picture();
            r.SendKeys("\x1b[B");
            EXPECT_TRUE(RunUntil(
                Io, [&] { return picture() != shown; }, 5000))
                << "the resumed session does not take keys";
        }
    }
    const std::vector<pid_t> after = Room.Sessions();
    EXPECT_EQ(after.size(), 4u) << "three new sessions and the resumed one";
    // The same process id shows that the old process lived on, and was not replaced by a new one
    // showing the same screen.
    EXPECT_NE(std::find(after.begin(), after.end(), before.front()), after.end()) << "the first process is gone";
}

TEST_F(WebRoom, OnlyPagesFromThisHostOrAllowedOriginsOpenSessions) {
    StartRoom({"--web-origin", "https://mag.example.net"});
    struct TOriginCase {
        std::string Origin;
        bool Opens;
    };
    // An origin is scheme, host and port together, so this host with another port is a stranger.
    // Browsers send the word null for a page without an origin of its own. The room's own origin
    // needs no switch, but its port is known only after the start and is added here.
    const TOriginCase cases[] = {
        {"http://evil.example", false},
        {"http://127.0.0.1:1", false},
        {"null", false},
        {"http://127.0.0.1:" + std::to_string(Room.Port), true},
        {"https://mag.example.net", true},
        {"", true},  // no browser, no Origin
    };
    for (const TOriginCase& c : cases) {
        TWebReader reader(Io);
        EXPECT_EQ(reader.Connect(Room.Port, c.Origin), c.Opens) << c.Origin << ": " << reader.Error;
        reader.Close();
        if (!c.Opens) {
            // Sends the same handshake as a plain request to see the status: the refusal comes
            // before the upgrade.
            EXPECT_EQ(HttpGet(Room.Port, "/ws", "GET", UpgradeHeaders(c.Origin)).Status, 403) << c.Origin;
        }
    }
    EXPECT_TRUE(WaitSessionsGone());
}

// All readers here come from one address, so the third meets the cap of 2 per address while the
// room as a whole still has a place among its 3.
TEST_F(WebRoom, ReadersBeyondTheCapsAreToldToTryLater) {
    StartRoom({"--web-readers", "3", "--web-per-address", "2"});
    TWebReader first(Io), second(Io), third(Io);
    ASSERT_TRUE(first.Connect(Room.Port));
    ASSERT_TRUE(second.Connect(Room.Port));
    ASSERT_TRUE(third.Connect(Room.Port));  // accepted only to be closed
    EXPECT_TRUE(RunUntil(
        Io, [&] { return third.Closed; }, 3000));
    // 1013 is the code for trying again later. A script in a browser can read a close code, but
    // not the status of a handshake that was refused.
    EXPECT_EQ(third.CloseCode, 1013);
    EXPECT_EQ(third.CloseReason, "full, try later");
    const THttpResult page = HttpGet(Room.Port, "/");
    EXPECT_EQ(page.Status, 503);
    EXPECT_NE(page.Body.find("full, try later"), std::string::npos);
    EXPECT_NE(page.Body.find("Trying again in 30 s."), std::string::npos) << "the full page does not count down";
    EXPECT_NE(page.Body.find("location.reload()"), std::string::npos) << "the full page does not try again";
    EXPECT_FALSE(first.Closed || second.Closed);

    // A place that comes free is taken again.
    first.Close();
    // The place is free only when the session has ended, which is some time after Close. One
    // session is then left, below the cap of 2.
    ASSERT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().size() == 1; }, EndTimeoutMs));
    EXPECT_EQ(HttpGet(Room.Port, "/").Status, 200);
    TWebReader again(Io);
    ASSERT_TRUE(again.Connect(Room.Port));
    // A reader over the cap connects too and is closed soon after, so staying open for 500 ms is
    // the sign of having got a place.
    EXPECT_FALSE(RunUntil(
        Io, [&] { return again.Closed; }, 500));
}

TEST_F(WebRoom, BehindAProxyTheForwardedAddressIsTheReaders) {
    struct TForwarded {
        const char* Header;
        bool Opens;
    };
    // Behind the proxy 127.0.0.1: its own entry comes last, a client's claim
    // before it counts for nothing, and one IPv6 /64 is one reader.
    const TForwarded behindProxy[] = {
        {"203.0.113.7", true},
        {"198.51.100.1, 203.0.113.8", true},
        {"203.0.113.7", false},
        {"203.0.113.9, 203.0.113.7", false},
        {"2001:db8:1:2::5", true},
        {"2001:db8:1:2:ffff::9", false},
        {"2001:db8:1:3::5", true},
        {"not an address", true},  // counted as the proxy's own
        {"", false},               // the proxy itself, which has its one place
    };
    // The proxy is elsewhere: every header from here is a client's claim.
    const TForwarded notTheProxy[] = {
        {"203.0.113.7", true},
        {"203.0.113.8", false},
    };
    const std::pair<const char*, std::vector<TForwarded>> rooms[] = {
        {"127.0.0.1", {std::begin(behindProxy), std::end(behindProxy)}},
        {"127.0.0.9", {std::begin(notTheProxy), std::end(notTheProxy)}},
    };
    for (const auto& [proxy, cases] : rooms) {
        // One room for each proxy setting; the fixture's own room is never started here.
        TWebRoomProcess room;
        // With one place per address, a reader is refused exactly when the address counted for it
        // already has a reader. Opens therefore tells which address the room went by.
        ASSERT_TRUE(room.Start(VESK_BINARY, {"--web-proxy", proxy, "--web-per-address", "1"})) << room.Error;
        std::vector<std::unique_ptr<TWebReader>> readers;
        for (const TForwarded& c : cases) {
            // Earlier readers must stay connected, as the places they hold decide the later cases.
            // The third case is refused only because the first still holds the same address.
            readers.push_back(std::make_unique<TWebReader>(Io));
            TWebReader& reader = *readers.back();
            ASSERT_TRUE(reader.Connect(room.Port, "", c.Header)) << c.Header;
            // Connecting succeeds even for a reader over the cap, so the refusal shows as a close
            // soon after.
            const bool refused = RunUntil(
                Io, [&] { return reader.Closed; }, 500);
            EXPECT_EQ(!refused, c.Opens) << "proxy " << proxy << ", forwarded " << c.Header;
            if (refused) {
                EXPECT_EQ(reader.CloseReason, "full, try later") << c.Header;
            }
        }
    }
}

// Page and WebSocket handshake must agree on which names they answer. The name localhost passes
// without being given, and the port in the header is not compared with the room's own.
TEST_F(WebRoom, OnlyItsOwnHostNamesAreAnswered) {
    StartRoom({"--web-host", "mag.example.net"});
    const std::pair<const char*, int> cases[] = {
        {"mag.example.net", 200},
        {"localhost:8080", 200},
        {"rebound.example.com:8080", 421},
    };
    for (const auto& [host, status] : cases) {
        EXPECT_EQ(HttpGet(Room.Port, "/", "GET", {{"Host", host}}).Status, status) << host;
        // A full and valid handshake, so that the host name alone decides between 101, which
        // switches to WebSocket, and 421.
        EXPECT_EQ(HttpGet(Room.Port, "/ws", "GET", {{"Host", host}, {"Connection", "Upgrade"}, {"Upgrade", "websocket"},
                                                    {"Sec-WebSocket-Version", "13"},
                                                    {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}})
                      .Status,
                  status == 200 ? 101 : status)
            << host;
    }
}

// The limit is 10 seconds and the warning comes with 5 left. After the key the full 10 seconds run
// again: the session is still open 4 seconds later and has ended within the 9 after that.
TEST_F(WebRoom, AnIdleSessionIsWarnedThenEnded) {
    StartRoom({"--web-idle", "10"});
    // Does not wait for the menu, since that wait may last longer than the whole idle time.
    auto reader = std::make_unique<TWebReader>(Io);
    ASSERT_TRUE(reader->Connect(Room.Port));
    // A key takes the warning back and starts the time again.
    EXPECT_TRUE(WaitText(*reader, R"({"idle":5})", 7000));
    reader->SendKeys("\x1b[B");
    EXPECT_TRUE(WaitText(*reader, R"({"idle":0})", 2000));
    EXPECT_FALSE(RunUntil(
        Io, [&] { return reader->Closed; }, 4000));
    EXPECT_TRUE(RunUntil(
        Io, [&] { return reader->Closed; }, 9000));
    EXPECT_EQ(reader->CloseCode, 1000);
    EXPECT_EQ(reader->CloseReason, "no key for too long");
    EXPECT_TRUE(WaitSessionsGone());
}

TEST_F(WebRoom, StoppingTheRoomEndsEverySession) {
    StartRoom();
    TWebReader a(Io), b(Io);
    ASSERT_TRUE(a.Connect(Room.Port));
    ASSERT_TRUE(b.Connect(Room.Port));
    ASSERT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().size() == 2; }, 3000));
    // Taken while the room runs, because the ids are needed after it has stopped.
    const std::vector<pid_t> sessions = Room.Sessions();
    // Reads the name the kernel holds for each process. It is polled, as a new process may take
    // its name a moment after it appears. A process that has gone has no such file and gives
    // false.
    const auto named = [&] {
        for (const pid_t pid : sessions) {
            std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
            std::string name;
            if (!std::getline(comm, name) || name != "vesk") return false;
        }
        return true;
    };
    EXPECT_TRUE(RunUntil(Io, named, 3000)) << "the sessions are not named after the program";
    EXPECT_EQ(Room.Stop(), 0);
    // Signal 0 sends nothing and only asks whether the process exists. A process that has ended
    // but has not been waited for still counts as existing.
    for (const pid_t pid : sessions) EXPECT_NE(kill(pid, 0), 0) << "session " << pid << " outlived the room";
    EXPECT_TRUE(Room.Leftovers().empty());
}

// A room killed outright leaves its sessions' directories; the next room
// in the same place removes them, and only them.
TEST_F(WebRoom, ARoomRemovesWhatAKilledRoomLeft) {
    StartRoom();
    auto reader = MenuReader();
    const std::vector<std::string> left = Room.Leftovers();
    ASSERT_EQ(left.size(), 1u);
    // SIGKILL cannot be caught, so the room gets no chance to remove its sessions' directories.
    kill(Room.Pid, SIGKILL);
    reader->Drop();
    Room.Stop();
    // The directory has to be there still, or the next room would have nothing to remove and the
    // test would show nothing.
    ASSERT_EQ(Room.Leftovers(), left);

    namespace fs = std::filesystem;
    const fs::path base = Room.TmpDir;
    // These entries each lack one thing that would allow removal: a marker file, an owner that has
    // ended, the right name, or being a real directory and not a link.
    fs::create_directory(base / "vesk-web.unmarked");  // not a room's
    fs::create_directory(base / "vesk-web.running");    // a room that still runs: this test
    // The marker names this test's own process, which is alive, so the directory counts as in use.
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the next room looks.
    std::ofstream(base / "vesk-web.running" / ".vesk-room") << ProcessIdentity(getpid());
    fs::create_directory(base / "elsewhere");
    std::ofstream(base / "elsewhere" / ".vesk-room") << "1 1";  // not a session's name
    fs::create_directory_symlink(base / "elsewhere", base / "vesk-web.link");

    TWebRoomProcess next;
    // Has to be set before the start, so that the new room looks in the killed one's folder.
    next.TmpDir = Room.TmpDir;
    ASSERT_TRUE(next.Start(VESK_BINARY)) << next.Error;
    std::vector<std::string> kept = next.Leftovers();
    std::sort(kept.begin(), kept.end());
    // The killed room's directory is missing from this list, and that is the removal. Both sides
    // are in sorted order because a directory is read in no fixed order.
    EXPECT_EQ(kept, (std::vector<std::string>{"elsewhere", "vesk-web.link", "vesk-web.running", "vesk-web.unmarked"}));
    next.TmpDir.clear();  // the fixture's room removes the folder
}

// A room whose issues are the sample, then issue 01: built into the program
// or read from their folders at the room's start, named relative to where
// the room runs.
struct TShelfRoom {
    const char* Name;
    const char* Binary;
    std::vector<std::string> Switches;
};

// gtest finds this by the type's namespace and prints the name in failure messages instead of raw
// bytes.
void PrintTo(const TShelfRoom& room, std::ostream* out) { *out << room.Name; }

// Joins the fixture with a parameter. The tests written for WebRoom are not run again under it.
class WebShelfRoom : public WebRoom, public ::testing::WithParamInterface<TShelfRoom> {};

// Reads in binary so that no byte is changed. A file that cannot be opened gives an empty string,
// which then differs from any served track that has a body.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each session starts on the shelf, the tracks of both issues are served
// in turn, and an issue's cues name its tracks so.
TEST_P(WebShelfRoom, ServesTheShelfAndEveryIssuesTracks) {
    // Set before the start, since the issue folders in the switches are relative to it.
    Room.WorkDir = VESK_SOURCE_DIR;
    ASSERT_TRUE(Room.Start(GetParam().Binary, GetParam().Switches)) << Room.Error;
    const std::string issue01 = std::string(VESK_SOURCE_DIR) + "/issues/01/";
    const std::string sample = std::string(VESK_SOURCE_DIR) + "/issues/sample/";
    // Numbers run on from issue to issue. The sample has one track, number 1, so the five of issue
    // 01 become 2 to 6 and 7 is the first number with nothing behind it.
    const std::pair<int, std::string> served[] = {{1, sample + "tune.mod"}, {2, issue01 + "music1.mod"},
                                                  {6, issue01 + "music5.it"}};
    for (const auto& [n, path] : served) {
        const THttpResult got = HttpGet(Room.Port, "/tracks/" + std::to_string(n));
        EXPECT_EQ(got.Status, 200) << n;
        EXPECT_EQ(got.Body, FileBytes(path)) << "track " << n << " is not " << path;
    }
    EXPECT_EQ(HttpGet(Room.Port, "/tracks/7").Status, 404);

    auto reader = std::make_unique<TWebReader>(Io);
    ASSERT_TRUE(reader->Connect(Room.Port));
    ASSERT_TRUE(WaitScreen(*reader, "t h e   s h e l f", MenuTimeoutMs));
    EXPECT_TRUE(WaitScreen(*reader, "2026-12-25"));
    EXPECT_FALSE(reader->SawText(R"({"music":"play")")) << "the shelf plays something";
    reader->SendKeys("\x1b[B");
    // Waits until the second issue is the one shown; an Enter sent too early would open the
    // sample.
    ASSERT_TRUE(RunUntil(Io, [&] { return reader->RowText(18).find("VESK emag") != std::string::npos; }, 5000));
    reader->SendKeys("\r");
    // The first track of issue 01 is cued as 2, because the sample's one track comes before it.
    EXPECT_TRUE(WaitText(*reader, R"({"music":"play","track":2})", MenuTimeoutMs));
    ASSERT_TRUE(RunUntil(Io, [&] { return AtMainMenu(*reader); }, MenuTimeoutMs));
    reader->SendKeys("x");
    // On a shelf, x leaves the issue and not the session: the music stops and the shelf comes
    // back. Escape on the shelf is what ends the session below.
    EXPECT_TRUE(WaitText(*reader, R"({"music":"stop"})"));
    ASSERT_TRUE(WaitScreen(*reader, "t h e   s h e l f", MenuTimeoutMs));
    reader->SendKeys("\x1b");
    EXPECT_TRUE(RunUntil(Io, [&] { return reader->Closed; }, EndTimeoutMs));
    EXPECT_TRUE(WaitSessionsGone());
}

// The lambda makes each case's name part of its test name, so the names may hold only letters,
// digits and underscores, and no two may be alike.
INSTANTIATE_TEST_SUITE_P(
    BuiltInOrFromFolders, WebShelfRoom,
    ::testing::Values(TShelfRoom{"BuiltIn", SHELF_BINARY, {}},
                      TShelfRoom{"FromFolders", VESK_BINARY, {"--issue", "issues/sample", "issues/01"}}),
    [](const ::testing::TestParamInfo<TShelfRoom>& info) { return std::string(info.param.Name); });

// A room of issue 01's program started on the sample's folder: its sessions
// show the sample, and the one track they cue is the sample's, as served.
TEST_F(WebRoom, SessionsShowTheFolderTheRoomWasStartedWith) {
    Room.WorkDir = VESK_SOURCE_DIR;
    StartRoom({"--issue", "issues/sample"});
    EXPECT_EQ(HttpGet(Room.Port, "/tracks/1").Body, FileBytes(std::string(VESK_SOURCE_DIR) + "/issues/sample/tune.mod"));
    // The five tracks built into the program must not be served beside the sample's one.
    EXPECT_EQ(HttpGet(Room.Port, "/tracks/2").Status, 404);
    auto reader = std::make_unique<TWebReader>(Io);
    ASSERT_TRUE(reader->Connect(Room.Port));
    ASSERT_TRUE(WaitScreen(*reader, "This is the sample issue.", MenuTimeoutMs));
    ASSERT_TRUE(WaitScreen(*reader, "t u t o r i a l"));
    EXPECT_FALSE(reader->ScreenHas("e d i t o r i a l")) << "issue 01's menu";
    EXPECT_TRUE(WaitText(*reader, R"({"music":"play","track":1})"));
    reader->Close();
    EXPECT_TRUE(WaitSessionsGone());
}

}  // namespace
