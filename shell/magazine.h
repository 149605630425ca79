// The magazine session: the issue on show and where it comes from, the
// reader's options for the run, the music, the menu and page on show, the
// reading places and the kept settings. The program's main routine makes
// one and hands it to every menu, page and hotkey of the shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/issue_manifest.h"
#include "engine/resource_store.h"
#include "shell/issue.h"
#include "shell/music_state.h"
#include "shell/reading_places.h"
#include "shell/settings.h"
#include "term/terminal.h"
#include "text/sealed_copies.h"
#include "text/text_value.h"

class TMenuOnShow;

// A placeholder field found on the article header screen.
struct THeaderField {
    std::uint8_t X;      // column of the first marker cell
    std::uint8_t Y;      // row
    std::uint8_t Attr;   // attribute of the first marker cell
    std::uint8_t Width;  // marker cells in the run, at least 1
};

class TMagazine {
public:
    // The terminal the program's main routine made, handed to the magazine
    // at start-up for its screens, menus and pages.
    TTerminal* Term = nullptr;
    TIssue Issue;         // set at start-up; replaced only by a watched folder taken in
    TIssueSource Source;  // where Issue and its resources come from
    // The sealed copies of the work files the session writes (screens,
    // texts, tracks, the player), through which it shows and plays them.
    TSealedCopies Copies;

    TText ProgramDir;            // directory of the executable, ends in "/"
    TText ArtSuffix;             // "" for ANSI art, "_asc" for plain ASCII
    std::int32_t ArtSpeed = 30;  // byte positions between pauses of the art display
    bool Silent = false;         // "--silent": no player, no music call
    bool NoSave = false;         // "--no-save": the text viewer writes no file
    // "--music-cues": the reader's own machine plays the music. Instead of
    // loading the player, every start and stop of a track goes out as a
    // music cue (shell/music_cue.h) in the terminal stream; the music state
    // and its keys work as with a player.
    bool MusicCues = false;

    TMusic Music;
    TText CurrentScreen;  // ANSI file of the menu now on screen
    // The menu whose list runs (shell/menu_list.h), null when none does.
    const TMenuOnShow* MenuOnShow = nullptr;
    // Fields of the last header shown, in screen order: title, author,
    // category, then the text window's top-left and bottom-right markers.
    std::vector<THeaderField> HeaderFields;
    // The last search word, kept from one page to the next for the session.
    TText KeptSearch;
    bool KeptSearchIsPattern = false;
    TReadingPlaces ReadingPlaces;
    TKeptSettings KeptSettings;

    const TResourceStore& Store() const { return Source.Store(); }
    // Loads the built-in issue unless one is loaded; a fault in it ends the
    // program with status 2.
    void NeedIssue() { Source.Need(Issue); }

    // The resource name of a screen in the art variant now chosen: the name,
    // with ArtSuffix when the issue offers the screen in plain ASCII.
    TText ScreenName(const std::string& screen) const;
};
