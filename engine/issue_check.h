// The checker of an issue folder: every fault an author can make that the
// program would otherwise show as a broken page, each with file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "term/canvas.h"

// One pass of a module in milliseconds, or -1 when the player cannot load it;
// bound to the player its owner opened for the purpose.
using TModuleMeasure = std::function<std::int32_t(const char* bytes, std::size_t size)>;

// The faults of an ANSI screen of at most rows rows: a cursor move or a row
// past column 80, rows past the last one, escape sequences and colour
// codes the interpreter drops, pipe codes outside 00-23 and control bytes.
std::vector<TIssueFault> CheckScreen(const TFolderFile& file, int rows);

// The faults of a text shown in a window width columns wide (scroll bar
// included): lines longer than the window less the bar, pipe codes outside
// 00-23, bytes that are not code page 437 text.
std::vector<TIssueFault> CheckText(const TFolderFile& file, int width);

// The canvas an art file leaves when the art display draws it on a cleared
// screen from the top-left cell: the display's parser and interpreter draw
// it on a canvas of the checker's own.
TCanvas ReplayArt(std::string_view art);

// The marker runs ("!") an article header's art leaves on the screen, as
// the article page finds them: column, row and width of each.
struct TMarkerRun {
    int X = 0;
    int Y = 0;
    int Width = 0;
};
std::vector<TMarkerRun> HeaderMarkers(std::string_view art);

// Told how far a check has come: done of total files read.
using TCheckProgress = void (*)(std::size_t done, std::size_t total);

// Every fault of the manifest and the files of a read folder, each once.
// Draft pages and entries are left out of it but for their files, which
// count as named.
std::vector<TIssueFault> CheckIssue(const TIssue& issue, const TIssueFolder& folder, TModuleMeasure measure,
                                    TCheckProgress progress = nullptr);

// Reads the folder dir and checks it: the faults of reading it, of its
// manifest and of its files, in that order.
std::vector<TIssueFault> CheckIssueDir(const std::string& dir, TModuleMeasure measure,
                                       TCheckProgress progress = nullptr);

// The resource name of the track times a build embeds next to the issue's
// files; no file of a folder can give it (file names hold no "-").
inline constexpr const char* TrackTimesResource = "TRACK-TIMES";

// One line for each track of a sound folder: its resource name, a blank and
// one pass in milliseconds (-1 when unknown).
std::string TrackTimesText(const std::string& dir, TModuleMeasure measure);

// The milliseconds TrackTimesText gave for the track name; -1 when it is
// not listed.
std::int32_t TrackTimeOf(std::string_view times, std::string_view name);
