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
#include "term/canvas.h"

class TIssueShelf {
public:
    std::vector<TLoadedIssue> Issues;
    std::int32_t Current = 0;  // highlighted on the shelf
    std::int32_t Open = -1;    // the issue on show; -1 while the shelf is
    // Music on or off as the reader left the last issue: the next one
    // starts its first track only when it was on.
    bool MusicOn = true;
};

// The program's shelf, filled at start-up and then only read.
extern TIssueShelf Shelf;

// Fills the shelf from the folders, each read and checked as "--issue DIR"
// reads one. A fault in any of them is printed, every folder's with its own
// path, and ends the program with exit status 2 (TProgramEnd).
void LoadShelfFolders(const std::vector<std::string>& dirs);

// Fills the shelf with the issues built into the program when there are
// several (a fault ends the program as NeedIssue's does); with one it does
// nothing.
void LoadBuiltinShelf();

// The first screen is the shelf: it holds more than one issue.
bool ShelfShown();

// Draws the shelf and runs its list until the reader picks an issue (its
// index) or leaves (-1: Escape or "X").
std::int32_t RunShelf();

// The issue becomes the one on show, with a fresh start of what the shell
// keeps for an issue: its tracks (the first plays when MusicOn), its
// reading places (kept by issue), its music cues' numbers.
void OpenShelfIssue(std::int32_t index);

// Leaves the issue on show: its music stops and its menu screens go.
void CloseShelfIssue();

// The tracks of every issue on the shelf in turn (those of the issue on
// show alone for a program of one issue), as the web room serves them:
// their count, and track 1 to the count (null for any other number).
int ShelfTrackCount();
const TResource* ShelfTrackModule(int track);

// The small view of a logo drawn on a canvas: SmallViewCols x
// SmallViewRows cells, row by row. Each cell stands for two columns of two
// rows, drawn as a half block (the upper row's colour over the lower's), or
// with plain ASCII as a character as dense as the cells it stands for.
inline constexpr int SmallViewCols = 40;
inline constexpr int SmallViewRows = 13;
std::vector<TCharInfo> SmallView(const TCanvas& art, bool ascii);
