#include "shell/main_menu.h"

#include "shell/content_pages.h"
#include "shell/credits_box.h"
#include "shell/menu_list.h"
#include "shell/music.h"
#include "shell/page_title.h"
#include "shell/leave_program.h"
#include "shell/transition.h"
#include "engine/resource_store.h"
#include "shell/resource_files.h"
#include "shell/work_dir.h"
#include "render/art_display.h"
#include "term/console.h"
#include "text/text_helpers.h"
#include "widgets/lightbar.h"

namespace {

constexpr std::int32_t MenuScreenSpeed = 1000;

// Unwinds every menu, page and wait of the issue: to the shelf, or to the
// program's main routine, which runs the shutdown sequence.
void ExitProgram(TMagazine&) { throw TLeaveIssue{}; }

// The menu on show switches at once; over the track menu's box it switches
// when the box has closed and the menu is drawn again.
void FlipArtVariant(TMagazine& m) {
    m.ArtSuffix = m.ArtSuffix.Empty() ? TText("_asc") : TText();
    if (m.MenuOnShow != nullptr && !m.Music.TrackMenuOpen) m.MenuOnShow->Redraw();
}

void SlowerArt(TMagazine& m) {
    m.ArtSpeed -= 20;
    if (m.ArtSpeed < 0) m.ArtSpeed = 0;
}

void FasterArt(TMagazine& m) { m.ArtSpeed += 20; }

void ShowCurrentCredits(TMagazine& m) { ShowScreenCredits(*m.Term, m.CurrentScreen); }

// The keys every menu list of the shell is given: the hotkeys and the
// new-track notice, on the magazine.
TMenuKeys ShellMenuKeys(TMagazine& m) {
    return {[&m](TKey key, std::int32_t index) { HotKey(m, key, index); }, [&m] { TrackNoticeIdle(m); }};
}

void OpenTrackMenu(TMagazine& m) { TrackMenu(m, ShellMenuKeys(m)); }

struct THotKey {
    unsigned char Key;  // upper case
    bool NeedsTrackMenuClosed;
    void (*Action)(TMagazine& m);
};

// "T", "M" and "H" would stack a second track menu or help over an open one.
// The credits take "?", a key no entry's quick search needs.
constexpr THotKey HotKeys[] = {
    {'X', false, ExitProgram}, {'T', true, OpenTrackMenu},  {'M', true, OpenTrackMenu},
    {'P', false, ToggleMusic}, {'H', true, HelpScreen}, {'A', false, FlipArtVariant},
    {'-', false, SlowerArt},   {'+', false, FasterArt}, {'?', false, ShowCurrentCredits},
};

}  // namespace

namespace {

// Writes the menu screen and sets the list's colours in the art variant of
// the moment.
void PrepareMainMenu(TMagazine& m, TBar& bar, const TText& screen) {
    SetUpMenuBar(bar, m.ArtSuffix.Empty() ? m.Issue.MainMenu.Ansi : m.Issue.MainMenu.Ascii, ShellMenuKeys(m));
    WriteResource(m.Copies, m.Store(), m.ScreenName(m.Issue.MainMenu.Screen.Name), screen);
}

}  // namespace

void MainMenu(TMagazine& m, TReaderPlace& at) {
    const TMainMenu& menu = m.Issue.MainMenu;
    TBar bar;
    for (const TMainEntry& e : menu.Entries) bar.Add(e.Text.Str());
    bar.Current = at.MainEntry;
    const TText screen = TempDir() + TText(MainMenuFile);
    TText variant = m.ArtSuffix;
    PrepareMainMenu(m, bar, screen);
    const TMenuOnShow shown(m, menu.Screen.Name, bar, menu.Ansi, menu.Ascii);
    try {
        for (;;) {
            // "A" in a submenu or page switches the main menu too.
            if (variant != m.ArtSuffix) {
                variant = m.ArtSuffix;
                PrepareMainMenu(m, bar, screen);
            }
            // A page or submenu opened from here has put its own screen there.
            m.CurrentScreen = screen;
            // A place to come back to (a page or menu open) opens without the menu.
            if (at.Page < 0 && at.Menu < 0) {
                ShowPageTitle(m, "");
                if (!at.Instant) Transition(*m.Term);
                ShowWrittenFile(*m.Term, m.Copies, m.CurrentScreen, at.Instant ? 0 : MenuScreenSpeed);
                at.Instant = false;
                const std::int32_t end =
                    bar.Run(*m.Term, menu.List.X, menu.List.Y, menu.List.Width, menu.List.Rows, bar.Current);
                at.MainEntry = bar.Current;
                if (end == BarEscape) break;
                const TMainEntry& entry = menu.Entries[static_cast<std::size_t>(bar.Current)];
                if (entry.Kind == TOpenKind::Exit) break;
                if (entry.Kind == TOpenKind::Page) {
                    at.Page = static_cast<std::int32_t>(entry.Index);
                } else {
                    at.Menu = static_cast<std::int32_t>(entry.Index);
                    at.MenuEntry = 0;
                }
            }
            if (at.Page >= 0)
                TextPage(m, m.Issue.Pages[static_cast<std::size_t>(at.Page)], at.Instant);
            else
                ContentMenu(m, at, ShellMenuKeys(m));
            at.Page = at.Menu = -1;
            at.Instant = false;
        }
    } catch (const TReopen&) {
        if (at.Page < 0 && at.Menu < 0) at.MainEntry = bar.Current;
        throw;
    }
    DeleteWorkFile(m.Copies, screen);
}

// Plain keys only: Alt and Ctrl combinations, and the cursor and function
// keys, are no hotkeys.
void HotKey(TMagazine& m, TKey key, std::int32_t) {
    if (key.Extended || (key.Mods & (ModAlt | ModCtrl)) != 0) return;
    const unsigned char upper = UpperChar(key.Code);
    for (const THotKey& h : HotKeys) {
        if (h.Key != upper) continue;
        if (!h.NeedsTrackMenuClosed || !m.Music.TrackMenuOpen) h.Action(m);
        KeepSettings(m);
        return;
    }
}

void HelpScreen(TMagazine& m) {
    ShowResource(*m.Term, m.Copies, m.Store(), m.ScreenName(m.Issue.Help.Name), m.ArtSpeed);
    WaitKey(*m.Term);
    ConSetFore(*m.Term, 7);
    ConClear(*m.Term);
    ShowWrittenFile(*m.Term, m.Copies, m.CurrentScreen, m.ArtSpeed);
}

TKey WaitKey(TTerminal& t) { return t.Keyboard->ReadKey(); }
