#include "tests/web/web_client.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// ANSI colour index to PC order.
constexpr int AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int PcColour(const VTermColor& c, int fallback) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return fallback;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return fallback;
    return AnsiToPc[c.indexed.idx & 7] + (c.indexed.idx & 8);
}

void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> UpgradeHeaders(const std::string& origin) {
    std::vector<std::pair<std::string, std::string>> headers = {{"Connection", "Upgrade"},
                                                                {"Upgrade", "websocket"},
                                                                {"Sec-WebSocket-Version", "13"},
                                                                {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
    if (!origin.empty()) headers.emplace_back("Origin", origin);
    return headers;
}

THttpResult HttpGet(int port, const std::string& target, const std::string& method,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
    THttpResult result;
    asio::io_context io;
    beast::tcp_stream stream(io);
    beast::error_code ec;
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return result;
    http::request<http::empty_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& [name, value] : headers) request.set(name, value);
    http::write(stream, request, ec);
    if (ec) return result;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 << 20);
    parser.skip(method == "HEAD");
    http::read(stream, buffer, parser, ec);
    if (ec) return result;
    const auto& response = parser.get();
    result.Status = static_cast<int>(response.result_int());
    result.Body = response.body();
    result.ContentType = std::string(response[http::field::content_type]);
    result.Policy = std::string(response["Content-Security-Policy"]);
    result.Length = std::string(response[http::field::content_length]);
    result.Cache = std::string(response[http::field::cache_control]);
    result.Tag = std::string(response[http::field::etag]);
    return result;
}

TWebReader::TWebReader(asio::io_context& io) : Io(io), Ws(io) {
    Term = vterm_new(25, 80);
    vterm_set_utf8(Term, 1);
    Screen = vterm_obtain_screen(Term);
    vterm_screen_reset(Screen, 1);
}

// A pending read or write holds this object: the link is cut and the read allowed to
// finish before the object goes.
TWebReader::~TWebReader() {
    if (Reading || Writing) {
        beast::error_code ec;
        beast::get_lowest_layer(Ws).socket().close(ec);
        while (Reading || Writing) {
            Io.restart();
            Io.run_one_for(std::chrono::milliseconds(10));
        }
    }
    vterm_free(Term);
}

bool TWebReader::Connect(int port, const std::string& origin, const std::string& forwardedFor) {
    beast::error_code ec;
    beast::get_lowest_layer(Ws).connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
    if (ec) return Error = ec.message(), false;
    std::string protocols;
    for (const std::string& p : Protocols) protocols += (protocols.empty() ? "" : ", ") + p;
    Ws.set_option(
        websocket::stream_base::decorator([origin, forwardedFor, protocols](websocket::request_type& request) {
            if (!origin.empty()) request.set(http::field::origin, origin);
            if (!forwardedFor.empty()) request.set("X-Forwarded-For", forwardedFor);
            if (!protocols.empty()) request.set(http::field::sec_websocket_protocol, protocols);
        }));
    websocket::response_type response;
    Ws.handshake(response, "127.0.0.1:" + std::to_string(port), "/ws", ec);
    HandshakeStatus = static_cast<int>(response.result_int());
    if (ec) return Error = ec.message(), false;
    Open = true;
    Ws.binary(true);
    Read();
    return true;
}

void TWebReader::Read() {
    Reading = true;
    Ws.async_read(Buffer, [this](beast::error_code ec, std::size_t n) {
        Reading = false;
        if (ec) {
            Closed = true;
            Open = false;
            CloseCode = Ws.reason().code;
            CloseReason = std::string(Ws.reason().reason.c_str());
            return;
        }
        if (Ws.got_text()) {
            Texts.push_back(beast::buffers_to_string(Buffer.data()));
        } else {
            const std::string bytes = beast::buffers_to_string(Buffer.data());
            if (AwaitingAnswer) {
                AwaitingAnswer = false;
                AnswerMs.push_back(std::chrono::duration<double, std::milli>(TClock::now() - KeySent).count());
            }
            BinaryBytes += n;
            if (KeepLog) Log += bytes;
            vterm_input_write(Term, bytes.data(), bytes.size());
        }
        Buffer.consume(Buffer.size());
        Read();
    });
}

void TWebReader::Write(bool text, std::string data) {
    if (!Open || Closed) return;
    Outbox.emplace_back(text, std::move(data));
    if (!Writing) WriteNext();
}

void TWebReader::WriteNext() {
    Writing = true;
    Ws.text(Outbox.front().first);
    Ws.async_write(asio::buffer(Outbox.front().second), [this](beast::error_code ec, std::size_t) {
        Writing = false;
        Outbox.pop_front();
        if (ec) Outbox.clear();
        if (!Outbox.empty()) WriteNext();
    });
}

void TWebReader::SendKeys(const std::string& bytes) {
    if (!AwaitingAnswer) KeySent = TClock::now();
    AwaitingAnswer = true;
    Write(false, bytes);
}

void TWebReader::SendText(const std::string& text) { Write(true, text); }

void TWebReader::Close() {
    if (!Open || Closed) return;
    Open = false;
    auto done = std::make_shared<bool>(false);
    RunUntil(
        Io, [this] { return !Writing; }, 2000);
    Ws.async_close(websocket::close_code::normal, [done](beast::error_code) { *done = true; });
    RunUntil(
        Io, [done] { return *done; }, 2000);
}

void TWebReader::Drop() {
    beast::error_code ec;
    beast::get_lowest_layer(Ws).socket().set_option(asio::socket_base::linger(true, 0), ec);
    beast::get_lowest_layer(Ws).socket().close(ec);
    Open = false;
}

std::string TWebReader::RowText(int row) const {
    std::string out;
    for (int col = 0; col < 80; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(Screen, VTermPos{row - 1, col}, &cell);
        AppendUtf8(out, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    }
    const auto last = out.find_last_not_of(' ');
    out.erase(last == std::string::npos ? 0 : last + 1);
    return out;
}

bool TWebReader::ScreenHas(const std::string& utf8) const {
    for (int row = 1; row <= 25; ++row)
        if (RowText(row).find(utf8) != std::string::npos) return true;
    return false;
}

int TWebReader::CellColours(int col, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Screen, VTermPos{row - 1, col - 1}, &cell);
    const int fg = PcColour(cell.fg, 7) | (cell.attrs.bold ? 8 : 0);
    return fg + 16 * PcColour(cell.bg, 0);
}

bool TWebReader::SawText(const std::string& text) const {
    for (const std::string& t : Texts)
        if (t == text) return true;
    return false;
}

bool RunUntil(asio::io_context& io, const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        io.restart();
        io.run_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool AtMainMenu(const TWebReader& reader) {
    return reader.ScreenHas("e d i t o r i a l") && reader.ScreenHas("a r t i c l e s") && reader.ScreenHas("e x i t");
}

TLoadResult RunReaders(asio::io_context& io, std::vector<std::unique_ptr<TWebReader>>& readers, int port, int count,
                       int keyEveryMs, int keysMs, int menuTimeoutMs) {
    TLoadResult result;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<TWebReader>(io));
        if (readers.back()->Connect(port)) ++result.Connected;
    }
    // A reader once seen at the menu is not looked at again: reading 200
    // screens every few milliseconds would starve the readers themselves.
    std::vector<bool> reached(readers.size(), false);
    auto atMenu = [&] {
        int n = 0;
        for (std::size_t i = 0; i < readers.size(); ++i) {
            if (!reached[i] && readers[i]->BinaryBytes > 0) reached[i] = AtMainMenu(*readers[i]);
            n += reached[i] ? 1 : 0;
        }
        return n;
    };
    RunUntil(
        io, [&] { return atMenu() == count; }, menuTimeoutMs);
    result.AtMenu = atMenu();
    result.StartMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const auto keysFrom = std::chrono::steady_clock::now();
    std::vector<int> pressed(readers.size(), 0);
    RunUntil(
        io,
        [&] {
            const double now =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - keysFrom).count();
            for (std::size_t i = 0; i < readers.size(); ++i) {
                const double due = keyEveryMs * (pressed[i] + static_cast<double>(i) / readers.size());
                if (now < due || readers[i]->AwaitingAnswer) continue;
                readers[i]->SendKeys(pressed[i] % 2 == 0 ? "\x1b[B" : "\x1b[A");
                ++pressed[i];
            }
            return now >= keysMs;
        },
        keysMs + 1000);
    // The last keys' answers: a loaded machine may take seconds to send them.
    RunUntil(
        io,
        [&] {
            return std::none_of(readers.begin(), readers.end(),
                                [](const auto& r) { return r->AwaitingAnswer && !r->Closed; });
        },
        15000);
    for (const auto& r : readers) {
        result.Answered += r->AnswerMs.empty() ? 0 : 1;
        result.AnswerMs.insert(result.AnswerMs.end(), r->AnswerMs.begin(), r->AnswerMs.end());
    }
    return result;
}
