// Where the reader is in the issue: the main menu's highlighted entry, the
// page or content menu open from it, and the article open in that menu.
// The magazine starts at such a place ("--open"), and a preview that takes
// in a changed folder comes back to it ("--watch").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/issue_manifest.h"

struct TReaderPlace {
    std::int32_t MainEntry = 0;  // highlighted in the main menu
    std::int32_t Page = -1;      // the page open (index into the issue's pages)
    std::int32_t Menu = -1;      // the content menu open (index into its menus)
    std::int32_t MenuEntry = 0;  // highlighted in that menu
    bool InArticle = false;      // the article of MenuEntry is open
    bool Instant = false;        // the first picture is drawn at once, without a transition

    // Indices the issue no longer has are brought into its range.
    void Fit(const TIssue& issue);
};

// Thrown from a wait when the issue folder has changed and been taken in
// (shell/issue_watch.h): the menus and pages note where the reader is on
// the way out, and the main routine draws the place again.
struct TReopen {};

// The place named by "--open": a page id, a menu id, or "menu:entry" with
// the entry's file name or its number from 1. Error: what is wrong, or "".
TReaderPlace OpenPlace(const TIssue& issue, std::string_view name, std::string& error);
