#include "serve/web_session.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "serve/frame_watch.h"
#include "shell/music_cue.h"
#include "serve/session_process.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using TWebSocket = websocket::stream<TWatchedStream<beast::tcp_stream>>;
using TErrorCode = boost::system::error_code;

namespace {

// One read of the terminal's output; the next waits until it has gone out,
// so a reader who does not read stops the process at its next write.
constexpr std::size_t PtyChunk = 16384;
// Largest frame taken from a reader; anything larger ends the session.
constexpr std::size_t MaxFrame = 64 * 1024;
// A frame that has not gone out in this time means the reader stopped reading.
constexpr auto WriteStall = std::chrono::seconds(20);
// The kernel's buffer for a reader's socket: fixed, so that a reader who
// does not read holds this much and no more (a terminal needs far less).
constexpr int SocketSendBuffer = 128 * 1024;
// Without a frame (or an answer to a ping) in this time the link is dead.
constexpr auto LinkTimeout = std::chrono::seconds(40);
constexpr auto ReapPoll = std::chrono::milliseconds(20);
constexpr int MaxWarnSeconds = 60;
constexpr int MinCols = 20, MaxCols = 400, MinRows = 5, MaxRows = 200;
constexpr char FullText[] = "full, try later";
// Every session directory carries its room's identity in this file, so a
// room started later knows which directories are a room's and whose.
constexpr char RoomMark[] = ".vesk-room";
constexpr char SessionDirPrefix[] = "vesk-web.";

std::string CueMessage(const TMusicCue& cue) {
    switch (cue.Kind) {
    case TCueKind::Play: return R"({"music":"play","track":)" + std::to_string(cue.Value) + "}";
    case TCueKind::Stop: return R"({"music":"stop"})";
    case TCueKind::Pause: return R"({"music":"pause"})";
    case TCueKind::Resume: return R"({"music":"resume"})";
    case TCueKind::Seek: return R"({"music":"seek","ms":)" + std::to_string(cue.Value) + "}";
    case TCueKind::Volume: return R"({"music":"volume","percent":)" + std::to_string(cue.Value) + "}";
    }
    return {};
}

// A small JSON reader, enough to find two numbers in a flat object and to
// pass over any other value.
class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : Text(text) {}

    bool Object(TControlMessage& message) {
        if (!Expect('{')) return false;
        if (Expect('}')) return AtEnd();
        for (;;) {
            std::string key;
            if (!String(&key) || !Expect(':')) return false;
            if (key == "cols" || key == "rows") {
                std::optional<int> value = Integer();
                if (!value) return false;
                (key == "cols" ? message.Cols : message.Rows) = value;
            } else if (!Value(0)) {
                return false;
            }
            if (Expect('}')) return AtEnd();
            if (!Expect(',')) return false;
        }
    }

private:
    std::string_view Text;
    std::size_t Pos = 0;
    static constexpr int MaxDepth = 16;

    void Space() {
        while (Pos < Text.size() && std::isspace(static_cast<unsigned char>(Text[Pos]))) ++Pos;
    }
    bool Expect(char c) {
        Space();
        if (Pos >= Text.size() || Text[Pos] != c) return false;
        ++Pos;
        return true;
    }
    bool AtEnd() {
        Space();
        return Pos == Text.size();
    }
    bool String(std::string* out) {
        if (!Expect('"')) return false;
        while (Pos < Text.size()) {
            const char c = Text[Pos++];
            if (c == '"') return true;
            if (c == '\\') {
                if (Pos >= Text.size()) return false;
                ++Pos;
                if (out != nullptr) out->push_back('?');
            } else if (out != nullptr) {
                out->push_back(c);
            }
        }
        return false;
    }
    std::optional<int> Integer() {
        Space();
        const std::size_t start = Pos;
        if (Pos < Text.size() && Text[Pos] == '-') ++Pos;
        while (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos])) && Pos - start < 9) ++Pos;
        if (Pos == start || (Pos < Text.size() && std::isdigit(static_cast<unsigned char>(Text[Pos])))) return {};
        if (Pos < Text.size() && (Text[Pos] == '.' || Text[Pos] == 'e' || Text[Pos] == 'E')) return {};
        try {
            return std::stoi(std::string(Text.substr(start, Pos - start)));
        } catch (const std::exception&) {
            return {};
        }
    }
    bool Word(std::string_view word) {
        Space();
        if (Text.substr(Pos, word.size()) != word) return false;
        Pos += word.size();
        return true;
    }
    bool Value(int depth) {
        if (depth > MaxDepth) return false;
        Space();
        if (Pos >= Text.size()) return false;
        const char c = Text[Pos];
        if (c == '"') return String(nullptr);
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++Pos;
            if (Expect(close)) return true;
            for (;;) {
                if (c == '{' && (!String(nullptr) || !Expect(':'))) return false;
                if (!Value(depth + 1)) return false;
                if (Expect(close)) return true;
                if (!Expect(',')) return false;
            }
        }
        if (Word("true") || Word("false") || Word("null")) return true;
        const std::size_t start = Pos;
        constexpr std::string_view numberChars = "+-0123456789.eE";
        while (Pos < Text.size() && numberChars.find(Text[Pos]) != std::string_view::npos) ++Pos;
        return Pos > start;
    }
};

struct TOutFrame {
    bool Text = false;
    std::string Data;
};

}  // namespace

bool ParseControlMessage(std::string_view json, TControlMessage& message) {
    TControlMessage read;
    if (!TJsonReader(json).Object(read)) return false;
    message = read;
    return true;
}

namespace {

// The protocol the page offers on its WebSocket; with it, as a second
// offer, "vesk.resume.TOKEN" when it comes back to a session.
constexpr char PageProtocol[] = "vesk";
constexpr std::string_view ResumePrefix = "vesk.resume.";

std::vector<std::string_view> OfferedProtocols(const http::request<http::empty_body>& request) {
    std::vector<std::string_view> offered;
    const beast::string_view header = request[http::field::sec_websocket_protocol];
    std::string_view rest(header.data(), header.size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (!item.empty()) offered.push_back(item);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return offered;
}

bool OffersProtocol(const http::request<http::empty_body>& request, std::string_view name) {
    const auto offered = OfferedProtocols(request);
    return std::find(offered.begin(), offered.end(), name) != offered.end();
}

std::string ResumeToken(const http::request<http::empty_body>& request) {
    for (const std::string_view item : OfferedProtocols(request))
        if (item.starts_with(ResumePrefix)) return std::string(item.substr(ResumePrefix.size()));
    return {};
}

// A link lost to the network: cut, reset or silent past the timeout.
bool NetworkLoss(const TErrorCode& ec) {
    return ec == asio::error::eof || ec == beast::error::timeout || ec.category() == boost::system::system_category();
}

// 128 random bits as hexadecimal.
std::string NewToken() {
    std::random_device random;
    std::string token;
    constexpr char Hex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        const unsigned word = random();
        for (int shift = 0; shift < 16; shift += 4) token += Hex[(word >> shift) & 0xF];
    }
    return token;
}

// A page that offers the room's protocol is told it is spoken here (a
// browser fails a link whose answer names none).
void AnswerProtocol(TWebSocket& ws, const http::request<http::empty_body>& request) {
    if (OffersProtocol(request, PageProtocol))
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::sec_websocket_protocol, PageProtocol); }));
}

void ConfigureLink(TWebSocket& ws, const http::request<http::empty_body>& request) {
    TErrorCode ignored;
    beast::get_lowest_layer(ws).socket().set_option(asio::socket_base::send_buffer_size(SocketSendBuffer), ignored);
    ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(10), LinkTimeout, true});
    ws.read_message_max(MaxFrame);
    ws.binary(true);
    AnswerProtocol(ws, request);
}

}  // namespace

bool TWebRoomState::SessionsFull(const std::string& key) const {
    const auto from = SessionsFrom.find(key);
    return Sessions >= Options.MaxReaders || (from != SessionsFrom.end() && from->second >= Options.MaxPerAddress);
}

class TWebSession : public std::enable_shared_from_this<TWebSession> {
public:
    TWebRoomState& Room;
    // The reader's link of the moment: none while the session waits for
    // its reader to come back, a new one when they do. Every handler holds
    // the link it was started on and does nothing once that is not the
    // session's any more.
    std::shared_ptr<TWebSocket> Ws;
    std::string Token = NewToken();  // the page's to come back with, never in an address
    bool Detached = false;
    bool Resuming = false;
    std::string Address;
    TCountSlot Slot;
    asio::posix::stream_descriptor Pty;
    TSessionProcess Process;
    TMusicCueFilter Cues;
    std::array<char, PtyChunk> PtyBuffer{};
    std::deque<TOutFrame> Outbox;
    bool Writing = false;
    bool PtyPaused = false;
    bool Ended = false;
    bool Warned = false;
    beast::flat_buffer Input;
    asio::steady_timer IdleTimer;
    asio::steady_timer WriteTimer;
    asio::steady_timer ReapTimer;
    asio::steady_timer ResumeTimer;
    std::chrono::steady_clock::time_point ReapDeadline;
    websocket::close_reason EndReason;

    TWebSession(TWebRoomState& room, beast::tcp_stream stream, TReader reader)
        : Room(room), Ws(std::make_shared<TWebSocket>(std::move(stream))), Address(reader.Address),
          Slot(room.Sessions, room.SessionsFrom, reader.Key), Pty(room.Io), IdleTimer(room.Io), WriteTimer(room.Io),
          ReapTimer(room.Io), ResumeTimer(room.Io) {
        Room.Live.insert(this);
    }

    ~TWebSession() { Room.Live.erase(this); }

    void Start(http::request<http::empty_body> request) {
        ConfigureLink(*Ws, request);
        Ws->async_accept(request, [self = shared_from_this(), ws = Ws](TErrorCode ec) {
            if (ec) return self->End(websocket::close_code::protocol_error, "");
            if (!self->Spawn()) return self->End(websocket::close_code::internal_error, "no session could be started");
            std::fprintf(stderr, "vesk: session for %s started\n", self->Address.c_str());
            self->Queue(true, self->SessionMessage(false));
            self->ReadPty();
            self->ReadWs();
            self->ArmIdle();
        });
    }

    std::string SessionMessage(bool resumed) const {
        return R"({"session":")" + Token + R"(","resumed":)" + (resumed ? "true" : "false") + "}";
    }

    // The link is gone without a word from the page (the network, most
    // likely): the session waits for the same page to come back, its
    // process stopped at its next write, and ends if it does not.
    void LinkLost() {
        if (Ended) return;
        if (Room.Options.ResumeSeconds == 0) return End(websocket::close_code::going_away, "");
        Detached = true;
        if (!Writing) Outbox.clear();
        TErrorCode ignored;
        beast::get_lowest_layer(*Ws).socket().close(ignored);
        Ws.reset();
        WriteTimer.cancel();
        std::fprintf(stderr, "vesk: session for %s lost its link; kept %d s\n", Address.c_str(),
                     Room.Options.ResumeSeconds);
        ResumeTimer.expires_after(std::chrono::seconds(Room.Options.ResumeSeconds));
        ResumeTimer.async_wait([self = shared_from_this()](TErrorCode ec) {
            if (!ec && self->Detached) self->End(websocket::close_code::going_away, "");
        });
    }

    // The page came back with the session's token on a new link.
    void Reattach(beast::tcp_stream stream, const http::request<http::empty_body>& request, const TReader& reader) {
        Resuming = true;
        auto ws = std::make_shared<TWebSocket>(std::move(stream));
        ConfigureLink(*ws, request);
        ws->async_accept(request, [self = shared_from_this(), ws, from = reader.Address](TErrorCode ec) {
            self->Resuming = false;
            if (ec || self->Ended || !self->Detached) return;
            self->ResumeTimer.cancel();
            self->Ws = ws;
            self->Detached = false;
            std::fprintf(stderr, "vesk: session for %s resumed from %s\n", self->Address.c_str(), from.c_str());
            self->Queue(true, self->SessionMessage(true));
            // What went out as the link dropped may never have arrived: the
            // magazine draws its whole screen again (Ctrl+L).
            static constexpr char Redraw = '\x0c';
            asio::async_write(self->Pty, asio::buffer(&Redraw, 1), [](TErrorCode, std::size_t) {});
            if (self->PtyPaused) {
                self->PtyPaused = false;
                self->ReadPty();
            }
            self->ReadWs();
        });
    }

    bool Spawn() {
        // VESK_SERVED marks a served reader, whose reading places are not kept
        // across sessions.
        const std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                              "PATH=/usr/bin:/bin", "VESK_SERVED=web"};
        const int master = Process.Start(Room.SessionBase, SessionDirPrefix, Room.ProgramName, Room.SessionSwitches, env,
                                         winsize{25, 80, 0, 0});
        if (master < 0) return false;
        if (std::FILE* mark = std::fopen((Process.Dir + "/" + RoomMark).c_str(), "we")) {
            std::fputs(Room.Identity.c_str(), mark);
            std::fclose(mark);
        }
        Pty.assign(master);
        return true;
    }

    void ReadPty() {
        Pty.async_read_some(asio::buffer(PtyBuffer), [self = shared_from_this()](TErrorCode ec, std::size_t n) {
            if (ec) return self->End(websocket::close_code::normal, "the magazine has ended");
            std::string bytes;
            std::vector<TMusicCue> cues;
            self->Cues.Feed(std::string_view(self->PtyBuffer.data(), n), bytes, cues);
            // Without a link the process waits; its screen is drawn again
            // when the reader is back.
            if (self->Detached) {
                self->PtyPaused = true;
                return;
            }
            if (!bytes.empty()) self->Queue(false, std::move(bytes));
            for (const TMusicCue& cue : cues) self->Queue(true, CueMessage(cue));
            if (self->Outbox.empty())
                self->ReadPty();
            else
                self->PtyPaused = true;
        });
    }

    void Queue(bool text, std::string data) {
        if (Detached) return;
        Outbox.push_back({text, std::move(data)});
        if (!Writing) WriteNext();
    }

    void WriteNext() {
        Writing = true;
        Ws->text(Outbox.front().Text);
        WriteTimer.expires_after(WriteStall);
        WriteTimer.async_wait([self = shared_from_this(), ws = Ws](TErrorCode ec) {
            if (ec || ws != self->Ws) return;
            std::fprintf(stderr, "vesk: session for %s stopped: the reader does not read\n", self->Address.c_str());
            TErrorCode ignored;
            beast::get_lowest_layer(*ws).socket().close(ignored);
            self->End(websocket::close_code::policy_error, "");
        });
        Ws->async_write(asio::buffer(Outbox.front().Data), [self = shared_from_this(), ws = Ws](TErrorCode ec,
                                                                                                 std::size_t) {
            self->WriteTimer.cancel();
            self->Writing = false;
            self->Outbox.pop_front();
            if (ws != self->Ws) return self->Outbox.clear();
            if (ec) {
                self->Outbox.clear();
                return NetworkLoss(ec) ? self->LinkLost() : self->End(websocket::close_code::going_away, "");
            }
            if (!self->Outbox.empty()) return self->WriteNext();
            if (self->Ended) return self->CloseWs();
            if (self->PtyPaused) {
                self->PtyPaused = false;
                self->ReadPty();
            }
        });
    }

    void ReadWs() {
        Ws->async_read(Input, [self = shared_from_this(), ws = Ws](TErrorCode ec, std::size_t) {
            if (ws != self->Ws) return;
            if (ec && ws->next_layer().Watch.Over) {
                std::fprintf(stderr, "vesk: session for %s stopped: too many empty frames\n", self->Address.c_str());
                return self->End(websocket::close_code::policy_error, "");
            }
            // The link went as a network goes (cut, silent): the page may come
            // back. A close from the page (its tab went) or a breach of the
            // protocol ends the session.
            if (ec && NetworkLoss(ec)) return self->LinkLost();
            if (ec) return self->End(websocket::close_code::going_away, "");
            if (ws->got_binary()) {
                self->ArmIdle();
                asio::async_write(self->Pty, self->Input.data(), [self, ws](TErrorCode ec, std::size_t) {
                    self->Input.consume(self->Input.size());
                    if (ec) return self->End(websocket::close_code::normal, "");
                    if (ws == self->Ws) self->ReadWs();
                });
                return;
            }
            TControlMessage message;
            if (ParseControlMessage(beast::buffers_to_string(self->Input.data()), message)) self->Resize(message);
            self->Input.consume(self->Input.size());
            self->ReadWs();
        });
    }

    void Resize(const TControlMessage& message) {
        if (!Pty.is_open()) return;
        winsize size{};
        ioctl(Pty.native_handle(), TIOCGWINSZ, &size);
        if (message.Cols) size.ws_col = static_cast<unsigned short>(std::clamp(*message.Cols, MinCols, MaxCols));
        if (message.Rows) size.ws_row = static_cast<unsigned short>(std::clamp(*message.Rows, MinRows, MaxRows));
        ioctl(Pty.native_handle(), TIOCSWINSZ, &size);
    }

    // The warning comes a minute before the end (half the time for short
    // timeouts); a key takes it back.
    void ArmIdle() {
        if (Ended) return;
        const int warn = std::min(MaxWarnSeconds, Room.Options.IdleSeconds / 2);
        if (Warned) Queue(true, R"({"idle":0})");
        Warned = false;
        IdleTimer.expires_after(std::chrono::seconds(Room.Options.IdleSeconds - warn));
        IdleTimer.async_wait([self = shared_from_this(), warn](TErrorCode ec) {
            if (ec) return;
            self->Warned = true;
            self->Queue(true, R"({"idle":)" + std::to_string(warn) + "}");
            self->IdleTimer.expires_after(std::chrono::seconds(warn));
            self->IdleTimer.async_wait([self](TErrorCode ec) {
                if (!ec) self->End(websocket::close_code::normal, "no key for too long");
            });
        });
    }

    // Ends the session once, whichever side went first: the process is hung
    // up (closing the pty master does that too) and reaped, what it wrote
    // last still goes out, then the WebSocket closes.
    void End(websocket::close_code code, const char* reason) {
        if (Ended) return;
        Ended = true;
        EndReason = websocket::close_reason(code, reason);
        IdleTimer.cancel();
        ResumeTimer.cancel();
        Detached = false;
        TErrorCode ignored;
        Pty.close(ignored);
        if (Process.Pid > 0) {
            Process.Signal(SIGHUP);
            ReapDeadline = std::chrono::steady_clock::now() + ProcessLinger;
            PollReap();
        } else {
            Process.RemoveDir();
        }
        std::fprintf(stderr, "vesk: session for %s ended\n", Address.c_str());
        if (!Writing) CloseWs();
    }

    void CloseWs() {
        if (!Ws || !Ws->is_open()) return;
        Ws->async_close(EndReason, [self = shared_from_this(), ws = Ws](TErrorCode) {});
    }

    void PollReap() {
        if (Process.Reaped()) return Process.RemoveDir();
        if (std::chrono::steady_clock::now() >= ReapDeadline) return Process.KillNow(), Process.RemoveDir();
        ReapTimer.expires_after(ReapPoll);
        ReapTimer.async_wait([self = shared_from_this()](TErrorCode) { self->PollReap(); });
    }
};

namespace {

void RefuseFull(beast::tcp_stream stream, const http::request<http::empty_body>& request) {
    auto ws = std::make_shared<TWebSocket>(std::move(stream));
    ws->set_option(websocket::stream_base::timeout{std::chrono::seconds(5), std::chrono::seconds(5), false});
    AnswerProtocol(*ws, request);
    ws->async_accept(request, [ws](TErrorCode ec) {
        if (ec) return;
        ws->async_close(websocket::close_reason(websocket::close_code::try_again_later, FullText), [ws](TErrorCode) {});
    });
}

}  // namespace

void StartWebSession(TWebRoomState& room, beast::tcp_stream stream, http::request<http::empty_body> request,
                     TReader reader) {
    beast::get_lowest_layer(stream).expires_never();
    // A page coming back to its session takes no new place.
    if (const std::string token = ResumeToken(request); !token.empty())
        for (TWebSession* s : room.Live)
            if (s->Token == token && s->Detached && !s->Resuming && !s->Ended)
                return s->Reattach(std::move(stream), request, reader);
    if (room.SessionsFull(reader.Key)) return RefuseFull(std::move(stream), request);
    auto session = std::make_shared<TWebSession>(room, std::move(stream), std::move(reader));
    session->Start(std::move(request));
}

std::string ProcessIdentity(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The start time is the 22nd field; the second, the name, may hold blanks.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return {};
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    return fields ? std::to_string(pid) + " " + field : std::string();
}

int RemoveStaleSessionDirs(const std::string& base) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (!name.starts_with(SessionDirPrefix) || lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != geteuid())
            continue;
        std::ifstream in(entry.path() / RoomMark);
        std::string identity;
        if (!std::getline(in, identity) || identity.empty()) continue;
        const pid_t room = static_cast<pid_t>(std::atol(identity.c_str()));
        if (room > 0 && ProcessIdentity(room) == identity) continue;
        std::error_code ignored;
        if (fs::remove_all(entry.path(), ignored) > 0) ++removed;
    }
    return removed;
}

void EndAllWebSessions(TWebRoomState& room) {
    std::vector<TSessionProcess*> processes;
    for (TWebSession* s : room.Live) {
        TErrorCode ignored;
        s->Pty.close(ignored);
        processes.push_back(&s->Process);
    }
    EndSessionProcesses(processes);
}
