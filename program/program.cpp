#include "program/program.h"

#include "program/issue_switches.h"
#include "program/new_issue.h"
#include "program/proof_switch.h"
#include "program/switches.h"

#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "browser/art_browser.h"
#include "shell/content_pages.h"
#include "shell/fatal_error.h"
#include "shell/issue.h"
#include "shell/issue_shelf.h"
#include "shell/issue_watch.h"
#include "shell/leave_program.h"
#include "shell/reader_place.h"
#include "engine/issue_check.h"
#include "shell/main_menu.h"
#include "shell/music.h"
#include "shell/player_library.h"
#include "shell/reading_places.h"
#include "shell/settings.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "serve/client_slots.h"
#include "serve/door.h"
#include "serve/telnet_options.h"
#include "serve/telnet_room.h"
#include "serve/web_room.h"
#include "shell/work_dir.h"
#include "render/art_display.h"
#include "term/clock.h"
#include "term/console.h"
#include "term/encoding_probe.h"
#include "term/keys.h"
#include "term/term_caps.h"
#include "term/term_events.h"
#include "term/term_guard.h"
#include "text/file_io.h"
#include "text/file_save.h"
#include "text/text_helpers.h"
#include "widgets/prompts.h"

namespace {

// How long the notice of a bad settings file stays before the logo.
constexpr std::int32_t SettingsFaultMs = 4000;

// The terminal is gone (its input ended or failed), or the reader chose to
// leave from the notice that the window is too small: leave the way the exit
// entry of the main menu does, wherever the program was waiting.
void LeaveNow() { throw TLeaveProgram{}; }

// The limits for readers served over SSH, from "--idle SECONDS" and
// "--ssh-per-address N" (0: none).
struct TServedLimits {
    int IdleSeconds = 0;
    int PerAddress = 0;
    std::string Bad;  // what is wrong with a switch, when something is
};

// Each number must be whole and in its range.
TServedLimits ReadServedLimits(int argc, char** argv) {
    struct TLimit {
        const char* Name;
        int Least, Most;
        int TServedLimits::*Field;
    };
    static constexpr TLimit Limits[] = {{"--idle", 120, 86400, &TServedLimits::IdleSeconds},
                                        {"--ssh-per-address", 1, 1000, &TServedLimits::PerAddress}};
    TServedLimits found;
    for (int i = 1; i < argc; ++i)
        for (const TLimit& limit : Limits) {
            if (LowerStr(TText(argv[i])) != TText(limit.Name)) continue;
            char* end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            if (end == nullptr || end == argv[i + 1] || *end != '\0' || n < limit.Least || n > limit.Most) {
                found.Bad = std::string(limit.Name) + " takes a number from " + std::to_string(limit.Least) +
                            " to " + std::to_string(limit.Most);
                return found;
            }
            found.*limit.Field = static_cast<int>(n);
            ++i;
        }
    return found;
}

int BadSwitch(const char* program, const std::string& why) {
    TermGuardRestore();
    const std::string text = std::string(program) + ": " + why + "\n";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
    return 2;
}

// The place this session holds, removed on every way out (the signal
// handlers included) before the lock goes with the process; the folder
// goes too once no session holds a place in it.
char HeldSlotPath[PATH_MAX] = {};
char HeldSlotDir[PATH_MAX] = {};

void DropHeldSlot() {
    unlink(HeldSlotPath);
    rmdir(HeldSlotDir);
}

void KeepHeldSlot(const TClientSlot& slot) {
    const std::size_t slash = slot.Path.rfind('/');
    if (slot.Path.size() >= PATH_MAX || slash == std::string::npos) return;
    std::memcpy(HeldSlotPath, slot.Path.c_str(), slot.Path.size() + 1);
    std::memcpy(HeldSlotDir, slot.Path.c_str(), slash);
    HeldSlotDir[slash] = '\0';
    TermGuardAddCleanup(DropHeldSlot);
}

// A session over SSH holds one of its client address's places for its
// whole life; without a free one it says so and ends. A start that is no
// SSH session has no address and no limit.
bool HoldClientSlot(const char* program, int perAddress) {
    const std::string address = SshClientAddress(std::getenv("SSH_CONNECTION"));
    if (address.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    const TClientSlot slot =
        TakeClientSlot(ClientSlotDir(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp"), address, perAddress);
    if (slot.Taken) {
        KeepHeldSlot(slot);
        return true;
    }
    TermGuardRestore();
    const std::string text = std::string(program) + ": " + slot.Why + "\n";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
    return false;
}

// The reader has sent nothing for a minute less than the idle limit: a
// notice over the picture, until a byte comes or the limit ends the program.
void WarnBeforeIdleEnd(TTerminal& t, std::int64_t limitMs) {
    auto covered = std::make_shared<std::vector<std::string>>();
    TOutput& screen = *t.Screen;
    t.Keyboard->OnIdle = [covered, &screen](bool end) {
        if (end) LeaveNow();
        *covered = screen.Notice;
        screen.Notice = {"Still reading?", "Without a key the magazine closes in a minute."};
        screen.FlushOutput();
    };
    t.Keyboard->OnIdleOver = [covered, &screen] {
        screen.Notice = *covered;
        screen.Refresh();
        screen.FlushOutput();
    };
    t.Keyboard->SetIdleLimit(limitMs);
}

TText ExecutableDir() {
    char path[256];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    TText dir{std::string_view(path, n > 0 ? static_cast<std::size_t>(n) : 0)};
    std::size_t slash = dir.Length();
    while (slash > 0 && dir.At(slash) != '/') --slash;
    dir.Truncate(slash);
    return AddSlash(dir);
}

void SetLineInputDefaults(TLineKeys& keys) {
    keys.EndKeys = TText::Of(KeyEnter);
    keys.EndKeysExt.Clear();
    keys.InputChanged = false;
}

void ReadSwitches(TMagazine& m, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const TText s = LowerStr(TText(argv[i]));
        if (s == "--ascii")
            m.ArtSuffix = "_asc";
        else if (s == "--silent")
            m.Silent = true;
        else if (s == "--no-save")
            m.NoSave = true;
        else if (s == "--music-cues")
            m.MusicCues = true;
        else if (IsHelpSwitch(s.Str()))
            ShowHelpText(m);
    }
}

// "--utf8" and "--cp437" (the last one before any help switch) fix how bytes
// 128-255 reach the terminal; without them the locale or the terminal's own
// answer decides. Runs before Screen exists, since Screen sends at once. The
// help text is plain ASCII, so with a help switch the terminal is not asked.
TTermEncoding ChooseTermEncoding(int argc, char** argv) {
    std::optional<TTermEncoding> forced;
    for (int i = 1; i < argc; ++i) {
        const TText s = LowerStr(TText(argv[i]));
        if (IsHelpSwitch(s.Str())) {
            if (!forced) forced = LocaleIsUtf8() ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
            break;
        }
        if (s == "--utf8")
            forced = TTermEncoding::Utf8;
        else if (s == "--cp437")
            forced = TTermEncoding::Cp437;
    }
    // A terminal that cannot place its cursor cannot answer the probe either.
    if (!forced && LoadTermCaps(std::getenv("TERM")).CannotPlaceCursor)
        forced = LocaleIsUtf8() ? TTermEncoding::Utf8 : TTermEncoding::Cp437;
    return forced ? *forced : DetectTermEncoding();
}

// Mouse reports where the terminal sends them, but for a served reader only
// when the room asks with "--mouse" (a reader who never asked keeps the
// terminal's own selection of text), and never with "--no-mouse". Read
// before Screen exists, since Screen turns them on at once.
bool MouseWanted(int argc, char** argv) {
    bool asked = false;
    bool noSave = false;
    for (int i = 1; i < argc; ++i) {
        const TText s = LowerStr(TText(argv[i]));
        if (IsHelpSwitch(s.Str())) break;
        if (s == "--no-mouse") return false;
        if (s == "--mouse") asked = true;
        if (s == "--no-save") noSave = true;
    }
    return asked || !ServedReader(noSave, [](const char* name) -> const char* { return std::getenv(name); });
}

// The magazine draws on a terminal only: with its output going elsewhere
// (a file, a pipe) it would run blind on a terminal left cooked.
int NotATerminal(const char* program) {
    const std::string text = std::string(program) + ": standard output is not a terminal\n";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
    return 1;
}

int IssueUsage(const char* program, const std::string& fault) {
    TermGuardRestore();
    const std::string text = std::string(program) + ": " + fault + "\nusage: " + program +
                             " --check DIR | --issue DIR [--watch] [--open PAGE|MENU[:ENTRY]] [SWITCHES]\n"
                             "       " + program + " --issue DIR DIR... [SWITCHES]\n";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
    return 2;
}

// "checking: 40 of 900 files", rewritten in place on a terminal's standard
// error while a long check runs; cleared at its end.
void ShowCheckProgress(std::size_t done, std::size_t total) {
    if (total < 50 || isatty(2) != 1) return;
    const std::string text =
        done < total ? "\rchecking: " + std::to_string(done) + " of " + std::to_string(total) + " files" : "\r\x1b[K";
    [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size());
}

// Prints every fault of the folder on standard output, each as
// DIR/file:line:column: what; 0 when there is none, 1 otherwise.
int CheckIssueFolder(const std::string& dir) {
    TermGuardRestore();
    const TModuleMeasurer measurer;
    const std::vector<TIssueFault> faults = CheckIssueDir(dir, measurer.Bound(), ShowCheckProgress);
    std::string text;
    for (const TIssueFault& f : faults) text += FaultLine(dir, f) + "\n";
    if (faults.empty()) text = dir + ": no faults\n";
    [[maybe_unused]] const ssize_t n = write(1, text.data(), text.size());
    return faults.empty() ? 0 : 1;
}

// The kept settings, where no switch has set them: the switches only ever
// turn something on (plain ASCII, no music), so the file may add to them.
const char* FromEnvironment(const char* name) { return std::getenv(name); }

void LoadSettings(TMagazine& m) {
    m.KeptSettings.File = SettingsFile(m.NoSave, FromEnvironment);
    const TSettings kept = m.KeptSettings.Load();
    m.ArtSpeed = kept.ArtSpeed;
    if (kept.Ascii) m.ArtSuffix = "_asc";
    m.Music.PlayMode = kept.PlayMode;
}

// The places of the texts read, kept for the session or, when asked for,
// across sessions.
void LoadReadingPlaces(TMagazine& m) {
    m.ReadingPlaces.File = PlacesFile(FromEnvironment);
    m.ReadingPlaces.Load();
}

// A bad settings file is not used; the reader is told so for a moment
// before the logo, as the player's messages are.
void ShowSettingsFault(const TMagazine& m) {
    if (m.KeptSettings.Fault.empty()) return;
    ConWriteLine(*m.Term, "The settings in " + TText(m.KeptSettings.File));
    ConWriteLine(*m.Term, "are not used: " + TText(m.KeptSettings.Fault));
    ConWriteLine(*m.Term, "vesk starts with its defaults and writes the file anew when a setting changes.");
    ConFlush(*m.Term);
    ConDelay(*m.Term, SettingsFaultMs);
}

}  // namespace

void StartUp(TMagazine& m, TTerminal& terminal, int argc, char** argv, int idleSeconds) {
    m.NeedIssue();
    terminal.ArtSlashSpeed = argc > 2 ? TextToInt(TText(argv[2])) : 0;
    terminal.Encoding = ChooseTermEncoding(argc, argv);
    TTermCaps caps = LoadTermCaps(std::getenv("TERM"));
    if (!MouseWanted(argc, argv)) {
        caps.MouseOn.clear();
        caps.MouseOff.clear();
    }
    terminal.SetScreen(std::make_unique<TOutput>(true, caps, terminal.Encoding));
    terminal.Waits.Clock.SetSpeed(std::getenv("VESK_CLOCK_SPEED"));
    TKeySource keys = TKeySource::ForTerminal(terminal.Waits);
    keys.OnLost = LeaveNow;
    keys.OnRedraw = [&terminal] { terminal.Screen->Refresh(); };  // Ctrl+L: the whole picture again
    keys.OnTick = [&m] { MusicTick(m); };
    terminal.SetKeyboard(keys);
    if (idleSeconds > 0) WarnBeforeIdleEnd(terminal, static_cast<std::int64_t>(idleSeconds) * 1000);
    terminal.Waits.LeaveHandler = LeaveNow;
    m.Term = &terminal;
    ConClear(terminal);
    ConReset(terminal);
    m.ProgramDir = ExecutableDir();
    SetLineInputDefaults(terminal.LineKeys);
    ReadSwitches(m, argc, argv);
    LoadSettings(m);
    LoadReadingPlaces(m);
    CreateWorkDir();
    TermGuardAddCleanup(DropSaveTemporary);
}

namespace {

// The issue's lines, each ended by a line end.
std::string LinesText(const std::vector<TText>& lines) {
    std::string text;
    for (const TText& line : lines) text += line.Str() + "\n";
    return text;
}

}  // namespace

void ShowHelpText(const TMagazine& m) {
    // Written on the shell's screen once the terminal is given back, so it
    // stays readable after the program ends.
    m.Term->Screen->Close(LinesText(m.Issue.HelpText));
    throw TProgramEnd{0};
}

void ShowLogo(TMagazine& m) { ShowResource(*m.Term, m.Copies, m.Store(), m.ScreenName(m.Issue.Logo.Name), m.ArtSpeed); }

namespace {

// Where "{readme}" in the credits points: the README installed beside the
// program (PREFIX/share/doc/PACKAGE/ for PREFIX/bin/), else the source
// tree's for a program run from its build tree; empty when neither is there.
std::string ReadmeLink(const TMagazine& m) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(m.ProgramDir.Str()).parent_path();
    std::vector<fs::path> candidates;
    if (bin.filename() == "bin")
        candidates.push_back(bin.parent_path() / "share" / "doc" / m.Issue.Package.Name / "README.md");
    candidates.push_back(fs::path(VESK_SOURCE_DIR) / "README.md");
    std::error_code ec;
    for (const fs::path& p : candidates)
        if (fs::is_regular_file(p, ec)) return "file://" + fs::weakly_canonical(p, ec).string();
    return {};
}

}  // namespace

// A line naming the README is left out where there is none to read.
std::string CreditsText(const TMagazine& m) {
    const std::string link = ReadmeLink(m);
    std::string text;
    for (const TText& line : m.Issue.Credits) {
        std::string s = line.Str();
        if (const std::size_t at = s.find("{readme}"); at != std::string::npos) {
            if (link.empty()) continue;
            s.replace(at, 8, link);
        }
        text += s + "\n";
    }
    return text;
}

void Shutdown(TMagazine& m, const std::string& goodbye) {
    ReleasePlayer(m);
    if (m.Term != nullptr && m.Term->Screen) m.Term->Screen->Close(goodbye);
    m.HeaderFields.clear();
    DeleteWorkFile(m.Copies, m.Music.PlayerFile);
    DeleteWorkFile(m.Copies, TempDir() + TText("music.mod"));
    for (const TContentMenu& menu : m.Issue.Menus) DeleteWorkFile(m.Copies, ContentMenuFile(menu));
    DeleteWorkFile(m.Copies, TempDir() + TText(MainMenuFile));
    if (m.Term != nullptr) m.Term->Close();
    m.Term = nullptr;
}

namespace {

enum class TPlainText { None, Version, Usage };

// "--version", or "--help" with standard output not a terminal (a pipe, a
// file): plain text on standard output, nothing sent to the terminal.
TPlainText PlainTextAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const TText s = LowerStr(TText(argv[i]));
        if (IsVersionSwitch(s.Str())) return TPlainText::Version;
        if (IsHelpSwitch(s.Str())) return isatty(STDOUT_FILENO) ? TPlainText::None : TPlainText::Usage;
    }
    return TPlainText::None;
}

// Named as the issue's package names the program and its version.
int PrintPlainText(TMagazine& m, TPlainText what) {
    m.NeedIssue();
    const std::string& program = m.Issue.Package.Name;
    const std::string text =
        what == TPlainText::Version ? VersionText(program, m.Issue.Package.Version) : UsageText(program, m.Issue.Title);
    return WriteAll(STDOUT_FILENO, text.data(), text.size()) ? 0 : 1;
}

// The menu phase; a preview that takes in its changed folder comes back to
// the reader's place at once.
void ReadIssue(TMagazine& m, TReaderPlace at) {
    for (;;) {
        try {
            MainMenu(m, at);
            return;
        } catch (const TReopen&) {
            m.Source.TakeStaged(m.Issue);
            at.Fit(m.Issue);
            at.Instant = true;
        }
    }
}

// The shelf until the reader leaves it. An issue picked there opens as a
// program of that one issue starts; leaving it comes back to the shelf.
void ReadShelf(TIssueShelf& shelf, TMagazine& m) {
    for (std::int32_t pick = RunShelf(shelf, m); pick >= 0; pick = RunShelf(shelf, m)) {
        OpenShelfIssue(shelf, m, pick);
        try {
            ShowLogo(m);
            ConDelay(*m.Term, 1000);
            ReadIssue(m, {});
        } catch (const TLeaveIssue&) {
            // The exit hotkey leaves the issue only.
        }
        CloseShelfIssue(shelf, m);
    }
}

}  // namespace

namespace {

int RunProgram(TMagazine& m, TTerminal& terminal, int argc, char** argv) {
    // A write past the file-size limit fails with EFBIG instead of ending
    // the process without a word: the program's own files then end it with
    // the message that names the file, and a save says why it failed.
    std::signal(SIGXFSZ, SIG_IGN);
    if (const TPlainText asked = PlainTextAsked(argc, argv); asked != TPlainText::None) return PrintPlainText(m, asked);
    if (NewIssueRequested(argc, argv)) return NewIssueMain(argc, argv);
    if (ProofRequested(argc, argv)) return ProofMain(argc, argv);
    const TIssueSwitches issue = ReadIssueSwitches(argc, argv);
    if (issue.Lacking != nullptr) return IssueUsage(argv[0], std::string(issue.Lacking) + " needs a value");
    if (issue.Watch && (issue.Dirs.size() != 1 || issue.Check)) return IssueUsage(argv[0], "--watch goes with one --issue DIR");
    if (issue.Check) return CheckIssueFolder(issue.Dirs.front());
    TIssueShelf shelf;
    if (issue.Dirs.size() == 1) {
        const std::vector<TIssueFault> faults = m.Source.LoadFolder(issue.Dirs.front(), m.Issue);
        if (!faults.empty()) StopOnIssueFaults(issue.Dirs.front(), faults);
    } else if (issue.Dirs.size() > 1) {
        LoadShelfFolders(shelf, m, issue.Dirs);
    } else {
        LoadBuiltinShelf(shelf, m);
    }
    TReaderPlace start;
    if (!issue.Open.empty() && shelf.Shown()) return IssueUsage(argv[0], "--open goes with one issue, not a shelf");
    if (!issue.Open.empty()) {
        m.NeedIssue();
        std::string fault;
        start = OpenPlace(m.Issue, issue.Open, fault);
        if (!fault.empty()) return IssueUsage(argv[0], "--open " + issue.Open + ": " + fault);
    }
    if (issue.Watch && !WatchIssueFolder(terminal, m.Source, issue.Dirs.front()))
        return IssueUsage(argv[0], "--watch: " + issue.Dirs.front() + " cannot be watched");
    // A room's sessions read the folders the room read, and so play the
    // tracks it serves; a shelf's sessions name the tracks of every issue in turn.
    if (WebRoomRequested(argc, argv)) {
        m.NeedIssue();
        return WebRoomMain(argc, argv, shelf.Shown() ? ShelfTrackModules(shelf) : IssueTrackModules(m),
                           SessionIssueSwitches(issue.Dirs));
    }
    if (TelnetRoomRequested(argc, argv)) {
        m.NeedIssue();
        return TelnetRoomMain(argc, argv, SessionIssueSwitches(issue.Dirs));
    }
    if (DoorRequested(argc, argv)) {
        m.NeedIssue();
        return DoorMain(argc, argv, SessionIssueSwitches(issue.Dirs));
    }
    if (isatty(STDOUT_FILENO) == 0) return NotATerminal(argv[0]);
    const TServedLimits served = ReadServedLimits(argc, argv);
    if (!served.Bad.empty()) return BadSwitch(argv[0], served.Bad);
    if (served.PerAddress > 0 && !HoldClientSlot(argv[0], served.PerAddress)) return 1;
    try {
        StartUp(m, terminal, argc, argv, served.IdleSeconds);
        if (terminal.Waits.CheckTerminalKind() && terminal.Waits.CheckWindowSize()) {
            // On a shelf the music is each issue's, from when it opens.
            shelf.MusicOn = m.KeptSettings.Written.Music;
            LoadPlayer(m, m.KeptSettings.Written.Music && !shelf.Shown(), m.KeptSettings.Written.Volume);
            ConFlush(terminal);  // the player's messages reach the terminal before the logo
            ShowSettingsFault(m);
            // Files, folders and zips named on the command line open the art
            // browser instead of the magazine.
            if (const std::vector<std::string> pack = PackArguments(argc, argv); !pack.empty()) {
                RunArtBrowser(m, pack);
            } else if (shelf.Shown()) {
                ReadShelf(shelf, m);
            } else {
                // "--open" starts at its place at once.
                if (issue.Open.empty()) {
                    ShowLogo(m);
                    // A second's pause before the menu phase.
                    ConDelay(terminal, 1000);
                }
                ReadIssue(m, start);
            }
        }
    } catch (const TLeaveProgram&) {
        // The shutdown below is the one way out.
    } catch (const TFatalExit& fatal) {
        Shutdown(m, "");
        return ReportFatal(fatal);
    }
    Shutdown(m, CreditsText(m));
    return 0;
}

}  // namespace

// The one way out: every end of the program comes back here.
int ProgramMain(int argc, char** argv) {
    // The program's one terminal, handed down from here; the magazine gets it
    // at start-up.
    TTerminal terminal;
    TMagazine magazine;
    try {
        return RunProgram(magazine, terminal, argc, argv);
    } catch (const TProgramEnd& end) {
        return end.Status;
    }
}
