// End-to-end test driver: runs an executable on a pseudo-terminal, feeds
// everything it writes into a terminal emulator and lets a test wait for
// screens, read cells and rows, send keys and signals, compare the terminal
// settings before and after, and collect the exit status.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "term/cp437.h"

struct VTerm;
struct VTermScreen;

// How the program's output bytes reach the emulator.
enum class TFeedMode {
    Cp437,  // bytes 128-255 are code page 437 glyphs and are decoded first
    Utf8    // the output is UTF-8 already and goes in unchanged
};

struct TPtyOptions {
    int Cols = 80;
    int Rows = 25;
    TFeedMode Feed = TFeedMode::Cp437;
    // The pty becomes the child's controlling terminal (as in a login
    // session). Without it, closing the master sends no SIGHUP, so the child
    // only notices from its reads that the terminal is gone.
    bool ControllingTty = true;
    // The child's standard input is a stream held by the session instead of
    // the pty; Send writes into it and CloseInput gives the child end of file.
    bool InputPipe = false;
    // The emulator's own colours are black on white, as in a light-themed
    // terminal: a cell drawn in them reads as foreground 0 on background 7,
    // so anything that leans on the terminal's defaults shows.
    bool LightTheme = false;
    // The terminal type the child is told (TERM), unless Env names one: the
    // emulator behaves as xterm does.
    std::string Term = "xterm-256color";
    // Bold shows as the bright colour, as in xterm and the Linux console;
    // false for terminals where bold is only a heavier face (VTE, kitty).
    bool BoldIsBright = true;
    // The emulator keeps an alternate screen as xterm does; without it the
    // program's last picture stays on the one screen after it ends.
    bool AltScreen = true;
    // Extra or replaced environment entries, "NAME=value". Without an
    // LC_ALL entry the child gets LC_ALL=C for a code page 437 feed and
    // LC_ALL=C.UTF-8 for a UTF-8 feed, so its locale matches the terminal.
    std::vector<std::string> Env;
};

// One screen cell as the emulator shows it. Colours are in PC order
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey),
// with bold or a bright index giving the foreground +8.
struct TScreenCell {
    char32_t Glyph = U' ';
    unsigned char Ch = ' ';  // the glyph as a code page 437 byte ('?' if it has none)
    std::uint8_t Fg = 7;
    std::uint8_t Bg = 0;
    bool Bold = false;
    bool Blink = false;
    // The colours as the emulator holds them: an index of 256 (-1 for the
    // default or a colour given as red, green and blue), and the colour in
    // red, green and blue (0xRRGGBB) where it was given so.
    int FgIndex = -1;
    int BgIndex = -1;
    std::uint32_t FgRgb = 0xFFFFFFFF;
    std::uint32_t BgRgb = 0xFFFFFFFF;

    // The PC attribute byte: Fg in bits 0-3, Bg in bits 4-6, blink in bit 7.
    std::uint8_t Attr() const { return static_cast<std::uint8_t>((Fg & 15) | ((Bg & 7) << 4) | (Blink ? 128 : 0)); }
    // The attribute as far as it can be seen: a blank shows its background
    // only, whatever foreground it was written in.
    std::uint8_t SeenAttr() const { return Glyph == U' ' ? static_cast<std::uint8_t>(Attr() & 0xF0) : Attr(); }
};

class TPtySession {
public:
    TPtyOptions Options;
    int Master = -1;
    int InputFd = -1;  // write end of the input pipe, when used
    pid_t Pid = -1;
    int Status = 0;  // wait status once Finished
    bool Finished = false;
    bool MasterGone = false;   // the master reported end of file or EIO
    termios InitialTermios{};  // the pty's settings before the child started
    std::string Log;           // every byte received from the child
    // The child's XDG_CONFIG_HOME unless the test names one: made at Start,
    // removed with the session.
    std::string ConfigDir;

    explicit TPtySession(TPtyOptions options = {});
    ~TPtySession();
    TPtySession(const TPtySession&) = delete;
    TPtySession& operator=(const TPtySession&) = delete;

    // Starts path with args (argv[1]...) on a fresh pty. False if the pty
    // could not be made or the fork failed; an exec failure shows as exit 127.
    bool Start(const std::string& path, const std::vector<std::string>& args = {});

    // Reads whatever arrives within timeoutMs (0: only what is there now)
    // and feeds it to the emulator. False once the master is gone.
    bool Pump(int timeoutMs);

    // Pumps output until pred(*this) holds or timeoutMs passes; the
    // condition is checked after every read, never by sleeping.
    template <class Pred>
    bool WaitUntil(Pred pred, int timeoutMs = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (pred(*this)) return true;
            const int left = MsUntil(deadline);
            if (left <= 0) return pred(*this);
            if (!Pump(left) && !pred(*this)) return false;
        }
    }
    bool WaitForText(std::string_view utf8, int timeoutMs = 5000);
    bool WaitForRow(int row, std::string_view utf8, int timeoutMs = 5000);

    // The screen, 1-based columns and rows.
    TScreenCell Cell(int col, int row) const;
    std::string RowText(int row) const;   // UTF-8, trailing blanks removed
    std::string RowBytes(int row) const;  // code page 437 bytes, all columns
    std::string ScreenText() const;       // RowText of every row, each ended by "\n"
    int CursorCol() const;
    int CursorRow() const;

    // The window takes a new size, as when the reader drags its corner: the
    // pty's size changes (the kernel signals the child) and so does the
    // emulator's.
    bool Resize(int cols, int rows);

    // Input to the child.
    bool Send(std::string_view bytes);
    void CloseInput();   // end of file on the input pipe
    void CloseMaster();  // the terminal goes away

    // The pty slave's settings as seen through the master.
    bool ReadTermios(termios& out) const;
    bool Raw() const;  // the slave is in raw mode right now

    bool Signal(int sig) const;
    // Waits for the child to end while still taking its output, then reads
    // what remains. False on timeout.
    bool WaitExit(int timeoutMs = 5000);
    bool ExitedWith(int code) const;
    bool KilledBy(int sig) const;
    std::string DescribeStatus() const;

private:
    VTerm* Term = nullptr;
    VTermScreen* Scr = nullptr;
    int PidFd = -1;

    void Feed(const unsigned char* data, std::size_t len);
    void AnswerTerminalQueries();
    bool Reap(bool block);
    static int MsUntil(std::chrono::steady_clock::time_point deadline);
};

// Byte sequences of the keys as a Linux console sends them.
namespace Keys {
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Escape = "\x1b";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Right = "\x1b[C";
inline constexpr std::string_view Left = "\x1b[D";
inline constexpr std::string_view Home = "\x1b[1~";
inline constexpr std::string_view Insert = "\x1b[2~";
inline constexpr std::string_view Delete = "\x1b[3~";
inline constexpr std::string_view End = "\x1b[4~";
inline constexpr std::string_view PageUp = "\x1b[5~";
inline constexpr std::string_view PageDown = "\x1b[6~";
inline constexpr std::string_view F1 = "\x1b[[A";
inline constexpr std::string_view F2 = "\x1b[[B";
inline constexpr std::string_view F3 = "\x1b[[C";
inline constexpr std::string_view F4 = "\x1b[[D";
inline constexpr std::string_view F5 = "\x1b[[E";
inline constexpr std::string_view F6 = "\x1b[17~";
inline constexpr std::string_view F7 = "\x1b[18~";
inline constexpr std::string_view F8 = "\x1b[19~";
inline constexpr std::string_view F9 = "\x1b[20~";
inline constexpr std::string_view F10 = "\x1b[21~";
}  // namespace Keys

// Code page 437 conversions used by the emulator feed and by tests; the
// table itself, and Cp437ToUnicode, come from the program's own term/cp437.
unsigned char UnicodeToCp437(char32_t u);  // '?' when the glyph has no byte
std::string Cp437ToUtf8(std::string_view bytes);

// Terminal settings helpers.
bool SameTermios(const termios& a, const termios& b);
bool IsRawTermios(const termios& t);
std::string DescribeTermios(const termios& t);
