/*
 * Plays the client end of a telnet call over a blocking IPv4 socket. Pump reads the bytes and
 * hands them to libtelnet, or straight to Feed when the script does not negotiate; Feed keeps them
 * in Data and draws them on the libvterm screen. libtelnet calls back through OnEvent into Handle,
 * which answers the room's questions from Script and passes outgoing bytes to SendRaw. Nothing is
 * read outside Pump, so the screen, Data, Commands and a close by the room move on only while a
 * test waits. Connect or Adopt has to come before Pump.
 */
#include "tests/telnet/telnet_caller.h"

#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vterm.h>

#include <cctype>

#include "term/cp437.h"

namespace {

// A client as netkit telnet and the BBS clients are: it takes binary,
// suppress-go-ahead and the server's echo, and tells its window, type and
// environment when asked.
constexpr telnet_telopt_t ClientOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_NEW_ENVIRON, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// Writes one to three bytes, which covers code points up to U+FFFF. U+2580, the upper half block,
// takes the last branch and gives E2 96 80.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

TTelnetCaller::TTelnetCaller(TCallerScript script) : Script(std::move(script)) {
    Term = vterm_new(Script.Rows, Script.Cols);
    vterm_set_utf8(Term, 1);
    Screen = vterm_obtain_screen(Term);
    vterm_screen_reset(Screen, 1);
    // Telnet stays null for a raw client, and that null is what Pump, Send and Resize test to go
    // round the protocol. libtelnet keeps this pointer for its callbacks, so the object must stay
    // where it is.
    if (Script.Negotiate) Telnet = telnet_init(ClientOptions, OnEvent, 0, this);
}

TTelnetCaller::~TTelnetCaller() {
    if (Fd >= 0) close(Fd);
    if (Telnet != nullptr) telnet_free(Telnet);
    // The screen belongs to the terminal and is freed with it.
    vterm_free(Term);
}

bool TTelnetCaller::Connect(int port) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
    const int one = 1;
    setsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

bool TTelnetCaller::Pump(int timeoutMs) {
    if (Closed || Fd < 0) return false;
    pollfd p{Fd, POLLIN, 0};
    // A wait that runs out is not a close: it returns true, and WaitUntil decides by its own
    // deadline whether to go on.
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[65536];
    const ssize_t n = read(Fd, buf, sizeof buf);
    // An orderly end (0) and a reset (negative) both count as the room having closed the call.
    if (n <= 0) {
        Closed = true;
        return false;
    }
    if (Telnet != nullptr)
        telnet_recv(Telnet, buf, static_cast<std::size_t>(n));
    else
        Feed({buf, static_cast<std::size_t>(n)});
    return true;
}

void TTelnetCaller::Feed(std::string_view bytes) {
    Data.append(bytes);
    // The emulator always decodes UTF-8, so code page 437 bytes are translated first: 0xDF goes in
    // as the three bytes of U+2580.
    if (Script.Utf8) return static_cast<void>(vterm_input_write(Term, bytes.data(), bytes.size()));
    std::string utf8;
    for (const char c : bytes) AppendUtf8(utf8, Cp437ToUnicode(static_cast<unsigned char>(c)));
    vterm_input_write(Term, utf8.data(), utf8.size());
}

void TTelnetCaller::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TTelnetCaller*>(self)->Handle(*event);
}

void TTelnetCaller::Handle(const telnet_event_t& event) {
    switch (event.type) {
    case TELNET_EV_DATA: Feed({event.data.buffer, event.data.size}); break;
    case TELNET_EV_SEND: SendRaw({event.data.buffer, event.data.size}); break;
    case TELNET_EV_DO:
        // libtelnet has already answered WILL from ClientOptions when this event comes, so the
        // size follows the agreement as the protocol wants.
        if (event.neg.telopt == TELNET_TELOPT_NAWS) SendSize();
        break;
    case TELNET_EV_TTYPE:
        if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(Telnet, Script.TermType.c_str());
        break;
    case TELNET_EV_ENVIRON:
        if (event.environ.cmd == TELNET_ENVIRON_SEND) {
            // With no Lang the answer is a bare IS, so the room's question is still answered.
            std::string is = {TELNET_ENVIRON_IS};
            if (!Script.Lang.empty()) is += std::string{TELNET_ENVIRON_VAR} + "LANG" + char{TELNET_ENVIRON_VALUE} + Script.Lang;
            telnet_subnegotiation(Telnet, TELNET_TELOPT_NEW_ENVIRON, is.data(), is.size());
        }
        break;
    default: break;
    }
    // Adds the libtelnet event's type, one byte per event; a non-empty Commands therefore shows
    // that the room has begun to negotiate.
    if (event.type != TELNET_EV_DATA && event.type != TELNET_EV_SEND) Commands += static_cast<char>(event.type);
}

void TTelnetCaller::SendSize() {
    // Width, then height, each as two bytes with the high one first: 100x30 goes out as 0, 100, 0,
    // 30.
    const unsigned char size[4] = {static_cast<unsigned char>(Script.Cols >> 8), static_cast<unsigned char>(Script.Cols),
                                   static_cast<unsigned char>(Script.Rows >> 8),
                                   static_cast<unsigned char>(Script.Rows)};
    telnet_subnegotiation(Telnet, TELNET_TELOPT_NAWS, reinterpret_cast<const char*>(size), sizeof size);
}

bool TTelnetCaller::WaitForText(std::string_view utf8, int timeoutMs) {
    return WaitUntil([&](const TTelnetCaller& c) { return c.ScreenText().find(utf8) != std::string::npos; },
                     timeoutMs);
}

bool TTelnetCaller::WaitClosed(int timeoutMs) {
    return WaitUntil([](const TTelnetCaller& c) { return c.Closed; }, timeoutMs);
}

bool TTelnetCaller::AtMainMenu() const {
    std::string screen = ScreenText();
    // The menu's idle wave lifts one letter at a time.
    for (char& ch : screen) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return screen.find("e d i t o r i a l") != std::string::npos && screen.find("e x i t") != std::string::npos;
}

std::string TTelnetCaller::RowText(int row) const {
    std::string out;
    for (int col = 0; col < Script.Cols; ++col) {
        VTermScreenCell cell{};
        // Rows count from 1 here and from 0 in libvterm.
        vterm_screen_get_cell(Screen, VTermPos{row - 1, col}, &cell);
        // A cell never written holds 0 and is read as a blank, which keeps the columns in place.
        AppendUtf8(out, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    }
    const auto last = out.find_last_not_of(' ');
    out.erase(last == std::string::npos ? 0 : last + 1);
    return out;
}

std::string TTelnetCaller::ScreenText() const {
    std::string out;
    for (int row = 1; row <= Script.Rows; ++row) out += RowText(row) + "\n";
    return out;
}

void TTelnetCaller::Send(std::string_view keys) {
    if (Telnet != nullptr)
        telnet_send(Telnet, keys.data(), keys.size());
    else
        SendRaw(keys);
}

void TTelnetCaller::SendRaw(std::string_view bytes) {
    while (!bytes.empty() && Fd >= 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
        // end the whole test program.
        const ssize_t n = send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        // send may take only part of the bytes, so the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void TTelnetCaller::Resize(int cols, int rows) {
    // Script changes first because SendSize and RowText take the size from it.
    Script.Cols = cols;
    Script.Rows = rows;
    vterm_set_size(Term, rows, cols);
    if (Telnet != nullptr) SendSize();
}

void TTelnetCaller::Drop() {
    // Lingering for zero seconds makes close send a reset and throw away unsent data.
    linger now{1, 0};
    setsockopt(Fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close(Fd);
    // Keeps the destructor from closing the same number again and stops SendRaw.
    Fd = -1;
    Closed = true;
}
