#include "shell/music.h"

#include "shell/reader_place.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/issue.h"
#include "engine/issue_check.h"
#include "shell/settings.h"
#include "shell/music_cue.h"
#include "shell/player_library.h"
#include "shell/shell_state.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "render/ansi_interp.h"
#include "render/art_display.h"
#include "render/pipe_writer.h"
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
TBassMusicIsActive BASSMOD_MusicIsActiveProc = nullptr;
TBassMusicSetLoop BASSMOD_MusicSetLoopProc = nullptr;
std::int32_t CueTrackBase = 0;
TPlayMode PlayMode = TPlayMode::Repeat;

namespace {

constexpr std::int32_t OutputRate = 44100;
// Ramped volume changes, the song looped for ever, and the two bits the
// player accepts without effect.
constexpr std::int32_t TrackFlags = BassMusicRamp | BassMusicLoop | BassMusicInert;
static_assert(TrackFlags == 774, "the track flags the player has always been given");

constexpr std::size_t TrackTitleWidth = 24;

constexpr std::int32_t SeekStepMs = 10000;
constexpr std::int32_t VolumeStep = 10;
// The now-playing line goes on the box's row under the list, as wide as the list.
constexpr auto NewTrackMoment = std::chrono::milliseconds(2000);

// The notice of a new track over the bottom row of a menu screen.
constexpr std::uint8_t NoticeRow = 25;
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
// A module from outside the issue that plays instead of its tracks.
struct TOutsideTrack {
    bool On = false;
    TText Title;
    std::int32_t LengthMs = -1;
    bool Loops = true;
};
TOutsideTrack Outside;
bool MusicPaused = false;
std::chrono::steady_clock::time_point TrackChangedAt{};
// The now-playing line as last drawn, so that idle steps redraw it only
// when it changes.
TText NowPlayingDrawn;
bool NowPlayingFresh = false;

std::int32_t TrackCount() { return static_cast<std::int32_t>(Issue.TrackMenu.Tracks.size()); }

// Programs that run the shell without LoadPlayer never load a player.
bool MusicOff() { return Silent || MusicFailed || (BASSMOD_MusicLoadProc == nullptr && !MusicCues); }

// The player tells when a track has ended and can stop or start looping.
bool FollowsPlayMode() {
    return !MusicOff() && !MusicCues && BASSMOD_MusicIsActiveProc != nullptr && BASSMOD_MusicSetLoopProc != nullptr;
}

// The cue goes through Screen's queue, so it reaches the reader between the
// same screen updates as the key that caused it.
void SendCue(const TMusicCue& cue) {
    if (cue.Kind == TCueKind::Play || cue.Kind == TCueKind::Stop) {
        MusicPlaying = cue.Kind == TCueKind::Play;
        MusicPaused = false;
    }
    Screen->QueueText(TText(MusicCueText(cue)));
    ConFlush();
}

// The page's volume, as the cues last set it.
std::int32_t CueVolume = 100;

// The track menu's player keys for a page that plays the music: each goes
// out as a cue. True when the key is one of them.
bool CueControlKey(std::uint8_t code) {
    switch (code) {
    case ' ':
        if (!MusicPlaying) return true;
        MusicPaused = !MusicPaused;
        SendCue({MusicPaused ? TCueKind::Pause : TCueKind::Resume});
        return true;
    case ',':
    case '.':
        if (MusicPlaying) SendCue({TCueKind::Seek, code == '.' ? SeekStepMs : -SeekStepMs});
        return true;
    case '/': return true;  // the page's track loops: there is no play mode to change
    case '<':
    case '>':
        CueVolume = std::clamp(CueVolume + (code == '>' ? VolumeStep : -VolumeStep), 0, 100);
        SendCue({TCueKind::Volume, CueVolume});
        return true;
    default: return false;
    }
}

void ForgetEntryPoints() {
    BASSMOD_MusicPauseProc = nullptr;
    BASSMOD_MusicResumeProc = nullptr;
    BASSMOD_MusicSetPositionProc = nullptr;
    BASSMOD_MusicGetPositionProc = nullptr;
    BASSMOD_SetVolumeProc = nullptr;
    BASSMOD_GetVolumeProc = nullptr;
    BASSMOD_MusicGetLengthProc = nullptr;
    BASSMOD_MusicIsActiveProc = nullptr;
    BASSMOD_MusicSetLoopProc = nullptr;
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
void* OpenPlayerFile() {
    void* lib = dlopen(PlayerFile.Str().c_str(), RTLD_LAZY);
    if (lib == nullptr && OnNoExecMount(TempDir())) lib = OpenPlayerFromMemory();
    return lib;
}

void FindControls(void* lib) {
    Find(lib, "BASSMOD_MusicPause", BASSMOD_MusicPauseProc);
    Find(lib, "BASSMOD_MusicResume", BASSMOD_MusicResumeProc);
    Find(lib, "BASSMOD_MusicSetPosition", BASSMOD_MusicSetPositionProc);
    Find(lib, "BASSMOD_MusicGetPosition", BASSMOD_MusicGetPositionProc);
    Find(lib, "BASSMOD_SetVolume", BASSMOD_SetVolumeProc);
    Find(lib, "BASSMOD_GetVolume", BASSMOD_GetVolumeProc);
    Find(lib, "BASSMOD_MusicGetLength", BASSMOD_MusicGetLengthProc);
    Find(lib, "BASSMOD_MusicIsActive", BASSMOD_MusicIsActiveProc);
    Find(lib, "BASSMOD_MusicSetLoop", BASSMOD_MusicSetLoopProc);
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

// The module loops by itself in Repeat; otherwise it ends, and MusicTick
// sees to what follows.
std::int32_t LoadFlags() {
    return PlayMode == TPlayMode::Repeat || !FollowsPlayMode() ? TrackFlags : TrackFlags & ~BassMusicLoop;
}

// Loads MusicFile and plays it from its beginning.
void StartMusicFile() {
    MusicPaused = false;
    Outside = TOutsideTrack{};
    if (BASSMOD_MusicLoadProc(0, ReadingPath(MusicFile.Str()).c_str(), 0, 0, LoadFlags()) == 0) return;
    BASSMOD_MusicPlayProc();
    MusicPlaying = true;
}

std::int32_t TrackIndex(const TText& resource) {
    for (std::int32_t i = 0; i < TrackCount(); ++i)
        if (UpperStr(resource) == UpperStr(TText(Issue.TrackMenu.Tracks[static_cast<std::size_t>(i)].File.Name)))
            return i;
    return -1;
}

const TTrack& Track(std::int32_t index) { return Issue.TrackMenu.Tracks[static_cast<std::size_t>(index)]; }

// One pass of each track in milliseconds, or -1: as the build measured
// them, or for an issue read from a folder through the loaded player, or
// when music is off through a copy opened from memory for the purpose and
// closed again.
std::vector<std::int32_t> MeasureTracks() {
    std::vector<std::int32_t> lengths;
    if (const TResource* times = FindResource(IssueStore(), TrackTimesResource)) {
        for (const TTrack& t : Issue.TrackMenu.Tracks)
            lengths.push_back(TrackTimeOf(std::string_view(times->Bytes, times->Size), t.File.Name));
        return lengths;
    }
    void* lib = LoadedPlayer;
    const bool own = lib == nullptr;
    if (own) lib = OpenPlayerFromMemory();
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

// The issue's tracks measured once, when first asked; forgotten when
// another issue comes on show.
std::vector<std::int32_t> Lengths;
bool LengthsMeasured = false;

std::int32_t TrackLength(std::int32_t index) {
    if (!LengthsMeasured) {
        Lengths = MeasureTracks();
        LengthsMeasured = true;
    }
    return index >= 0 && static_cast<std::size_t>(index) < Lengths.size() ? Lengths[static_cast<std::size_t>(index)]
                                                                          : -1;
}

// The track's row in the list, with its size and playing time.
std::string TrackRow(std::int32_t index) {
    const TResource* res = FindResource(IssueStore(), Track(index).File.Name);
    return TrackText(Track(index).Title, res != nullptr ? res->Size : 0, TrackLength(index)).Str();
}

// The box's row under the list.
TListPlace NowPlayingPlace() {
    const TListPlace& list = Issue.TrackMenu.List;
    return {list.X, static_cast<std::uint8_t>(list.Y + list.Rows), list.Width, 1};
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

void DrawNowPlaying() {
    const TText text = NowPlayingText(NowPlaying());
    const bool fresh = std::chrono::steady_clock::now() - TrackChangedAt < NewTrackMoment;
    if (text == NowPlayingDrawn && fresh == NowPlayingFresh) return;
    NowPlayingDrawn = text;
    NowPlayingFresh = fresh;
    const TListPlace at = NowPlayingPlace();
    const TTrackMenu& menu = Issue.TrackMenu;
    ConWriteAt(at.X, at.Y, fresh ? menu.FreshAttr : menu.PlayingAttr, PadRight(text, at.Width, ' '));
}

// The player keys, in the box's bottom edge as the title is in its top.

// The track box, one line of its art a row from the top-left cell, drawn
// over the screen, and the player keys in its bottom edge (the line before
// its last, a shadow) as the title is in its top. The colour changes are
// escape sequences, fed through the escape interpreter so that the screen
// model follows them.
void DrawTrackBox() {
    const TResource* box = FindResource(IssueStore(), ScreenName(Issue.TrackMenu.Box.Name));
    if (box == nullptr) return;
    TAnsiState ansi(*Screen);
    const std::vector<std::string_view> lines = BoxLines(std::string_view(box->Bytes, box->Size));
    std::uint8_t row = 1;
    for (const std::string_view& line : lines) {
        ConGoto(1, row);
        AnsiFeedString(ansi, TText(line));
        ConDelay(10);
        if (row++ == 25) break;
    }
    if (lines.size() >= 2 && lines.size() <= 25)
        ConWritePiped(11, static_cast<std::uint8_t>(lines.size() - 1), Issue.TrackMenu.KeysAttr,
                      Issue.TrackMenu.KeysText);
}

// Runs the list until its close entry is acted on; whichever key ended a
// run, a track entry starts that track and the list runs again.
void RunTrackList(const TMenuKeys& keys) {
    const TTrackMenu& menu = Issue.TrackMenu;
    TBar bar;
    for (std::int32_t i = 0; i < TrackCount(); ++i) bar.Add(TrackRow(i));
    bar.Add(menu.CloseText.Str());
    SetUpMenuBar(bar, menu.Colours, keys);
    bar.OnTake = TrackControlKey;
    bar.OnIdle = DrawNowPlaying;
    NowPlayingDrawn.Clear();
    DrawNowPlaying();
    for (;;) {
        bar.Run(menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
        if (bar.Current >= TrackCount()) return;
        PlayTrack(TText(Track(bar.Current).File.Name));
    }
}

}  // namespace

void LoadPlayer(bool play, std::int32_t volume) {
    if (Silent) return;
    if (MusicCues) {
        CueVolume = std::clamp(volume, 0, 100);
        if (CueVolume != 100) SendCue({TCueKind::Volume, CueVolume});
        StartIssueMusic(play);
        return;
    }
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
    // The library stays open until the process ends.
    LoadedPlayer = lib;
    if (BASSMOD_SetVolumeProc != nullptr) BASSMOD_SetVolumeProc(std::clamp(volume, 0, 100));
    StartIssueMusic(play);
}

void ReleasePlayer() {
    if (MusicOff()) return;
    if (MusicCues) {
        if (MusicPlaying) SendCue({TCueKind::Stop});
        return;
    }
    BASSMOD_MusicFreeProc();
    BASSMOD_FreeProc();
}

void StartIssueMusic(bool play) {
    if (play && TrackCount() > 0) PlayTrack(TText(Track(0).File.Name));
}

void StopIssueMusic() {
    if (!MusicOff()) {
        if (!MusicCues)
            BASSMOD_MusicFreeProc();
        else if (MusicPlaying)
            SendCue({TCueKind::Stop});
    }
    MusicPlaying = false;
    MusicPaused = false;
    PlayingTrack = -1;
    Outside = TOutsideTrack{};
    Notice = TTrackNotice{};
    NowPlayingDrawn.Clear();
    Lengths.clear();
    LengthsMeasured = false;
}

void PlayTrack(const TText& name) {
    if (MusicOff()) return;
    if (MusicCues) {
        PlayingTrack = TrackIndex(name);
        TrackChangedAt = std::chrono::steady_clock::now();
        if (PlayingTrack >= 0) SendCue({TCueKind::Play, CueTrackBase + PlayingTrack + 1});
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
    // Music kept off from the last run: nothing has played yet.
    if (PlayingTrack < 0) {
        if (TrackCount() > 0) PlayTrack(TText(Track(0).File.Name));
        return;
    }
    if (MusicCues) {
        TrackChangedAt = std::chrono::steady_clock::now();
        SendCue(MusicPlaying ? TMusicCue{TCueKind::Stop} : TMusicCue{TCueKind::Play, CueTrackBase + PlayingTrack + 1});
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

bool PlayModule(const TText& title, const std::string& bytes, bool loop) {
    if (MusicOff() || MusicCues || bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    const auto size = static_cast<std::int32_t>(bytes.size());
    const std::int32_t flags = loop ? TrackFlags : TrackFlags & ~BassMusicLoop;
    if (BASSMOD_MusicLoadProc(1, bytes.data(), 0, size, flags) == 0) return false;
    BASSMOD_MusicPlayProc();
    MusicPlaying = true;
    MusicPaused = false;
    PlayingTrack = -1;
    Outside = TOutsideTrack{true, title,
                            BASSMOD_MusicGetLengthProc != nullptr ? BASSMOD_MusicGetLengthProc(1, bytes.data(), 0, size)
                                                                  : -1,
                            loop};
    TrackChangedAt = std::chrono::steady_clock::now();
    return true;
}

bool ModuleEnded() {
    if (!Outside.On || Outside.Loops || !MusicPlaying || MusicPaused) return false;
    if (BASSMOD_MusicIsActiveProc != nullptr) return BASSMOD_MusicIsActiveProc() == BassActiveStopped;
    return Outside.LengthMs > 0 && BASSMOD_MusicGetPositionProc != nullptr &&
           BASSMOD_MusicGetPositionProc() >= Outside.LengthMs;
}

TText TrackText(const TText& title, std::size_t bytes, std::int32_t milliseconds) {
    const std::size_t kb = bytes == 0 ? 0 : std::max<std::size_t>(1, (bytes + 512) / 1024);
    // Wider sizes push the time along rather than lose their last digits.
    const TText kbText = IntToText(static_cast<std::int32_t>(kb)) + TText("kb");
    const TText size = kbText.Length() < 5 ? PadRight(kbText, 5, ' ') : kbText;
    return PadRight(title, TrackTitleWidth, ' ') + TText(" - ") + size + TText(" - ") + TrackTime(milliseconds);
}

int IssueTrackCount() {
    NeedIssue();
    return TrackCount();
}

const char* IssueTrackResource(int track) {
    NeedIssue();
    return track >= 1 && track <= TrackCount() ? Track(track - 1).File.Name.c_str() : nullptr;
}

TNowPlaying NowPlaying() {
    TNowPlaying now;
    if (MusicOff()) return now;
    now.State = !MusicPlaying ? TNowPlaying::TState::Stopped
                : MusicPaused ? TNowPlaying::TState::Paused
                              : TNowPlaying::TState::Playing;
    if (Outside.On) {
        now.Title = PadRight(Outside.Title, TrackTitleWidth, ' ');
        now.LengthMs = Outside.LengthMs;
    } else if (PlayingTrack >= 0) {
        now.Title = PadRight(Track(PlayingTrack).Title, TrackTitleWidth, ' ');
        now.LengthMs = TrackLength(PlayingTrack);
    }
    if (MusicPlaying && BASSMOD_MusicGetPositionProc != nullptr) now.PositionMs = BASSMOD_MusicGetPositionProc();
    if (BASSMOD_GetVolumeProc != nullptr) now.Volume = BASSMOD_GetVolumeProc();
    if (MusicCues) now.Volume = CueVolume;
    now.ModeShown = FollowsPlayMode();
    now.Mode = PlayMode;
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
    const TText times = now.State == TState::Stopped ? TText("stopped")
                                                     : TrackTime(now.PositionMs) + TText("/") + TrackTime(now.LengthMs);
    const TText volume = now.Volume >= 0 ? IntToText(now.Volume) + TText("%") : TText();
    const char* const modes[] = {"one", "all", "mix"};
    const TText mode = now.ModeShown ? TText(modes[static_cast<int>(now.Mode)]) : TText();
    TText line = TText(mark) + PadRight(now.Title, TrackTitleWidth, ' ') + TText(" ") + PadRight(times, 9, ' ') +
                 TText(" ") + PadLeft(volume, 4, ' ') + TText(" ") + mode;
    while (line.Length() > 0 && line[line.Length() - 1] == ' ') line.Truncate(line.Length() - 1);
    return line;
}

std::int32_t FollowingTrack(TPlayMode mode, std::int32_t current, std::int32_t count, std::mt19937& random) {
    if (count <= 0) return -1;
    if (current < 0 || current >= count) return 0;
    switch (mode) {
    case TPlayMode::Repeat: return current;
    case TPlayMode::Next: return (current + 1) % count;
    case TPlayMode::Shuffle:
        if (count == 1) return current;
        // One of the others, each as likely.
        return (current + 1 + std::uniform_int_distribution<std::int32_t>(0, count - 2)(random)) % count;
    }
    return current;
}

void MusicTick() {
    // What follows a module from outside the issue is its browser's to say.
    if (Outside.On || !FollowsPlayMode() || !MusicPlaying || MusicPaused || BASSMOD_MusicIsActiveProc() != BassActiveStopped)
        return;
    static std::mt19937 random(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    const std::int32_t next = FollowingTrack(PlayMode, PlayingTrack, TrackCount(), random);
    if (next >= 0) PlayTrack(TText(Track(next).File.Name));
}

namespace {

bool NoticeStillShown() {
    for (std::size_t i = 0; i < Notice.Shown.Length(); ++i) {
        const auto col = static_cast<std::uint8_t>(Notice.X + i);
        if (ConCharAt(col, NoticeRow) != Notice.Shown[i] || ConAttrAt(col, NoticeRow) != Issue.TrackMenu.FreshAttr)
            return false;
    }
    return true;
}

void ShowNotice() {
    const TText title = PlayingTrack >= 0 ? PadRight(Track(PlayingTrack).Title, TrackTitleWidth, ' ') : TText();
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
    ConWriteAt(Notice.X, NoticeRow, Issue.TrackMenu.FreshAttr, text);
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
    if (MusicCues && !MusicOff()) {
        if (!CueControlKey(key.Code)) return false;
        if (TrackMenuOpen) DrawNowPlaying();
        KeepSettings(MusicSetting());
        return true;
    }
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
    case '/':
        if (!FollowsPlayMode()) break;
        PlayMode = static_cast<TPlayMode>((static_cast<int>(PlayMode) + 1) % 3);
        // The track playing loops or ends from now on, without a break.
        BASSMOD_MusicSetLoopProc(PlayMode == TPlayMode::Repeat ? 1 : 0);
        break;
    default: return false;
    }
    if (TrackMenuOpen) DrawNowPlaying();
    KeepSettings(MusicSetting());
    return true;
}

void TrackMenu(const TMenuKeys& keys) {
    TrackMenuOpen = true;
    DrawTrackBox();
    try {
        RunTrackList(keys);
    } catch (const TReopen&) {
        // The preview draws the place again: the menu is closed by then.
        TrackMenuOpen = false;
        throw;
    }
    TrackMenuOpen = false;
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(CurrentScreen, 10000);
}

TMusicSetting MusicSetting() {
    const TNowPlaying now = NowPlaying();
    return {now.State == TNowPlaying::TState::Off, now.State != TNowPlaying::TState::Stopped, now.Volume, PlayMode};
}
