#include "serve/web_room.h"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/resource_store.h"
#include "serve/room_listener.h"
#include "serve/session_process.h"
#include "serve/web_address.h"
#include "serve/web_assets.h"
#include "serve/web_session.h"
#include "term/term_guard.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using TErrorCode = boost::system::error_code;

namespace {

// Connections still in HTTP (sessions are counted apart): in all and from
// one address, and of those the ones still waiting for a request's header
// from one address, so that a few addresses sending requests slowly cannot
// take every place. Beyond them a connection is closed as soon as it is
// taken. A proxy named by --web-proxy is one address for many readers and
// is held to the count in all only.
constexpr int MaxHttpConnections = 512;
constexpr int MaxHttpPerAddress = 16;
constexpr int MaxWaitingPerAddress = 8;
constexpr int MaxRequestsPerConnection = 100;
constexpr std::uint32_t MaxHeader = 8192;
// A request's header (or the next one on a kept-alive connection) must be
// whole within this time.
constexpr auto HeaderDeadline = std::chrono::seconds(5);
constexpr auto ResponseTimeout = std::chrono::seconds(60);
constexpr auto AcceptRetry = std::chrono::milliseconds(50);

// The page a reader beyond the caps gets: it counts down and asks again
// (by itself without script, too, a second later).
constexpr int FullRetrySeconds = 30;
constexpr char FullPage[] =
    "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"31\">"
    "<title>vesk: full, try later</title>"
    "<body style=\"background:#000;color:#aaa;font:20px monospace;text-align:center;padding-top:20vh\">"
    "<p>full, try later</p><p id=\"retry\" role=\"status\">Trying again in 30 s.</p>"
    "<script>let left=30;setInterval(()=>{left-=1;if(left<=0)location.reload();"
    "else document.getElementById('retry').textContent='Trying again in '+left+' s.';},1000);</script>"
    "</body></html>\n";

// The page loads its script, font and worklet from here, runs WebAssembly,
// keeps its style inline and talks to this server alone.
constexpr char PagePolicy[] =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'unsafe-inline'; font-src 'self'; "
    "img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

std::string Lower(beast::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A page may open a session when it comes from this very host (as the
// browser reached it), or from an origin the switches allow. Clients that
// are no browser send no Origin.
bool OriginAllowed(const TWebRoomState& room, const http::request<http::empty_body>& request) {
    const auto origin = request.find(http::field::origin);
    if (origin == request.end()) return true;
    const std::string value = Lower(origin->value());
    const std::string host = Lower(request[http::field::host]);
    if (!host.empty() && (value == "http://" + host || value == "https://" + host)) return true;
    for (const std::string& allowed : room.Options.Origins)
        if (value == allowed) return true;
    return false;
}

bool IsProxy(const TWebRoomState& room, const asio::ip::address& peer) {
    const std::string address = peer.to_string();
    return std::find(room.Options.Proxies.begin(), room.Options.Proxies.end(), address) != room.Options.Proxies.end();
}

// The reader: the peer, or behind a proxy named by --web-proxy the address
// that proxy put last in X-Forwarded-For. Anyone else's header counts for
// nothing.
TReader ReaderOf(const TWebRoomState& room, const asio::ip::address& peer,
                 const http::request<http::empty_body>& request) {
    asio::ip::address reader = peer;
    if (IsProxy(room, peer)) reader = ForwardedAddress(View(request["X-Forwarded-For"])).value_or(peer);
    return {reader.to_string(), AddressKey(reader)};
}

// "/tracks/N" with N from 1 to count; 0 otherwise.
int TrackOfTarget(std::string_view target, std::size_t count) {
    constexpr std::string_view prefix = "/tracks/";
    if (!target.starts_with(prefix)) return 0;
    const std::string_view digits = target.substr(prefix.size());
    int track = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), track);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.starts_with("0")) return 0;
    return track >= 1 && static_cast<std::size_t>(track) <= count ? track : 0;
}

const std::vector<TWebAsset>& PageAssets() {
    static const std::vector<TWebAsset> assets = ReadWebAssets(WebPageResources);
    return assets;
}

bool AcceptsGzip(const http::request<http::empty_body>& request) {
    return Lower(request[http::field::accept_encoding]).find("gzip") != std::string::npos;
}

class THttpConnection : public std::enable_shared_from_this<THttpConnection> {
public:
    TWebRoomState& Room;
    beast::tcp_stream Stream;
    asio::ip::address Peer;
    TCountSlot Slot;
    beast::flat_buffer Buffer;
    std::optional<http::request_parser<http::empty_body>> Parser;
    std::optional<TCountSlot> Waiting;
    int Served = 0;
    bool Head = false;  // the request being answered is a HEAD

    THttpConnection(TWebRoomState& room, tcp::socket socket, const asio::ip::address& peer)
        : Room(room), Stream(std::move(socket)), Peer(peer), Slot(room.Connections, room.ConnectionsFrom, AddressKey(peer)) {}

    void Read() {
        Parser.emplace();
        Parser->header_limit(MaxHeader);
        Waiting.emplace(Room.Waiting, Room.WaitingFrom, AddressKey(Peer));
        Stream.expires_after(HeaderDeadline);
        http::async_read(Stream, Buffer, *Parser, [self = shared_from_this()](TErrorCode ec, std::size_t) {
            self->Waiting.reset();
            if (ec) return self->Close();
            self->Handle(self->Parser->release());
        });
    }

    void Close() {
        TErrorCode ignored;
        Stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        Stream.close();
    }

    template <class Body>
    void Send(std::shared_ptr<http::response<Body>> response) {
        response->set(http::field::server, "vesk");
        response->set("X-Content-Type-Options", "nosniff");
        response->set("Referrer-Policy", "no-referrer");
        response->prepare_payload();
        // HEAD gets the same header, Content-Length included, and no body.
        if (Head) return Write(std::make_shared<http::response<http::empty_body>>(response->base()));
        Write(std::move(response));
    }

    template <class Body>
    void Write(std::shared_ptr<http::response<Body>> response) {
        Stream.expires_after(ResponseTimeout);
        http::async_write(Stream, *response, [self = shared_from_this(), response](TErrorCode ec, std::size_t) {
            if (ec || response->need_eof() || ++self->Served >= MaxRequestsPerConnection) return self->Close();
            self->Read();
        });
    }

    void SendText(const http::request<http::empty_body>& request, http::status status, std::string body,
                  const char* type = "text/plain; charset=utf-8") {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::content_type, type);
        response->set(http::field::cache_control, "no-store");
        response->keep_alive(request.keep_alive());
        response->body() = std::move(body);
        if (status == http::status::service_unavailable)
            response->set(http::field::retry_after, std::to_string(FullRetrySeconds));
        if (status == http::status::method_not_allowed) response->set(http::field::allow, "GET, HEAD");
        Send(response);
    }

    // Built-in bytes. With a tag, a browser that already holds them gets
    // 304 and no body.
    void SendResource(const http::request<http::empty_body>& request, const TResource& resource,
                      std::string_view type, bool gzip, const char* cache, const std::string& tag = {},
                      bool page = false) {
        const bool fresh = !tag.empty() && TagMatches(View(request[http::field::if_none_match]), tag);
        auto response = std::make_shared<http::response<http::span_body<const char>>>(
            fresh ? http::status::not_modified : http::status::ok, request.version());
        if (!tag.empty()) response->set(http::field::etag, tag);
        response->set(http::field::cache_control, cache);
        response->set(http::field::vary, "Accept-Encoding");
        if (page) {
            response->set("Content-Security-Policy", PagePolicy);
            response->set("X-Frame-Options", "DENY");
        }
        response->keep_alive(request.keep_alive());
        if (fresh) return Send(response);
        response->set(http::field::content_type, beast::string_view(type.data(), type.size()));
        if (gzip) response->set(http::field::content_encoding, "gzip");
        response->body() = {resource.Bytes, resource.Size};
        Send(response);
    }

    bool SendAsset(const http::request<http::empty_body>& request, std::string_view target, const TReader& reader) {
        if (target == "/index.html") target = "/";
        for (const TWebAsset& asset : PageAssets()) {
            if (asset.Address != target) continue;
            const bool page = target == "/";
            if (page && Room.SessionsFull(reader.Key)) {
                SendText(request, http::status::service_unavailable, FullPage, "text/html; charset=utf-8");
                return true;
            }
            const bool gzip = AcceptsGzip(request);
            // The page is asked again on every visit; what it loads has its
            // hash in its address and never changes under it.
            SendResource(request, gzip ? *asset.Gzip : *asset.Plain, asset.Type, gzip,
                         page ? "no-cache" : "public, max-age=31536000, immutable", asset.Tag, page);
            return true;
        }
        return false;
    }

    void Handle(http::request<http::empty_body> request) {
        Head = request.method() == http::verb::head;
        if (!HostAllowed(View(request[http::field::host]), Room.Options.Hosts))
            return SendText(request, http::status::misdirected_request,
                            "this room does not answer to that host name (see --web-host)\n");
        TReader reader = ReaderOf(Room, Peer, request);
        std::string_view target = View(request.target());
        target = target.substr(0, target.find('?'));
        if (beast::websocket::is_upgrade(request)) {
            if (target != "/ws") return SendText(request, http::status::not_found, "not found\n");
            if (!OriginAllowed(Room, request))
                return SendText(request, http::status::forbidden, "this page may not open a session here\n");
            return StartWebSession(Room, std::move(Stream), std::move(request), std::move(reader));
        }
        if (request.method() != http::verb::get && !Head)
            return SendText(request, http::status::method_not_allowed, "only GET and HEAD\n");
        if (SendAsset(request, target, reader)) return;
        if (const int track = TrackOfTarget(target, Room.Tracks.size()); track > 0) {
            const TResource* module = Room.Tracks[static_cast<std::size_t>(track - 1)];
            if (module != nullptr)
                return SendResource(request, *module, "application/octet-stream", false, "public, max-age=3600");
        }
        SendText(request, http::status::not_found, "not found\n");
    }
};

class TListener : public std::enable_shared_from_this<TListener> {
public:
    TWebRoomState& Room;
    tcp::acceptor Acceptor;
    asio::steady_timer Retry;

    TListener(TWebRoomState& room, tcp::acceptor acceptor)
        : Room(room), Acceptor(std::move(acceptor)), Retry(room.Io) {}

    void Accept() {
        Acceptor.async_accept([self = shared_from_this()](TErrorCode ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors, most likely: take a breath, then go on.
                self->Retry.expires_after(AcceptRetry);
                self->Retry.async_wait([self](TErrorCode) { self->Accept(); });
                return;
            }
            self->Admit(std::move(socket));
            self->Accept();
        });
    }

    void Admit(tcp::socket socket) {
        TErrorCode ec;
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        if (ec) return;
        const std::string key = AddressKey(peer.address());
        const auto countFrom = [&key](const std::map<std::string, int>& counts) {
            const auto from = counts.find(key);
            return from == counts.end() ? 0 : from->second;
        };
        const bool proxied = IsProxy(Room, peer.address());
        if (Room.Connections >= MaxHttpConnections ||
            (!proxied && (countFrom(Room.ConnectionsFrom) >= MaxHttpPerAddress ||
                          countFrom(Room.WaitingFrom) >= MaxWaitingPerAddress)))
            return;  // the socket closes as it goes
        std::make_shared<THttpConnection>(Room, std::move(socket), peer.address())->Read();
    }
};

}  // namespace

int WebRoomMain(int argc, char** argv, std::vector<const TResource*> tracks,
                const std::vector<std::string>& issueSwitches) {
    // The room is a server: the terminal it was started from stays as it was.
    TermGuardRestore();
    std::string error;
    const std::optional<TWebOptions> options = ParseWebOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "vesk: %s\n", error.c_str());
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    RaiseFileLimit();
    TWebRoomState room;
    room.Options = *options;
    room.Tracks = std::move(tracks);
    room.SessionSwitches.insert(room.SessionSwitches.end(), issueSwitches.begin(), issueSwitches.end());
    const std::string program = argv[0];
    room.ProgramName = program.substr(program.rfind('/') + 1);
    room.SessionBase = SessionBase();
    room.Identity = ProcessIdentity(getpid());
    if (const int stale = RemoveStaleSessionDirs(room.SessionBase); stale > 0)
        std::fprintf(stderr, "vesk: removed %d session director%s left by a room that is gone\n", stale,
                     stale == 1 ? "y" : "ies");
    std::optional<tcp::acceptor> acceptor = Listen(room.Io, room.Options.Address, room.Options.Port, error);
    if (!acceptor) {
        std::fprintf(stderr, "vesk: cannot listen on %s port %u: %s\n", room.Options.Address.c_str(), room.Options.Port,
                     error.c_str());
        return 1;
    }
    std::printf("vesk: reading room at http://%s/\n", ListenPlace(*acceptor).c_str());
    std::fflush(stdout);
    auto listener = std::make_shared<TListener>(room, std::move(*acceptor));
    listener->Accept();
    asio::signal_set stop(room.Io, SIGINT, SIGTERM, SIGHUP);
    stop.async_wait([&room, listener](TErrorCode, int) {
        TErrorCode ignored;
        listener->Acceptor.close(ignored);
        EndAllWebSessions(room);
        room.Io.stop();
    });
    room.Io.run();
    return 0;
}
