#include "tests/harness/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

extern char** environ;

namespace {

// The emulator reports colours in ANSI order; the program thinks in PC order.
constexpr std::uint8_t AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Colour index of an emulator colour in PC order, or -1 for the default.
int PcColour(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -1;
    const int idx = c.indexed.idx;
    return AnsiToPc[idx & 7] + (idx & 8);
}

int ColourIndex(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c) || !VTERM_COLOR_IS_INDEXED(&c)) return -1;
    return c.indexed.idx;
}

std::uint32_t ColourRgb(const VTermColor& c) {
    if (!VTERM_COLOR_IS_RGB(&c)) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(c.rgb.red) << 16 | static_cast<std::uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
}

bool SetCloexec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

// The environment for the child: ours with the extra entries added or replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        bool replaced = false;
        for (const std::string& x : extra) {
            const auto eq = x.find('=');
            if (eq != std::string::npos && entry.substr(0, eq + 1) == std::string_view(x).substr(0, eq + 1))
                replaced = true;
        }
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// The test's extra entries, plus the terminal type the emulator behaves as
// and a locale that matches it, unless the test names TERM or LC_ALL
// itself: the program chooses its output encoding from the locale first, so
// an inherited UTF-8 locale must not meet a terminal fed as code page 437.
// The program's settings go to configDir unless the test names
// XDG_CONFIG_HOME, so that no run reads or changes those of the account.
std::vector<std::string> ChildLocale(const TPtyOptions& options, const std::string& configDir) {
    std::vector<std::string> extra = options.Env;
    const auto named = [&](const char* prefix) {
        for (const std::string& e : extra)
            if (e.rfind(prefix, 0) == 0) return true;
        return false;
    };
    if (!named("TERM=")) extra.push_back("TERM=" + options.Term);
    if (!named("LC_ALL=")) extra.emplace_back(options.Feed == TFeedMode::Utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C");
    if (!named("XDG_CONFIG_HOME=")) extra.push_back("XDG_CONFIG_HOME=" + configDir);
    return extra;
}

std::vector<char*> PointerList(std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

unsigned char UnicodeToCp437(char32_t u) { return Cp437FromUnicode(u).value_or('?'); }

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::uint8_t glyph[Cp437Utf8Max];
    for (const char b : bytes) {
        const std::size_t len = Cp437ToUtf8Char(static_cast<unsigned char>(b), glyph);
        out.append(reinterpret_cast<const char*>(glyph), len);
    }
    return out;
}

bool SameTermios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

bool IsRawTermios(const termios& t) {
    termios raw = t;
    cfmakeraw(&raw);
    return SameTermios(raw, t);
}

std::string DescribeTermios(const termios& t) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o vmin=%u vtime=%u", t.c_iflag, t.c_oflag,
                  t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
    return buf;
}

TPtySession::TPtySession(TPtyOptions options) : Options(std::move(options)) {
    // A pty may report a size of 0; the emulator needs at least one cell.
    Term = vterm_new(Options.Rows > 0 ? Options.Rows : 1, Options.Cols > 0 ? Options.Cols : 1);
    vterm_set_utf8(Term, 1);
    Scr = vterm_obtain_screen(Term);
    vterm_screen_enable_altscreen(Scr, Options.AltScreen ? 1 : 0);
    vterm_screen_reset(Scr, 1);
}

TPtySession::~TPtySession() {
    // A program still running (a failed or cut-short test) gets SIGTERM
    // first, so that it removes its private directory as on any way out;
    // SIGKILL only when it does not end in time.
    if (Pid > 0 && !Finished) {
        kill(Pid, SIGTERM);
        if (!WaitExit(2000)) {
            kill(Pid, SIGKILL);
            Reap(true);
        }
    }
    if (PidFd >= 0) close(PidFd);
    if (InputFd >= 0) close(InputFd);
    if (Master >= 0) close(Master);
    vterm_free(Term);
    if (!ConfigDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ConfigDir, ignored);
    }
}

bool TPtySession::Start(const std::string& path, const std::vector<std::string>& args) {
    Master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return false;
    char name[128];
    if (ptsname_r(Master, name, sizeof name) != 0) return false;
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(Options.Cols);
    ws.ws_row = static_cast<unsigned short>(Options.Rows);
    ioctl(Master, TIOCSWINSZ, &ws);
    tcgetattr(Master, &InitialTermios);

    // A socket pair rather than a pipe: writing after the child has gone
    // then fails instead of raising SIGPIPE in the test.
    int pipeFds[2] = {-1, -1};
    if (Options.InputPipe && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0) {
        close(slave);
        return false;
    }

    // Everything the child needs is built before the fork, so that the child
    // only makes async-signal-safe calls.
    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    char configDir[] = "/tmp/vesk-config-XXXXXX";
    if (mkdtemp(configDir) == nullptr) {
        close(slave);
        return false;
    }
    ConfigDir = configDir;
    std::vector<std::string> envStrings = ChildEnvironment(ChildLocale(Options, ConfigDir));
    std::vector<char*> argv = PointerList(argStrings);
    std::vector<char*> envp = PointerList(envStrings);

    Pid = fork();
    if (Pid < 0) {
        close(slave);
        return false;
    }
    if (Pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (Options.ControllingTty) {
            if (login_tty(slave) != 0) _exit(126);
        } else {
            setsid();
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(slave);
        }
        if (Options.InputPipe) dup2(pipeFds[0], 0);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(slave);
    if (Options.InputPipe) {
        close(pipeFds[0]);
        InputFd = pipeFds[1];
    }
    PidFd = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
    if (PidFd >= 0) SetCloexec(PidFd);
    return true;
}

int TPtySession::MsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void TPtySession::Feed(const unsigned char* data, std::size_t len) {
    Log.append(reinterpret_cast<const char*>(data), len);
    if (Options.Feed == TFeedMode::Utf8) {
        vterm_input_write(Term, reinterpret_cast<const char*>(data), len);
    } else {
        // Fed as UTF-8 so that bytes 128-159 are glyphs, not C1 controls.
        const std::string utf8 = Cp437ToUtf8(std::string_view(reinterpret_cast<const char*>(data), len));
        vterm_input_write(Term, utf8.data(), utf8.size());
    }
    AnswerTerminalQueries();
}

// Replies the emulator produces (cursor reports and the like) go back to the
// child, as a real terminal would send them.
void TPtySession::AnswerTerminalQueries() {
    char buf[256];
    std::size_t n;
    while ((n = vterm_output_read(Term, buf, sizeof buf)) > 0) {
        if (Master >= 0 && write(Master, buf, n) < 0) break;
    }
}

bool TPtySession::Resize(int cols, int rows) {
    Options.Cols = cols;
    Options.Rows = rows;
    vterm_set_size(Term, rows, cols);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    return Master >= 0 && ioctl(Master, TIOCSWINSZ, &ws) == 0;
}

bool TPtySession::Pump(int timeoutMs) {
    if (Master < 0 || MasterGone) return false;
    pollfd pfd{Master, POLLIN, 0};
    int wait = timeoutMs;
    for (;;) {
        const int ready = poll(&pfd, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return true;
        unsigned char buf[4096];
        const ssize_t n = read(Master, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // EIO: every slave descriptor is closed, the child is gone.
            MasterGone = true;
            return false;
        }
        Feed(buf, static_cast<std::size_t>(n));
        wait = 0;  // take what else is there now, then let the caller look
        if (static_cast<std::size_t>(n) < sizeof buf) return true;
    }
}

bool TPtySession::WaitForText(std::string_view utf8, int timeoutMs) {
    return WaitUntil([utf8](const TPtySession& s) { return s.ScreenText().find(utf8) != std::string::npos; },
                     timeoutMs);
}

bool TPtySession::WaitForRow(int row, std::string_view utf8, int timeoutMs) {
    return WaitUntil([row, utf8](const TPtySession& s) { return s.RowText(row) == utf8; }, timeoutMs);
}

TScreenCell TPtySession::Cell(int col, int row) const {
    TScreenCell cell;
    VTermScreenCell vc{};
    if (!vterm_screen_get_cell(Scr, VTermPos{row - 1, col - 1}, &vc)) return cell;
    cell.Glyph = vc.chars[0] == 0 ? U' ' : static_cast<char32_t>(vc.chars[0]);
    cell.Ch = UnicodeToCp437(cell.Glyph);
    cell.Bold = vc.attrs.bold != 0;
    cell.Blink = vc.attrs.blink != 0;
    const int fg = PcColour(vc.fg);
    const int bg = PcColour(vc.bg);
    cell.FgIndex = ColourIndex(vc.fg);
    cell.BgIndex = ColourIndex(vc.bg);
    cell.FgRgb = ColourRgb(vc.fg);
    cell.BgRgb = ColourRgb(vc.bg);
    cell.Fg = static_cast<std::uint8_t>(fg >= 0 ? fg : Options.LightTheme ? 0 : 7);
    if (cell.Bold && Options.BoldIsBright) cell.Fg |= 8;
    cell.Bg = static_cast<std::uint8_t>(bg >= 0 ? bg : Options.LightTheme ? 7 : 0);
    return cell;
}

std::string TPtySession::RowText(int row) const {
    std::string out;
    for (int col = 1; col <= Options.Cols; ++col) AppendUtf8(out, Cell(col, row).Glyph);
    const auto last = out.find_last_not_of(' ');
    out.erase(last == std::string::npos ? 0 : last + 1);
    return out;
}

std::string TPtySession::RowBytes(int row) const {
    std::string out;
    for (int col = 1; col <= Options.Cols; ++col) out += static_cast<char>(Cell(col, row).Ch);
    return out;
}

std::string TPtySession::ScreenText() const {
    std::string out;
    for (int row = 1; row <= Options.Rows; ++row) out += RowText(row) + "\n";
    return out;
}

int TPtySession::CursorCol() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(Term), &pos);
    return pos.col + 1;
}

int TPtySession::CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(Term), &pos);
    return pos.row + 1;
}

bool TPtySession::Send(std::string_view bytes) {
    const int fd = Options.InputPipe ? InputFd : Master;
    if (fd < 0) return false;
    while (!bytes.empty()) {
        const ssize_t n = Options.InputPipe ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                            : write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void TPtySession::CloseInput() {
    if (InputFd >= 0) close(InputFd);
    InputFd = -1;
}

void TPtySession::CloseMaster() {
    if (Master >= 0) close(Master);
    Master = -1;
    MasterGone = true;
}

bool TPtySession::ReadTermios(termios& out) const { return Master >= 0 && tcgetattr(Master, &out) == 0; }

bool TPtySession::Raw() const {
    termios t{};
    return ReadTermios(t) && IsRawTermios(t);
}

bool TPtySession::Signal(int sig) const { return Pid > 0 && !Finished && kill(Pid, sig) == 0; }

bool TPtySession::Reap(bool block) {
    if (Finished) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(Pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != Pid) return false;
    Status = status;
    Finished = true;
    return true;
}

bool TPtySession::WaitExit(int timeoutMs) {
    if (Pid <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
        const int left = MsUntil(deadline);
        if (left <= 0) return false;
        pollfd pfds[2];
        nfds_t n = 0;
        if (Master >= 0 && !MasterGone) pfds[n++] = pollfd{Master, POLLIN, 0};
        if (PidFd >= 0) pfds[n++] = pollfd{PidFd, POLLIN, 0};
        // Without a pidfd the exit can only be noticed by looking again.
        const int wait = PidFd >= 0 ? left : (left < 5 ? left : 5);
        if (poll(pfds, n, wait) > 0 && Master >= 0 && !MasterGone && (pfds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            Pump(0);
    }
    // Output written just before the end may still be waiting in the pty.
    while (Pump(0)) {
        pollfd pfd{Master, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) break;
    }
    return true;
}

bool TPtySession::ExitedWith(int code) const { return Finished && WIFEXITED(Status) && WEXITSTATUS(Status) == code; }

bool TPtySession::KilledBy(int sig) const { return Finished && WIFSIGNALED(Status) && WTERMSIG(Status) == sig; }

std::string TPtySession::DescribeStatus() const {
    if (!Finished) return "still running";
    if (WIFEXITED(Status)) return "exit " + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) return std::string("signal ") + strsignal(WTERMSIG(Status));
    return "status " + std::to_string(Status);
}
