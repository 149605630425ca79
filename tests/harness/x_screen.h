// Real terminal emulators under a virtual X server: a private Xvfb display,
// an emulator started on it at 80 x 25 running a script, keys sent with
// xdotool, screenshots taken with ImageMagick's import, and the cell grid
// and colour palette of the emulator measured from a calibration picture
// the script draws first. Tests then compare the colour at each cell with
// the colour the program's model gives it.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
