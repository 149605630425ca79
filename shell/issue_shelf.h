// The shelf: several issues in one program ("--issue DIR1 DIR2 ...", or a
// build of several). Its first screen lists the issues with a small view of
// each one's logo, its title, number and date; the reader opens one, reads
// it in full, and comes back to the shelf when leaving it. A program of one
// issue has no shelf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/resource_store.h"
#include "shell/issue.h"
#include "shell/magazine.h"
#include "term/canvas.h"

// The issues of the shelf, owned by the program's main routine for the run.
class TIssueShelf {
public:
    std::vector<TLoadedIssue> Issues;
    std::int32_t Current = 0;  // highlighted on the shelf
    // Music on or off as the reader left the last issue: the next one
    // starts its first track only when it was on.
    bool MusicOn = true;

    // The first screen is the shelf: it holds more than one issue.
    bool Shown() const { return Issues.size() > 1; }
};

// Fills the shelf from the folders, each read and checked as "--issue DIR"
// reads one, and shows the first in m. A fault in any of them is printed,
// every folder's with its own path, and ends the program with exit status
// 2 (TProgramEnd).
void LoadShelfFolders(TIssueShelf& shelf, TMagazine& m, const std::vector<std::string>& dirs);

// Fills the shelf with the issues built into the program when there are
// several (a fault ends the program as a fault of the built-in issue
// does), and shows the first in m; with one it does nothing.
void LoadBuiltinShelf(TIssueShelf& shelf, TMagazine& m);

// Draws the shelf and runs its list until the reader picks an issue (its
// index) or leaves (-1: Escape or "X").
std::int32_t RunShelf(TIssueShelf& shelf, TMagazine& m);

// The issue becomes the one on show in m, with a fresh start of what the
// shell keeps for an issue: its tracks (the first plays when MusicOn), its
// reading places (kept by issue), its music cues' numbers.
void OpenShelfIssue(TIssueShelf& shelf, TMagazine& m, std::int32_t index);

// Leaves the issue on show: the settings are kept, its music stops and its
// menu screens go.
void CloseShelfIssue(TIssueShelf& shelf, TMagazine& m);

// The tracks of every issue on the shelf in turn, as the web room serves
// them (null for one not stored).
std::vector<const TResource*> ShelfTrackModules(const TIssueShelf& shelf);

// The small view of a logo drawn on a canvas: SmallViewCols x
// SmallViewRows cells, row by row. Each cell stands for two columns of two
// rows, drawn as a half block (the upper row's colour over the lower's), or
// with plain ASCII as a character as dense as the cells it stands for.
inline constexpr int SmallViewCols = 40;
inline constexpr int SmallViewRows = 13;
std::vector<TCharInfo> SmallView(const TCanvas& art, bool ascii);
