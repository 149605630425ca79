// An issue's manifest (issue.toml): what the issue holds and how its menus
// and pages look, read from TOML into plain records. Texts come out in code
// page 437, the way the terminal layer writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_value.h"

// The manifest's file name inside an issue folder.
inline constexpr const char* ManifestFileName = "issue.toml";

// One fault of an issue folder: the file inside the folder ("" for the
// folder itself), its 1-based line and column (0 when the fault is the file
// as a whole, or the line as a whole) and what is wrong.
struct TIssueFault {
    std::string File;
    std::size_t Line = 0;
    std::string What;
    std::size_t Column = 0;

    bool operator==(const TIssueFault&) const = default;
};

// "file:line:column: what", "file:line: what" or "file: what".
std::string FaultText(const TIssueFault& fault);

// The fault as an editor jumps to it: FaultText with the path of its file
// under dir, the folder as it was given.
std::string FaultLine(const std::string& dir, const TIssueFault& fault);

// List colours for one art variant: pipe-code prefixes of the highlighted
// and the other rows, and the attribute of the idle wave over the highlight.
struct TMenuColours {
    TText HiColor;
    TText LoColor;
    std::uint8_t WaveAttr = 15;
};

// Where a lightbar list runs: top-left cell, width and visible rows.
struct TListPlace {
    std::uint8_t X = 1;
    std::uint8_t Y = 1;
    std::uint8_t Width = 1;
    std::uint8_t Rows = 1;
};

// A text viewer window: top-left cell, width (scroll bar included) and
// height, the rows it covers (Y to Y + Height - 1).
struct TTextWindow {
    std::uint8_t X = 1;
    std::uint8_t Y = 1;
    std::uint8_t Width = 80;
    std::uint8_t Height = 1;
};

// A reference to a resource, with the manifest line that names it.
struct TResourceRef {
    std::string Name;
    std::size_t Line = 0;
    std::size_t Column = 0;
};

// Where a value stands in the manifest.
struct TManifestPlace {
    std::size_t Line = 0;
    std::size_t Column = 0;
};

// A page: an art screen, then a text in a window below its heading.
struct TTextPage {
    std::string Id;
    TResourceRef Screen;
    TResourceRef Text;
    TTextWindow Window;
    bool Draft = false;  // "draft = true": checked, but no part of the issue the reader gets
};

// One entry of a content menu and the article it opens.
struct TContentEntry {
    TText Text;
    TResourceRef File;
    TText Title;
    TText Author;  // a handle or a source; may be empty
    TText Category;
    TManifestPlace TextAt;  // the place of its text
    bool Draft = false;
};

// A content menu: its screen, the header art of the articles it opens and
// the list over the screen, ending in the entry that leaves the menu.
struct TContentMenu {
    std::string Id;
    TResourceRef Screen;
    TResourceRef Header;
    TListPlace List;
    TMenuColours Ansi;
    TMenuColours Ascii;
    std::vector<TContentEntry> Entries;
    TText BackText;
    TManifestPlace BackAt;
};

enum class TOpenKind : std::uint8_t { Page, Menu, Exit };

// A main menu entry: its text and what it opens (an index into Pages or
// Menus of the issue).
struct TMainEntry {
    TText Text;
    TOpenKind Kind = TOpenKind::Exit;
    std::size_t Index = 0;
    TManifestPlace TextAt;
    bool Draft = false;
};

struct TMainMenu {
    TResourceRef Screen;
    TListPlace List;
    TMenuColours Ansi;
    TMenuColours Ascii;
    std::vector<TMainEntry> Entries;
};

struct TTrack {
    TText Title;
    TResourceRef File;
};

// The track menu: a box drawn over the current screen, one row of art a
// line, and the list of tracks on it.
struct TTrackMenu {
    TResourceRef Box;
    TListPlace List;
    TMenuColours Colours;
    TText CloseText;
    TManifestPlace CloseAt;
    std::uint8_t PlayingAttr = 7;  // the now-playing line
    std::uint8_t FreshAttr = 7;    // that line, and the notice on menu screens, just after a change of track
    TText KeysText;                // the player's keys, with pipe codes, in the box's bottom edge
    std::uint8_t KeysAttr = 7;     // the colour the keys text starts in
    std::vector<TTrack> Tracks;
};

// The issue as a package: its name (also the executable's and the man
// page's), version, maintainer and description.
struct TIssuePackage {
    std::string Name;
    std::string Version;
    std::string Maintainer;
    std::string Summary;
    std::string Description;  // lines, each ended by "\n"
    std::string Homepage;
    std::vector<std::string> Changes;  // the changelog entry's items
};

struct TIssue {
    std::string Title;
    std::int64_t Number = 0;
    std::string Date;  // YYYY-MM-DD
    TIssuePackage Package;
    TResourceRef Logo;
    TResourceRef Help;
    std::vector<TResourceRef> AsciiScreens;  // screens that also come as name + "_asc"
    std::size_t AsciiLine = 0;
    std::vector<TText> HelpText;  // printed for a help switch, one line each
    std::vector<TText> Credits;   // printed at shutdown, one line each
    std::vector<TManifestPlace> HelpTextAt;
    std::vector<TManifestPlace> CreditsAt;
    TMainMenu MainMenu;
    std::vector<TTextPage> Pages;
    std::vector<TContentMenu> Menus;
    TTrackMenu TrackMenu;
};

struct TManifestResult {
    TIssue Issue;
    std::vector<TIssueFault> Faults;  // empty when the manifest is sound
};

// Reads a manifest from its text; file names the faults. Every key the
// manifest lacks, misspells or gives the wrong type is one fault; the
// values of a faulty manifest are not to be used.
TManifestResult ParseManifest(std::string_view text, const std::string& file);

// The issue as the reader gets it: every draft page and entry left out,
// and the main menu entries that open a draft page with them.
void DropDrafts(TIssue& issue);

// True when the screen is one of those the issue offers in plain ASCII too.
bool HasAsciiVariant(const TIssue& issue, std::string_view screen);
