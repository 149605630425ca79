// One caller's telnet connection as bytes, taken apart by libtelnet: what
// the caller sends becomes keys for the session, window sizes, the terminal
// type and LANG; what the session writes goes out with every IAC doubled.
// No I/O here: the call feeds it what came and sends what it gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

struct TWindowSize {
    int Cols = 80;
    int Rows = 25;
    bool operator==(const TWindowSize&) const = default;
};

class TTelnetLink {
public:
    // Keys for the session, gathered since the caller last took them.
    std::string Keys;
    // Bytes for the caller, gathered since the caller last took them.
    std::string Out;
    // The window as NAWS last gave it (clamped to sizes the program takes).
    std::optional<TWindowSize> Size;
    // The first terminal type the caller named, lower case; empty when it
    // named none or one that is no plain terminal name.
    std::string TermType;
    // LANG from NEW-ENVIRON when it is a plain locale name.
    std::string Lang;
    // Each question the room asked has been answered. libtelnet reports a
    // refusal of a question (WONT after our DO) by no event at all, so the
    // call also starts once the caller has gone quiet with no answer owed.
    bool TypeSettled = false;
    bool SizeSettled = false;
    bool EnvSettled = false;
    // The caller agreed to an option whose value is still to come.
    bool TypeOwed = false;
    bool SizeOwed = false;
    bool EnvOwed = false;
    // Telnet commands seen so far (any IAC byte counts): a raw client
    // sends none.
    unsigned TelnetSeen = 0;
    // The caller takes 8-bit data from us (DO BINARY); until then a CR that
    // goes out is followed by NUL, as the network terminal wants.
    bool BinaryOut = false;
    // The caller broke the protocol beyond repair (a subnegotiation too
    // long for the library's buffer): the call should end.
    bool Broken = false;

    // open: the room opens the negotiation (a door's link was negotiated by
    // the board, which handed it over).
    explicit TTelnetLink(bool open);
    ~TTelnetLink();
    TTelnetLink(const TTelnetLink&) = delete;
    TTelnetLink& operator=(const TTelnetLink&) = delete;

    void Receive(std::string_view bytes);
    void Send(std::string_view bytes);

    // Every question has its answer.
    bool Settled() const { return TypeSettled && SizeSettled && EnvSettled; }
    // An agreed option's value is still on its way.
    bool Owed() const { return (TypeOwed && !TypeSettled) || (SizeOwed && !SizeSettled) || (EnvOwed && !EnvSettled); }

private:
    telnet_t* Telnet = nullptr;
    bool AfterCr = false;

    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void Handle(const telnet_event_t& event);
    void Data(std::string_view bytes);
};

// How the session shows itself to the caller's terminal.
struct TCallerTerminal {
    std::string Term;    // TERM for the session
    bool Cp437 = false;  // code page 437 bytes, without asking the terminal
};

// ANSI, ANSI-BBS and the BBS clients' names, names without a terminfo entry
// and no name at all (a raw client): the plain ANSI set in code page 437.
// Other names (xterm-like ones) get their terminfo entry and the encoding
// probe. hasEntry tells whether the database knows a name.
TCallerTerminal CallerTerminal(const std::string& termType, bool (*hasEntry)(const std::string&));
