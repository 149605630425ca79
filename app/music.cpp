#include "app/music.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/main_menu.h"
#include "app/program.h"
#include "app/resource_store.h"
#include "app/work_dir.h"
#include "render/ansi_interp.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/sealed_copies.h"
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

struct TTrackEntry {
    const char* Text;
    const char* Resource;
};

constexpr TTrackEntry Tracks[] = {
    {"22k_quon_remix           - 22kb  - 1:08", "music1"}, {"lady lucifer             - 54kb  - 3:04", "music2"},
    {"bicycle race             - 28kb  - 1:24", "music3"}, {"earthbound (snes)        - 960kb - 3:31", "music4"},
    {"super mario world (snes) - 336kb - 1:20", "music5"},
};
constexpr std::int32_t TrackCount = sizeof Tracks / sizeof Tracks[0];
constexpr const char* CloseText = "[ c l o s e ]";
constexpr TMenuColours TrackColours = {"|14|20", "|12|20", 78, 8, 7};

// The track box, 56 columns by 10 rows from the top-left cell: a red frame
// with a bright red edge and a grey shadow; the list runs over the red
// inside at columns 6-50 of rows 2-7. Colour changes are escape sequences,
// fed through the escape interpreter so that the screen model follows them.
// clang-format off
constexpr const char* TrackBoxTop =
    "\x1b[0;31m" "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC" " \x1b[0;1;31mTracks... \x1b[0;31m"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC"
    "\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC";
// Rows 2-8: the edges round the red inside, the shadow on the right.
constexpr const char* TrackBoxSide =
    "\x1b[0;1;31m" "\xDB" "\x1b[0;1;31;41m" "\xB0" "\x1b[0;41m" "                                                   "
    "\x1b[0;1;31;41m" "\xB0" "\x1b[0;1;31m" "\xDB" "\x1b[0;37m" "\xB2";
constexpr const char* TrackBoxBottom =
    "\x1b[0;1;31m"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\x1b[0;37m" "\xB2";
constexpr const char* TrackBoxShadow =
    "\x1b[C\x1b[0;37m"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF";
// clang-format on
constexpr const char* TrackBox[10] = {
    TrackBoxTop,  TrackBoxSide, TrackBoxSide, TrackBoxSide,   TrackBoxSide,
    TrackBoxSide, TrackBoxSide, TrackBoxSide, TrackBoxBottom, TrackBoxShadow,
};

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
    if (BASSMOD_MusicLoadProc(0, ReadingPath(MusicFile.Str()).c_str(), 0, 0, TrackFlags) == 0) return;
    BASSMOD_MusicPlayProc();
    MusicPlaying = true;
}

void DrawTrackBox() {
    TAnsiState ansi;
    for (std::uint8_t row = 1; row <= 10; ++row) {
        ConGoto(1, row);
        AnsiFeedString(ansi, TrackBox[row - 1]);
        ConDelay(10);
    }
}

// Runs the list until "[ c l o s e ]" is acted on; whichever key ended a
// run, a track entry starts that track and the list runs again.
void RunTrackList() {
    TBar bar;
    for (const TTrackEntry& track : Tracks) bar.Add(track.Text);
    bar.Add(CloseText);
    SetUpMenuBar(bar, TrackColours);
    for (;;) {
        bar.Run(6, 2, 45, 6, bar.Current);
        if (bar.Current >= TrackCount) return;
        PlayTrack(Tracks[bar.Current].Resource);
    }
}

}  // namespace

void LoadPlayer() {
    if (Silent) return;
    PlayerFile = TempDir() + "bassmod.so";
    WriteResource("bassmodl", PlayerFile);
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
    // The library stays open until the process ends.
    PlayTrack("music1");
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
