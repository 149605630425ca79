/*
 * Reads and writes the reader's settings as TOML and remembers in Written what the file is known
 * to hold. Load fills Written through ParseSettings, SettingsNow lays the session's values over
 * it, and Keep writes the file when the result differs. Faults are passed up as text with a line
 * number, and the first one ends the reading.
 */
#include "shell/settings.h"

// Has to stand before the include: it makes toml::parse throw the parse_error that ParseSettings
// catches.
#define TOML_EXCEPTIONS 1
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <limits>
#include <sstream>

#include "text/file_io.h"

namespace {

// Far more than the few keys take; a bigger file is not ours.
constexpr std::size_t MaxSettingsBytes = 16 * 1024;
constexpr std::int64_t MaxVolume = 100;

std::string LineFault(const toml::node& node, const std::string& what) {
    return "line " + std::to_string(node.source().begin.line) + ": " + what;
}

// The integer at node within [low, high], or a fault.
bool ReadInteger(const toml::node& node, std::string_view key, std::int64_t low, std::int64_t high,
                 std::int32_t& out, std::string& fault) {
    const auto* value = node.as_integer();
    // as_integer gives null for any other type, so 50.0 or "50" is a fault even where 50 is
    // allowed. The range is checked in 64 bits before the value is narrowed, and out keeps its old
    // value on a fault.
    if (value == nullptr || value->get() < low || value->get() > high) {
        fault = LineFault(node, std::string(key) + " is a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
        return false;
    }
    out = static_cast<std::int32_t>(value->get());
    return true;
}

bool ReadBoolean(const toml::node& node, std::string_view key, bool& out, std::string& fault) {
    const auto* value = node.as_boolean();
    if (value == nullptr) {
        fault = LineFault(node, std::string(key) + " is true or false");
        return false;
    }
    out = value->get();
    return true;
}

// Indexed by TPlayMode's value in both reading and writing, so the order must be that of the enum:
// Repeat is 0, Next 1, Shuffle 2.
constexpr const char* PlayModeNames[] = {"repeat", "next", "shuffle"};

bool ReadPlayMode(const toml::node& node, TPlayMode& out, std::string& fault) {
    if (const auto* value = node.as_string()) {
        for (int i = 0; i < 3; ++i)
            if (value->get() == PlayModeNames[i]) {
                out = static_cast<TPlayMode>(i);
                return true;
            }
    }
    fault = LineFault(node, "play_mode is \"repeat\", \"next\" or \"shuffle\"");
    return false;
}

// An unknown key is a fault, not something to skip, so a misspelt setting is reported with its
// line. A new setting needs a case here and a line in SettingsText.
bool ReadKey(std::string_view key, const toml::node& node, TSettings& s, std::string& fault) {
    if (key == "art_speed")
        return ReadInteger(node, key, 0, std::numeric_limits<std::int32_t>::max(), s.ArtSpeed, fault);
    if (key == "ascii") return ReadBoolean(node, key, s.Ascii, fault);
    if (key == "music") return ReadBoolean(node, key, s.Music, fault);
    if (key == "volume") return ReadInteger(node, key, 0, MaxVolume, s.Volume, fault);
    if (key == "play_mode") return ReadPlayMode(node, s.PlayMode, fault);
    fault = LineFault(node, "no setting is called " + std::string(key));
    return false;
}

}  // namespace

bool ServedReader(bool noSave, TEnvLookup env) { return noSave || EnvSet(env, "VESK_SERVED"); }

std::string SettingsFile(bool noSave, TEnvLookup env) {
    // An empty name turns Load and Keep into steps that touch no file.
    if (ServedReader(noSave, env)) return {};
    return UserFile(env, "XDG_CONFIG_HOME", ".config", "settings.toml");
}

TSettingsRead ParseSettings(std::string_view text) {
    TSettingsRead read;
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& e) {
        read.Fault = "line " + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
        return read;
    }
    // Collected apart and handed over once every key has passed: a good volume followed by a bad
    // play_mode leaves read.Settings at its defaults. Keys the file lacks keep their defaults too.
    TSettings s;
    for (const auto& [key, node] : root) {
        if (!ReadKey(key.str(), node, s, read.Fault)) return read;
    }
    read.Settings = s;
    return read;
}

std::string SettingsText(const TSettings& s) {
    std::ostringstream out;
    out << "# The reader's settings, written anew by vesk at each change.\n"
        << "art_speed = " << s.ArtSpeed << "\n"
        << "ascii = " << (s.Ascii ? "true" : "false") << "\n"
        << "music = " << (s.Music ? "true" : "false") << "\n"
        << "volume = " << s.Volume << "\n"
        << "play_mode = \"" << PlayModeNames[static_cast<int>(s.PlayMode)] << "\"\n";
    return out.str();
}

TSettings TKeptSettings::Load() {
    if (File.empty()) return Written;
    // Missing, empty, too large or no regular file alike: nothing to use.
    const std::string text = ReadSmallFile(File, MaxSettingsBytes);
    if (text.empty()) return Written;
    const TSettingsRead read = ParseSettings(text);
    if (!read.Fault.empty()) {
        Fault = read.Fault;
        // A file with a fault is not used even in part; the caller gets the settings from before
        // and finds the reason in Fault.
        return Written;
    }
    Written = read.Settings;
    return Written;
}

void TKeptSettings::Keep(const TSettings& now) {
    if (File.empty() || now == Written) return;
    // Written moves on only after a successful write, so a failed one is tried again at the next
    // call, even if nothing has changed since.
    if (ReplacePrivateFile(File, SettingsText(now))) Written = now;
}

TSettings SettingsNow(const TSettings& written, std::int32_t artSpeed, bool ascii, const TMusicSetting& music) {
    // Starting from the written settings keeps what the session cannot tell. With a stored volume
    // of 80, music that is Off, or a Volume of -1, leaves 80 in place instead of overwriting it.
    TSettings now = written;
    now.ArtSpeed = artSpeed;
    now.Ascii = ascii;
    now.PlayMode = music.PlayMode;
    if (!music.Off) {
        // While music is Off, Playing says nothing about the reader's choice, so the stored one
        // stands.
        now.Music = music.Playing;
        if (music.Volume >= 0) now.Volume = music.Volume;
    }
    return now;
}
