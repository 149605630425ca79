#include "app/music.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/music_cue.h"
#include "app/program.h"
#include "app/resource_store.h"
#include "app/work_dir.h"
#include "render/ansi_interp.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/sealed_copies.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"

TBassFree BASSMOD_FreeProc = nullptr;
TBassMusicLoad BASSMOD_MusicLoadProc = nullptr;
TBassMusicPlay BASSMOD_MusicPlayProc = nullptr;
TBassMusicFree BASSMOD_MusicFreeProc = nullptr;
TBassMusicPause BASSMOD_MusicPauseProc = nullptr;
TBassMusicResume BASSMOD_MusicResumeProc = nullptr;
TBassMusicSetPosition BASSMOD_MusicSetPositionProc = nullptr;
TBassMusicGetPosition BASSMOD_MusicGetPositionProc = nullptr;
TBassSetVolume BASSMOD_SetVolumeProc = nullptr;
TBassGetVolume BASSMOD_GetVolumeProc = nullptr;
TBassMusicGetLength BASSMOD_MusicGetLengthProc = nullptr;
bool MusicCues = false;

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
constexpr std::size_t TrackTitleWidth = 24;
constexpr const char* CloseText = "[ c l o s e ]";
constexpr TMenuColours TrackColours = {"|14|20", "|12|20", 78, 8, 7};
// The start of a track text up to its playing time: title, size, dashes.
constexpr std::size_t TrackTimeColumn = 35;

constexpr std::int32_t SeekStepMs = 10000;
constexpr std::int32_t VolumeStep = 10;
// The now-playing line: row 8 of the track box, under the list.
constexpr std::uint8_t NowPlayingX = 6;
constexpr std::uint8_t NowPlayingY = 8;
constexpr std::uint8_t NowPlayingWidth = 45;
constexpr std::uint8_t NowPlayingAttr = 79;  // white on red
constexpr std::uint8_t NewTrackAttr = 78;    // yellow on red, for a moment after a change of track
constexpr auto NewTrackMoment = std::chrono::milliseconds(2000);

// The notice of a new track over the bottom row of a menu screen.
constexpr std::uint8_t NoticeRow = 25;
constexpr std::uint8_t NoticeAttr = 78;
constexpr auto NoticeMoment = std::chrono::milliseconds(3000);

// What the notice covered and what it wrote there: only cells still showing
// the notice are put back, so a screen drawn over it meanwhile stays.
struct TTrackNotice {
    bool Up = false;
    std::uint8_t X = 1;
    TText Shown;
    std::vector<std::pair<unsigned char, std::uint8_t>> Covered;  // character, attribute
};
TTrackNotice Notice;

// The track started last (-1 before any) and whether it is paused.
std::int32_t PlayingTrack = -1;
bool MusicPaused = false;
std::chrono::steady_clock::time_point TrackChangedAt{};
// Each track's length as the player measures it: -2 not yet asked, -1 unknown.
std::vector<std::int32_t> TrackLengths(TrackCount, -2);
// The now-playing line as last drawn, so that idle steps redraw it only
// when it changes.
TText NowPlayingDrawn;
bool NowPlayingFresh = false;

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

// The same box in plain ASCII characters, for the ASCII art variant: the
// same colours, a frame of lines and corners, a shadow of colons.
// clang-format off
constexpr const char* TrackBoxAsciiTop =
    "\x1b[0;31m" ".--------" " \x1b[0;1;31mTracks... \x1b[0;31m"
    "----------------------------------" ".";
constexpr const char* TrackBoxAsciiSide =
    "\x1b[0;1;31m" "|" "\x1b[0;1;31;41m" ":" "\x1b[0;41m" "                                                   "
    "\x1b[0;1;31;41m" ":" "\x1b[0;1;31m" "|" "\x1b[0;37m" ":";
constexpr const char* TrackBoxAsciiBottom =
    "\x1b[0;1;31m" "'" "-----------------------------------------------------" "'"
    "\x1b[0;37m" ":";
constexpr const char* TrackBoxAsciiShadow =
    "\x1b[C\x1b[0;37m" ":::::::::::::::::::::::::::::::::::::::::::::::::::::::";
// clang-format on
constexpr const char* TrackBoxAscii[10] = {
    TrackBoxAsciiTop,  TrackBoxAsciiSide, TrackBoxAsciiSide, TrackBoxAsciiSide,   TrackBoxAsciiSide,
    TrackBoxAsciiSide, TrackBoxAsciiSide, TrackBoxAsciiSide, TrackBoxAsciiBottom, TrackBoxAsciiShadow,
};

// Programs that run the shell without LoadPlayer never load a player.
bool MusicOff() { return Silent || MusicFailed || (BASSMOD_MusicLoadProc == nullptr && !MusicCues); }

// The cue goes through Screen's queue, so it reaches the reader between the
// same screen updates as the key that caused it.
void SendCue(const TMusicCue& cue) {
    MusicPlaying = cue.Play;
    Screen->QueueText(TText(MusicCueText(cue)));
    ConFlush();
}

void ForgetEntryPoints() {
    BASSMOD_MusicPauseProc = nullptr;
    BASSMOD_MusicResumeProc = nullptr;
    BASSMOD_MusicSetPositionProc = nullptr;
    BASSMOD_MusicGetPositionProc = nullptr;
    BASSMOD_SetVolumeProc = nullptr;
    BASSMOD_GetVolumeProc = nullptr;
    BASSMOD_MusicGetLengthProc = nullptr;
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

void FindControls(void* lib) {
    Find(lib, "BASSMOD_MusicPause", BASSMOD_MusicPauseProc);
    Find(lib, "BASSMOD_MusicResume", BASSMOD_MusicResumeProc);
    Find(lib, "BASSMOD_MusicSetPosition", BASSMOD_MusicSetPositionProc);
    Find(lib, "BASSMOD_MusicGetPosition", BASSMOD_MusicGetPositionProc);
    Find(lib, "BASSMOD_SetVolume", BASSMOD_SetVolumeProc);
    Find(lib, "BASSMOD_GetVolume", BASSMOD_GetVolumeProc);
    Find(lib, "BASSMOD_MusicGetLength", BASSMOD_MusicGetLengthProc);
}

bool FindEntryPoints(void* lib, TBassInit& init) {
    FindControls(lib);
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
    MusicPaused = false;
    if (BASSMOD_MusicLoadProc(0, ReadingPath(MusicFile.Str()).c_str(), 0, 0, TrackFlags) == 0) return;
    BASSMOD_MusicPlayProc();
    MusicPlaying = true;
}

std::int32_t TrackIndex(const TText& resource) {
    for (std::int32_t i = 0; i < TrackCount; ++i)
        if (UpperStr(resource) == UpperStr(Tracks[i].Resource)) return i;
    return -1;
}

// Asked of the player once, from the resource in memory.
std::int32_t TrackLength(std::int32_t index) {
    std::int32_t& length = TrackLengths[static_cast<std::size_t>(index)];
    if (length != -2) return length;
    const TResource* res = MusicOff() || BASSMOD_MusicGetLengthProc == nullptr
                               ? nullptr
                               : FindResource(BuiltinResources, Tracks[index].Resource);
    if (res == nullptr) return -1;  // asked again once the player is there
    length = BASSMOD_MusicGetLengthProc(1, res->Bytes, 0, static_cast<std::int32_t>(res->Size));
    return length;
}

// The track's text with its playing time as the player measures it; the
// issue's own text where the player cannot tell.
std::string TrackText(std::int32_t index) {
    const std::int32_t length = TrackLength(index);
    if (length < 0) return Tracks[index].Text;
    return std::string(Tracks[index].Text, TrackTimeColumn) + TrackTime(length).Str();
}

void DrawNowPlaying() {
    const TText text = NowPlayingText(NowPlaying());
    const bool fresh = std::chrono::steady_clock::now() - TrackChangedAt < NewTrackMoment;
    if (text == NowPlayingDrawn && fresh == NowPlayingFresh) return;
    NowPlayingDrawn = text;
    NowPlayingFresh = fresh;
    ConWriteAt(NowPlayingX, NowPlayingY, fresh ? NewTrackAttr : NowPlayingAttr, PadRight(text, NowPlayingWidth, ' '));
}

// The player keys, in the box's bottom edge as the title is in its top.
constexpr const char* TrackKeysHint = "|15 space|12 pause  |15, .|12 seek  |15< >|12 volume ";

void DrawTrackBox() {
    TAnsiState ansi;
    const char* const* box = ArtSuffix.Empty() ? TrackBox : TrackBoxAscii;
    for (std::uint8_t row = 1; row <= 10; ++row) {
        ConGoto(1, row);
        AnsiFeedString(ansi, box[row - 1]);
        ConDelay(10);
    }
    ConWritePiped(11, 9, 12, TrackKeysHint);
}

// Runs the list until "[ c l o s e ]" is acted on; whichever key ended a
// run, a track entry starts that track and the list runs again.
void RunTrackList() {
    TBar bar;
    for (std::int32_t i = 0; i < TrackCount; ++i) bar.Add(TrackText(i));
    bar.Add(CloseText);
    SetUpMenuBar(bar, TrackColours);
    bar.OnTake = TrackControlKey;
    bar.OnIdle = DrawNowPlaying;
    NowPlayingDrawn.Clear();
    DrawNowPlaying();
    for (;;) {
        bar.Run(6, 2, 45, 6, bar.Current);
        if (bar.Current >= TrackCount) return;
        PlayTrack(Tracks[bar.Current].Resource);
    }
}

}  // namespace

void LoadPlayer() {
    if (Silent) return;
    if (MusicCues) {
        PlayTrack("music1");
        return;
    }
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
    if (MusicCues) {
        if (MusicPlaying) SendCue({});
        return;
    }
    BASSMOD_MusicFreeProc();
    BASSMOD_FreeProc();
}

void PlayTrack(const TText& name) {
    if (MusicOff()) return;
    if (MusicCues) {
        PlayingTrack = TrackIndex(name);
        TrackChangedAt = std::chrono::steady_clock::now();
        if (PlayingTrack >= 0) SendCue({true, PlayingTrack + 1});
        return;
    }
    const TText file = TempDir() + "music.mod";
    // The new track goes over the file before the old one is released: the
    // player holds the whole song in memory.
    WriteResource(name, file);
    MusicFile = file;
    MusicPlaying = false;
    BASSMOD_MusicFreeProc();
    PlayingTrack = TrackIndex(name);
    TrackChangedAt = std::chrono::steady_clock::now();
    StartMusicFile();
}

void ToggleMusic() {
    if (MusicOff()) return;
    if (MusicCues) {
        TrackChangedAt = std::chrono::steady_clock::now();
        SendCue(MusicPlaying || PlayingTrack < 0 ? TMusicCue{} : TMusicCue{true, PlayingTrack + 1});
        return;
    }
    if (MusicPlaying) {
        MusicPlaying = false;
        MusicPaused = false;
        BASSMOD_MusicFreeProc();
        return;
    }
    TrackChangedAt = std::chrono::steady_clock::now();
    StartMusicFile();
}

int IssueTrackCount() { return TrackCount; }

const char* IssueTrackResource(int track) {
    return track >= 1 && track <= TrackCount ? Tracks[track - 1].Resource : nullptr;
}

TNowPlaying NowPlaying() {
    TNowPlaying now;
    if (MusicOff()) return now;
    now.State = !MusicPlaying ? TNowPlaying::TState::Stopped
                : MusicPaused ? TNowPlaying::TState::Paused
                              : TNowPlaying::TState::Playing;
    if (PlayingTrack >= 0) {
        now.Title = TText(std::string_view(Tracks[PlayingTrack].Text, TrackTitleWidth));
        now.LengthMs = TrackLength(PlayingTrack);
    }
    if (MusicPlaying && BASSMOD_MusicGetPositionProc != nullptr) now.PositionMs = BASSMOD_MusicGetPositionProc();
    if (BASSMOD_GetVolumeProc != nullptr) now.Volume = BASSMOD_GetVolumeProc();
    return now;
}

TText TrackTime(std::int32_t ms) {
    if (ms < 0) return "-:--";
    const std::int32_t seconds = (ms + 500) / 1000;
    return IntToText(seconds / 60) + TText(":") + IntToTwo(seconds % 60);
}

TText NowPlayingText(const TNowPlaying& now) {
    using TState = TNowPlaying::TState;
    if (now.State == TState::Off) return "music off";
    const char* mark = now.State == TState::Playing ? "> " : now.State == TState::Paused ? "= " : ". ";
    TText line = TText(mark) + PadRight(now.Title, TrackTitleWidth, ' ') + TText("  ");
    if (now.State == TState::Stopped)
        line = line + TText("stopped    ");
    else
        line = line + TrackTime(now.PositionMs) + TText(" / ") + TrackTime(now.LengthMs);
    if (now.Volume >= 0) line = line + TText("  ") + PadLeft(IntToText(now.Volume) + TText("%"), 4, ' ');
    return line;
}

namespace {

bool NoticeStillShown() {
    for (std::size_t i = 0; i < Notice.Shown.Length(); ++i) {
        const auto col = static_cast<std::uint8_t>(Notice.X + i);
        if (ConCharAt(col, NoticeRow) != Notice.Shown[i] || ConAttrAt(col, NoticeRow) != NoticeAttr) return false;
    }
    return true;
}

void ShowNotice() {
    const TText title = PlayingTrack >= 0 ? TText(std::string_view(Tracks[PlayingTrack].Text, TrackTitleWidth)) : "";
    TText text = TText(" now playing: ") + title;
    while (text.Length() > 0 && text[text.Length() - 1] == ' ') text.Truncate(text.Length() - 1);
    text = text + TText(" - ") + TrackTime(TrackLength(PlayingTrack)) + TText(" ");
    Notice.X = static_cast<std::uint8_t>(1 + (80 - text.Length()) / 2);
    Notice.Shown = text;
    Notice.Covered.clear();
    for (std::size_t i = 0; i < text.Length(); ++i) {
        const auto col = static_cast<std::uint8_t>(Notice.X + i);
        Notice.Covered.emplace_back(ConCharAt(col, NoticeRow), ConAttrAt(col, NoticeRow));
    }
    ConWriteAt(Notice.X, NoticeRow, NoticeAttr, text);
    Notice.Up = true;
}

void PutBackNotice() {
    for (std::size_t i = 0; i < Notice.Covered.size(); ++i) {
        const auto col = static_cast<std::uint8_t>(Notice.X + i);
        const auto [ch, attr] = Notice.Covered[i];
        ConWriteAt(col, NoticeRow, attr, TText::Of(ch));
    }
    Notice.Up = false;
}

}  // namespace

void TrackNoticeIdle() {
    if (Notice.Up && !NoticeStillShown()) Notice.Up = false;  // the screen was drawn again
    const bool fresh = !MusicOff() && MusicPlaying && PlayingTrack >= 0 &&
                       std::chrono::steady_clock::now() - TrackChangedAt < NoticeMoment;
    if (fresh && !Notice.Up)
        ShowNotice();
    else if (!fresh && Notice.Up)
        PutBackNotice();
}

bool TrackControlKey(TKey key) {
    if (key.Extended) return false;
    switch (key.Code) {
    case ' ':
        if (MusicOff() || !MusicPlaying) break;
        if (!MusicPaused && BASSMOD_MusicPauseProc != nullptr && BASSMOD_MusicPauseProc() != 0)
            MusicPaused = true;
        else if (MusicPaused && BASSMOD_MusicResumeProc != nullptr && BASSMOD_MusicResumeProc() != 0)
            MusicPaused = false;
        break;
    case ',':
    case '.':
        if (MusicOff() || !MusicPlaying || BASSMOD_MusicGetPositionProc == nullptr ||
            BASSMOD_MusicSetPositionProc == nullptr)
            break;
        BASSMOD_MusicSetPositionProc(
            std::max(BASSMOD_MusicGetPositionProc() + (key.Code == '.' ? SeekStepMs : -SeekStepMs), 0));
        break;
    case '<':
    case '>':
        if (MusicOff() || BASSMOD_GetVolumeProc == nullptr || BASSMOD_SetVolumeProc == nullptr) break;
        BASSMOD_SetVolumeProc(
            std::clamp(BASSMOD_GetVolumeProc() + (key.Code == '>' ? VolumeStep : -VolumeStep), 0, 100));
        break;
    default: return false;
    }
    if (TrackMenuOpen) DrawNowPlaying();
    return true;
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
