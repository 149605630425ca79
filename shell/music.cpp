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
#include <optional>
#include <string>
#include <vector>

#include "engine/issue_check.h"
#include "shell/settings.h"
#include "shell/music_cue.h"
#include "shell/player_library.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "render/ansi_interp.h"
#include "render/art_display.h"
#include "render/pipe_writer.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"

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

std::int32_t TrackCount(const TMagazine& m) { return static_cast<std::int32_t>(m.Issue.TrackMenu.Tracks.size()); }

// Programs that run the shell without LoadPlayer never load a player.
bool MusicOff(const TMagazine& m) {
    return m.Silent || m.Music.MusicFailed || (m.Music.Player.BASSMOD_MusicLoadProc == nullptr && !m.MusicCues);
}

// The player tells when a track has ended and can stop or start looping.
bool FollowsPlayMode(TMagazine& m) {
    return !MusicOff(m) && !m.MusicCues && m.Music.Player.BASSMOD_MusicIsActiveProc != nullptr &&
           m.Music.Player.BASSMOD_MusicSetLoopProc != nullptr;
}

// The cue goes through Screen's queue, so it reaches the reader between the
// same screen updates as the key that caused it.
void SendCue(TMagazine& m, const TMusicCue& cue) {
    if (cue.Kind == TCueKind::Play || cue.Kind == TCueKind::Stop) {
        m.Music.MusicPlaying = cue.Kind == TCueKind::Play;
        m.Music.MusicPaused = false;
    }
    m.Term->Screen->QueueText(TText(MusicCueText(cue)));
    ConFlush(*m.Term);
}

// The track menu's player keys for a page that plays the music: each goes
// out as a cue. True when the key is one of them.
bool CueControlKey(TMagazine& m, std::uint8_t code) {
    switch (code) {
    case ' ':
        if (!m.Music.MusicPlaying) return true;
        m.Music.MusicPaused = !m.Music.MusicPaused;
        SendCue(m, {m.Music.MusicPaused ? TCueKind::Pause : TCueKind::Resume});
        return true;
    case ',':
    case '.':
        if (m.Music.MusicPlaying) SendCue(m, {TCueKind::Seek, code == '.' ? SeekStepMs : -SeekStepMs});
        return true;
    case '/': return true;  // the page's track loops: there is no play mode to change
    case '<':
    case '>':
        m.Music.CueVolume = std::clamp(m.Music.CueVolume + (code == '>' ? VolumeStep : -VolumeStep), 0, 100);
        SendCue(m, {TCueKind::Volume, m.Music.CueVolume});
        return true;
    default: return false;
    }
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
void* OpenPlayerFile(TMagazine& m) {
    void* lib = dlopen(m.Music.PlayerFile.Str().c_str(), RTLD_LAZY);
    if (lib == nullptr && OnNoExecMount(TempDir())) lib = OpenPlayerFromMemory();
    return lib;
}

void ReportLoadError(TMagazine& m) {
    const char* error = dlerror();
    ConWriteLine(*m.Term, "Error loading DLL");
    ConWriteLine(*m.Term, TText(error != nullptr ? error : ""));
    m.Music.MusicFailed = true;
}

// The module loops by itself in Repeat; otherwise it ends, and MusicTick
// sees to what follows.
std::int32_t LoadFlags(TMagazine& m) {
    return m.Music.PlayMode == TPlayMode::Repeat || !FollowsPlayMode(m) ? TrackFlags : TrackFlags & ~BassMusicLoop;
}

// Loads m.Music.MusicFile and plays it from its beginning.
void StartMusicFile(TMagazine& m) {
    m.Music.MusicPaused = false;
    m.Music.Outside = TOutsideTrack{};
    // The player takes a path: the name of the track's sealed copy.
    const std::string track = m.Copies.ReadingPath(m.Music.MusicFile.Str());
    if (m.Music.Player.BASSMOD_MusicLoadProc(0, track.c_str(), 0, 0, LoadFlags(m)) == 0) return;
    m.Music.Player.BASSMOD_MusicPlayProc();
    m.Music.MusicPlaying = true;
}

std::int32_t TrackIndex(TMagazine& m, const TText& resource) {
    for (std::int32_t i = 0; i < TrackCount(m); ++i)
        if (UpperStr(resource) == UpperStr(TText(m.Issue.TrackMenu.Tracks[static_cast<std::size_t>(i)].File.Name)))
            return i;
    return -1;
}

const TTrack& Track(const TMagazine& m, std::int32_t index) {
    return m.Issue.TrackMenu.Tracks[static_cast<std::size_t>(index)];
}

// One pass of each track in milliseconds, or -1: as the build measured
// them, or for an issue read from a folder through the loaded player, or
// when music is off through a copy opened from memory for the purpose and
// closed again.
std::vector<std::int32_t> MeasureTracks(TMagazine& m) {
    std::vector<std::int32_t> lengths;
    if (const TResource* times = FindResource(m.Store(), TrackTimesResource)) {
        for (const TTrack& t : m.Issue.TrackMenu.Tracks)
            lengths.push_back(TrackTimeOf(std::string_view(times->Bytes, times->Size), t.File.Name));
        return lengths;
    }
    std::optional<TModuleMeasurer> own;
    if (m.Music.Player.Handle == nullptr) own.emplace();
    for (const TTrack& t : m.Issue.TrackMenu.Tracks) {
        const TResource* res = FindResource(m.Store(), t.File.Name);
        if (res == nullptr)
            lengths.push_back(-1);
        else
            lengths.push_back(own ? own->Measure(res->Bytes, res->Size)
                                  : m.Music.Player.Measure(res->Bytes, res->Size));
    }
    return lengths;
}

// Measured once, when first asked.
std::int32_t TrackLength(TMagazine& m, std::int32_t index) {
    if (!m.Music.LengthsMeasured) {
        m.Music.Lengths = MeasureTracks(m);
        m.Music.LengthsMeasured = true;
    }
    const std::vector<std::int32_t>& lengths = m.Music.Lengths;
    return index >= 0 && static_cast<std::size_t>(index) < lengths.size() ? lengths[static_cast<std::size_t>(index)]
                                                                          : -1;
}

// The track's row in the list, with its size and playing time.
std::string TrackRow(TMagazine& m, std::int32_t index) {
    const TResource* res = FindResource(m.Store(), Track(m, index).File.Name);
    return TrackText(Track(m, index).Title, res != nullptr ? res->Size : 0, TrackLength(m, index)).Str();
}

// The box's row under the list.
TListPlace NowPlayingPlace(TMagazine& m) {
    const TListPlace& list = m.Issue.TrackMenu.List;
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

void DrawNowPlaying(TMagazine& m) {
    const TText text = NowPlayingText(NowPlaying(m));
    const bool fresh = std::chrono::steady_clock::now() - m.Music.TrackChangedAt < NewTrackMoment;
    if (text == m.Music.NowPlayingDrawn && fresh == m.Music.NowPlayingFresh) return;
    m.Music.NowPlayingDrawn = text;
    m.Music.NowPlayingFresh = fresh;
    const TListPlace at = NowPlayingPlace(m);
    const TTrackMenu& menu = m.Issue.TrackMenu;
    ConWriteAt(*m.Term, at.X, at.Y, fresh ? menu.FreshAttr : menu.PlayingAttr, PadRight(text, at.Width, ' '));
}

// The player keys, in the box's bottom edge as the title is in its top.

// The track box, one line of its art a row from the top-left cell, drawn
// over the screen, and the player keys in its bottom edge (the line before
// its last, a shadow) as the title is in its top. The colour changes are
// escape sequences, fed through the escape interpreter so that the screen
// model follows them.
void DrawTrackBox(TMagazine& m) {
    const TResource* box = FindResource(m.Store(), m.ScreenName(m.Issue.TrackMenu.Box.Name));
    if (box == nullptr) return;
    DrawTrackBoxArt(*m.Term, std::string_view(box->Bytes, box->Size), m.Issue.TrackMenu, true);
}

// Runs the list until its close entry is acted on; whichever key ended a
// run, a track entry starts that track and the list runs again.
void RunTrackList(TMagazine& m, const TMenuKeys& keys) {
    const TTrackMenu& menu = m.Issue.TrackMenu;
    TBar bar;
    for (std::int32_t i = 0; i < TrackCount(m); ++i) bar.Add(TrackRow(m, i));
    bar.Add(menu.CloseText.Str());
    SetUpMenuBar(bar, menu.Colours, keys);
    bar.OnTake = [&m](TKey key) { return TrackControlKey(m, key); };
    bar.OnIdle = [&m] { DrawNowPlaying(m); };
    m.Music.NowPlayingDrawn.Clear();
    DrawNowPlaying(m);
    for (;;) {
        bar.Run(*m.Term, menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
        if (bar.Current >= TrackCount(m)) return;
        PlayTrack(m, TText(Track(m, bar.Current).File.Name));
    }
}

}  // namespace

void LoadPlayer(TMagazine& m, bool play, std::int32_t volume) {
    if (m.Silent) return;
    if (m.MusicCues) {
        m.Music.CueVolume = std::clamp(volume, 0, 100);
        if (m.Music.CueVolume != 100) SendCue(m, {TCueKind::Volume, m.Music.CueVolume});
        StartIssueMusic(m, play);
        return;
    }
    m.Music.PlayerFile = TempDir() + "bassmod.so";
    WriteResource(m.Copies, BuiltinResources, "bassmodl", m.Music.PlayerFile);
    void* lib = OpenPlayerFile(m);
    if (lib == nullptr) {
        ReportLoadError(m);
        return;
    }
    TBassInit init = nullptr;
    if (!m.Music.Player.FindEntryPoints(lib, init)) {
        ReportLoadError(m);
        m.Music.Player.ForgetEntryPoints();
        dlclose(lib);
        return;
    }
    if (init(BassDefaultDevice, OutputRate, BassInitFlags) == 0) {
        init(BassNoSoundDevice, OutputRate, BassInitFlags);
        ConWriteLine(*m.Term, "Init failed");
        m.Music.MusicFailed = true;
        m.Music.MusicPlaying = false;
        m.Music.Player.BASSMOD_MusicFreeProc();
        m.Music.Player.BASSMOD_FreeProc();
        m.Music.Player.ForgetEntryPoints();
        dlclose(lib);
        return;
    }
    // The library stays open until the process ends.
    m.Music.Player.Handle = lib;
    if (m.Music.Player.BASSMOD_SetVolumeProc != nullptr)
        m.Music.Player.BASSMOD_SetVolumeProc(std::clamp(volume, 0, 100));
    StartIssueMusic(m, play);
}

void ReleasePlayer(TMagazine& m) {
    if (MusicOff(m)) return;
    if (m.MusicCues) {
        if (m.Music.MusicPlaying) SendCue(m, {TCueKind::Stop});
        return;
    }
    m.Music.Player.BASSMOD_MusicFreeProc();
    m.Music.Player.BASSMOD_FreeProc();
}

void StartIssueMusic(TMagazine& m, bool play) {
    if (play && TrackCount(m) > 0) PlayTrack(m, TText(Track(m, 0).File.Name));
}

void StopIssueMusic(TMagazine& m) {
    if (!MusicOff(m)) {
        if (!m.MusicCues)
            m.Music.Player.BASSMOD_MusicFreeProc();
        else if (m.Music.MusicPlaying)
            SendCue(m, {TCueKind::Stop});
    }
    TMusic& music = m.Music;
    music.MusicPlaying = false;
    music.MusicPaused = false;
    music.TrackMenuOpen = false;
    music.PlayingTrack = -1;
    music.Outside = TOutsideTrack{};
    music.Notice = TTrackNotice{};
    music.NowPlayingDrawn.Clear();
    music.Lengths.clear();
    music.LengthsMeasured = false;
}

void PlayTrack(TMagazine& m, const TText& name) {
    if (MusicOff(m)) return;
    if (m.MusicCues) {
        m.Music.PlayingTrack = TrackIndex(m, name);
        m.Music.TrackChangedAt = std::chrono::steady_clock::now();
        if (m.Music.PlayingTrack >= 0) SendCue(m, {TCueKind::Play, m.Music.CueTrackBase + m.Music.PlayingTrack + 1});
        return;
    }
    const TText file = TempDir() + "music.mod";
    // The new track goes over the file before the old one is released: the
    // player holds the whole song in memory.
    WriteResource(m.Copies, m.Store(), name, file);
    m.Music.MusicFile = file;
    m.Music.MusicPlaying = false;
    m.Music.Player.BASSMOD_MusicFreeProc();
    m.Music.PlayingTrack = TrackIndex(m, name);
    m.Music.TrackChangedAt = std::chrono::steady_clock::now();
    StartMusicFile(m);
}

void ToggleMusic(TMagazine& m) {
    if (MusicOff(m)) return;
    // Music kept off from the last run: nothing has played yet.
    if (m.Music.PlayingTrack < 0) {
        if (TrackCount(m) > 0) PlayTrack(m, TText(Track(m, 0).File.Name));
        return;
    }
    if (m.MusicCues) {
        m.Music.TrackChangedAt = std::chrono::steady_clock::now();
        SendCue(m,
                m.Music.MusicPlaying ? TMusicCue{TCueKind::Stop} : TMusicCue{TCueKind::Play, m.Music.CueTrackBase + m.Music.PlayingTrack + 1});
        return;
    }
    if (m.Music.MusicPlaying) {
        m.Music.MusicPlaying = false;
        m.Music.MusicPaused = false;
        m.Music.Player.BASSMOD_MusicFreeProc();
        return;
    }
    m.Music.TrackChangedAt = std::chrono::steady_clock::now();
    StartMusicFile(m);
}

bool PlayModule(TMagazine& m, const TText& title, const std::string& bytes, bool loop) {
    if (MusicOff(m) || m.MusicCues || bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    const auto size = static_cast<std::int32_t>(bytes.size());
    const std::int32_t flags = loop ? TrackFlags : TrackFlags & ~BassMusicLoop;
    if (m.Music.Player.BASSMOD_MusicLoadProc(1, bytes.data(), 0, size, flags) == 0) return false;
    m.Music.Player.BASSMOD_MusicPlayProc();
    m.Music.MusicPlaying = true;
    m.Music.MusicPaused = false;
    m.Music.PlayingTrack = -1;
    m.Music.Outside = TOutsideTrack{true, title,
                                    m.Music.Player.BASSMOD_MusicGetLengthProc != nullptr
                                        ? m.Music.Player.BASSMOD_MusicGetLengthProc(1, bytes.data(), 0, size)
                                        : -1,
                                    loop};
    m.Music.TrackChangedAt = std::chrono::steady_clock::now();
    return true;
}

bool ModuleEnded(TMagazine& m) {
    if (!m.Music.Outside.On || m.Music.Outside.Loops || !m.Music.MusicPlaying || m.Music.MusicPaused) return false;
    if (m.Music.Player.BASSMOD_MusicIsActiveProc != nullptr)
        return m.Music.Player.BASSMOD_MusicIsActiveProc() == BassActiveStopped;
    return m.Music.Outside.LengthMs > 0 && m.Music.Player.BASSMOD_MusicGetPositionProc != nullptr &&
           m.Music.Player.BASSMOD_MusicGetPositionProc() >= m.Music.Outside.LengthMs;
}

TText TrackText(const TText& title, std::size_t bytes, std::int32_t milliseconds) {
    const std::size_t kb = bytes == 0 ? 0 : std::max<std::size_t>(1, (bytes + 512) / 1024);
    // Wider sizes push the time along rather than lose their last digits.
    const TText kbText = IntToText(static_cast<std::int32_t>(kb)) + TText("kb");
    const TText size = kbText.Length() < 5 ? PadRight(kbText, 5, ' ') : kbText;
    return PadRight(title, TrackTitleWidth, ' ') + TText(" - ") + size + TText(" - ") + TrackTime(milliseconds);
}

std::vector<const TResource*> IssueTrackModules(const TMagazine& m) {
    std::vector<const TResource*> modules;
    for (const TTrack& t : m.Issue.TrackMenu.Tracks) modules.push_back(FindResource(m.Store(), TText(t.File.Name)));
    return modules;
}

TNowPlaying NowPlaying(TMagazine& m) {
    TNowPlaying now;
    if (MusicOff(m)) return now;
    now.State = !m.Music.MusicPlaying ? TNowPlaying::TState::Stopped
                : m.Music.MusicPaused ? TNowPlaying::TState::Paused
                                      : TNowPlaying::TState::Playing;
    if (m.Music.Outside.On) {
        now.Title = PadRight(m.Music.Outside.Title, TrackTitleWidth, ' ');
        now.LengthMs = m.Music.Outside.LengthMs;
    } else if (m.Music.PlayingTrack >= 0) {
        now.Title = PadRight(Track(m, m.Music.PlayingTrack).Title, TrackTitleWidth, ' ');
        now.LengthMs = TrackLength(m, m.Music.PlayingTrack);
    }
    if (m.Music.MusicPlaying && m.Music.Player.BASSMOD_MusicGetPositionProc != nullptr)
        now.PositionMs = m.Music.Player.BASSMOD_MusicGetPositionProc();
    if (m.Music.Player.BASSMOD_GetVolumeProc != nullptr) now.Volume = m.Music.Player.BASSMOD_GetVolumeProc();
    if (m.MusicCues) now.Volume = m.Music.CueVolume;
    now.ModeShown = FollowsPlayMode(m);
    now.Mode = m.Music.PlayMode;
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

void MusicTick(TMagazine& m) {
    // What follows a module from outside the issue is its browser's to say.
    if (m.Music.Outside.On || !FollowsPlayMode(m) || !m.Music.MusicPlaying || m.Music.MusicPaused ||
        m.Music.Player.BASSMOD_MusicIsActiveProc() != BassActiveStopped)
        return;
    const std::int32_t next = FollowingTrack(m.Music.PlayMode, m.Music.PlayingTrack, TrackCount(m), m.Music.Random);
    if (next >= 0) PlayTrack(m, TText(Track(m, next).File.Name));
}

namespace {

bool NoticeStillShown(TMagazine& m) {
    for (std::size_t i = 0; i < m.Music.Notice.Shown.Length(); ++i) {
        const auto col = static_cast<std::uint8_t>(m.Music.Notice.X + i);
        if (ConCharAt(*m.Term, col, NoticeRow) != m.Music.Notice.Shown[i] ||
            ConAttrAt(*m.Term, col, NoticeRow) != m.Issue.TrackMenu.FreshAttr)
            return false;
    }
    return true;
}

void ShowNotice(TMagazine& m) {
    const TText title =
        m.Music.PlayingTrack >= 0 ? PadRight(Track(m, m.Music.PlayingTrack).Title, TrackTitleWidth, ' ') : TText();
    TText text = TText(" now playing: ") + title;
    while (text.Length() > 0 && text[text.Length() - 1] == ' ') text.Truncate(text.Length() - 1);
    text = text + TText(" - ") + TrackTime(TrackLength(m, m.Music.PlayingTrack)) + TText(" ");
    m.Music.Notice.X = static_cast<std::uint8_t>(1 + (80 - text.Length()) / 2);
    m.Music.Notice.Shown = text;
    m.Music.Notice.Covered.clear();
    for (std::size_t i = 0; i < text.Length(); ++i) {
        const auto col = static_cast<std::uint8_t>(m.Music.Notice.X + i);
        m.Music.Notice.Covered.emplace_back(ConCharAt(*m.Term, col, NoticeRow), ConAttrAt(*m.Term, col, NoticeRow));
    }
    ConWriteAt(*m.Term, m.Music.Notice.X, NoticeRow, m.Issue.TrackMenu.FreshAttr, text);
    m.Music.Notice.Up = true;
}

void PutBackNotice(TMagazine& m) {
    for (std::size_t i = 0; i < m.Music.Notice.Covered.size(); ++i) {
        const auto col = static_cast<std::uint8_t>(m.Music.Notice.X + i);
        const auto [ch, attr] = m.Music.Notice.Covered[i];
        ConWriteAt(*m.Term, col, NoticeRow, attr, TText::Of(ch));
    }
    m.Music.Notice.Up = false;
}

}  // namespace

void TrackNoticeIdle(TMagazine& m) {
    if (m.Music.Notice.Up && !NoticeStillShown(m)) m.Music.Notice.Up = false;  // the screen was drawn again
    const bool fresh = !MusicOff(m) && m.Music.MusicPlaying && m.Music.PlayingTrack >= 0 &&
                       std::chrono::steady_clock::now() - m.Music.TrackChangedAt < NoticeMoment;
    if (fresh && !m.Music.Notice.Up)
        ShowNotice(m);
    else if (!fresh && m.Music.Notice.Up)
        PutBackNotice(m);
}

bool TrackControlKey(TMagazine& m, TKey key) {
    if (key.Extended) return false;
    if (m.MusicCues && !MusicOff(m)) {
        if (!CueControlKey(m, key.Code)) return false;
        if (m.Music.TrackMenuOpen) DrawNowPlaying(m);
        KeepSettings(m);
        return true;
    }
    switch (key.Code) {
    case ' ':
        if (MusicOff(m) || !m.Music.MusicPlaying) break;
        if (!m.Music.MusicPaused && m.Music.Player.BASSMOD_MusicPauseProc != nullptr &&
            m.Music.Player.BASSMOD_MusicPauseProc() != 0)
            m.Music.MusicPaused = true;
        else if (m.Music.MusicPaused && m.Music.Player.BASSMOD_MusicResumeProc != nullptr &&
                 m.Music.Player.BASSMOD_MusicResumeProc() != 0)
            m.Music.MusicPaused = false;
        break;
    case ',':
    case '.':
        if (MusicOff(m) || !m.Music.MusicPlaying || m.Music.Player.BASSMOD_MusicGetPositionProc == nullptr ||
            m.Music.Player.BASSMOD_MusicSetPositionProc == nullptr)
            break;
        m.Music.Player.BASSMOD_MusicSetPositionProc(
            std::max(m.Music.Player.BASSMOD_MusicGetPositionProc() + (key.Code == '.' ? SeekStepMs : -SeekStepMs), 0));
        break;
    case '<':
    case '>':
        if (MusicOff(m) || m.Music.Player.BASSMOD_GetVolumeProc == nullptr ||
            m.Music.Player.BASSMOD_SetVolumeProc == nullptr)
            break;
        m.Music.Player.BASSMOD_SetVolumeProc(
            std::clamp(m.Music.Player.BASSMOD_GetVolumeProc() + (key.Code == '>' ? VolumeStep : -VolumeStep), 0, 100));
        break;
    case '/':
        if (!FollowsPlayMode(m)) break;
        m.Music.PlayMode = static_cast<TPlayMode>((static_cast<int>(m.Music.PlayMode) + 1) % 3);
        // The track playing loops or ends from now on, without a break.
        m.Music.Player.BASSMOD_MusicSetLoopProc(m.Music.PlayMode == TPlayMode::Repeat ? 1 : 0);
        break;
    default: return false;
    }
    if (m.Music.TrackMenuOpen) DrawNowPlaying(m);
    KeepSettings(m);
    return true;
}

void DrawTrackBoxArt(TTerminal& t, std::string_view art, const TTrackMenu& menu, bool paced) {
    TAnsiState ansi(*t.Screen);
    const std::vector<std::string_view> lines = BoxLines(art);
    std::uint8_t row = 1;
    for (const std::string_view& line : lines) {
        ConGoto(t, 1, row);
        AnsiFeedString(ansi, TText(line));
        if (paced) ConDelay(t, 10);
        if (row++ == 25) break;
    }
    if (lines.size() >= 2 && lines.size() <= 25)
        ConWritePiped(t, 11, static_cast<std::uint8_t>(lines.size() - 1), menu.KeysAttr, menu.KeysText);
}

void TrackMenu(TMagazine& m, const TMenuKeys& keys) {
    m.Music.TrackMenuOpen = true;
    DrawTrackBox(m);
    try {
        RunTrackList(m, keys);
    } catch (const TReopen&) {
        // The preview draws the place again: the menu is closed by then.
        m.Music.TrackMenuOpen = false;
        throw;
    }
    m.Music.TrackMenuOpen = false;
    ConSetFore(*m.Term, 7);
    ConClear(*m.Term);
    ShowWrittenFile(*m.Term, m.Copies, m.CurrentScreen, 10000);
}

TMusicSetting MusicSetting(TMagazine& m) {
    const TNowPlaying now = NowPlaying(m);
    return {now.State == TNowPlaying::TState::Off, now.State != TNowPlaying::TState::Stopped, now.Volume,
            m.Music.PlayMode};
}

void KeepSettings(TMagazine& m) {
    const TSettings& written = m.KeptSettings.Written;
    m.KeptSettings.Keep(SettingsNow(written, m.ArtSpeed, !m.ArtSuffix.Empty(), MusicSetting(m)));
}
