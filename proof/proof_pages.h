// What a proof sheet shows: every screen of an issue, in ANSI and in plain
// ASCII where it has both, and every text page as the reader sees it, one
// picture for each page of the viewer as PgDn shows them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "shell/content_pages.h"
#include "term/canvas.h"
#include "term/screen_output.h"

struct TProofImage {
    std::string Group;                 // the menu or page it belongs to
    std::string Title;                 // its caption, UTF-8
    std::string File;                  // its file name, made from resource names and ids
    std::vector<std::string> Sources;  // the files of the folder it shows
    // The lines of the manifest whose values it shows (the files it names,
    // the labels of its list).
    std::vector<std::size_t> ManifestLines;
    // The lines of the text on it, 1-based; 0 when it shows no text.
    std::size_t FirstLine = 0;
    std::size_t LastLine = 0;
    TCanvas Canvas;
    TBit7 Bit7 = TBit7::Blink;  // what attribute bit 7 shows on it
};

// A text's lines as the viewer reads them: a line ends at CR, LF or CR LF,
// and a line end at the very end starts no further line.
std::vector<std::string> ViewerLines(std::string_view text);

// The screens the viewer leaves on the art canvas given, one a page: the
// first as it opens, then one for each PgDn until the text's end is in view.
// The first line shown on each goes to tops.
std::vector<TCanvas> ViewerPages(const TCanvas& art, std::string_view text, const TViewerWindow& window,
                                 std::vector<std::int32_t>& tops);

// Every picture of a sound issue (drafts left out) whose files are in
// folder; the tracks' times in the track menu come from measure.
std::vector<TProofImage> ProofImages(const TIssue& issue, const TIssueFolder& folder, TModuleMeasure measure);

// Every screen file of a folder whose manifest cannot be used, each on its own.
std::vector<TProofImage> ScreenFileImages(const TIssueFolder& folder);

// A file name stem made of lower-case letters, digits, "_" and "-" alone, at
// most 80 characters; every other character becomes "_". Never empty.
std::string SafeStem(std::string_view name);
