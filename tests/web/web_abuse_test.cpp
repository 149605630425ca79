// The web room under abuse: a flood of connections, requests sent slowly
// from many addresses, a reader who never reads, frames of 100 MB, floods
// of pings and empty frames, junk instead of HTTP or frames. Each time the
// room stays up, answers others, and its memory stays bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <random>
#include <string>
#include <vector>

#include "tests/web/web_client.h"

namespace {

constexpr long MemoryBoundKib = 64 * 1024;  // growth the room may show under any of these

class TFd {
public:
    int Fd = -1;
    explicit TFd(int fd = -1) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0) close(Fd);
    }
    TFd(TFd&& o) noexcept : Fd(o.Fd) { o.Fd = -1; }
    TFd& operator=(TFd&&) = delete;
};

// A TCP connection to the room from a loopback address of our choosing.
TFd Connect(int port, const char* from, bool blocking = true, int receiveBuffer = 0) {
    TFd s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0));
    if (receiveBuffer > 0) setsockopt(s.Fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(s.Fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in room{};
    room.sin_family = AF_INET;
    room.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &room.sin_addr);
    const int r = connect(s.Fd, reinterpret_cast<sockaddr*>(&room), sizeof room);
    if (r != 0 && errno != EINPROGRESS) return TFd();
    return s;
}

bool SendAll(int fd, const std::string& data) {
    for (std::size_t done = 0; done < data.size();) {
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The upgrade by hand; true on "101", the rest of the answer left unread.
bool Upgrade(int fd, int port) {
    const std::string request = "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    if (!SendAll(fd, request)) return false;
    std::string answer;
    char c = 0;
    while (answer.find("\r\n\r\n") == std::string::npos && recv(fd, &c, 1, 0) == 1) answer += c;
    return answer.starts_with("HTTP/1.1 101");
}

// A client frame header (masked, as clients must) for a payload of size bytes.
std::string FrameHeader(unsigned char opcode, std::uint64_t size, bool fin = true) {
    std::string h;
    h += static_cast<char>((fin ? 0x80 : 0) | opcode);
    if (size < 126) {
        h += static_cast<char>(0x80 | size);
    } else if (size < 65536) {
        h += static_cast<char>(0x80 | 126);
        for (int i = 1; i >= 0; --i) h += static_cast<char>((size >> (8 * i)) & 0xFF);
    } else {
        h += static_cast<char>(0x80 | 127);
        for (int i = 7; i >= 0; --i) h += static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    h += std::string(4, '\0');  // a zero mask leaves the payload as it is
    return h;
}

// Sends up to limit bytes of filler; the count sent before the room cut the link.
std::size_t SendUntilCut(int fd, std::size_t limit) {
    const std::string block(1 << 16, 'x');
    std::size_t sent = 0;
    while (sent < limit) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 5000) <= 0 || (p.revents & (POLLERR | POLLHUP))) break;
        const ssize_t n = send(fd, block.data(), std::min(block.size(), limit - sent), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

// True when the room has closed the connection: its end of the stream
// comes within timeoutMs.
bool ClosedByRoom(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, timeoutMs) > 0) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return n == 0 || errno != EAGAIN;
    }
    return false;
}

class WebAbuse : public ::testing::Test {
protected:
    TWebRoomProcess Room;
    boost::asio::io_context Io;
    long RssBefore = 0;

    void SetUp() override {
        ASSERT_TRUE(Room.Start(VESK_BINARY)) << Room.Error;
        RssBefore = Room.RssKib();
    }

    // The room is up, serves the page and takes a new reader to the menu.
    void ExpectStillServing() {
        ASSERT_TRUE(Room.Running());
        EXPECT_EQ(HttpGet(Room.Port, "/").Status, 200);
        TWebReader reader(Io);
        ASSERT_TRUE(reader.Connect(Room.Port)) << reader.Error;
        EXPECT_TRUE(RunUntil(
            Io, [&] { return AtMainMenu(reader); }, 20000));
        EXPECT_LT(Room.RssKib() - RssBefore, MemoryBoundKib);
    }
};

TEST_F(WebAbuse, TenThousandConnectionsAtOnce) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 10200) GTEST_SKIP() << "the descriptor limit (" << files.rlim_max << ") is below 10,200";
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    std::vector<TFd> flood;
    flood.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        TFd s = Connect(Room.Port, "127.0.0.2", false);
        if (s.Fd >= 0) flood.push_back(std::move(s));
    }
    EXPECT_GT(flood.size(), 9000u);
    // While they are all open (most refused, the rest idle), others are served.
    ExpectStillServing();
    long peak = Room.RssKib();
    flood.clear();
    EXPECT_LT(peak - RssBefore, MemoryBoundKib);
}

TEST_F(WebAbuse, SlowRequestsFromTwentyAddressesLeaveOthersServed) {
    constexpr int Addresses = 20, PerAddress = 32;
    std::vector<std::vector<TFd>> slow(Addresses);
    for (int a = 0; a < Addresses; ++a) {
        const std::string from = "127.0.1." + std::to_string(a + 1);
        for (int i = 0; i < PerAddress; ++i) {
            TFd s = Connect(Room.Port, from.c_str());
            ASSERT_GE(s.Fd, 0);
            SendAll(s.Fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
            slow[a].push_back(std::move(s));
        }
    }
    // Each address keeps a few waiting; the rest are closed as soon as the
    // room takes them.
    std::vector<int> held(Addresses, PerAddress);
    RunUntil(
        Io,
        [&] {
            for (int a = 0; a < Addresses; ++a)
                for (TFd& s : slow[a])
                    if (s.Fd >= 0 && ClosedByRoom(s.Fd, 0)) {
                        close(s.Fd);
                        s.Fd = -1;
                        --held[a];
                    }
            return std::all_of(held.begin(), held.end(), [](int h) { return h <= 8; });
        },
        3000);
    for (int a = 0; a < Addresses; ++a) {
        EXPECT_LE(held[a], 8) << "address " << a + 1;
        EXPECT_GE(held[a], 1) << "address " << a + 1;
    }
    for (int honest = 0; honest < 4; ++honest) ExpectStillServing();
    // The ones held are closed when their header is late.
    for (const auto& from : slow)
        for (const TFd& s : from)
            if (s.Fd >= 0) {
                EXPECT_TRUE(ClosedByRoom(s.Fd, 8000)) << "a slow request outlived its deadline";
            }
}

TEST_F(WebAbuse, AReaderWhoNeverReadsIsStopped) {
    TFd s = Connect(Room.Port, "127.0.0.3", true, 4096);
    ASSERT_GE(s.Fd, 0);
    ASSERT_TRUE(Upgrade(s.Fd, Room.Port));
    ASSERT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().size() == 1; }, 3000));
    // Window sizes that make the whole screen repaint, again and again, and
    // nothing read; once the room stops reading too, nothing more is sent.
    fcntl(s.Fd, F_SETFL, fcntl(s.Fd, F_GETFL) | O_NONBLOCK);
    for (int i = 0; i < 3000 && Room.Sessions().size() == 1; ++i) {
        const std::string size = i % 2 ? R"({"cols":80,"rows":25})" : R"({"cols":81,"rows":26})";
        const std::string frame = FrameHeader(1, size.size()) + size;
        if (send(s.Fd, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) break;
        RunUntil(
            Io, [] { return false; }, 10);
    }
    EXPECT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().empty(); }, 30000))
        << "the session still runs";
    ExpectStillServing();
}

struct TFloodCase {
    const char* Name;
    bool Fragmented;
};

void PrintTo(const TFloodCase& c, std::ostream* os) { *os << c.Name; }

class WebAbuseFrames : public WebAbuse, public ::testing::WithParamInterface<TFloodCase> {};

TEST_P(WebAbuseFrames, AHundredMegabyteMessageIsCutShort) {
    constexpr std::uint64_t Huge = 100ull << 20;
    TFd s = Connect(Room.Port, "127.0.0.4");
    ASSERT_TRUE(Upgrade(s.Fd, Room.Port));
    std::size_t sent = 0;
    if (GetParam().Fragmented) {
        const std::string piece(60000, 'x');
        for (std::uint64_t i = 0; sent < Huge; ++i) {
            if (!SendAll(s.Fd, FrameHeader(i == 0 ? 2 : 0, piece.size(), false) + piece)) break;
            sent += piece.size();
        }
    } else {
        ASSERT_TRUE(SendAll(s.Fd, FrameHeader(2, Huge)));
        sent = SendUntilCut(s.Fd, Huge);
    }
    EXPECT_LT(sent, Huge / 2) << "the room took " << sent << " bytes";
    ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebAbuseFrames,
                         ::testing::Values(TFloodCase{"OneFrame", false}, TFloodCase{"Fragmented", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Frames that carry nothing but cost the room a little each; a handful is
// borne (a browser answers the room's pings), a flood ends the link.
struct TEmptyFloodCase {
    const char* Name;
    std::string First;  // sent once, before the flood
    std::string Frame;  // then sent again and again
};

void PrintTo(const TEmptyFloodCase& c, std::ostream* os) { *os << c.Name; }

class WebAbuseEmptyFrames : public WebAbuse, public ::testing::WithParamInterface<TEmptyFloodCase> {};

TEST_P(WebAbuseEmptyFrames, AFloodEndsTheLink) {
    TFd s = Connect(Room.Port, "127.0.0.6");
    ASSERT_TRUE(Upgrade(s.Fd, Room.Port));
    ASSERT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().size() == 1; }, 3000));
    std::string few = GetParam().First;
    for (int i = 0; i < 8; ++i) few += GetParam().Frame;
    ASSERT_TRUE(SendAll(s.Fd, few));
    EXPECT_FALSE(ClosedByRoom(s.Fd, 500)) << "a few were too many";
    std::string flood;
    for (int i = 0; i < 10000; ++i) flood += GetParam().Frame;
    SendAll(s.Fd, flood);
    EXPECT_TRUE(ClosedByRoom(s.Fd, 5000)) << "the flood was borne";
    EXPECT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().empty(); }, 5000));
    ExpectStillServing();
}

INSTANTIATE_TEST_SUITE_P(Cases, WebAbuseEmptyFrames,
                         ::testing::Values(TEmptyFloodCase{"Pings", "", FrameHeader(9, 0)},
                                           TEmptyFloodCase{"Pongs", "", FrameHeader(10, 0)},
                                           TEmptyFloodCase{"EmptyMessages", "", FrameHeader(2, 0)},
                                           TEmptyFloodCase{"EmptyFragments", FrameHeader(2, 1, false) + "x",
                                                           FrameHeader(0, 0, false)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WebAbuse, JunkInsteadOfHttpOrFrames) {
    std::mt19937 random(23);
    auto junk = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random());
        return s;
    };
    struct TJunk {
        const char* Name;
        bool Upgraded;
        std::string Bytes;
    };
    const TJunk cases[] = {
        {"random bytes for a request", false, junk(1 << 20)},
        {"a header line of 1 MB", false, "GET / HTTP/1.1\r\nX-Long: " + std::string(1 << 20, 'a') + "\r\n\r\n"},
        {"a request with a body", false, "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n" + junk(1000)},
        {"random frames", true, junk(1 << 20)},
        {"an unmasked frame", true, std::string("\x82\x05hello", 7)},
        {"a control frame of 200 bytes", true, FrameHeader(9, 200) + std::string(200, 'p')},
        {"invalid UTF-8 in a text frame", true, FrameHeader(1, 4) + "\xff\xfe\xfd\xfc"},
    };
    for (const TJunk& c : cases) {
        TFd s = Connect(Room.Port, "127.0.0.5");
        ASSERT_GE(s.Fd, 0) << c.Name;
        if (c.Upgraded) {
            ASSERT_TRUE(Upgrade(s.Fd, Room.Port)) << c.Name;
        }
        SendAll(s.Fd, c.Bytes);
        // The room cuts the link: reads end within a few seconds.
        char buf[4096];
        bool cut = false;
        for (int i = 0; i < 100 && !cut; ++i) {
            pollfd p{s.Fd, POLLIN, 0};
            if (poll(&p, 1, 100) > 0 && recv(s.Fd, buf, sizeof buf, 0) <= 0) cut = true;
        }
        EXPECT_TRUE(cut) << c.Name;
        ASSERT_TRUE(Room.Running()) << c.Name;
    }
    EXPECT_TRUE(RunUntil(
        Io, [&] { return Room.Sessions().empty(); }, 5000));
    ExpectStillServing();
}

}  // namespace
