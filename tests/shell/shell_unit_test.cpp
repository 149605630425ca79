// The shell in-process: the hotkeys on the shell's state, the header scan
// and field writer on the screen's cell model, the three wipes, and the content
// table against the texts it opens.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/content_pages.h"
#include "shell/main_menu.h"
#include "shell/transition.h"
#include "engine/resource_store.h"
#include "term/clock.h"
#include "term/console.h"
#include "tests/support/console_fixture.h"
#include "tests/support/issue_fixture.h"
#include "tests/support/pipe_codes.h"

// Found by argument-dependent lookup, so beside THeaderField.
bool operator==(const THeaderField& a, const THeaderField& b) {
    // The vector comparisons of HeaderFields with the expected lists rest on this, so two fields
    // match only when position, attribute and width all agree.
    return a.X == b.X && a.Y == b.Y && a.Attr == b.Attr && a.Width == b.Width;
}

// GoogleTest calls this to print a field when a comparison fails. The casts to int make each value
// appear as a number even where its type is a character type, which a stream would print as a
// letter.
void PrintTo(const THeaderField& f, std::ostream* os) {
    *os << "(" << int(f.X) << "," << int(f.Y) << " attr " << int(f.Attr) << " width " << int(f.Width) << ")";
}

namespace {

// Each case has a magazine of its own. On the manual clock: the wipes'
// pauses take no real time, and the time they take on the clock is exact.
class ShellScreen : public test_support::ConsoleTest {
protected:
    TMagazine M;

    // The base set-up comes first, then the clock is made manual and M is pointed at the fixture's
    // own terminal. Functions that take only M thereby draw on the same screen that the checks
    // read through Term.
    void SetUp() override {
        ConsoleTest::SetUp();
        Term.Waits.Clock.Manual = true;
        M.Term = &Term;
    }
    void TearDown() override { ConsoleTest::TearDown(); }
};

// ---- hotkeys on the shell's state -------------------------------------

class HotKeyState : public ::testing::Test {
protected:
    // The fixture attaches no terminal to this magazine, so the cases here keep to keys that
    // change its fields or do nothing.
    TMagazine M;
};

// Keys are pressed one after another from Start, and Expected is the speed after the last of them.
struct TSpeedCase {
    std::int32_t Start;
    std::string_view Keys;
    std::int32_t Expected;
};

TEST_F(HotKeyState, SpeedKeysStepByTwentyAndStopAtZero) {
    // Stopping at zero forgets the excess: 30 with "--+" goes 10, 0, 20, where plain sums would
    // give 10. In the same way 15 with "-+" goes 0, then 20. The row from 4000 shows that no upper
    // stop applies there.
    const TSpeedCase cases[] = {
        {30, "-", 10}, {30, "--", 0}, {30, "--+", 20}, {0, "-", 0}, {30, "+++", 90}, {4000, "+", 4020}, {15, "-+", 20},
    };
    for (const TSpeedCase& c : cases) {
        M.ArtSpeed = c.Start;
        for (const char k : c.Keys) HotKey(M, TKey::Plain(static_cast<std::uint8_t>(k)), 0);
        EXPECT_EQ(M.ArtSpeed, c.Expected) << "from " << c.Start << " keys " << c.Keys;
    }
}

TEST_F(HotKeyState, ArtVariantKeyFlipsInEitherLetterCase) {
    // Each letter has to work as a toggle, not one to set and the other to clear. So 'a' is tried
    // from both states: it sets the suffix here and clears it at the end.
    HotKey(M, TKey::Plain('a'), 0);
    EXPECT_EQ(M.ArtSuffix, TText("_asc"));
    HotKey(M, TKey::Plain('A'), 3);
    EXPECT_TRUE(M.ArtSuffix.Empty());
    M.ArtSuffix = "_asc";
    HotKey(M, TKey::Plain('a'), 0);
    EXPECT_TRUE(M.ArtSuffix.Empty());
}

// Nor do the hotkeys' letters with Alt or Ctrl, or a cursor or function key
// whose scan code is a hotkey's character (PgUp is 73, "I"; F1 is 59, ";";
// Alt+A, "ESC a", is 30).
TEST_F(HotKeyState, KeysWithoutAMeaningChangeNothing) {
    const TKey keys[] = {
        TKey::Plain('z'),         TKey::Plain('*'),          TKey::Plain('/'),
        TKey::Plain(' '),         TKey::Plain(13),           TKey::Plain(27),
        TKey::Plain(0),           TKey::Plain(200),          TKey::Plain('a', ModAlt),
        TKey::Plain('-', ModAlt), TKey::Plain('+', ModCtrl), TKey::Ext('A'),
        TKey::Ext('-'),           TKey::Ext(KeyPgUp),        TKey::Ext(KeyF1),
        TKey::Ext(30, ModAlt),
    };
    // M is not reset between keys, so the first key reported is the one that changed something.
    // The checks also rely on a new magazine starting with speed 30 and an empty suffix.
    for (const TKey& k : keys) {
        HotKey(M, k, 0);
        EXPECT_EQ(M.ArtSpeed, 30) << int(k.Code);
        EXPECT_TRUE(M.ArtSuffix.Empty()) << int(k.Code);
    }
}

// With the track menu open, "T", "M" and "H" neither draw nor read a key.
TEST_F(ShellScreen, TrackMenuOpenBlocksTheKeysThatWouldOpenItOrHelp) {
    M.Music.TrackMenuOpen = true;
    FillScreen('#', 7);
    // This byte waits in the input while the hotkeys run. A key that opened a screen and waited
    // for input would take it.
    ASSERT_EQ(write(KeyWriter, "q", 1), 1);
    for (const std::uint8_t k : {'t', 'T', 'm', 'M', 'h', 'H'}) HotKey(M, TKey::Plain(k), 0);
    M.Music.TrackMenuOpen = false;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(CellText(1, row, 80), std::string(80, '#')) << "row " << row;
    // A timeout of zero makes poll return at once, and a result of 1 means the byte is still there
    // to be read.
    pollfd p{KeyReader, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 1) << "the waiting key was taken";
}

// ---- header fields ----------------------------------------------------

struct TMark {
    std::uint8_t X, Y, Attr;
    std::string_view Text;
};

// Marks are drawn in order before the scan. Expected is in reading order, row by row from the
// left, and the order counts because whole vectors are compared.
struct TFieldCase {
    const char* Name;
    std::vector<TMark> Marks;
    std::vector<THeaderField> Expected;
};

// In the wrapping case three markers fill columns 78 to 80 of row 4 and two more open row 5,
// giving one field of width 5 with attribute 12. Column 3 of row 5 holds no marker, so the one in
// column 4 starts a field of its own.
const TFieldCase FieldCases[] = {
    {"the issue's five single markers",
     {{30, 2, 15, "!"}, {30, 3, 7, "!"}, {30, 4, 8, "!"}, {1, 7, 7, "!"}, {79, 22, 7, "!"}},
     {{30, 2, 15, 1}, {30, 3, 7, 1}, {30, 4, 8, 1}, {1, 7, 7, 1}, {79, 22, 7, 1}}},
    {"a run takes the first cell's attribute", {{10, 5, 14, "!"}, {11, 5, 3, "!!"}}, {{10, 5, 14, 3}}},
    {"a run reaching column 80 goes on in the next row",
     {{78, 4, 12, "!!!"}, {1, 5, 9, "!!"}, {4, 5, 7, "!"}},
     {{78, 4, 12, 5}, {4, 5, 7, 1}}},
    {"a run ending in column 80 is not continued by a later marker",
     {{79, 4, 12, "!!"}, {2, 5, 9, "!"}},
     {{79, 4, 12, 2}, {2, 5, 9, 1}}},
    {"a break inside a row starts a new field",
     {{5, 1, 7, "!!"}, {8, 1, 7, "!"}, {1, 25, 10, "!"}, {80, 25, 11, "!"}},
     {{5, 1, 7, 2}, {8, 1, 7, 1}, {1, 25, 10, 1}, {80, 25, 11, 1}}},
    {"no marker at all", {}, {}},
};

TEST_F(ShellScreen, FindHeaderFieldsFindsRunsAndBlanksThemInTheFieldsColour) {
    for (const TFieldCase& c : FieldCases) {
        // The cases share one screen, so each starts from a fresh fill. The dot is neither marker
        // nor blank, so a space found later must come from the scan.
        FillScreen('.', 7);
        for (const TMark& m : c.Marks) ConWriteAt(Term, m.X, m.Y, m.Attr, TText(m.Text));
        M.HeaderFields.push_back({1, 1, 1, 1});  // left over from an earlier header
        FindHeaderFields(M, '!', ' ');
        EXPECT_EQ(M.HeaderFields, c.Expected) << c.Name;
        for (const THeaderField& f : c.Expected) {
            for (int i = 0; i < f.Width; ++i) {
                // Counting from zero lets a field run over the row's end. For the field at 78,4
                // with width 5, i = 2 gives offset 79, which is column 80 of row 4, and i = 3
                // gives offset 80, which is column 1 of row 5.
                const int col = (f.X - 1 + i) % 80 + 1;
                const int row = f.Y + (f.X - 1 + i) / 80;
                EXPECT_EQ(ConCharAt(Term, col, row), ' ') << c.Name << " at " << col << "," << row;
                // The blanks take the first cell's attribute even where the marker had another:
                // the two cells opening row 5 were drawn with 9 and must now have 12.
                EXPECT_EQ(ConAttrAt(Term, col, row), f.Attr) << c.Name << " at " << col << "," << row;
            }
        }
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(CellText(1, row, 80).find('!'), std::string::npos) << c.Name << " row " << row;
    }
}

TEST_F(ShellScreen, FindHeaderFieldsUsesTheMarkerAndBlankItIsGiven) {
    FillScreen('.', 7);
    // The text starts in column 3, so the '#' run covers columns 4 and 5. The '!' on either side,
    // a marker in the other cases, must stay.
    ConWriteAt(Term, 3, 3, 5, "!##!");
    FindHeaderFields(M, '#', '_');
    ASSERT_EQ(M.HeaderFields.size(), 1u);
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ(M.HeaderFields[0], (THeaderField{4, 3, 5, 2}));
    EXPECT_EQ(CellText(3, 3, 4), "!__!");
}

// Shown goes on past the field into the dots of the fill, so writing too far is caught as well.
struct TWriteCase {
    THeaderField Field;
    std::string_view Text;
    std::string_view Shown;  // the cells from the field's column on
};

TEST_F(ShellScreen, WriteHeaderFieldCutsOrPadsWideFieldsAndRunsOnFromSingleCells) {
    // Width 1 sets no limit: the whole title is written, and an empty text leaves even the field's
    // own cell alone. Wider fields are filled exactly, so an empty text blanks all three cells.
    // The "|15" counts as three ordinary characters, leaving two blanks in a field of six.
    const TWriteCase cases[] = {
        {{10, 2, 14, 3}, "abcdef", "abc...."}, {{10, 2, 14, 3}, "a", "a  ...."},
        {{10, 2, 14, 3}, "", "   ...."},       {{10, 2, 14, 1}, "a long title", "a long title...."},
        {{10, 2, 14, 1}, "", "......."},       {{10, 2, 14, 6}, "|15x", "|15x  ...."},
    };
    for (const TWriteCase& c : cases) {
        FillScreen('.', 7);
        M.HeaderFields = {c.Field};
        WriteHeaderField(M, 0, TText(c.Text));
        EXPECT_EQ(CellText(10, 2, static_cast<int>(c.Shown.size())), c.Shown) << c.Text;
        // This is the number of cells that must carry the field's attribute. For an empty text in
        // a single cell it is 0, so the loop is skipped and the check after it looks at column 10
        // itself, which must still have 7.
        const std::size_t written = c.Field.Width == 1 ? c.Text.size() : c.Field.Width;
        for (std::size_t i = 0; i < written; ++i)
            EXPECT_EQ(ConAttrAt(Term, static_cast<std::uint8_t>(10 + i), 2), 14) << c.Text << " cell " << i;
        EXPECT_EQ(ConAttrAt(Term, static_cast<std::uint8_t>(10 + written), 2), 7) << c.Text;
    }
}

// A header with fewer than five runs: the fields it lacks are skipped.
TEST_F(ShellScreen, WriteHeaderFieldSkipsFieldsTheHeaderLacks) {
    FillScreen('.', 7);
    M.HeaderFields = {{5, 2, 14, 1}, {5, 3, 7, 1}};
    // Two fields exist, with indexes 0 and 1, so 2 is the first index past the end.
    for (std::size_t i = 2; i < 6; ++i) WriteHeaderField(M, i, "category");
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(CellText(1, row, 80), std::string(80, '.')) << "row " << row;
    M.HeaderFields.clear();
    WriteHeaderField(M, 0, "title");
    EXPECT_EQ(CellText(1, 1, 80), std::string(80, '.'));
}

// ---- wipes ------------------------------------------------------------

struct TWipeCase {
    const char* Name;
    void (*Wipe)(TTerminal& t);
    // When set, column 80 must keep both its old character and its old attribute.
    bool KeepsColumn80;
    std::uint8_t BlankAttr;
    std::int64_t Ms;  // on the clock
};

TEST_F(ShellScreen, WipesBlankTheScreen) {
    const TWipeCase cases[] = {
        {"column wipe", ColumnWipe, false, 0, 2000},
        // The row wipe ends with a clear in the current attribute.
        {"row wipe", RowWipe, false, 0x1E, 750},
        {"quarter wipe", QuarterWipe, true, 0, 600},
    };
    for (const TWipeCase& c : cases) {
        // The fill attribute, the current attribute and 0 all differ, so a cell's attribute tells
        // whether it was left alone, cleared in the current colour or blanked with 0.
        FillScreen('X', 0x4F);
        ConSetAttr(Term, 0x1E);
        ConGoto(Term, 33, 17);
        // The clock runs on from case to case, so the time is measured as a difference.
        const std::int64_t start = Term.Waits.Clock.NowMs();
        c.Wipe(Term);
        EXPECT_EQ(Term.Waits.Clock.NowMs() - start, c.Ms) << c.Name;
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                const bool kept = c.KeepsColumn80 && col == 80;
                EXPECT_EQ(ConCharAt(Term, col, row), kept ? 'X' : ' ') << c.Name << " at " << col << "," << row;
                EXPECT_EQ(ConAttrAt(Term, col, row), kept ? 0x4F : c.BlankAttr)
                    << c.Name << " at " << col << "," << row;
            }
        }
        // A wipe must leave the current attribute as it found it, even when it blanks cells with
        // attribute 0.
        EXPECT_EQ(ConGetAttr(Term), 0x1E) << c.Name;
    }
}

TEST_F(ShellScreen, TransitionLeavesTheCursorWhereTheNextScreenStarts) {
    FillScreen('X', 7);
    ConGoto(Term, 40, 24);
    Transition(Term);
    EXPECT_EQ(ConCol(Term), 1);
    EXPECT_EQ(ConRow(Term), 1);
    // Column 80 is left out because the quarter wipe keeps it, so this check would hold after any
    // of the three wipes.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(CellText(1, row, 79), std::string(79, ' ')) << "row " << row;
}

// ---- the content table against the texts -----------------------------

using test_support::Plain;

// Returns up to count lines without their line ends, so "a\r\nb" gives "a" and "b". Fewer come
// back when the text runs out, and a newline at the very end adds no empty line.
std::vector<std::string> TextLines(const TResource& r, std::size_t count) {
    std::vector<std::string> lines;
    std::string_view rest(r.Bytes, r.Size);
    while (lines.size() < count && !rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        // The last line may have no newline. Adding 1 to npos would wrap to 0 and read the same
        // text again, so that case ends the loop with an empty view.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

struct TMenuCase {
    const char* Name;
    const TContentMenu* Menu;
    std::size_t Entries;  // the way back included
};

// The table keeps addresses, so SourceMenu has to return references to menus that live as long as
// the tests run.
const TMenuCase MenuCases[] = {{"tutors", &SourceMenu("01", "tutors"), 7},
                               {"articles", &SourceMenu("01", "articles"), 9}};

// Each text opens with its title and a byline "by <author> :: <category>";
// a text without a name on it says "by an unknown author" and the header's
// author field stays empty, so the two tell the same.
TEST(ContentTable, HeaderValuesMatchTheTextsTheyOpen) {
    for (const TMenuCase& m : MenuCases) {
        // The way back is held in BackText and not among the entries, hence the 1 added: seven
        // lines for the tutors mean six texts.
        ASSERT_EQ(m.Menu->Entries.size() + 1, m.Entries) << m.Name;
        for (const TContentEntry& e : m.Menu->Entries) {
            const std::string& name = e.File.Name;
            const TResource* r = FindResource(BuiltinResources, name);
            ASSERT_NE(r, nullptr) << name;
            const std::vector<std::string> lines = TextLines(*r, 2);
            // This has to be an ASSERT, since the checks below index both lines and a shorter text
            // would have them read past the end.
            ASSERT_EQ(lines.size(), 2u) << name;
            EXPECT_EQ(Plain(lines[0]), e.Title.Str()) << name;
            const std::string byline = e.Author.Empty() ? "by an unknown author" : "by " + e.Author.Str();
            EXPECT_EQ(Plain(lines[1]), byline + " :: " + e.Category.Str()) << name;
        }
        EXPECT_EQ(m.Menu->BackText.Str(), "[ b a c k ]") << m.Name;
    }
}

TEST(ContentTable, MenuScreensExistInBothVariants) {
    for (const TMenuCase& m : MenuCases) {
        // These are the two values the art variant hotkey switches ArtSuffix between, so each menu
        // needs a screen under both names.
        for (const char* suffix : {"", "_asc"})
            EXPECT_NE(FindResource(BuiltinResources, TText(m.Menu->Screen.Name) + TText(suffix)), nullptr)
                << m.Menu->Screen.Name << suffix;
    }
}

}  // namespace
