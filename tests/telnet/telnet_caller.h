// A caller of the telnet room without a telnet program, for the room's
// tests and benchmark: a socket, the client's side of the telnet protocol
// (libtelnet) answering the room's questions as scripted, and a terminal
// emulator (libvterm) that what the room sends is fed into.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct telnet_t;
union telnet_event_t;

struct TCallerScript {
    bool Negotiate = true;  // false: a raw TCP client that answers nothing
    std::string TermType = "xterm-256color";
    std::string Lang;  // sent through NEW-ENVIRON when not empty
    int Cols = 80;
    int Rows = 25;
    bool Utf8 = true;  // how the emulator decodes bytes 128-255 (else code page 437)
};

class TTelnetCaller {
public:
    TCallerScript Script;
    int Fd = -1;
    bool Closed = false;   // the room closed the connection
    std::string Data;      // every data byte the room sent (telnet taken out)
    std::string Commands;  // every telnet command byte sequence, as sent

    explicit TTelnetCaller(TCallerScript script = {});
    ~TTelnetCaller();
    TTelnetCaller(const TTelnetCaller&) = delete;
    TTelnetCaller& operator=(const TTelnetCaller&) = delete;

    bool Connect(int port);
    // Takes a connected socket of its own (a board's end of a door's link).
    void Adopt(int fd) { Fd = fd; }
    // Reads what arrives within timeoutMs and feeds it on; false once closed.
    bool Pump(int timeoutMs);
    template <class Pred>
    bool WaitUntil(Pred pred, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (pred(*this)) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (!Pump(static_cast<int>(left.count())) && !pred(*this)) return false;
        }
    }
    bool WaitForText(std::string_view utf8, int timeoutMs);
    bool WaitClosed(int timeoutMs);
    bool AtMainMenu() const;

    std::string RowText(int row) const;  // UTF-8, trailing blanks removed
    std::string ScreenText() const;
    // Keys, IAC doubled.
    void Send(std::string_view keys);
    // Bytes as they are, telnet or not.
    void SendRaw(std::string_view bytes);
    // The window changes: the emulator's size, and NAWS to the room.
    void Resize(int cols, int rows);
    // Drops the connection at once (a reset, no goodbye).
    void Drop();

private:
    telnet_t* Telnet = nullptr;
    VTerm* Term = nullptr;
    VTermScreen* Screen = nullptr;
    static void OnEvent(telnet_t*, telnet_event_t* event, void* self);
    void Handle(const telnet_event_t& event);
    void Feed(std::string_view bytes);
    void SendSize();
};
