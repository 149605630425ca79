// The reader's settings kept from one run to the next: the art speed, the
// art variant, music on or off, its volume and play mode, in one TOML file under
// $XDG_CONFIG_HOME. Never for a served reader, whose settings would be a
// stranger's for the next reader of the same account.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/play_mode.h"
#include "shell/user_files.h"

struct TSettings {
    std::int32_t ArtSpeed = 30;
    bool Ascii = false;
    bool Music = true;
    std::int32_t Volume = 100;
    TPlayMode PlayMode = TPlayMode::Repeat;

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

// What a settings text gave: the settings, or the defaults and Fault saying
// what is wrong ("line 3: ...") when any of it is bad.
struct TSettingsRead {
    TSettings Settings;
    std::string Fault;
};

// A reader served by a room (the SSH recipe and the web room start every
// reader with --no-save; the web room also sets VESK_SERVED): nothing of
// such a reader is kept on the machine.
bool ServedReader(bool noSave, TEnvLookup env);

// The settings file: $XDG_CONFIG_HOME/vesk/settings.toml, or
// $HOME/.config/vesk/settings.toml when XDG_CONFIG_HOME is not an absolute
// path; empty when neither is, or for a served reader.
std::string SettingsFile(bool noSave, TEnvLookup env);

// Every key is optional (a missing one keeps its default); an unknown key,
// a value of the wrong type or out of range, or text that is no TOML makes
// the whole text count as bad.
TSettingsRead ParseSettings(std::string_view text);
std::string SettingsText(const TSettings& settings);

// The settings in effect for the run and the file that keeps them.
class TKeptSettings {
public:
    std::string File;  // empty: nothing is read or written
    TSettings Written;  // as the file holds them now
    // Why the file is not used, shown to the reader at start-up; empty when
    // it was used or there was none.
    std::string Fault;

    // Reads File; a missing file gives the defaults without a notice.
    TSettings Load();
    // Writes the settings when they differ from the file's; a failure to
    // write loses only the lasting copy.
    void Keep(const TSettings& now);
};

// The music's part of the settings of the moment, as the music reports it.
struct TMusicSetting {
    bool Off = true;           // music is off for the run: the written values stay
    bool Playing = false;      // a track plays or is paused
    std::int32_t Volume = -1;  // -1: not known, the written one stays
    TPlayMode PlayMode = TPlayMode::Repeat;
};

// The settings of the moment, from those written: the art speed and
// variant, the play mode, and music on or off and its volume unless music
// is off for the run.
TSettings SettingsNow(const TSettings& written, std::int32_t artSpeed, bool ascii, const TMusicSetting& music);
