// The web reading room from outside, for its tests and benchmark: the built
// program run as a room on a free loopback port with a private TMPDIR, and
// readers without a browser (WebSocket clients on one event loop), each
// with a terminal emulator that its binary frames are fed into.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/load_figures.h"
#include "tests/support/room_process.h"

struct VTerm;
struct VTermScreen;

// The room as `vesk --web 127.0.0.1:0` with the extra switches.
class TWebRoomProcess : public TRoomProcess {
public:
    bool Start(const std::string& vesk, const std::vector<std::string>& switches = {}) {
        return TRoomProcess::Start(vesk, {"--web", "127.0.0.1:0"}, switches);
    }
};

// One HTTP exchange on a fresh connection: the status and body, or status
// 0 when the connection failed.
struct THttpResult {
    int Status = 0;
    std::string Body;
    std::string ContentType;
    std::string Policy;  // Content-Security-Policy
    std::string Length;  // Content-Length
    std::string Cache;   // Cache-Control
    std::string Tag;     // ETag
};
THttpResult HttpGet(int port, const std::string& target, const std::string& method = "GET",
                    const std::vector<std::pair<std::string, std::string>>& headers = {});
// The headers of a WebSocket upgrade, with an Origin unless it is empty.
std::vector<std::pair<std::string, std::string>> UpgradeHeaders(const std::string& origin);

class TWebReader {
public:
    using TClock = std::chrono::steady_clock;

    boost::asio::io_context& Io;
    boost::beast::websocket::stream<boost::beast::tcp_stream> Ws;
    boost::beast::flat_buffer Buffer;
    bool Open = false;
    bool Closed = false;  // the room closed the WebSocket, or the link failed
    int CloseCode = 0;
    std::string CloseReason;
    int HandshakeStatus = 0;  // HTTP status of the answer to the upgrade
    std::string Error;        // why Connect failed
    std::vector<std::string> Texts;
    std::size_t BinaryBytes = 0;
    std::string Log;  // every binary byte, when KeepLog
    bool KeepLog = false;
    std::vector<std::string> Protocols;  // offered in the upgrade, when any
    // Key-to-screen: the time from a key to the first frame of output after it.
    TClock::time_point KeySent{};
    bool AwaitingAnswer = false;
    std::vector<double> AnswerMs;

    explicit TWebReader(boost::asio::io_context& io);
    ~TWebReader();
    TWebReader(const TWebReader&) = delete;
    TWebReader& operator=(const TWebReader&) = delete;

    // Connects and upgrades (synchronously, on Io's thread); an empty origin
    // or forwardedFor sends no such header. Then reading goes on in the
    // background of Io.
    bool Connect(int port, const std::string& origin = "", const std::string& forwardedFor = "");
    void SendKeys(const std::string& bytes);
    void SendText(const std::string& text);
    void Close();
    // Drops the link without a closing handshake.
    void Drop();

    std::string RowText(int row) const;  // 1-based, trailing blanks removed
    bool ScreenHas(const std::string& utf8) const;
    // The PC colours (fg + 16 * bg) of a cell.
    int CellColours(int col, int row) const;
    bool SawText(const std::string& text) const;

private:
    bool Reading = false;                             // a read is pending on Io
    bool Writing = false;                             // a write is pending on Io
    std::deque<std::pair<bool, std::string>> Outbox;  // (text, data) waiting to go
    void Write(bool text, std::string data);
    void WriteNext();
    VTerm* Term = nullptr;
    VTermScreen* Screen = nullptr;
    void Read();
};

// Runs io until done() or timeoutMs; true when done() came.
bool RunUntil(boost::asio::io_context& io, const std::function<bool()>& done, int timeoutMs);

// True when every reader shows the main menu's entries.
bool AtMainMenu(const TWebReader& reader);

// Many readers at once: each connects, reaches the main menu, then presses
// Down and Up in turn every keyEveryMs (their keys spread over the period)
// for keysMs. Key-to-screen times are in each reader's AnswerMs.
struct TLoadResult {
    int Connected = 0;
    int AtMenu = 0;
    int Answered = 0;    // readers with at least one key answered
    double StartMs = 0;  // from the first connect until every reader showed the menu
    std::vector<double> AnswerMs;
};
TLoadResult RunReaders(boost::asio::io_context& io, std::vector<std::unique_ptr<TWebReader>>& readers, int port,
                       int count, int keyEveryMs, int keysMs, int menuTimeoutMs);
