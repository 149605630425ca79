/*
 * Runs the telnet side of a caller's link on top of libtelnet, with no socket of its own. Receive
 * feeds the caller's bytes to libtelnet, which calls back through OnEvent into Handle; typed bytes
 * collect in Keys, and whatever must go to the caller, negotiation or session output, collects in
 * Out. TTelnetCall empties both after its calls. Handle also records window size, terminal type
 * and language, and CallerTerminal turns the type into the session's terminal and encoding.
 */
#include "serve/telnet_link.h"

#include <libtelnet.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// What the room offers and takes: binary both ways, suppress-go-ahead both
// ways, its own echo (it echoes nothing: the session draws every key's
// effect), the window size, the terminal type and the environment.
// libtelnet refuses every option not in the table.
constexpr telnet_telopt_t Options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {TELNET_TELOPT_NEW_ENVIRON, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

constexpr std::array<std::pair<unsigned char, unsigned char>, 8> Opening = {{
    {TELNET_WILL, TELNET_TELOPT_ECHO},
    {TELNET_WILL, TELNET_TELOPT_SGA},
    {TELNET_DO, TELNET_TELOPT_SGA},
    {TELNET_WILL, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_BINARY},
    {TELNET_DO, TELNET_TELOPT_NAWS},
    {TELNET_DO, TELNET_TELOPT_TTYPE},
    {TELNET_DO, TELNET_TELOPT_NEW_ENVIRON},
}};

constexpr int MinCols = 20, MaxCols = 400, MinRows = 5, MaxRows = 200;
constexpr std::size_t MaxNameLength = 40;
constexpr std::size_t MaxLangLength = 64;

// A name made of letters, digits and extra, of a sane length; empty otherwise.
std::string PlainName(std::string_view text, std::string_view extra, std::size_t maxLength, bool lower) {
    // A name that doesn't fit is refused whole, not trimmed, so a caller's text reaches the
    // session's environment plain or not at all.
    if (text.empty() || text.size() > maxLength) return {};
    std::string out;
    for (const char c : text) {
        // isalnum and tolower are undefined for negative values, which a plain char above 127 can
        // be.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && extra.find(c) == std::string_view::npos) return {};
        out.push_back(lower ? static_cast<char>(std::tolower(u)) : c);
    }
    return out;
}

}  // namespace

TTelnetLink::TTelnetLink(bool open) {
    // libtelnet keeps this pointer for its callbacks, so the link must stay at one address while
    // Telnet lives.
    Telnet = telnet_init(Options, OnEvent, 0, this);
    if (!open) {
        // The board has negotiated already: no questions, 8-bit data.
        TypeSettled = SizeSettled = EnvSettled = true;
        BinaryOut = true;
        return;
    }
    // Each question comes back at once as a send event and waits in Out until TTelnetCall::Start
    // picks it up with an empty Send.
    for (const auto& [command, option] : Opening) telnet_negotiate(Telnet, command, option);
}

TTelnetLink::~TTelnetLink() { telnet_free(Telnet); }

void TTelnetLink::Receive(std::string_view bytes) {
    if (Broken) return;
    // Counts calls that hold an IAC byte, not commands; TTelnetCall compares the count to tell a
    // telnet client from a raw one and to time its last answer.
    if (bytes.find('\xff') != std::string_view::npos) ++TelnetSeen;
    telnet_recv(Telnet, bytes.data(), bytes.size());
}

void TTelnetLink::Send(std::string_view bytes) {
    if (BinaryOut) return telnet_send(Telnet, bytes.data(), bytes.size());
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text.push_back(bytes[i]);
        // Outside binary mode a bare CR must be followed by NUL: "a\rb" goes out as a, CR, NUL, b,
        // while "\r\n" stays as it is. A CR ending bytes counts as bare, since the next call's
        // first byte is unknown here.
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) text.push_back('\0');
    }
    telnet_send(Telnet, text.data(), text.size());
}

void TTelnetLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TTelnetLink*>(self)->Handle(*event);
}

// Enter comes as CR NUL, CR LF or CR alone: the session gets one CR.
void TTelnetLink::Data(std::string_view bytes) {
    if (Broken) return;
    for (const char c : bytes) {
        // AfterCr is a member so that a CR ending one read and the LF opening the next still make
        // one Enter.
        const bool afterCr = AfterCr;
        AfterCr = c == '\r';
        if (afterCr && (c == '\0' || c == '\n')) continue;
        Keys.push_back(c);
    }
}

void TTelnetLink::Handle(const telnet_event_t& event) {
    switch (event.type) {
    case TELNET_EV_DATA: Data({event.data.buffer, event.data.size}); break;
    case TELNET_EV_SEND: Out.append(event.data.buffer, event.data.size); break;
    case TELNET_EV_WILL:
        if (event.neg.telopt == TELNET_TELOPT_NAWS) SizeOwed = true;
        if (event.neg.telopt == TELNET_TELOPT_TTYPE) {
            TypeOwed = true;
            // A client that agrees to tell its type still waits to be asked for it.
            telnet_ttype_send(Telnet);
        }
        if (event.neg.telopt == TELNET_TELOPT_NEW_ENVIRON) {
            EnvOwed = true;
            // SEND VAR "LANG", written whole: libtelnet 0.21's NEW-ENVIRON
            // helpers leave out the SEND.
            static constexpr char AskLang[] = {TELNET_ENVIRON_SEND, TELNET_ENVIRON_VAR, 'L', 'A', 'N', 'G'};
            telnet_subnegotiation(Telnet, TELNET_TELOPT_NEW_ENVIRON, AskLang, sizeof AskLang);
        }
        break;
    case TELNET_EV_WONT:
        if (event.neg.telopt == TELNET_TELOPT_TTYPE) TypeSettled = true;
        if (event.neg.telopt == TELNET_TELOPT_NAWS) SizeSettled = true;
        if (event.neg.telopt == TELNET_TELOPT_NEW_ENVIRON) EnvSettled = true;
        break;
    case TELNET_EV_DO:
        // Until the caller agrees to binary, Send pads each bare CR.
        if (event.neg.telopt == TELNET_TELOPT_BINARY) BinaryOut = true;
        break;
    case TELNET_EV_DONT:
        if (event.neg.telopt == TELNET_TELOPT_BINARY) BinaryOut = false;
        break;
    case TELNET_EV_SUBNEGOTIATION:
        if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
            const auto* b = reinterpret_cast<const unsigned char*>(event.sub.buffer);
            // Both sides come high byte first: 2, 88, 0, 3 reads as 600 by 3 and is clamped to 400
            // by 5.
            const int cols = b[0] << 8 | b[1];
            const int rows = b[2] << 8 | b[3];
            // Zero means the client does not know that side.
            if (cols > 0 && rows > 0)
                Size = TWindowSize{std::clamp(cols, MinCols, MaxCols), std::clamp(rows, MinRows, MaxRows)};
            SizeSettled = true;
        }
        break;
    case TELNET_EV_TTYPE:
        // The first answer stands. A name PlainName refuses leaves TermType empty but still
        // settles the question.
        if (event.ttype.cmd == TELNET_TTYPE_IS && !TypeSettled) {
            TermType = PlainName(event.ttype.name != nullptr ? event.ttype.name : "", "._+-", MaxNameLength, true);
            TypeSettled = true;
        }
        break;
    case TELNET_EV_ENVIRON:
        if (event.environ.cmd == TELNET_ENVIRON_IS || event.environ.cmd == TELNET_ENVIRON_INFO) {
            for (std::size_t i = 0; i < event.environ.size; ++i) {
                const telnet_environ_t& v = event.environ.values[i];
                if (v.type == TELNET_ENVIRON_VAR && v.var != nullptr && std::string_view(v.var) == "LANG")
                    Lang = PlainName(v.value != nullptr ? v.value : "", "._@-", MaxLangLength, false);
            }
            // Settled even when the answer holds no LANG; Launch then sets none.
            EnvSettled = true;
        }
        break;
    case TELNET_EV_WARNING:
        // libtelnet 0.21 reports the full buffer with code 0; its message is
        // what tells it apart.
        if (event.error.errcode == TELNET_EOVERFLOW ||
            std::string_view(event.error.msg).starts_with("subnegotiation buffer size limit"))
            Broken = true;
        break;
    case TELNET_EV_ERROR: Broken = true; break;
    default: break;
    }
}

TCallerTerminal CallerTerminal(const std::string& termType, bool (*hasEntry)(const std::string&)) {
    static constexpr std::string_view BbsNames[] = {"ansi",     "ansi-bbs",  "ansi.sys", "pcansi",  "syncterm",
                                                    "netrunner", "mtelnet", "magiterm", "etherterm", "qodem"};
    const bool bbs = std::find(std::begin(BbsNames), std::end(BbsNames), termType) != std::end(BbsNames);
    // hasEntry is asked last, so "ansi" gets cp437 even where terminfo knows it. The comparison is
    // exact and relies on the lower case made by PlainName.
    if (termType.empty() || bbs || !hasEntry(termType)) return {"ansi-bbs", true};
    return {termType, false};
}
