/*
 * Keeps the top line and left column of each text in a map and, when File is set, in a text file
 * with one "name top left" line for each. PlacesFile decides whether there is such a file. Load
 * must come before the first Remember, because Remember replaces the whole file with what the map
 * holds.
 */
#include "shell/reading_places.h"

#include <cctype>
#include <sstream>

#include "text/file_io.h"

namespace {

// Far more than the issue's texts can fill; a bigger file is not ours.
constexpr std::size_t MaxPlacesBytes = 64 * 1024;
// Applies to the issue and the text name separately, so a key can reach 129 characters with its
// colon.
constexpr std::size_t MaxNameLength = 64;

// Names are the issue's resource names: letters, digits and "_".
bool GoodName(const std::string& name) {
    // Refusing blanks here matters to the file, whose fields are split at them.
    if (name.empty() || name.size() > MaxNameLength) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// A package name: a-z, 0-9, "+", "-" and ".".
bool GoodIssue(const std::string& issue) {
    if (issue.empty() || issue.size() > MaxNameLength) return false;
    for (char c : issue)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    return true;
}

// A name, or "issue:name" for a text of one issue of a shelf.
bool GoodKey(const std::string& key) {
    const std::size_t colon = key.find(':');
    // The split is at the first colon; a second one ends up in the name, where GoodName refuses
    // it.
    return colon == std::string::npos ? GoodName(key) : GoodIssue(key.substr(0, colon)) && GoodName(key.substr(colon + 1));
}

}  // namespace

std::string PlacesFile(TEnvLookup env) {
    const char* keep = env("VESK_KEEP_PLACE");
    // Nothing but exactly "1" asks for keeping; "yes" or "true" does not.
    if (keep == nullptr || std::string(keep) != "1") return {};
    for (const char* served : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY", "VESK_SERVED"})
        if (EnvSet(env, served)) return {};
    return UserFile(env, "XDG_STATE_HOME", ".local/state", "places");
}

void TReadingPlaces::Load() {
    if (File.empty()) return;
    std::istringstream lines(ReadSmallFile(File, MaxPlacesBytes));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        TReadingPlace place;
        std::string rest;
        // Exactly three fields are wanted: "intro 12" lacks the column and "intro 12 0 x" has one
        // too many. A bad line is skipped and the rest still count; of two lines with the same
        // name the later one wins.
        if (!(fields >> name >> place.TopLine >> place.LeftCol) || (fields >> rest) || !GoodKey(name) ||
            place.TopLine < 0 || place.LeftCol < 0)
            continue;
        Places[name] = place;
    }
}

std::string TReadingPlaces::Key(const std::string& name) const { return Issue.empty() ? name : Issue + ":" + name; }

TReadingPlace TReadingPlaces::Find(const std::string& name) const {
    const auto it = Places.find(Key(name));
    // A text not seen before starts at its top left.
    return it == Places.end() ? TReadingPlace{} : it->second;
}

void TReadingPlaces::Remember(const std::string& name, TReadingPlace place) {
    // The map comes first, so the place holds for the session even when nothing can be written.
    Places[Key(name)] = place;
    if (File.empty() || !GoodKey(Key(name))) return;
    std::string data;
    for (const auto& [n, p] : Places)
        data += n + " " + std::to_string(p.TopLine) + " " + std::to_string(p.LeftCol) + "\n";
    ReplacePrivateFile(File, data);
}
