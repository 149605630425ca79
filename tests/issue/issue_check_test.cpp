// The checker and the folder reader: each fault an author can make,
// planted in a copy of issues/sample, is found with its file and line; the
// two issues of the tree are clean; folders no issue should be give one
// clear fault each and nothing else, without waiting or following links.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "engine/issue_manifest.h"
#include "shell/music.h"
#include "player/bassmod.h"
#include "tests/issue/issue_folder_fixture.h"

namespace {

namespace fs = std::filesystem;

// The player built here measures the modules, as in the build's check.
std::int32_t Measure(const char* bytes, std::size_t size) {
    // Both statics are set on the first call, so the library is opened once, and a failed load is
    // not tried again for later modules.
    static void* lib = dlopen(PLAYER_FILE, RTLD_LAZY);
    // A null handle is not handed to dlsym, which on Linux would take it as RTLD_DEFAULT and
    // search the whole program for the name.
    static auto length =
        lib != nullptr ? reinterpret_cast<TBassMusicGetLength>(dlsym(lib, "BASSMOD_MusicGetLength")) : nullptr;
    if (length == nullptr) return -2;
    return length(1, bytes, 0, static_cast<std::int32_t>(size));
}

// Used as the message of failed expectations; an empty list is written out as "(none)" so that it
// cannot be taken for a missing message.
std::string Describe(const std::vector<TIssueFault>& faults) {
    std::string s;
    for (const TIssueFault& f : faults) s += "  " + FaultText(f) + "\n";
    return s.empty() ? "  (none)\n" : s;
}

// File and line must match exactly, the message only in part. An empty what is found in any
// message, which the BrokenToml entry relies on: there only the place is checked.
bool Holds(const std::vector<TIssueFault>& faults, const std::string& file, std::size_t line, const std::string& what) {
    return std::any_of(faults.begin(), faults.end(), [&](const TIssueFault& f) {
        return f.File == file && f.Line == line && f.What.find(what) != std::string::npos;
    });
}

// The tests below plant faults in copies of sample and several of them count what is found, so
// they rest on sample having no faults of its own. If this test fails too, look here first.
TEST(IssueCheck, TheIssuesOfTheTreeAreClean) {
    for (const char* issue : {"01", "sample"}) {
        const std::vector<TIssueFault> faults =
            CheckIssueDir(std::string(VESK_SOURCE_DIR) + "/issues/" + issue, Measure);
        EXPECT_TRUE(faults.empty()) << issue << ":\n" << Describe(faults);
    }
}

// One planted fault: what is done to the copy, and the fault expected. The
// line is that of Anchor in File (0 when the fault is the file as a whole).
struct TPlanted {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* Name;
    // Changes the files on disk, which is why a const copy is enough.
    std::function<void(const TIssueCopy&)> Plant;
    // Where the fault is reported, not always the file that was changed: removing screens.txt is a
    // fault of the line in issue.toml that names it.
    const char* File;
    const char* Anchor;  // text whose line the fault names; null for line 0
    // A part of the message, enough to tell this fault from others on the same line.
    const char* What;
};

// GoogleTest finds this by argument type and prints the name; without it a failing parameter would
// be shown as raw bytes.
void PrintTo(const TPlanted& p, std::ostream* os) { *os << p.Name; }

// An anchor is looked up after the planting, so it has to be text that the changed file holds:
// "titel" and not "title". Where the key itself is gone, as in MissingKey, the anchor is the
// header of its table.
const TPlanted Planted[] = {
    {"MisspeltKey", [](const TIssueCopy& c) { c.Replace("issue.toml", "title = \"vesk", "titel = \"vesk"); },
     "issue.toml", "titel", "unknown key issue.titel"},
    {"MissingKey", [](const TIssueCopy& c) { c.Replace("issue.toml", "close = \"[ close ]\"\n", ""); }, "issue.toml",
     "[tracks]", "missing key tracks.close"},
    {"WrongType", [](const TIssueCopy& c) { c.Replace("issue.toml", "number = 1", "number = \"one\""); }, "issue.toml",
     "number =", "issue.number must be an integer, not a string"},
    {"ValueOutOfRange", [](const TIssueCopy& c) { c.Replace("issue.toml", "{ x = 53, y = 10,", "{ x = 53, y = 30,"); },
     "issue.toml", "y = 30", "main_menu.list.y must be from 1 to 25"},
    {"BrokenToml", [](const TIssueCopy& c) { c.Replace("issue.toml", "[screens]", "[screens"); }, "issue.toml",
     "[screens", ""},
    {"OpensNothing",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "opens = \"tutorials\"", "opens = \"tutors\""); }, "issue.toml",
     "opens = \"tutors\"", "names no page or menu"},
    {"ReferencedFileMissing", [](const TIssueCopy& c) { fs::remove(c.Dir / "screens.txt"); }, "issue.toml",
     "file = \"screens\"", "\"screens\" names no file"},
    {"FileNobodyNames", [](const TIssueCopy& c) { c.Write("notes.txt", "to do\n"); }, "notes.txt", nullptr,
     "no key of issue.toml names this file"},
    {"CursorPastColumn80", [](const TIssueCopy& c) { c.Append("menu.ans", "\x1b[90Cx"); }, "menu.ans", "\x1b[90C",
     "wider than 80 columns"},
    {"RowsPastTheScreen",
     [](const TIssueCopy& c) { c.Replace("help.ans", "press a key", "press a key" + std::string(240, '.')); },
     "help.ans", "press a key", "scrolls the screen"},
    {"ScreenTallerThanItsWindow",
     [](const TIssueCopy& c) {
         std::string rows;
         for (int i = 0; i < 30; ++i) rows += "row " + std::to_string(i) + "\r\n";
         c.Write("help.ans", rows);
     },
     "help.ans", "row 24\r\n", "scrolls the screen"},
    {"EscapeTheDisplayDrops", [](const TIssueCopy& c) { c.Append("logo.ans", "\x1b[?25l"); }, "logo.ans", "\x1b[?25l",
     "dropped by the display"},
    {"ColourTheDisplayDrops", [](const TIssueCopy& c) { c.Append("menu.ans", "\x1b[38;5;200mx"); }, "menu.ans",
     "\x1b[38;5", "colour parameter 38 is dropped"},
    {"TextWiderThanItsWindow", [](const TIssueCopy& c) { c.Append("welcome.txt", std::string(79, 'w') + "\n"); },
     "welcome.txt", "wwwwwwwwww", "its window shows 78"},
    {"ScreenCodeInText", [](const TIssueCopy& c) { c.Append("firststeps.txt", "wait |DE here\n"); }, "firststeps.txt",
     "|DE", "|DE is a screen code (MCI)"},
    {"PipeCodeOutOfRange", [](const TIssueCopy& c) { c.Append("firststeps.txt", "now |42 blue\n"); }, "firststeps.txt",
     "|42", "pipe code |42 is outside 00-23"},
    {"ModuleThePlayerCannotLoad", [](const TIssueCopy& c) { c.Write("tune.mod", std::string(4000, 'M')); }, "tune.mod",
     nullptr, "the player cannot load this module"},
    {"AsciiVariantMissing",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "ascii = [\"logo\"]", "ascii = [\"logo\", \"menu\"]"); },
     "issue.toml", "ascii = [", "no file menu_asc"},
    {"TextSavedAsUtf8", [](const TIssueCopy& c) { c.Append("screens.txt", "caf\xc3\xa9\n"); }, "screens.txt", nullptr,
     "holds UTF-8 text"},
    {"ControlByteInText", [](const TIssueCopy& c) { c.Append("screens.txt", "ding\x07\n"); }, "screens.txt", "ding",
     "control byte 7"},
    {"LabelOutsideCodePage437", [](const TIssueCopy& c) { c.Replace("issue.toml", "[ back ]", "[ \xe2\x86\x90 ]"); },
     "issue.toml", "[ \xe2\x86\x90 ]", "a character that code page 437 does not have"},
    {"HeaderWithoutItsFields", [](const TIssueCopy& c) { c.Write("header.ans", "\x1b[0mtitle !\r\nby !\r\n"); },
     "header.ans", nullptr, "marks five fields"},
    {"PathOutOfTheFolder",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "file = \"tune\"", "file = \"../tune\""); }, "issue.toml",
     "file = \"../tune\"", "must be a file name without its extension"},
    {"ScreenOf100Columns",
     [](const TIssueCopy& c) {
         std::string rows;
         for (int i = 0; i < 5; ++i) rows += std::string(100, 'a' + i) + "\r\n";
         c.Write("help.ans", rows);
     },
     "help.ans", "aaaa", "the line is 100 columns wide"},
    {"RowOf81ColumnsBySauce",
     [](const TIssueCopy& c) {
         // A SAUCE record is 128 bytes long: the 7 written here and 121 zeros.
         std::string sauce = "SAUCE00" + std::string(121, '\0');
         // Bytes 94 and 95 say that the file is character data of the ANSI kind; for that kind the
         // number starting at byte 96, low byte first, is the width in columns, here 81.
         sauce[94] = 1;
         sauce[95] = 1;
         sauce[96] = 81;
         // The byte 0x1a ends the art, and the record follows it as the last 128 bytes of the
         // file. The fault is expected for the file as a whole, since the width comes from the
         // record and not from a line.
         c.Write("help.ans", "top\r\n" + std::string(81, '=') + "\r\nend\r\n\x1a" + sauce);
     },
     "help.ans", nullptr, "its SAUCE record gives it 81 columns"},
    {"EmptyArticle", [](const TIssueCopy& c) { c.Write("welcome.txt", ""); }, "welcome.txt", nullptr,
     "is empty: the reader would see the heading flash"},
    {"LabelWiderThanItsList",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "\"t u t o r i a l\"", "\"t u t o r i a l s !\""); },
     "issue.toml", "t u t o r i a l s !", "is 19 characters; its list is 17 wide"},
    {"LabelStartingWithTheExitKey",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "\"e x i t\"", "\"x - f i l e s\""); }, "issue.toml",
     "x - f i l e s", "starts with x, the key that leaves the magazine"},
    {"LabelStartingWithTheHelpKey",
     [](const TIssueCopy& c) {
         // The |15 in front is a colour code and draws nothing, so the first letter the reader
         // sees is the h of help. The fault expects the check to look past the code.
         c.Replace("issue.toml", "text = \"drawing for eighty columns\"", "text = \"|15help for eighty columns\"");
     },
     "issue.toml", "|15help", "starts with h, the key that opens the help screen"},
    {"PipeCodeInTheCredits",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "\">  vesk sample", "\"|15>  vesk sample"); }, "issue.toml",
     "|15>", "the colour code |15 would show as it is written"},
    {"TabInText", [](const TIssueCopy& c) { c.Append("screens.txt", "\tindented\n"); }, "screens.txt", "\tindented",
     "a tab: the terminal moves to its own next tab stop"},
    {"UnclosedQuote",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "close = \"[ close ]\"", "close = \"[ close ]"); },
     "issue.toml", "close = \"[ close ]", "the string is not closed"},
    {"KeyGivenTwice", [](const TIssueCopy& c) { c.Replace("issue.toml", "number = 1", "number = 1\nnumber = 2"); },
     "issue.toml", "number = 2", "the key 'number' is given twice"},
    {"MisspeltKeyIsNamed", [](const TIssueCopy& c) { c.Replace("issue.toml", "keys_attr = 27", "key_attr = 27"); },
     "issue.toml", "key_attr", "unknown key tracks.key_attr; did you mean keys_attr?"},
    {"MisspeltTableIsNamed", [](const TIssueCopy& c) { c.Replace("issue.toml", "[tracks]", "[track]"); }, "issue.toml",
     "[track]", "unknown key track; did you mean tracks?"},
    {"MisspeltFileIsNamed", [](const TIssueCopy& c) { c.Replace("issue.toml", "file = \"tune\"", "file = \"tunes\""); },
     "issue.toml", "file = \"tunes\"", "names no file in the folder; did you mean \"tune\"?"},
    {"MisspeltOpensIsNamed",
     [](const TIssueCopy& c) { c.Replace("issue.toml", "opens = \"tutorials\"", "opens = \"tutorial\""); },
     "issue.toml", "opens = \"tutorial\"", "did you mean \"tutorials\"?"},
};

class IssuePlanted : public ::testing::TestWithParam<TPlanted> {};

// Each entry works on a fresh copy, so plants cannot add up. The expected fault has to be among
// those found; further faults caused by the same plant are allowed, which is why the whole list is
// printed on failure.
TEST_P(IssuePlanted, TheCheckerFindsItWithFileAndLine) {
    const TPlanted& p = GetParam();
    const TIssueCopy copy("sample");
    p.Plant(copy);
    const std::size_t line = p.Anchor == nullptr ? 0 : copy.LineOf(p.File, p.Anchor);
    ASSERT_TRUE(p.Anchor == nullptr || line > 0) << "the plant left no " << p.Anchor << " in " << p.File;
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    EXPECT_TRUE(Holds(faults, p.File, line, p.What))
        << "expected " << p.File << ":" << line << ": ..." << p.What << "...\nfound:\n"
        << Describe(faults);
}

// The suffix comes from Name, so a single entry can be picked with a filter, as in
// Faults/IssuePlanted.TheCheckerFindsItWithFileAndLine/MisspeltKey.
INSTANTIATE_TEST_SUITE_P(Faults, IssuePlanted, ::testing::ValuesIn(Planted),
                         [](const auto& info) { return std::string(info.param.Name); });

// Faults name the column too, where one character is at fault.
TEST(IssueCheck, FaultsNameTheirColumn) {
    // This copy has a fault in the manifest as well as in a text and a screen; the second copy
    // below has the latter two only. The manifest's column is checked on the first, the other two
    // on the second.
    const TIssueCopy copy("sample");
    copy.Append("firststeps.txt", "now |42 blue\n");
    copy.Append("menu.ans", "\x1b[38;5;200mx");
    copy.Replace("issue.toml", "wave = 30", "wave = 300");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    // Gives the column of the first fault that fits, or 0 when there is none, the same value a
    // fault without a column has.
    const auto columnOf = [&](const std::string& file, const std::string& what) -> std::size_t {
        for (const TIssueFault& f : faults)
            if (f.File == file && f.What.find(what) != std::string::npos) return f.Column;
        return 0;
    };
    // The column is that of the value 300, not of the key wave at the start of the line.
    EXPECT_EQ(columnOf("issue.toml", "from 0 to 255"), copy.ColumnOf("issue.toml", "300")) << Describe(faults);
    const TIssueCopy files("sample");
    files.Append("firststeps.txt", "now |42 blue\n");
    files.Append("menu.ans", "\x1b[38;5;200mx");
    const std::vector<TIssueFault> more = CheckIssueDir(files.Dir.string(), Measure);
    for (const TIssueFault& f : more) {
        if (f.File == "firststeps.txt") {
            EXPECT_EQ(f.Column, files.ColumnOf("firststeps.txt", "|42")) << FaultText(f);
        }
        if (f.File == "menu.ans") {
            EXPECT_EQ(f.Column, files.ColumnOf("menu.ans", "\x1b[38;5")) << FaultText(f);
        }
    }
    // The loop above checks nothing when the list is empty, so an empty list has to fail here.
    ASSERT_FALSE(more.empty());
}

// A screen wider than 80 columns is called wide, once a line, and not also
// tall; a screen drawn for 80 columns that flows from row to row is clean.
TEST(IssueCheck, AWideScreenIsWideNotTall) {
    const TIssueCopy copy("sample");
    std::string rows;
    // On a screen of 80 columns a line of 100 takes two rows, so these 20 lines would need 40 and
    // run past row 25. The test expects the width to be reported for them and nothing about the
    // height.
    for (int i = 0; i < 20; ++i) rows += std::string(100, '#') + "\r\n";
    copy.Write("help.ans", rows);
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    std::size_t wide = 0;
    for (const TIssueFault& f : faults) {
        EXPECT_EQ(f.What.find("scrolls"), std::string::npos) << Describe(faults);
        EXPECT_EQ(f.What.find("taller"), std::string::npos) << Describe(faults);
        // Counted rather than looked up: 20 lines must give exactly 20 faults, one for each.
        wide += f.What.find("100 columns wide") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(wide, 20u) << Describe(faults);

    const TIssueCopy flowing("sample");
    // 240 characters fill three rows of 80 exactly and the text goes on in row 4, all in one line
    // of 254 characters. A line may therefore be longer than 80 when it flows on like this, unlike
    // the lines of 100 above, which break off in mid-row.
    flowing.Write("help.ans", std::string(80 * 3, '=') + "end of the art\r\n" + std::string(10, '-') + "\r\n");
    EXPECT_TRUE(CheckIssueDir(flowing.Dir.string(), Measure).empty())
        << Describe(CheckIssueDir(flowing.Dir.string(), Measure));
}

// An article header's window runs between its two corner markers, wherever
// the first one stands.
TEST(IssueCheck, TheTextWindowRunsBetweenTheHeadersCorners) {
    const TIssueCopy copy("sample");
    // Three markers stand in this row and the two corners below make five, the number a header has
    // to mark.
    std::string header = "\x1b[0m!title  !author  !category\r\n\r\n";
    header += std::string(9, ' ') + "!" + "\r\n";                      // top-left corner in column 10
    // The first corner is in row 3 and its line break leads to row 4; 20 rows down is row 24. The
    // break after the second corner then ends in row 25 and does not scroll, which would be a
    // fault of its own.
    header += "\x1b[20B" + std::string(69, ' ') + "!" + "\r\n";         // bottom-right corner in column 70
    copy.Write("header.ans", header);
    // One character more than the 60 columns the window between columns 10 and 70 is expected to
    // show, so a window measured even one column wider would let the line pass.
    copy.Append("welcome.txt", std::string(61, 'w') + "\n");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    EXPECT_TRUE(Holds(faults, "welcome.txt", copy.LineOf("welcome.txt", std::string(61, 'w')), "its window shows 60"))
        << Describe(faults);
}

// A text line is as wide as the viewer draws it, colour codes taking no
// column; the fault points at the first character the window leaves out.
TEST(IssueCheck, TextLinesAreMeasuredInTheColumnsTheyShow) {
    const TIssueCopy copy("sample");
    // The two lines use different letters so that LineOf can tell them apart.
    const std::string fits = "|14" + std::string(70, 'f') + "|07" + std::string(8, 'f');  // 78 columns, 84 bytes
    const std::string wide = "|14" + std::string(70, 'g') + "|07" + std::string(9, 'g');  // 79 columns
    copy.Append("welcome.txt", fits + "\n" + wide + "\n");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    // A line that fills the window exactly is not too wide; this is the upper edge of what is
    // allowed.
    EXPECT_FALSE(Holds(faults, "welcome.txt", copy.LineOf("welcome.txt", fits), "its window shows")) << Describe(faults);
    const std::size_t line = copy.LineOf("welcome.txt", wide);
    ASSERT_TRUE(Holds(faults, "welcome.txt", line, "the line is 79 columns wide; its window shows 78"))
        << Describe(faults);
    // The column counts bytes from 1, colour codes included: 3 + 70 + 3 + 8 = 84 bytes fill the 78
    // columns, so the ninth g after |07 is byte 85. An editor jumping there lands on the first
    // character that does not show.
    for (const TIssueFault& f : faults) {
        if (f.Line == line) {
            EXPECT_EQ(f.Column, 85u) << FaultText(f);  // after 84 bytes of 78 columns
        }
    }
}

// One header used by both menus, marking too few fields: one fault, not two.
TEST(IssueCheck, EachFaultIsListedOnce) {
    const TIssueCopy copy("sample");
    // Two markers where five are needed.
    copy.Write("header.ans", "\x1b[0mtitle !\r\nby !\r\n");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    // Holds would be satisfied by two equal faults as well, so the matches are counted.
    EXPECT_EQ(std::count_if(faults.begin(), faults.end(),
                            [](const TIssueFault& f) { return f.What.find("marks five fields") != std::string::npos; }),
              1)
        << Describe(faults);
}

// A misspelt table gives the line that says so first, and the keys its
// true table lacks as one line, not a line each.
TEST(IssueManifest, AMisspeltTableIsNamedFirst) {
    const TIssueCopy copy("sample");
    copy.Replace("issue.toml", "[tracks]", "[track]");
    // The manifest is parsed by itself, without the checks of the folder, so files that are no
    // longer named cannot add faults to the count.
    const TManifestResult r = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    ASSERT_EQ(r.Faults.size(), 2u) << Describe(r.Faults);
    // The order is part of the test: the misspelling is the cause and has to come before the
    // missing keys that follow from it.
    EXPECT_NE(r.Faults[0].What.find("did you mean tracks?"), std::string::npos) << Describe(r.Faults);
    EXPECT_NE(r.Faults[1].What.find("missing keys tracks.box, tracks.list"), std::string::npos) << Describe(r.Faults);
}

// Editors' leftovers are no part of the issue; a draft page and a draft
// entry are checked for nothing but their keys, and their files count as named.
TEST(IssueFolder, BackupsAndDraftsLeaveTheCheckClean) {
    const TIssueCopy copy("sample");
    // The names cover the usual forms: a trailing ~, the endings .bak, .swp and .tmp, a leading
    // dot, and # on both sides. An ordinary file that no key names would be a fault, as
    // FileNobodyNames shows.
    for (const char* leftover : {"welcome.txt~", "menu.ans.bak", "welcome.swp", ".welcome.txt.swp", "#welcome.txt#",
                                 "notes.tmp", ".hidden"})
        copy.Write(leftover, "half an edit\n");
    // A line of 200 characters would be too wide for an article and an empty text is a fault too,
    // so both files would be reported if drafts were checked like the rest.
    copy.Write("letters.txt", std::string(200, 'l') + "\n");
    copy.Write("draftpage.txt", "");
    copy.Replace("issue.toml", "[menus.articles]",
                 "[pages.letters]\nscreen = \"menu\"\ntext = \"draftpage\"\n"
                 "window = { x = 1, y = 5, width = 80, height = 18 }\ndraft = true\n\n[menus.articles]");
    // The entry that named screens now names letters and is marked as a draft.
    copy.Replace("issue.toml", "file = \"screens\"", "file = \"letters\"\ndraft = true");
    // Adds a main menu entry that opens the draft page, placed before exit so that the indices
    // below show whether it was taken out.
    copy.Replace("issue.toml", "{ text = \"e x i t\", opens = \"exit\" },",
                 "{ text = \"l e t t e r s\", opens = \"letters\" },\n    { text = \"e x i t\", opens = \"exit\" },");
    // No key names screens.txt any more, and left in place it would be reported for that.
    fs::remove(copy.Dir / "screens.txt");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    EXPECT_TRUE(faults.empty()) << Describe(faults);

    TManifestResult r = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    ASSERT_TRUE(r.Faults.empty()) << Describe(r.Faults);
    // Parsing keeps the drafts, as their keys are still checked; this call is what takes them out
    // of the issue.
    DropDrafts(r.Issue);
    EXPECT_TRUE(r.Issue.Pages.empty());
    ASSERT_EQ(r.Issue.MainMenu.Entries.size(), 3u) << "the entry opening the draft page goes with it";
    // With the entry for the draft page gone, exit has moved up from index 3 to 2.
    EXPECT_EQ(r.Issue.MainMenu.Entries[2].Text.Str(), "e x i t");
    ASSERT_EQ(r.Issue.Menus[0].Entries.size(), 1u);
    EXPECT_EQ(r.Issue.Menus[0].Entries[0].File.Name, "welcome");
}

// Faults as an editor jumps to them: the folder as given, then file, line and column.
TEST(IssueFault, IsWrittenTheWayEditorsRead) {
    // The faults are filled in the order file, line, message, column, so 12 and 5 come out as
    // ":12:5:". The other cases show what is left out: a column of 0, a line of 0, and an empty
    // file name, where the folder alone is named. A slash at the end of the folder is not doubled.
    const struct {
        const char* Dir;
        TIssueFault Fault;
        const char* Line;
    } cases[] = {
        {"issues/02", {"issue.toml", 12, "unknown key x", 5}, "issues/02/issue.toml:12:5: unknown key x"},
        {"issues/02/", {"menu.ans", 3, "wide", 0}, "issues/02/menu.ans:3: wide"},
        {"../02", {"tune.mod", 0, "cannot load"}, "../02/tune.mod: cannot load"},
        {"issues/02", {"", 0, "holds more than 1000 files"}, "issues/02: holds more than 1000 files"},
    };
    for (const auto& c : cases) EXPECT_EQ(FaultLine(c.Dir, c.Fault), c.Line);
}

// Folders an issue should never be: each gives a fault naming the file,
// the check returns (a FIFO would block a plain open; a loop would never
// resolve) and nothing outside the folder is read.
struct TBadFolder {
    const char* Name;
    // Receives the folder of the copy and changes it in place.
    std::function<void(const fs::path&)> Make;
    // The name as the fault writes it, which can differ from the name on disk: the byte 0xe9 is
    // expected as the four characters \xe9, so that the message itself stays readable text.
    const char* File;
    const char* What;
};

void PrintTo(const TBadFolder& b, std::ostream* os) { *os << b.Name; }

// A file of size bytes that takes no room on disk.
void Sparse(const fs::path& path, off_t size) {
    // The ASSERT macros return from this function only and need it to return void. The failure is
    // still recorded, so the test that called it fails.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Growing a file with ftruncate writes no data; the new part reads as zeros. A check that read
    // the whole file would still have to take in the full size.
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// 100 << 20 is the 104857600 of the message, and the limit in it is 1 << 20. The link to
// /etc/passwd points at a file that exists on Linux, so the fault must come from its being a link
// and not from a missing target.
const TBadFolder BadFolders[] = {
    {"ManifestOf100MB", [](const fs::path& d) { Sparse(d / "issue.toml", 100 << 20); }, "issue.toml",
     "is 104857600 bytes; a file of an issue may have at most 1048576"},
    {"ScreenOf1GB", [](const fs::path& d) { Sparse(d / "logo.ans", off_t{1} << 30); }, "logo.ans",
     "is 1073741824 bytes"},
    {"Fifo", [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "pipe.ans").c_str(), 0644), 0); }, "pipe.ans",
     "not a plain file"},
    {"SymlinkLoop", [](const fs::path& d) { fs::create_symlink("loop.ans", d / "loop.ans"); }, "loop.ans",
     "symbolic link"},
    {"SymlinkOutOfTheFolder", [](const fs::path& d) { fs::create_symlink("/etc/passwd", d / "passwd.txt"); },
     "passwd.txt", "symbolic link"},
    {"Subfolder", [](const fs::path& d) { fs::create_directory(d / "extra"); }, "extra", "is a folder"},
    {"NonUtf8Name", [](const fs::path& d) { std::ofstream(d / "caf\xe9.txt") << "x\n"; }, "caf\\xe9.txt", "not UTF-8"},
    {"NameNoResourceCanHave", [](const fs::path& d) { std::ofstream(d / "my screen.ans") << "x"; }, "my screen.ans",
     "letters, digits and _"},
    {"TwoFilesOneName", [](const fs::path& d) { std::ofstream(d / "logo.txt") << "x\n"; }, "logo.txt",
     "same name up to the first dot as logo.ans"},
};

class IssueBadFolder : public ::testing::TestWithParam<TBadFolder> {};

// Stricter than the planted faults: exactly one fault is allowed. A manifest or screen that cannot
// be used must not bring a trail of further complaints about whatever depends on it.
TEST_P(IssueBadFolder, GivesOneClearFault) {
    const TBadFolder& b = GetParam();
    const TIssueCopy copy("sample");
    b.Make(copy.Dir);
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    // Stops the test here if the list is empty, since faults[0] is read next.
    ASSERT_EQ(faults.size(), 1u) << Describe(faults);
    EXPECT_EQ(faults[0].File, b.File);
    EXPECT_NE(faults[0].What.find(b.What), std::string::npos) << Describe(faults);
}

INSTANTIATE_TEST_SUITE_P(Folders, IssueBadFolder, ::testing::ValuesIn(BadFolders),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IssueFolder, AFolderThatIsNoneIsOneFault) {
    const std::vector<TIssueFault> faults = CheckIssueDir("/nonexistent/vesk-issue", Measure);
    ASSERT_EQ(faults.size(), 1u) << Describe(faults);
    EXPECT_NE(faults[0].What.find("cannot be opened as a folder"), std::string::npos);
}

TEST(IssueFolder, AFolderWithoutAManifestSaysSo) {
    const TIssueCopy copy("sample");
    // No file of the folder is named by a manifest now, yet the missing manifest is the one thing
    // to be reported.
    fs::remove(copy.Dir / "issue.toml");
    const std::vector<TIssueFault> faults = CheckIssueDir(copy.Dir.string(), Measure);
    ASSERT_EQ(faults.size(), 1u) << Describe(faults);
    EXPECT_EQ(FaultText(faults[0]), "issue.toml: missing: every issue folder has one");
}

// A manifest with many faults lists every one of them, not just the first.
TEST(IssueManifest, EveryFaultIsListed) {
    const TIssueCopy copy("sample");
    // Shows that the unchanged text has no faults, so the three counted below come from the three
    // replacements.
    const TManifestResult clean = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    ASSERT_TRUE(clean.Faults.empty()) << Describe(clean.Faults);
    // The three faults differ in kind: a number below its range, a wrong type and a number above
    // its range. They stand on separate lines, so a parser that stopped at the first would give
    // one.
    copy.Replace("issue.toml", "number = 1", "number = 0");
    copy.Replace("issue.toml", "logo = \"logo\"", "logo = 7");
    copy.Replace("issue.toml", "wave = 30", "wave = 300");
    const TManifestResult r = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    EXPECT_EQ(r.Faults.size(), 3u) << Describe(r.Faults);
    EXPECT_TRUE(Holds(r.Faults, "issue.toml", copy.LineOf("issue.toml", "number = 0"), "from 1 to 9999"));
    EXPECT_TRUE(Holds(r.Faults, "issue.toml", copy.LineOf("issue.toml", "logo = 7"), "must be a string"));
    EXPECT_TRUE(Holds(r.Faults, "issue.toml", copy.LineOf("issue.toml", "wave = 300"), "from 0 to 255"));
}

// Package fields end up in control files, a man page and a changelog.
TEST(IssueManifest, PackageFieldsTakeNothingThoseFilesWouldRead) {
    // Each value would mean something else in one of those files: a path, a shell separator or
    // substitution, or a new line starting with the man page macro .TH. The "\\n" is two
    // characters in the manifest and becomes a line break only when the TOML string is read, so
    // the anchor still stands on one line.
    const struct {
        const char* From;
        const char* To;
        const char* What;
    } cases[] = {
        {"name = \"vesk-sample\"", "name = \"Vesk Sample\"", "issue.package.name must be"},
        {"name = \"vesk-sample\"", "name = \"../x\"", "issue.package.name must be"},
        {"version = \"1.0.0\"", "version = \"1.0; rm\"", "issue.package.version must be"},
        {"summary = \"sample", "summary = \"$(id) sample", "issue.package.summary must be"},
        {"tracker module, all built into one executable.\"", "tracker module, all built into one executable.\\n.TH X\"",
         "issue.package.description[2] must be"},
    };
    for (const auto& c : cases) {
        // A copy for each case, as the first two replace the same text.
        const TIssueCopy copy("sample");
        copy.Replace("issue.toml", c.From, c.To);
        const TManifestResult r = ParseManifest(copy.Read("issue.toml"), "issue.toml");
        EXPECT_TRUE(Holds(r.Faults, "issue.toml", copy.LineOf("issue.toml", c.To), c.What)) << c.To << "\n"
                                                                                            << Describe(r.Faults);
    }
}

TEST(IssueManifest, TextsComeOutInCodePage437) {
    const TIssueCopy copy("sample");
    copy.Replace("issue.toml", "text = \"e x i t\"", "text = \"e x i t \xe2\x96\x88\xc3\xa9\"");
    const TManifestResult r = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    ASSERT_TRUE(r.Faults.empty()) << Describe(r.Faults);
    // The full block U+2588 is byte 0xdb in code page 437 and the accented e is 0x82: three and
    // two bytes of UTF-8 come out as one byte each, one for each cell on the screen.
    EXPECT_EQ(r.Issue.MainMenu.Entries.back().Text.Str(), "e x i t \xdb\x82");
}

// Characters outside ASCII: in strings in double quotes (quoted keys too)
// they are the string's, in comments nothing; anywhere else (a bare key, a
// literal string, between values) a fault on their line, never a misread.
TEST(IssueManifest, CharactersOutsideAsciiStandOnlyInStringsAndComments) {
    const TIssueCopy copy("sample");
    // The literal is split after \xa9 because the c that follows is a hexadecimal digit and would
    // be read as part of the escape. The other two characters do not exist in code page 437, which
    // does not matter in a comment.
    copy.Replace("issue.toml", "[screens]",
                 "[screens] # \xc3\xa9"
                 "cran, \xe3\x80\x80 and \xf0\x9f\x8e\xb5");
    // The escaped quote stands between two characters outside ASCII, so a parser that took it for
    // the end of the string would report the second one as misplaced.
    copy.Replace("issue.toml", "text = \"e x i t\"", "text = \"\xc3\xa9 x i t \\\" \xc3\xa9\"");
    const TManifestResult clean = ParseManifest(copy.Read("issue.toml"), "issue.toml");
    ASSERT_TRUE(clean.Faults.empty()) << Describe(clean.Faults);
    EXPECT_EQ(clean.Issue.MainMenu.Entries.back().Text.Str(), "\x82 x i t \" \x82");
    // The three places are directly after a number, in a string in single quotes, and as a Unicode
    // space after a value. The second puts the character one line further down, which shows that
    // the line is worked out and not fixed.
    for (const char* bad : {"number = 1\xc3\xa9", "number = 1\nnote = '\xc3\xa9'", "number = 1 \xe2\x80\x80"}) {
        const TIssueCopy c("sample");
        c.Replace("issue.toml", "number = 1", bad);
        const TManifestResult r = ParseManifest(c.Read("issue.toml"), "issue.toml");
        // One fault exactly: the character must not also cause a wrong type or an unknown key.
        ASSERT_EQ(r.Faults.size(), 1u) << bad << "\n" << Describe(r.Faults);
        EXPECT_NE(r.Faults[0].What.find("outside ASCII may stand only in strings in double quotes"), std::string::npos);
        // LineOf gives 0 when the text is not in the file. That is the third case, which has no
        // accented e, so the line of its space is used.
        EXPECT_EQ(r.Faults[0].Line, c.LineOf("issue.toml", "\xc3\xa9") == 0 ? c.LineOf("issue.toml", "\xe2\x80\x80")
                                                                            : c.LineOf("issue.toml", "\xc3\xa9"));
    }
    // 0xc3 opens a sequence of two bytes, but a quote follows. Text that is not UTF-8 is refused
    // as a whole, so the keys this short manifest lacks are not listed.
    const TManifestResult broken = ParseManifest("title = \"caf\xc3\"\n", "issue.toml");
    ASSERT_EQ(broken.Faults.size(), 1u) << Describe(broken.Faults);
    EXPECT_EQ(FaultText(broken.Faults[0]), "issue.toml:1: the manifest is not UTF-8 text");
}

// The checker follows the cursor where the display leaves it: an erase to
// the line's end ends in column 80, a cursor report writes its text, a
// restore goes back to the saved cell. Each of these screens runs off the
// bottom row only because of that.
TEST(IssueCheck, ScreenFaultsFollowTheDisplaysCursor) {
    // In the first case the erase leaves the cursor in column 80 of row 25: x takes that cell and
    // y has to go to a row 26. With x alone all fits. The report for row 25, column 75 has at
    // least the seven characters [25;75R, and columns 75 to 80 have six cells; from column 60
    // there is room. After a restore, the line break scrolls from row 25 but not from row 24.
    const struct {
        const char* Name;
        std::string Bytes;
        const char* What;  // null: clean
    } cases[] = {
        {"erase leaves column 80", "\x1b[25;10H\x1b[Kxy", "taller than its window"},
        {"erase then one cell", "\x1b[25;10H\x1b[Kx", nullptr},
        {"report written at the cursor", "\x1b[25;75H\x1b[6nx", "taller than its window"},
        {"report with room", "\x1b[25;60H\x1b[6nx", nullptr},
        {"restore to row 25", "\x1b[25;1H\x1b[s\x1b[1;1H\x1b[ux\r\n", "scrolls the screen"},
        {"restore to row 24", "\x1b[24;1H\x1b[s\x1b[25;1H\x1b[ux\r\n", nullptr},
        {"cursor down stops at the edge", "\x1b[30Bx", "taller than its window"},
    };
    for (const auto& c : cases) {
        const std::vector<TIssueFault> faults = CheckScreen({"s.ans", "S", c.Bytes}, 25);
        if (c.What == nullptr)
            EXPECT_TRUE(faults.empty()) << c.Name << "\n" << Describe(faults);
        else
            EXPECT_TRUE(Holds(faults, "s.ans", 1, c.What)) << c.Name << "\n" << Describe(faults);
    }
    // A form feed clears the screen: the rows after it count from the top.
    const std::vector<TIssueFault> cleared = CheckScreen({"s.ans", "S", std::string(24, '\n') + "\f" + "x\r\n"}, 25);
    // The 24 line feeds lead to row 25, where the break after x would scroll. The form feed moves
    // the cursor to the top, so the control byte itself is the one fault left.
    ASSERT_EQ(cleared.size(), 1u) << Describe(cleared);
    EXPECT_NE(cleared[0].What.find("control byte 12"), std::string::npos) << Describe(cleared);
}

// The header's marker runs as the article page finds them, a run going on
// from column 80 into the next row.
TEST(IssueCheck, HeaderMarkersAreTheRunsThePageFinds) {
    // Row 1 has markers in columns 3 to 5. In row 2 one stands in column 1, the cursor then moves
    // 76 from column 2 to 78, and five markers fill 78 to 80 and columns 1 and 2 of row 3. Two
    // line breaks lead to row 5, where 78 spaces put the last marker in column 79.
    const std::string art = "\x1b[0m  !!!\r\n!\x1b[76C!!!!!\r\n\r\n" + std::string(78, ' ') + "!";
    const std::vector<TMarkerRun> runs = HeaderMarkers(art);
    // The run that wraps counts once; split at the edge there would be five.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ((std::vector<int>{runs[0].X, runs[0].Y, runs[0].Width}), (std::vector<int>{3, 1, 3}));
    EXPECT_EQ((std::vector<int>{runs[1].X, runs[1].Y, runs[1].Width}), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ((std::vector<int>{runs[2].X, runs[2].Y, runs[2].Width}), (std::vector<int>{78, 2, 5}))
        << "three cells to column 80, then two more in row 3";
    EXPECT_EQ((std::vector<int>{runs[3].X, runs[3].Y, runs[3].Width}), (std::vector<int>{79, 5, 1}));
}

TEST(TrackText, SizeAndTimeAsTheMenuShowsThem) {
    // Times are rounded to the nearest second: 210880 ms is 3:31, 400 ms is 0:00, and 59500 ms
    // carries over into 1:00. A single byte already shows as 1kb. Sizes are padded to five
    // characters, and 5120kb, being longer, pushes the time one column to the right. A length of
    // -1 shows as -:--.
    const struct {
        const char* Title;
        std::size_t Bytes;
        std::int32_t Ms;
        const char* Text;
    } cases[] = {
        {"lady lucifer", 54810, 184000, "lady lucifer             - 54kb  - 3:04"},
        {"earthbound (snes)", 984906, 210880, "earthbound (snes)        - 962kb - 3:31"},
        {"tiny", 1, 400, "tiny                     - 1kb   - 0:00"},
        {"just under a minute", 2048, 59500, "just under a minute      - 2kb   - 1:00"},
        {"long", 5 << 20, 600000, "long                     - 5120kb - 10:00"},
        {"unmeasured", 10240, -1, "unmeasured               - 10kb  - -:--"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrackText(c.Title, c.Bytes, c.Ms).Str(), c.Text) << c.Title;
}

TEST(TrackTimes, TheBuildsListGivesEachTracksTime) {
    // Names in the list are in capitals and are asked for in small letters, so case must not
    // count. A track listed with -1 and one that is not listed give the same answer, -1, the value
    // TrackText shows as an unknown time.
    const std::string times = "MUSIC1 67968\nTUNE 32512\nBROKEN -1\n";
    EXPECT_EQ(TrackTimeOf(times, "music1"), 67968);
    EXPECT_EQ(TrackTimeOf(times, "tune"), 32512);
    EXPECT_EQ(TrackTimeOf(times, "broken"), -1);
    EXPECT_EQ(TrackTimeOf(times, "music"), -1) << "a prefix of a name is no name";
    EXPECT_EQ(TrackTimeOf("", "tune"), -1);
}

}  // namespace
