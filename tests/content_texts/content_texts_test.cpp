// The texts of issue 01: format rules for every .txt file, and
// the texts that the menus open, each with its title and category.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "text_rules.h"
#include "widgets/text_contents.h"

namespace fs = std::filesystem;

namespace {

fs::path IssueDir(const std::string& issue) { return fs::path(VESK_SOURCE_DIR) / "issues" / issue; }
fs::path ResourceDir() { return IssueDir("01"); }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::vector<std::string> TextFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(ResourceDir(), ec)) {
        // The build description of the directory is no issue text.
        if (entry.path().filename() == "CMakeLists.txt") continue;
        if (entry.is_regular_file() && entry.path().extension() == ".txt") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------
// The checker itself, on small made-up lines.

struct WidthCase {
    const char* line;
    std::size_t width;
    bool badPipe;
};

TEST(TextRules, WidthAndPipeCodes) {
    const WidthCase cases[] = {
        {"", 0, false},        {"plain", 5, false}, {"|15Title|07", 5, false}, {"|00|01|09|10|15", 0, false},
        {"|16bg", 5, true},                       // background codes are not allowed
        {"|99x", 4, true},     {"a|b", 3, true},  // a shell pipe
        {"x || y", 6, true},                      // a C "or"
        {"|1", 2, true},                          // cut-off code
        {"end|", 4, true},     {"|CL", 3, true},  // screen codes are not allowed
        {"||07", 1, true},                        // first bar stands alone
        {"|071|08", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(texts::VisibleWidth(c.line), c.width);
        EXPECT_EQ(texts::HasBadPipe(c.line), c.badPipe);
    }
}

TEST(TextRules, Utf8SequencesAreFoundAndCp437BytesAreNot) {
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"ascii only", false},
        {"\xC4\xC4\xC4 rule of CP437 196", false},
        {"\xB3 bar and \xDB block", false},
        {"caf\xC3\xA9", true},            // e acute in UTF-8
        {"\xE2\x94\x80 box line", true},  // U+2500 in UTF-8
        {"\xF0\x9F\x98\x80", true},
        {"\xC3 lone lead byte", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(texts::HasUtf8Sequence(c.bytes), c.utf8);
    }
}

TEST(TextRules, CheckTextReportsEachFault) {
    struct Case {
        std::string bytes;
        std::size_t line;  // 0: whole-file problem
        std::string what;
    };
    const std::string wide(80, 'x');
    const Case cases[] = {
        {"one\r\ntwo\n", 1, "CR byte"},
        {"a\tb\n", 1, "tab"},
        {"ok\n" + wide + "\n", 2, "80 columns, the window shows 78"},
        {"a | b\n", 1, "'|' that is no colour code 00-15"},
        {"no end", 0, "last line has no LF"},
        {"esc \x1b[0m\n", 1, "control byte 27"},
        {"eof \x1a\n", 1, "control byte 26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto problems = texts::CheckText(c.bytes, 78);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_EQ(problems[0].what, c.what);
    }
}

// The limit is on the columns a line shows: the viewer draws the columns
// of a line, so its colour codes take no room in the window.
TEST(TextRules, LineWidthCountsColumnsNotCodes) {
    struct Case {
        std::string line;
        bool fits;
    };
    auto xs = [](std::size_t n) { return std::string(n, 'x'); };
    const Case cases[] = {
        {xs(78), true},
        {xs(79), false},
        {"|15" + xs(78), true},
        {"|15" + xs(79), false},
        {"|14" + xs(30) + "|07" + xs(48) + "|07", true},  // 84 bytes, 78 columns
        {"|14" + xs(30) + "|07" + xs(49), false},
        {"|10  " + xs(76), true},  // a line of a code listing
        {"|10  " + xs(77), false},
        {"\xC4" + xs(77), true},  // a CP437 byte is one column
        {"\xC4" + xs(78), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto problems = texts::CheckText(c.line + "\n", 78);
        EXPECT_EQ(problems.empty(), c.fits);
        if (!c.fits) {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].line, 1u);
            EXPECT_EQ(problems[0].what, "79 columns, the window shows 78");
        }
    }
}

// Which lines end short, on made-up texts in a window of 40 columns.
TEST(TextRules, ShortLinesAreParagraphLinesTheNextWordFitsAfter) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::size_t> shortLines;
    };
    const std::string line31 = "This line is thirty-one columns";  // 9 short of 40
    const std::string line32 = "This line is thirty-two columns.";  // 8 short: allowed
    const Case cases[] = {
        {"ProseLineEndsShort", {"Title", "", line31, "wide enough to take this."}, {3}},
        {"EightShortIsAllowed", {"Title", "", line32, "and more"}, {}},
        {"TheNextWordWouldNotFit", {"Title", "", line31, "overwhelmingly long"}, {}},
        {"CodesTakeNoColumn", {"Title", "", "|14This|07 line is thirty-one columns", "and so on"}, {3}},
        {"LastLineOfAParagraph", {"Title", "", line31, "", "Next paragraph."}, {}},
        {"IndentedLinesAreNotProse", {"Title", "", "  code(); // short", "  more();"}, {}},
        {"NextLineIsAListItem", {"Title", "", line31, "  * an item"}, {}},
        {"ItemLinesHangUnderItsText", {"Title", "", "  * a short item", "    goes on here"}, {3}},
        {"ItemFollowedByAnItem", {"Title", "", "  * short", "  * next"}, {}},
        {"HeadingAboveARule", {"Title", "", "A heading", "|08----------", "Text"}, {}},
        {"TitleAndByline", {"The title", "by someone :: category", "(a note under the byline)"}, {}},
        {"SpeakerLabels", {"Title", "", "|11sable:|07 A short question?", "|14dravik:|07 An answer."}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> found;
        for (const texts::ShortLine& s : texts::ShortLines(c.lines, 40)) found.push_back(s.line);
        EXPECT_EQ(found, c.shortLines);
    }
}

// ---------------------------------------------------------------------
// Every text an issue opens, in the window it opens in: a page's window
// from the manifest, a menu's articles in the window their header marks.

struct TextWindow {
    std::string issue;
    std::string file;
    std::size_t columns;  // the window's width less the scroll bar
};

void PrintTo(const TextWindow& w, std::ostream* os) { *os << w.issue << "/" << w.file << " in " << w.columns; }

std::vector<TextWindow> IssueTexts(const std::string& issue) {
    std::vector<TextWindow> texts;
    const TFolderRead read = ReadIssueFolder(IssueDir(issue).string());
    if (!read.Folder) return texts;
    const TManifestResult manifest = ParseFolderManifest(*read.Folder);
    const auto add = [&](const std::string& name, int width) {
        if (const TFolderFile* f = read.Folder->Find(name)) texts.push_back({issue, f->FileName, std::size_t(width - 1)});
    };
    for (const TTextPage& page : manifest.Issue.Pages) add(page.Text.Name, page.Window.Width);
    for (const TContentMenu& menu : manifest.Issue.Menus) {
        const TFolderFile* header = read.Folder->Find(menu.Header.Name);
        if (header == nullptr) continue;
        const std::vector<TMarkerRun> runs = HeaderMarkers(header->Bytes);
        if (runs.size() < 5) continue;
        for (const TContentEntry& e : menu.Entries) add(e.File.Name, runs[4].X - runs[3].X + 1);
    }
    return texts;
}

std::vector<TextWindow> AllTexts() {
    std::vector<TextWindow> all = IssueTexts("01");
    const std::vector<TextWindow> sample = IssueTexts("sample");
    all.insert(all.end(), sample.begin(), sample.end());
    return all;
}

class TextInItsWindow : public ::testing::TestWithParam<TextWindow> {};

TEST(TextInItsWindow, EveryTextOfBothIssuesIsFound) {
    EXPECT_EQ(IssueTexts("01").size(), 16u);
    EXPECT_EQ(IssueTexts("sample").size(), 3u);
}

TEST_P(TextInItsWindow, FollowsTheFormatRules) {
    const TextWindow& w = GetParam();
    for (const auto& p : texts::CheckText(ReadBytes(IssueDir(w.issue) / w.file), w.columns))
        ADD_FAILURE() << w.issue << "/" << w.file << ":" << p.line << ": " << p.what;
}

// No line of a paragraph ends more than kSlack columns short of its window
// where the next word would have fitted.
TEST_P(TextInItsWindow, NoLineEndsShortWhereTheNextWordFits) {
    const TextWindow& w = GetParam();
    for (const texts::ShortLine& s : texts::ShortLines(texts::SplitLines(ReadBytes(IssueDir(w.issue) / w.file)), w.columns))
        ADD_FAILURE() << w.issue << "/" << w.file << ":" << s.line << ": ends " << s.gap << " columns short, \""
                      << s.word << "\" fits";
}

INSTANTIATE_TEST_SUITE_P(Issues, TextInItsWindow, ::testing::ValuesIn(AllTexts()),
                         [](const ::testing::TestParamInfo<TextWindow>& info) {
                             std::string name = info.param.issue + "_";
                             for (char c : info.param.file)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// ---------------------------------------------------------------------
// Every .txt resource obeys the format rules.

class TextFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TextFile, OpensWithAColouredTitleAndAByline) {
    auto lines = texts::SplitLines(ReadBytes(ResourceDir() / GetParam()));
    ASSERT_GE(lines.size(), 3u);
    const std::string& first = lines[0];
    ASSERT_GE(first.size(), 4u);
    EXPECT_EQ(first[0], '|') << "title line starts without a colour code";
    EXPECT_NE(Trim(texts::StripCodes(first)), "");
    bool byline = false;
    for (std::size_t n = 1; n < 4 && n < lines.size(); ++n) {
        std::string plain = texts::StripCodes(lines[n]);
        if (plain.rfind("by ", 0) == 0 && lines[n][0] == '|') byline = true;
    }
    EXPECT_TRUE(byline) << "no coloured \"by <handle>\" under the title";
}

// The viewer's contents list ("c") is built from the headings it finds: a
// text that loses its rules loses its contents.
TEST_P(TextFile, HasContentsOfItsTitleAndSections) {
    auto lines = texts::SplitLines(ReadBytes(ResourceDir() / GetParam()));
    const std::vector<THeading> headings = FindHeadings(lines);
    ASSERT_GE(headings.size(), 2u) << "no section headings found";
    EXPECT_EQ(headings[0].Line, 0) << "the title is not the first entry";
    // The list over the 79-column article window shows 71 characters.
    for (const THeading& h : headings) EXPECT_LE(h.Text.size(), 71u) << "line " << h.Line << ": " << h.Text;
}

std::string ParamName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Resources, TextFile, ::testing::ValuesIn(TextFiles()), ParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TextFile);

// ---------------------------------------------------------------------
// The texts the issue's pages and menus open.

struct Entry {
    const char* resource;
    const char* title;     // header title; the text's first line
    const char* category;  // shown under the title
};

const Entry kContent[] = {
    {"bendian", "hex editor {2} :endianness: [basic]", "cracking/programming"},
    {"asmtut", "assembly x02 [basic]", "programming"},
    {"gccsw", "gcc switches for small programs", "programming"},
    {"sbbs", "install synchronet on raspberry pi", "guide/bbs"},
    {"spc2it", "convert snes music to it files", "retro/music"},
    {"gccdos", "How to build DOS COM files with GCC", "programming/dos"},
    {"news", "news from the scene", "info/gossip"},
    {"nintendo", "ROMs? What ROMs?:(", "retro/gaming"},
    {"ruxe", "Interview with Dravik/Ruxe", "Q&A"},
    {"donts", "Want to be a Sysop?", "bbs/history"},
    {"progr", "Programming is an Art", "opinion"},
    {"scene", "A history of the Scene", "history"},
    {"oldmag", "The old emag scene", "opinion"},
    {"bbsevo", "BBS evolution?", "opinion"},
};

TEST(ContentTable, EveryPageTextExists) {
    const char* pages[] = {"editorial", "abouttxt"};
    for (const char* name : pages) {
        EXPECT_TRUE(fs::is_regular_file(ResourceDir() / (std::string(name) + ".txt"))) << name;
    }
    for (const auto& e : kContent) {
        EXPECT_TRUE(fs::is_regular_file(ResourceDir() / (std::string(e.resource) + ".txt"))) << e.resource;
    }
}

TEST(ContentTable, EachTextCarriesItsTitleAndCategory) {
    for (const auto& e : kContent) {
        SCOPED_TRACE(e.resource);
        fs::path path = ResourceDir() / (std::string(e.resource) + ".txt");
        if (!fs::is_regular_file(path)) continue;  // reported above
        auto lines = texts::SplitLines(ReadBytes(path));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(Lower(Trim(texts::StripCodes(lines[0]))), Lower(e.title));
        bool found = false;
        for (std::size_t n = 1; n < 4 && n < lines.size(); ++n) {
            if (texts::StripCodes(lines[n]).find(e.category) != std::string::npos) {
                found = true;
            }
        }
        EXPECT_TRUE(found) << "category \"" << e.category << "\" not under the title";
    }
}

TEST(ContentTable, ArticlesAreLongEnoughToRead) {
    struct Size {
        const char* resource;
        std::size_t atLeast;
    };
    const Size sizes[] = {
        {"news", 2000},      {"nintendo", 2000}, {"progr", 2000},  {"oldmag", 2000}, {"bbsevo", 2000},
        {"editorial", 1500}, {"ruxe", 10000},    {"donts", 10000}, {"scene", 10000},
    };
    for (const auto& s : sizes) {
        fs::path path = ResourceDir() / (std::string(s.resource) + ".txt");
        if (!fs::is_regular_file(path)) continue;
        EXPECT_GE(fs::file_size(path), s.atLeast) << s.resource;
    }
}

}  // namespace
