/*
 * Holds the table of switches and builds the usage text from it, along with the version line and
 * the two tests for a help or version request. UsageText walks the table in order, so a new row
 * appears in the help with no other change. Nothing here reads the command line: a row only
 * describes a switch, and its effect has to be coded where the arguments are read.
 */
#include "program/switches.h"

namespace {

// The row order is the order of the help. Argument is an empty string, not null, for a switch
// without a value, since UsageText reads its first character. Figures such as (200) or (900) are
// plain text here, so a changed default needs its row changed too.
const TSwitch Switches[] = {
    {"--ascii", "", "plain-ASCII variants of the screens that have one"},
    {"--silent", "", "no music: the module player is not loaded"},
    {"--no-save", "", "save no texts and keep no settings (served readers)"},
    {"--utf8", "", "send code page 437 characters as UTF-8"},
    {"--cp437", "", "send them as single code page 437 bytes"},
    {"--music-cues", "", "no player: tell the terminal which track plays"},
    {"--mouse", "", "the wheel and clicks also for a served reader"},
    {"--no-mouse", "", "no wheel or clicks: the terminal selects text"},
    {"--issue", "DIR...", "show the issue in folder DIR; several: a shelf of them"},
    {"--watch", "", "with --issue: take changed files in as they are saved"},
    {"--open", "PLACE", "start at a page, a menu or menu:entry of the issue"},
    {"--check", "DIR", "print the faults of the issue in DIR and end"},
    {"--proof", "DIR OUT", "draw every screen and page of DIR into OUT as PNGs"},
    {"--new", "DIR", "write a new issue into folder DIR from the sample"},
    {"--name", "NAME", "with --new: the issue's name (asked otherwise)"},
    {"--number", "N", "with --new: its number, 1-9999 (asked otherwise)"},
    {"--date", "YYYY-MM-DD", "with --new: its date (asked otherwise)"},
    {"--web", "[ADDR:]PORT", "serve browsers (127.0.0.1:8080 unless given)"},
    {"--web-readers", "N", "web readers at once, in all (200)"},
    {"--web-per-address", "N", "web readers at once from one address (4)"},
    {"--web-idle", "SECONDS", "end a web session idle this long (900)"},
    {"--web-resume", "SECONDS", "keep a web session whose link dropped (60)"},
    {"--web-origin", "ORIGIN", "let pages from ORIGIN open sessions (repeatable)"},
    {"--web-proxy", "ADDRESS", "trust X-Forwarded-For from the proxy at ADDRESS"},
    {"--web-host", "NAME", "answer to host name NAME too (repeatable)"},
    {"--telnet", "[ADDR:]PORT", "serve telnet and BBS callers (127.0.0.1:2323)"},
    {"--telnet-callers", "N", "telnet calls at once, in all (200)"},
    {"--telnet-per-address", "N", "telnet calls at once from one address (4)"},
    {"--telnet-idle", "SECONDS", "end a call without a key this long (900)"},
    {"--telnet-time", "SECONDS", "end every call after this long (3600)"},
    {"--door", "FILE", "run as a BBS door from drop file FILE"},
    {"--idle", "SECONDS", "end a session idle this long, warned a minute before"},
    {"--ssh-per-address", "N", "SSH sessions at once from one client address"},
    {"--help", "", "this text (on a terminal, the issue's help)"},
    {"--version", "", "print the version and end"},
};

// Where the help of each switch starts; a name longer than this puts it on
// the next line.
constexpr std::size_t HelpColumn = 26;

}  // namespace

// The span points into the static table, so it stays valid for the whole run.
std::span<const TSwitch> ProgramSwitches() { return Switches; }

std::string UsageText(const std::string& program, const std::string& title) {
    std::string text = "Usage: " + program + " [SWITCH]...\n" + "  or:  " + program +
                       " [--silent] FILE|FOLDER|PACK.zip...\n" + "Read " + title +
                       " in the terminal, or browse the art\n" + "in the files, folders and zips named.\n\n";
    for (const TSwitch& s : Switches) {
        std::string left = std::string("  ") + s.Name;
        if (*s.Argument != '\0') left += std::string(" ") + s.Argument;
        // The help starts after 26 characters with at least two spaces before it. "
        // --telnet-per-address N" is 24 characters, so 24 + 2 just fits and two spaces follow; at
        // 25 the help would move to a new line, indented by 26. The test also keeps the unsigned
        // subtraction from wrapping round.
        left += left.size() + 2 <= HelpColumn ? std::string(HelpColumn - left.size(), ' ') : "\n" + std::string(HelpColumn, ' ');
        text += left + s.Help + "\n";
    }
    text +=
        "\nSwitches may be given in any letter case; /h, -h and help are --help too.\n"
        "Exit status: 0 on every ordinary way out, 1 after a fatal error, 2 for a\n"
        "bad issue folder or switch.\n\n"
        "The manual: man " + program + "\n";
    return text;
}

std::string VersionText(const std::string& program, const std::string& version) {
    return program + " " + version + "\n";
}

// Compares the whole argument with exact lower-case spellings, so "--HELP" matches only once the
// caller has lowered it.
bool IsHelpSwitch(const std::string& s) { return s == "--help" || s == "/h" || s == "-h" || s == "help"; }

bool IsVersionSwitch(const std::string& s) { return s == "--version"; }
