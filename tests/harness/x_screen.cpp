/*
 * Runs real terminal emulators as child processes on a virtual X display and turns what they show
 * into a measured grid of cells. TEmulatorRun::Start brings up Xvfb, writes the calibration
 * script, launches the emulator on it and takes shots until TCellGrid::Measure accepts one. Spawn
 * is the one way a process is started; Launch records what must live as long as the screen, while
 * Run and Shoot wait for their program to finish. Keys and shots need the display number that
 * TXScreen::Start reads, so Start has to succeed first.
 */
#include "tests/harness/x_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The result points into the buffers of strings, so that vector must outlive it and stay
// unchanged. The null at the end is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Ours with the extra entries added or replaced.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        // The '=' is part of the comparison: for "DISPLAY=:5" the first 8 characters are compared,
        // so an inherited DISPLAY entry is dropped and one whose name merely begins with DISPLAY
        // stays. Each extra entry is expected to have the form NAME=value.
        for (const std::string& x : extra)
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns the child's pid, or -1 when fork fails. A program that cannot be executed still gives a
// pid; it shows later as exit status 127. With outFd below 0 the program's output goes to
// /dev/null.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int outFd) {
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(extraEnv);
    // The argument and environment lists are built before the fork, so the child has little more
    // to do than arrange its descriptors before exec.
    std::vector<char*> a = Pointers(args);
    std::vector<char*> e = Pointers(env);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child leads a process group numbered like its pid. End signals that group with
    // kill(-pid), which reaches the shell and programs an emulator started as long as they stay in
    // it.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    // Other descriptors pass through exec untouched, which is how Xvfb can write to the pipe whose
    // number it gets as an argument.
    dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvpe(a[0], a.data(), e.data());
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // run and flush a second time.
    _exit(127);
}

// Asks the group to end, gives the child about a second (100 waits of 10 ms), then kills the
// group. Either way the child is reaped, so no zombie stays behind.
void End(pid_t pid) {
    // A pid of -1 would turn kill(-pid) into a signal to process 1, and 0 into one to the test's
    // own group.
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// An unset variable and an empty one both come out as "", which KeepShot takes as no folder.
std::string ShotDir() {
    const char* dir = std::getenv("VESK_SHOT_DIR");
    return dir != nullptr ? dir : "";
}

}  // namespace

// The root is left out because callers only compare. A difference of 10 in each channel gives 300,
// the limit Measure uses for the same grey.
int ColourDistance(const TRgb& a, const TRgb& b) {
    return (a.R - b.R) * (a.R - b.R) + (a.G - b.G) * (a.G - b.G) + (a.B - b.B) * (a.B - b.B);
}

// A point outside the shot gives a colour no pixel can have: it is 3000000 away from black, while
// black and white are 195075 apart, so it fails the colour limits in Measure.
TRgb TShot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return TRgb{-1000, -1000, -1000};
    // Widened before multiplying, so the index is computed in size_t. In a shot 1024 wide, x = 2
    // and y = 1 give (1024 + 2) * 3 = 3078. Rgb must hold the full picture, which Shoot's result
    // tells.
    const std::size_t i = (static_cast<std::size_t>(y) * Width + x) * 3;
    return TRgb{Rgb[i], Rgb[i + 1], Rgb[i + 2]};
}

bool TShot::Save(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", Width, Height);
    const bool ok = std::fwrite(Rgb.data(), 1, Rgb.size(), f) == Rgb.size();
    // fclose comes first so the file is closed even after a short write. Its result counts because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

// The emulators go before the server they are connected to. A server that was never started is
// still -1, which End ignores.
TXScreen::~TXScreen() {
    for (const pid_t pid : Children) End(pid);
    End(Server);
}

bool TXScreen::Start() {
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import")) {
        Why = "Xvfb, xdotool or ImageMagick's import is not installed";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    // -displayfd: the server takes a free display number and writes it.
    Server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                    std::to_string(Width) + "x" + std::to_string(Height) + "x24", "-nolisten", "tcp"},
                   {}, -1);
    // With the parent's copy of the write end closed, read returns 0 if Xvfb exits without
    // writing, instead of waiting out the timeout.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char buf[16];
    // The number may arrive in pieces, so reading goes on to the line feed. The 10 seconds apply
    // to each wait, not to the whole loop.
    while (poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n')) number.pop_back();
    if (number.empty()) {
        Why = "Xvfb did not start";
        return false;
    }
    // "99\n" from the pipe has lost its line feed above and becomes ":99".
    Display = ":" + number;
    return true;
}

// A positive result means that the fork worked, not that the program could be executed. The pid is
// kept in Children for the destructor, so the caller does not wait for it.
pid_t TXScreen::Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    std::vector<std::string> all = env;
    all.push_back("DISPLAY=" + Display);
    const pid_t pid = Spawn(argv, all, -1);
    if (pid > 0) Children.push_back(pid);
    return pid;
}

// Waits without a time limit and is true only for a normal exit with status 0. The test of pid
// comes first because waitpid(-1) would wait for any child and could reap an emulator.
bool TXScreen::Run(const std::vector<std::string>& argv) const {
    const pid_t pid = Spawn(argv, {"DISPLAY=" + Display}, -1);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// No window manager runs, so the keyboard goes to the window under the
// pointer: it is moved onto the emulator first.
bool TXScreen::Key(const std::string& keysym) {
    return Run({"xdotool", "mousemove", "100", "100"}) && Run({"xdotool", "key", "--delay", "20", keysym});
}

bool TXScreen::Keys(const std::vector<std::string>& keysyms) {
    // One xdotool process sends the whole list; a process for each key would put its start time
    // between them.
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "0"};
    argv.insert(argv.end(), keysyms.begin(), keysyms.end());
    return Run({"xdotool", "mousemove", "100", "100"}) && Run(argv);
}

bool TXScreen::Type(const std::string& text) {
    return Run({"xdotool", "mousemove", "100", "100"}) && Run({"xdotool", "type", "--delay", "0", text});
}

// X delivers wheel turns as clicks of button 4 (up) and 5 (down), so three notches are three
// clicks, 50 ms apart.
bool TXScreen::Wheel(bool down, int notches) {
    return Run({"xdotool", "mousemove", "100", "100"}) &&
           Run({"xdotool", "click", "--repeat", std::to_string(notches), "--delay", "50", down ? "5" : "4"});
}

// The whole root window is taken as raw bytes without a header. Its size is the one Start gave the
// server, so Width and Height need not be read from the picture.
bool TXScreen::Shoot(TShot& shot) const {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = Spawn({"import", "-display", Display, "-window", "root", "-depth", "8", "rgb:-"},
                            {"DISPLAY=" + Display}, fds[1]);
    // While the parent held this end open, the loop below would never see the end of the data.
    close(fds[1]);
    shot.Width = Width;
    shot.Height = Height;
    shot.Rgb.clear();
    char buf[65536];
    for (;;) {
        // The pipe is emptied before waitpid: a picture is 1024 * 768 * 3 = 2359296 bytes, more
        // than a pipe holds by default, and import would block in its write while the parent
        // waited for it.
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        shot.Rgb.insert(shot.Rgb.end(), buf, buf + n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return shot.Rgb.size() == static_cast<std::size_t>(Width) * Height * 3;
}

// Takes the grey near the left edge as a probe, finds how far it reaches across and down, and
// divides that into 80 columns and 23 rows. Any frame that is not yet the picture gives false, so
// it can be called on shot after shot; the fields count only after true, as a failed call may have
// changed some.
bool TCellGrid::Measure(const TShot& shot) {
    // Rows 3-25 are grey: their extent gives the grid.
    const TRgb probe = shot.At(30, shot.Height / 2 > 300 ? 300 : shot.Height / 2);
    int left = -1, right = -1, top = -1, bottom = -1;
    const int midY = 300;
    for (int x = 0; x < shot.Width; ++x)
        if (ColourDistance(shot.At(x, midY), probe) < 300) {
            if (left < 0) left = x;
            right = x;
        }
    // Down column 14, whose rows 1 and 2 are green and blue, to the grey.
    const int midX = left + (right - left) * 27 / 160;
    // 27/160 of the width is 13.5 of 80 columns, the middle of column 14. With grey from x = 0 to
    // 799, midX is 134, inside pixels 130-139. Columns 36-40 of row 1 and 71-80 of row 2 hold
    // colour 7 and would stretch the grey upwards.
    for (int y = 0; y < shot.Height; ++y)
        if (ColourDistance(shot.At(midX, y), probe) < 300) {
            if (top < 0) top = y;
            bottom = y;
        }
    if (left < 0 || top < 0 || right - left < 160 || bottom - top < 100) return false;
    // Both ends belong to the grey, hence the + 1: 0 to 799 is 800 pixels, 10 a column.
    CellWidth = (right - left + 1) / 80.0;
    CellHeight = (bottom - top + 1) / 23.0;
    Left = left;
    // The grey starts at row 3, so row 1 lies two cells above it: top 32 with cells 16 high gives
    // 0.
    Top = top - 2 * CellHeight;
    // One pixel of rounding is allowed. A screen all in one colour fails here: its grey starts at
    // 0, which puts row 1 far above the screen.
    if (Top < -1) return false;
    // Each colour fills five columns, and c * 5 + 3.5 is the middle of the third: colour 2 fills
    // columns 11-15 and is read at 13.5.
    for (int c = 0; c < 16; ++c) Palette[c] = shot.At(X(c * 5 + 3.5), Y(1.5));
    for (int c = 0; c < 8; ++c) {
        const TRgb back = shot.At(X(c * 10 + 5.5), Y(2.5));
        if (ColourDistance(back, Palette[c]) > 3000) return false;  // the two rows disagree: not the picture
    }
    return true;
}

int TCellGrid::X(double col) const { return static_cast<int>(Left + (col - 1) * CellWidth); }

int TCellGrid::Y(double row) const { return static_cast<int>(Top + (row - 1) * CellHeight); }

// On a tie the lower number wins, because a later colour must be strictly nearer.
int TCellGrid::Nearest(const TRgb& c) const {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (ColourDistance(c, Palette[i]) < ColourDistance(c, Palette[best])) best = i;
    return best;
}

// The backslashes are doubled so that the shell's printf, not the C++ compiler, expands the
// escapes. command goes in as shell source, unquoted.
std::string CalibrationScript(const std::string& command) {
    // ANSI numbers of PC colours 0-7.
    static const char* const Ansi = "04261537";
    std::string s = "#!/bin/sh\nprintf '\\033[0m\\033[H\\033[2J'\n";
    std::string row1, row2;
    // PC and ANSI numbers swap red and blue: colour 12 gives 12 & 7 = 4, Ansi[4] is '1', and the 9
    // in front makes it 91, bright red. The three octal bytes are the UTF-8 full block; 16 colours
    // of five blocks fill the 80 columns.
    for (int c = 0; c < 16; ++c)
        row1 += std::string("\\033[") + (c < 8 ? "3" : "9") + Ansi[c & 7] + "m\\342\\226\\210\\342\\226\\210" +
                "\\342\\226\\210\\342\\226\\210\\342\\226\\210";
    for (int c = 0; c < 8; ++c) row2 += std::string("\\033[4") + Ansi[c] + "m          ";
    s += "printf '" + row1 + "\\r\\n" + row2 + "\\r\\n\\033[47m'\n";
    // 22 rows end in a line break and the last does not: a break in row 25 would scroll the
    // picture up by one row.
    s += "i=0; while [ $i -lt 22 ]; do printf '%80s\\r\\n' ''; i=$((i+1)); done; printf '%80s' ''\n";
    // The first read holds the picture still until it is measured and Return is sent. The last one
    // keeps the emulator open, with the command's output on screen, after the command ends.
    s += "read x\nprintf '\\033[0m\\033[H\\033[2J'\necho 'shell line'\n" + command + "\necho after\nread y\n";
    return s;
}

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // The bound includes size() because a trailing ':' leaves start there; substr then gives an
    // empty string, which is skipped like other empty entries.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

namespace {

// "/bin/sh" and the script must stay the last two items: the tmux and screen kinds cut them off
// and put their own command after "-e". No border and no scroll bar leave the window to the cells.
std::vector<std::string> XtermCommand(const std::string& script, int cols, int rows) {
    return {"xterm",
            "-geometry",
            std::to_string(cols) + "x" + std::to_string(rows) + "+0+0",
            "-fa",
            "DejaVu Sans Mono",
            "-fs",
            "10",
            "-b",
            "0",
            "+sb",
            "-e",
            "/bin/sh",
            script};
}

// kitty at cols x rows with the tests' font and no configuration of the
// account's, running command.
std::vector<std::string> KittyCommand(int cols, int rows, const std::vector<std::string>& command) {
    // The c after a size means cells, not pixels. kitty uses these initial sizes only when it does
    // not remember the last window's.
    std::vector<std::string> cmd = {"kitty",
                                    "--config",
                                    "NONE",
                                    "-o",
                                    "initial_window_width=" + std::to_string(cols) + "c",
                                    "-o",
                                    "initial_window_height=" + std::to_string(rows) + "c",
                                    "-o",
                                    "remember_window_size=no",
                                    "-o",
                                    "window_padding_width=0",
                                    "-o",
                                    "font_family=DejaVu Sans Mono",
                                    "-o",
                                    "font_size=10"};
    cmd.insert(cmd.end(), command.begin(), command.end());
    return cmd;
}

// A screenrc beside the script. Without altscreen, screen ignores the
// alternate screen its own terminfo entry offers, and the picture would stay.
std::string ScreenRc(const std::string& script) {
    const std::string rc = fs::path(script).parent_path() / "screenrc";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // screen is started with it.
    std::ofstream(rc) << "startup_message off\naltscreen on\n";
    return rc;
}

// The fields go in the order name, binary, command, environment. Binary is what Start looks for on
// PATH, so the multiplexers name themselves there. The lambdas capture nothing, which lets them
// become plain function pointers.
const std::vector<TEmulatorKind> Kinds = {
    {"xterm", "xterm", [](const std::string& s, int c, int r) { return XtermCommand(s, c, r); }, {}},
    {"urxvt",
     "urxvt",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"urxvt",
                 "-geometry",
                 std::to_string(c) + "x" + std::to_string(r) + "+0+0",
                 "-fn",
                 "xft:DejaVu Sans Mono:pixelsize=13",
                 "-b",
                 "0",
                 "+sb",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {}},
    {"st",
     "st",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"st",
                 "-g",
                 std::to_string(c) + "x" + std::to_string(r) + "+0+0",
                 "-f",
                 "DejaVu Sans Mono:pixelsize=13",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {}},
    {"sakura",
     "sakura",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         // sakura takes the command after -x as one string, so shell and script are joined here.
         return {"sakura", "-c",          std::to_string(c), "-r", std::to_string(r), "-f", "DejaVu Sans Mono 10",
                 "-x",     "/bin/sh " + s};
     },
     {"NO_AT_BRIDGE=1"}},
    {"kitty",
     "kitty",
     [](const std::string& s, int c, int r) { return KittyCommand(c, r, {"/bin/sh", s}); },
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
    {"alacritty",
     "alacritty",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         return {"alacritty",
                 "-o",
                 "window.dimensions.columns=" + std::to_string(c),
                 "-o",
                 "window.dimensions.lines=" + std::to_string(r),
                 "-o",
                 "font.size=10",
                 "-o",
                 "font.normal.family=DejaVu Sans Mono",
                 "-e",
                 "/bin/sh",
                 s};
     },
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
    // The multiplexers inside xterm; tmux's status line takes a row of its own.
    {"tmux",
     "tmux",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         // For 25 rows xterm opens with 26, and the script still sees 25 under tmux.
         std::vector<std::string> cmd = XtermCommand(s, c, r + 1);
         cmd.erase(cmd.end() - 2, cmd.end());
         // The process id and the folder's name keep the tmux servers of tests running side by
         // side apart.
         const std::string socket =
             "vesk-test-" + std::to_string(getpid()) + "-" + fs::path(s).parent_path().filename().string();
         // The session ends with its client, when the emulator is closed, and
         // the server with it: a server left behind would hold the test's
         // descriptors open.
         cmd.insert(cmd.end(), {"tmux", "-L", socket, "-f", "/dev/null", "new-session", "/bin/sh " + s, ";", "set-option",
                                "destroy-unattached", "on"});
         return cmd;
     },
     {}},
    {"screen",
     "screen",
     [](const std::string& s, int c, int r) -> std::vector<std::string> {
         std::vector<std::string> cmd = XtermCommand(s, c, r);
         cmd.erase(cmd.end() - 2, cmd.end());
         cmd.insert(cmd.end(), {"screen", "-c", ScreenRc(s), "/bin/sh", s});
         return cmd;
     },
     {}},
    // screen's 8-colour entry inside a terminal that does not brighten bold.
    {"screen_in_kitty",
     "screen",
     [](const std::string& s, int c, int r) {
         return KittyCommand(c, r, {"screen", "-c", ScreenRc(s), "/bin/sh", s});
     },
     {"LIBGL_ALWAYS_SOFTWARE=1"}},
};

}  // namespace

const std::vector<TEmulatorKind>& EmulatorKinds() { return Kinds; }

// On success the emulator stands at the script's first read: command has not run yet and starts
// when the caller sends Return. dir must exist, as run.sh and, for screen, screenrc are written
// into it.
bool TEmulatorRun::Start(const TEmulatorKind& kind, const std::string& command, const std::string& dir,
                         const std::vector<std::string>& env) {
    Name = kind.Name;
    if (!OnPath(kind.Binary)) {
        Why = std::string(kind.Binary) + " is not installed";
        return false;
    }
    if (!X.Start()) {
        Why = X.Why;
        return false;
    }
    const std::string script = dir + "/run.sh";
    std::ofstream(script) << CalibrationScript(command);
    std::vector<std::string> all = kind.Env;
    all.insert(all.end(), env.begin(), env.end());
    // Measure serves as the condition of the wait, so the shot that ends it also leaves Grid
    // filled. If the launch fails, no shots are taken.
    if (X.Launch(kind.Command(script, 80, 25), all) <= 0 ||
        !ShootUntil(15000, [this](const TShot& s) { return Grid.Measure(s); })) {
        Why = std::string(kind.Name) + " did not start or show its calibration picture";
        return false;
    }
    return true;
}

void TEmulatorRun::KeepShot() const {
    if (ShotDir().empty()) return;
    // The time in seconds keeps pictures of separate failures apart. A picture that cannot be
    // written does not change the test's result.
    Shot.Save(ShotDir() + "/" + Name + "-" + std::to_string(std::time(nullptr)) + ".ppm");
}
