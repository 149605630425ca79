#include "app/content_table.h"

namespace {

constexpr TContentEntry TutorEntries[] = {
    {"[bgn] little/big endian. what is it?", "bendian", "hex editor {2} :endianness: [basic]", "",
     "cracking/programming"},
    {"[bgn] assembly lesson 2", "asmtut", "assembly x02 [basic]", "kludge", "programming"},
    {"[avg] brixel compiler switches", "bxc", "brixel switches", "okto", "programming"},
    {"[avg] install synchronet on raspberry pi", "sbbs", "install synchronet on raspberry pi", "ferric", "guide/bbs"},
    {"[avg] convert snes music to it files", "spc2it", "convert snes music to it files", "tumble", "retro/music"},
    {"[adv] build dos com files with gcc", "gccdos", "How to build DOS COM files with GCC", "okto", "programming/dos"},
    {"[ b a c k ]", nullptr, nullptr, nullptr, nullptr},
};

constexpr TContentEntry ArticleEntries[] = {
    {"da news", "news", "news from the scene", "sable", "info/gossip"},
    {"roms? what roms?:(", "nintendo", "ROMs? What ROMs?:(", "tumble", "retro/gaming"},
    {"interview with dravik/ruxe", "ruxe", "Interview with Dravik/Ruxe", "sable", "Q&A"},
    {"want to be a sysop?", "donts", "Want to be a Sysop?", "ferric", "bbs/history"},
    {"programming is an art", "progr", "Programming is an Art", "grist", "opinion"},
    {"the scene", "scene", "A history of the Scene", "sable", "history"},
    {"old emags and vesk", "oldmag", "The old emag scene", "nyxa", "opinion"},
    {"bbs evolution?", "bbsevo", "BBS evolution?", "ferric", "opinion"},
    {"[ b a c k ]", nullptr, nullptr, nullptr, nullptr},
};

constexpr TMenuColours AsciiColours = {"|15|16", "|07|16", 15, 7, 7};

}  // namespace

// The tutorials menu keeps the list's default place and colour of the scroll indicator.
const TContentMenu TutorsTable = {
    "tutors", "tutors.ans", TutorEntries, {"|12|16", "|04|16", 12, 8, 7}, AsciiColours, 1, 1,
};

const TContentMenu ArticlesTable = {
    "articles", "articles.ans", ArticleEntries, {"|10|16", "|02|16", 10, 8, 2}, AsciiColours, 45, 21,
};
