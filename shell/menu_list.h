// What every menu list of the shell is given: its colours in the art variant
// of the moment, and the keys and idle step its owner hands it (the main
// menu's hotkeys), so that a submenu never reaches up to the menu above it.
#pragma once

#include <string>

#include "engine/issue_manifest.h"
#include "shell/magazine.h"
#include "widgets/lightbar.h"

// The key handler and idle step a menu's owner installs in its list.
struct TMenuKeys {
    TBarKeyProc OnKey = nullptr;
    TBarIdleProc OnIdle = nullptr;
};

// The list's colours, a black scroll-bar track and the owner's keys.
void SetUpMenuBar(TBar& bar, const TMenuColours& colours, const TMenuKeys& keys);

// The menu whose list is running, for as long as it runs: "A" then shows
// its screen and list in the other art variant at once. Menus nest (a
// submenu inside the main menu); the one made last is the one on show,
// the magazine's MenuOnShow.
class TMenuOnShow {
public:
    TMenuOnShow(TMagazine& magazine, const std::string& screen, TBar& bar, const TMenuColours& ansi,
                const TMenuColours& ascii);
    ~TMenuOnShow();
    TMenuOnShow(const TMenuOnShow&) = delete;
    TMenuOnShow& operator=(const TMenuOnShow&) = delete;

    // Writes the screen in the art variant now chosen over the current
    // screen's file, gives the list its colours and draws the screen.
    void Redraw() const;

private:
    TMagazine& Magazine;
    const std::string Screen;  // the screen's resource name, without the variant's suffix
    TBar& Bar;
    const TMenuColours& Ansi;
    const TMenuColours& Ascii;
    const TMenuOnShow* Below;
};
