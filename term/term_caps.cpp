// Terminal capabilities from terminfo through libtinfo. The entry is read
// once; every string the output needs is taken out of it then, so nothing
// later depends on the library's current-terminal state.
#include "term/term_caps.h"

#include "term/term_colour.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// PC colour number to ANSI colour number (PC 1 blue is ANSI 4, PC 4 red is 1).
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Csi(const std::string& body) { return "\x1b[" + body; }

// A terminfo string with its padding ("$<5>") taken out; the terminal gets
// no padding characters. An absent capability is the empty string.
std::string WithoutPadding(const char* s) {
    std::string out;
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string Capability(const char* name) { return WithoutPadding(tigetstr(name)); }

std::string Formatted(const char* name, int a, int b) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return std::string();
    return WithoutPadding(tiparm(s, a, b));
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

// Caps from the current terminfo entry; cup has been checked to be ANSI.
TTermCaps FromCurrentEntry() {
    TTermCaps c;
    c.FromEntry = true;
    c.BackColourErase = Flag("bce");
    c.PendingWrap = Flag("xenl") || !Flag("am");
    const int colours = tigetnum("colors");
    c.BrightByBold = colours < 16;
    for (int pc = 0; pc < 8; ++pc) {
        c.Fore[pc] = Formatted("setaf", AnsiOfPc[pc], 0);
        c.Back[pc] = Formatted("setab", AnsiOfPc[pc], 0);
        if (!c.BrightByBold) c.Fore[pc + 8] = Formatted("setaf", AnsiOfPc[pc] + 8, 0);
        if (colours >= 16) c.Back[pc + 8] = Formatted("setab", AnsiOfPc[pc] + 8, 0);
    }
    if (c.Fore[7].empty() || c.Back[0].empty()) {
        // No colour strings at all (a monochrome entry): the ANSI ones.
        const TTermCaps ansi = AnsiTermCaps();
        for (int i = 0; i < 16; ++i) {
            c.Fore[i] = ansi.Fore[i];
            c.Back[i] = ansi.Back[i];
        }
        c.BrightByBold = true;
    }
    if (!c.BrightByBold && !c.Fore[15].empty()) {
        // Colours in the millions are 24-bit values; ncurses marks such
        // entries with the RGB flag.
        if (colours >= 0x1000000 || Flag("RGB"))
            c.Depth = TColourDepth::Direct;
        else if (colours >= 256)
            c.Depth = TColourDepth::Indexed256;
        if (c.Depth != TColourDepth::Sixteen) {
            c.ForeFormat = Capability("setaf");
            c.BackFormat = Capability("setab");
        }
        if (c.ForeFormat.empty() || c.BackFormat.empty()) c.Depth = TColourDepth::Sixteen;
        // A direct entry's colour numbers from 8 on are 24-bit values: the
        // bright eight are the 90-97 and 100-107 beside the ANSI colours.
        if (c.Depth == TColourDepth::Direct)
            for (int pc = 0; pc < 8; ++pc) {
                c.Fore[pc + 8] = Csi("9" + std::to_string(AnsiOfPc[pc]) + "m");
                c.Back[pc + 8] = Csi("10" + std::to_string(AnsiOfPc[pc]) + "m");
            }
    }
    c.Bold = Capability("bold");
    c.Blink = Capability("blink");
    c.Reset = Capability("sgr0");
    if (c.Reset.empty()) c.Reset = Csi("0m");
    c.HideCursor = Capability("civis");
    c.ShowCursor = Capability("cnorm");
    c.KeypadOn = Capability("smkx");
    c.KeypadOff = Capability("rmkx");
    c.AltScreenOn = Capability("smcup");
    c.AltScreenOff = Capability("rmcup");
    c.ClearScreen = Capability("clear");
    if (c.ClearScreen.empty()) c.ClearScreen = Csi("H") + Csi("2J");
    c.EraseToLineEnd = Capability("el");
    c.ScrollUp = Capability("ind");
    c.ScrollDown = Capability("ri");
    c.CanScrollRegion = Formatted("csr", 4, 9) == Csi("5;10r") && !c.ScrollUp.empty() && !c.ScrollDown.empty();
    return c;
}

// The entry's XM (xterm's mouse mode, taking 1 for on and 0 for off) where
// it has one; else, where its kmous says the terminal sends reports, the
// button reports with SGR reports asked for as well (a terminal that does
// not know SGR reports sends X10 ones, which decode as well). None on the
// Linux console, whose kmous stands for reports that need gpm.
void FindMouse(TTermCaps& c, const char* term) {
    if (std::strncmp(term, "linux", 5) == 0 || Capability("kmous").empty()) return;
    const char* xm = tigetstr("XM");
    if (xm != nullptr && xm != reinterpret_cast<const char*>(-1)) {
        c.MouseOn = WithoutPadding(tiparm(xm, 1));
        c.MouseOff = WithoutPadding(tiparm(xm, 0));
    }
    if (c.MouseOn.empty() || c.MouseOff.empty()) {
        c.MouseOn = Csi("?1000h") + Csi("?1006h");
        c.MouseOff = Csi("?1006l") + Csi("?1000l");
    }
}

}  // namespace

std::string TTermCaps::CursorTo(int col, int row) const {
    return Csi(std::to_string(row) + ";" + std::to_string(col) + "H");
}

std::string TTermCaps::ScrollRegion(int top, int bottom) const {
    return Csi(std::to_string(top) + ";" + std::to_string(bottom) + "r");
}

std::string TTermCaps::Colour(bool back, std::uint32_t rgb) const {
    const std::string& format = back ? BackFormat : ForeFormat;
    if (Depth == TColourDepth::Sixteen || format.empty()) return std::string();
    // Direct values below 8 name the eight ANSI colours: such near-blacks
    // go out as the darkest blue that is not one of them.
    const int value = Depth == TColourDepth::Direct ? std::max(static_cast<int>(rgb & 0xFFFFFF), 8) : Nearest256(rgb);
    return WithoutPadding(tiparm(format.c_str(), value));
}

TTermCaps AnsiTermCaps() {
    TTermCaps c;
    for (int pc = 0; pc < 8; ++pc) {
        c.Fore[pc] = Csi("3" + std::to_string(AnsiOfPc[pc]) + "m");
        c.Back[pc] = Csi("4" + std::to_string(AnsiOfPc[pc]) + "m");
    }
    c.Bold = Csi("1m");
    c.Blink = Csi("5m");
    c.Reset = Csi("0m");
    c.HideCursor = Csi("?25l");
    c.ShowCursor = Csi("?25h");
    c.ClearScreen = Csi("2J");
    c.EraseToLineEnd = Csi("K");
    return c;
}

TTermCaps LoadTermCaps(const char* term) {
    if (term == nullptr || *term == '\0') return AnsiTermCaps();
    int status = 0;
    if (setupterm(term, STDOUT_FILENO, &status) != OK || status != 1) return AnsiTermCaps();
    TTermCaps caps;
    const char* cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
        caps = AnsiTermCaps();
        caps.CannotPlaceCursor = true;
    } else if (Formatted("cup", 9, 19) == Csi("10;20H")) {
        caps = FromCurrentEntry();
        FindMouse(caps, term);
    } else {
        caps = AnsiTermCaps();  // cursor addressing of another family
    }
    del_curterm(cur_term);
    // An 8-colour entry of a terminal emulator (Debian's xterm, GNU screen):
    // its bright colours are the 90-97 and 100-107 that sit beside the ANSI
    // ones. Bold would stand in for them badly: xterm draws it by
    // overstriking, which smears the shade blocks, and screen passes it on to
    // terminals that do not brighten bold text.
    if (caps.FromEntry && caps.Back[0] == Csi("40m") && TermHasBrightColours(term)) {
        for (int pc = 0; pc < 8; ++pc) {
            const std::string ansi = std::to_string(AnsiOfPc[pc]);
            if (caps.Back[pc + 8].empty()) caps.Back[pc + 8] = Csi("10" + ansi + "m");
            if (caps.BrightByBold && caps.Fore[pc] == Csi("3" + ansi + "m")) caps.Fore[pc + 8] = Csi("9" + ansi + "m");
        }
        caps.BrightByBold = caps.Fore[15].empty();
    }
    return caps;
}

bool TermHasBrightColours(const char* term) {
    if (term == nullptr) return false;
    const std::string_view t = term;
    for (const std::string_view plain : {"linux", "vt1", "vt2", "dumb", "ansi", "cons"})
        if (t.starts_with(plain)) return false;
    return !t.empty();
}
