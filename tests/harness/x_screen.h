// Real terminal emulators under a virtual X server: a private Xvfb display,
// an emulator started on it at 80 x 25 running a script, keys sent with
// xdotool, screenshots taken with ImageMagick's import, and the cell grid
// and colour palette of the emulator measured from a calibration picture
// the script draws first. Tests then compare the colour at each cell with
// the colour the program's model gives it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <string>
#include <vector>

struct TRgb {
    int R = 0, G = 0, B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// Squared distance between two colours.
int ColourDistance(const TRgb& a, const TRgb& b);

struct TShot {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;  // row by row, three bytes a pixel
    TRgb At(int x, int y) const;
    // Written as a binary PPM picture, to look at when a test fails.
    bool Save(const std::string& path) const;
};

// One Xvfb display of its own; ended with the object.
class TXScreen {
public:
    static constexpr int Width = 1024;
    static constexpr int Height = 768;
    std::string Display;  // ":N"

    TXScreen() = default;
    ~TXScreen();
    TXScreen(const TXScreen&) = delete;
    TXScreen& operator=(const TXScreen&) = delete;

    // False (with Why set) when Xvfb is missing or does not come up.
    bool Start();
    // Starts argv with DISPLAY set and extra environment entries; the
    // process is ended (SIGTERM, then SIGKILL) with the screen.
    pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    // A key (an X keysym name such as "Return", "Down", "x") typed into the
    // window under the pointer, which rests on the emulator.
    bool Key(const std::string& keysym);
    // Several keys in one go, as fast as X delivers them (a reader typing
    // ahead, a paste).
    bool Keys(const std::vector<std::string>& keysyms);
    // Text typed as it stands, in one go.
    bool Type(const std::string& text);
    // The mouse wheel turned notches toward the reader (down) or away (up)
    // over the window under the pointer.
    bool Wheel(bool down, int notches);
    bool Shoot(TShot& shot) const;
    std::string Why;

private:
    pid_t Server = -1;
    std::vector<pid_t> Children;
    bool Run(const std::vector<std::string>& argv) const;
};

// Where the cells of an 80 x 25 emulator window lie and what its colours
// look like, measured from the calibration picture (see CalibrationScript).
struct TCellGrid {
    double Left = 0, Top = 0;  // the top left corner of cell (1, 1)
    double CellWidth = 0, CellHeight = 0;
    TRgb Palette[16];  // PC colour numbers 0-15 as this emulator shows them

    bool Measure(const TShot& shot);
    int X(double col) const;  // pixel of a column position (1-based, fractions within the cell)
    int Y(double row) const;
    // The PC colour a pixel is nearest to.
    int Nearest(const TRgb& c) const;
};

// The shell script an emulator runs: it draws the calibration picture
// (fore colours 0-15 as full blocks in row 1, background colours 0-7 in
// row 2, grey below), waits for Return, clears the screen, writes "shell
// line", runs command, writes "after" and waits until the emulator ends.
std::string CalibrationScript(const std::string& command);

// One emulator kind: its binary and how it is told to open 80 x 25 (cols,
// rows) and run a script.
struct TEmulatorKind {
    const char* Name;
    const char* Binary;
    std::vector<std::string> (*Command)(const std::string& script, int cols, int rows);
    std::vector<std::string> Env;
};

// Whether name is an executable on PATH.
bool OnPath(const std::string& name);

// The emulators readers use, with the software GL kitty and alacritty need
// under Xvfb, and tmux and GNU screen each inside xterm.
const std::vector<TEmulatorKind>& EmulatorKinds();

// One emulator of a kind on an X screen of its own, running command (from
// the calibration script, after Return) with the extra environment; its
// grid measured.
class TEmulatorRun {
public:
    TXScreen X;
    TCellGrid Grid;
    TShot Shot;  // the last screenshot
    std::string Name;
    std::string Why;  // why Start failed: not installed, no X server, did not start

    // dir: a private folder for the script and the emulator's files.
    bool Start(const TEmulatorKind& kind, const std::string& command, const std::string& dir,
               const std::vector<std::string>& env);

    // Shoots until pred (TShot) holds or timeoutMs pass; the last shot stays
    // in Shot and, when it fails, is kept in $VESK_SHOT_DIR if that is set.
    template <class Pred>
    bool ShootUntil(int timeoutMs, Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (X.Shoot(Shot) && pred(Shot)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        KeepShot();
        return false;
    }

private:
    void KeepShot() const;
};
