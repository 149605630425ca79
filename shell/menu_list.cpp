#include "shell/menu_list.h"

#include "shell/issue.h"
#include "shell/resource_files.h"
#include "shell/shell_state.h"
#include "render/art_display.h"
#include "term/console.h"

namespace {

const TMenuOnShow* MenuOnShow = nullptr;

}  // namespace

void SetMenuColours(TBar& bar, const TMenuColours& colours) {
    bar.HiColor = colours.HiColor;
    bar.LoColor = colours.LoColor;
    bar.WaveAttrLow = colours.WaveAttr;
    bar.WaveAttrHigh = colours.WaveAttr;
    bar.BarAttr = 0;
}

void SetUpMenuBar(TBar& bar, const TMenuColours& colours, const TMenuKeys& keys) {
    SetMenuColours(bar, colours);
    bar.OnKey = keys.OnKey;
    bar.OnIdle = keys.OnIdle;
}

TMenuOnShow::TMenuOnShow(const std::string& screen, TBar& bar, const TMenuColours& ansi, const TMenuColours& ascii)
    : Screen(screen), Bar(bar), Ansi(ansi), Ascii(ascii), Below(MenuOnShow) {
    MenuOnShow = this;
}

TMenuOnShow::~TMenuOnShow() { MenuOnShow = Below; }

const TMenuOnShow* TMenuOnShow::Top() { return MenuOnShow; }

void TMenuOnShow::Redraw() const {
    SetMenuColours(Bar, ArtSuffix.Empty() ? Ansi : Ascii);
    WriteResource(ScreenName(Screen), CurrentScreen);
    ConSetFore(7);
    ConClear();
    ShowAnsiFile(CurrentScreen, 0);
}
