/*
 * Gives a menu's list its colours and keys, and stacks the running menus through the magazine's
 * MenuOnShow, so that a redraw reaches the innermost one.
 */
#include "shell/menu_list.h"

#include "shell/resource_files.h"
#include "render/art_display.h"
#include "term/console.h"

namespace {

void SetMenuColours(TBar& bar, const TMenuColours& colours) {
    bar.HiColor = colours.HiColor;
    bar.LoColor = colours.LoColor;
    bar.WaveAttrLow = colours.WaveAttr;
    bar.WaveAttrHigh = colours.WaveAttr;
    bar.BarAttr = 0;
}

}  // namespace

void SetUpMenuBar(TBar& bar, const TMenuColours& colours, const TMenuKeys& keys) {
    SetMenuColours(bar, colours);
    bar.OnKey = keys.OnKey;
    bar.OnIdle = keys.OnIdle;
}

TMenuOnShow::TMenuOnShow(TMagazine& magazine, const std::string& screen, TBar& bar, const TMenuColours& ansi,
                         const TMenuColours& ascii)
    : Magazine(magazine), Screen(screen), Bar(bar), Ansi(ansi), Ascii(ascii), Below(magazine.MenuOnShow) {
    // Below already holds the outer menu, so nested objects must be destroyed in reverse order, or
    // MenuOnShow is left pointing at a dead one.
    Magazine.MenuOnShow = this;
}

TMenuOnShow::~TMenuOnShow() { Magazine.MenuOnShow = Below; }

void TMenuOnShow::Redraw() const {
    SetMenuColours(Bar, Magazine.ArtSuffix.Empty() ? Ansi : Ascii);
    // Overwriting CurrentScreen also makes later redraws from that file show the new variant.
    WriteResource(Magazine.Copies, Magazine.Store(), Magazine.ScreenName(Screen), Magazine.CurrentScreen);
    ConSetFore(*Magazine.Term, 7);
    ConClear(*Magazine.Term);
    ShowWrittenFile(*Magazine.Term, Magazine.Copies, Magazine.CurrentScreen, 0);
}
