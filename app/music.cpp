#include "app/music.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/issue.h"
#include "app/issue_check.h"
#include "app/main_menu.h"
#include "app/program.h"
#include "app/resource_store.h"
#include "app/work_dir.h"
#include "render/ansi_interp.h"
#include "render/art_display.h"
#include "text/text_helpers.h"
#include "term/console.h"
#include "widgets/lightbar.h"

TBassFree BASSMOD_FreeProc = nullptr;
TBassMusicLoad BASSMOD_MusicLoadProc = nullptr;
TBassMusicPlay BASSMOD_MusicPlayProc = nullptr;
TBassMusicFree BASSMOD_MusicFreeProc = nullptr;

namespace {

constexpr std::int32_t OutputRate = 44100;
// Ramped volume changes, the song looped for ever, and the two bits the
// player accepts without effect.
constexpr std::int32_t TrackFlags = BassMusicRamp | BassMusicLoop | BassMusicInert;
static_assert(TrackFlags == 774, "the track flags the player has always been given");

// The player library once LoadPlayer has it running; it stays open until
// the process ends.
void* LoadedPlayer = nullptr;

// Programs that run the shell without LoadPlayer never load a player.
bool MusicOff() { return Silent || MusicFailed || BASSMOD_MusicLoadProc == nullptr; }

void ForgetEntryPoints() {
    BASSMOD_FreeProc = nullptr;
    BASSMOD_MusicLoadProc = nullptr;
    BASSMOD_MusicPlayProc = nullptr;
    BASSMOD_MusicFreeProc = nullptr;
}

// A directory on a noexec mount cannot hold code to run: the loader is
// refused the executable mapping of a file there.
bool OnNoExecMount(const TText& dir) {
    struct statvfs fs {};
    return statvfs(dir.Str().c_str(), &fs) == 0 && (fs.f_flag & ST_NOEXEC) != 0;
}

// The library image as an anonymous in-memory file, opened by its
// /proc/self/fd name; the loader keeps its own mapping, so the descriptor
// is closed at once. A failure leaves its text for dlerror, or the earlier
// one when no second dlopen was made.
void* OpenFromMemory() {
    const TResource* image = FindResource(BuiltinResources, "bassmodl");
    if (image == nullptr) return nullptr;
    const int fd = memfd_create("bassmod.so", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* lib = nullptr;
    if (WriteResourceTo(fd, *image)) lib = dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_LAZY);
    close(fd);
    return lib;
}

void* OpenPlayerFile() {
    void* lib = dlopen(PlayerFile.Str().c_str(), RTLD_LAZY);
    if (lib == nullptr && OnNoExecMount(TempDir())) lib = OpenFromMemory();
    return lib;
}

template <class Fn>
bool Find(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

bool FindEntryPoints(void* lib, TBassInit& init) {
    return Find(lib, "BASSMOD_Init", init) && Find(lib, "BASSMOD_Free", BASSMOD_FreeProc) &&
           Find(lib, "BASSMOD_MusicLoad", BASSMOD_MusicLoadProc) &&
           Find(lib, "BASSMOD_MusicPlay", BASSMOD_MusicPlayProc) &&
           Find(lib, "BASSMOD_MusicFree", BASSMOD_MusicFreeProc);
}

void ReportLoadError() {
    const char* error = dlerror();
    ConWriteLine("Error loading DLL");
    ConWriteLine(TText(error != nullptr ? error : ""));
    MusicFailed = true;
}

// Loads MusicFile and plays it from its beginning.
void StartMusicFile() {
    if (BASSMOD_MusicLoadProc(0, MusicFile.Str().c_str(), 0, 0, TrackFlags) == 0) return;
    BASSMOD_MusicPlayProc();
    MusicPlaying = true;
}

// The lines of the track box's art, each without its line end (LF or CR LF).
std::vector<std::string_view> BoxLines(std::string_view art) {
    std::vector<std::string_view> lines;
    while (!art.empty()) {
        const std::size_t lf = art.find('\n');
        std::string_view line = art.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        art.remove_prefix(lf + 1);
    }
    return lines;
}

// The track box, one line of its art a row from the top-left cell, drawn
// over the screen. The colour changes are escape sequences, fed through the
// escape interpreter so that the screen model follows them.
void DrawTrackBox() {
    const TResource* box = FindResource(IssueStore(), Issue.TrackMenu.Box.Name);
    if (box == nullptr) return;
    TAnsiState ansi;
    std::uint8_t row = 1;
    for (const std::string_view& line : BoxLines(std::string_view(box->Bytes, box->Size))) {
        ConGoto(1, row);
        AnsiFeedString(ansi, TText(line));
        ConDelay(10);
        if (row++ == 25) break;
    }
}

// One pass of each track in milliseconds, or -1: as the build measured
// them, or for an issue read from a folder through the loaded player, or
// when music is off through a copy opened from memory for the purpose and
// closed again.
std::vector<std::int32_t> MeasureTracks() {
    if (const TResource* times = FindResource(IssueStore(), TrackTimesResource)) {
        std::vector<std::int32_t> lengths;
        for (const TTrack& t : Issue.TrackMenu.Tracks)
            lengths.push_back(TrackTimeOf(std::string_view(times->Bytes, times->Size), t.File.Name));
        return lengths;
    }
    std::vector<std::int32_t> lengths;
    void* lib = LoadedPlayer;
    const bool own = lib == nullptr;
    if (own) lib = OpenFromMemory();
    TBassMusicGetLength length = nullptr;
    if (lib != nullptr) Find(lib, "BASSMOD_MusicGetLength", length);
    for (const TTrack& t : Issue.TrackMenu.Tracks) {
        const TResource* res = FindResource(IssueStore(), t.File.Name);
        const bool known = length != nullptr && res != nullptr && res->Size <= 0x7FFFFFFF;
        lengths.push_back(known ? length(1, res->Bytes, 0, static_cast<std::int32_t>(res->Size)) : -1);
    }
    if (own && lib != nullptr) dlclose(lib);
    return lengths;
}

// Runs the list until its close entry is acted on; whichever key ended a
// run, a track entry starts that track and the list runs again.
void RunTrackList() {
    const TTrackMenu& menu = Issue.TrackMenu;
    static const std::vector<std::int32_t> lengths = MeasureTracks();
    TBar bar;
    for (std::size_t i = 0; i < menu.Tracks.size(); ++i) {
        const TResource* res = FindResource(IssueStore(), menu.Tracks[i].File.Name);
        bar.Add(TrackText(menu.Tracks[i].Title, res != nullptr ? res->Size : 0, lengths[i]).Str());
    }
    bar.Add(menu.CloseText.Str());
    SetUpMenuBar(bar, menu.Colours);
    for (;;) {
        bar.Run(menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
        const auto index = static_cast<std::size_t>(bar.Current);
        if (index >= menu.Tracks.size()) return;
        PlayTrack(TText(menu.Tracks[index].File.Name));
    }
}

}  // namespace

std::int32_t MeasureModule(const char* bytes, std::size_t size) {
    // Opened once for every module a check measures; it stays open.
    static void* lib = LoadedPlayer != nullptr ? LoadedPlayer : OpenFromMemory();
    TBassMusicGetLength length = nullptr;
    if (lib == nullptr || size > 0x7FFFFFFF || !Find(lib, "BASSMOD_MusicGetLength", length)) return -1;
    return length(1, bytes, 0, static_cast<std::int32_t>(size));
}

TText TrackText(const TText& title, std::size_t bytes, std::int32_t milliseconds) {
    const std::size_t kb = bytes == 0 ? 0 : std::max<std::size_t>(1, (bytes + 512) / 1024);
    TText time("-:--");
    if (milliseconds >= 0) {
        const std::int32_t seconds = (milliseconds + 500) / 1000;
        time = IntToText(seconds / 60) + TText(":") + IntToTwo(seconds % 60);
    }
    // Wider sizes push the time along rather than lose their last digits.
    const TText kbText = IntToText(static_cast<std::int32_t>(kb)) + TText("kb");
    const TText size = kbText.Length() < 5 ? PadRight(kbText, 5, ' ') : kbText;
    return PadRight(title, 24, ' ') + TText(" - ") + size + TText(" - ") + time;
}

void LoadPlayer() {
    if (Silent) return;
    PlayerFile = TempDir() + "bassmod.so";
    WriteResource(BuiltinResources, "bassmodl", PlayerFile);
    void* lib = OpenPlayerFile();
    if (lib == nullptr) {
        ReportLoadError();
        return;
    }
    TBassInit init = nullptr;
    if (!FindEntryPoints(lib, init)) {
        ReportLoadError();
        ForgetEntryPoints();
        dlclose(lib);
        return;
    }
    if (init(BassDefaultDevice, OutputRate, BassInitFlags) == 0) {
        init(BassNoSoundDevice, OutputRate, BassInitFlags);
        ConWriteLine("Init failed");
        MusicFailed = true;
        MusicPlaying = false;
        BASSMOD_MusicFreeProc();
        BASSMOD_FreeProc();
        ForgetEntryPoints();
        dlclose(lib);
        return;
    }
    LoadedPlayer = lib;
    if (!Issue.TrackMenu.Tracks.empty()) PlayTrack(TText(Issue.TrackMenu.Tracks.front().File.Name));
}

void ReleasePlayer() {
    if (MusicOff()) return;
    BASSMOD_MusicFreeProc();
    BASSMOD_FreeProc();
}

void PlayTrack(const TText& name) {
    if (MusicOff()) return;
    const TText file = TempDir() + "music.mod";
    // The new track goes over the file before the old one is released: the
    // player holds the whole song in memory.
    WriteResource(name, file);
    MusicFile = file;
    MusicPlaying = false;
    BASSMOD_MusicFreeProc();
    StartMusicFile();
}

void ToggleMusic() {
    if (MusicOff()) return;
    if (MusicPlaying) {
        MusicPlaying = false;
        BASSMOD_MusicFreeProc();
        return;
    }
    StartMusicFile();
}

void TrackMenu() {
    TrackMenuOpen = true;
    DrawTrackBox();
    RunTrackList();
    TrackMenuOpen = false;
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(CurrentScreen, 10000);
}
