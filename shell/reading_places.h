// Where the reader left each text: kept for the session, and across
// sessions only when the reader asks for it (VESK_KEEP_PLACE=1), in one file
// under $XDG_STATE_HOME. Never across sessions for a reader served over SSH
// or the web: such readers share the account, and the places would be a
// stranger's.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "shell/user_files.h"

struct TReadingPlace {
    std::int32_t TopLine = 0;
    std::int32_t LeftCol = 0;

    friend bool operator==(const TReadingPlace&, const TReadingPlace&) = default;
};

// The file that keeps places across sessions, or empty when they are kept
// for the session only: not asked for, a served reader (SSH_CONNECTION,
// SSH_CLIENT or SSH_TTY set, or VESK_SERVED, which the web reading room
// sets), or no absolute $XDG_STATE_HOME and no absolute $HOME to fall back
// on ($HOME/.local/state).
std::string PlacesFile(TEnvLookup env);

class TReadingPlaces {
public:
    std::map<std::string, TReadingPlace> Places;  // by text name, after "issue:" on a shelf
    std::string File;                             // empty: nothing is written
    // The issue the texts belong to, on a shelf of several (its package
    // name): the same text name in two issues is two places. Empty for a
    // program of one issue, whose names stand alone.
    std::string Issue;

    // Reads File once; a missing, unreadable or malformed file, or any line
    // of it, counts as no places.
    void Load();
    TReadingPlace Find(const std::string& name) const;
    // Remembers the place and, with a File, writes all places to it: a new
    // file beside it renamed over it, mode 0600, in a directory of mode 0700
    // made when missing. A failure to write loses only the lasting copy.
    void Remember(const std::string& name, TReadingPlace place);

private:
    std::string Key(const std::string& name) const;
};
