// Proof sheets: pictures decoded back with libpng and read cell by cell
// (glyphs, colours, bit 7, a header's fields), and vesk --proof run on the
// tree's issues (a picture for every screen and every viewer page, each
// named on the sheet), on a broken copy (its faults on the sheet), with bad
// arguments, and with names and links that would lead out of OUT.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/issue_check.h"
#include "engine/issue_folder.h"
#include "proof/cell_picture.h"
#include "proof/cp437_font.h"
#include "proof/proof_pages.h"
#include "proof/proof_sheet.h"
#include "term/term_colour.h"
#include "tests/issue/issue_folder_fixture.h"
#include "text/text_lines.h"

namespace {

namespace fs = std::filesystem;

// An RGB picture read back from a PNG.
struct TDecoded {
    // Both sizes stay 0 until Decode has read the whole picture, so a width of 0 means the
    // decoding failed. Tests assert the width before they read pixels.
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgb;
    // The pixel at 0-based (x, y), packed as 0xRRGGBB to compare with VgaPalette. Rows follow each
    // other without padding, so in a picture 640 wide (8, 15) starts at byte 3 * (15 * 640 + 8) =
    // 28824. There is no bounds check.
    std::uint32_t At(int x, int y) const {
        const std::size_t i = 3 * (static_cast<std::size_t>(y) * Width + x);
        return Rgb[i] << 16 | Rgb[i + 1] << 8 | Rgb[i + 2];
    }
};

// Takes the bytes of a PNG, not its path. On failure it returns before the sizes are set, so the
// caller sees width 0 even if Rgb has already been resized.
TDecoded Decode(const std::string& png) {
    png_image image{};
    // libpng's simplified reader refuses an image whose version is not set before the first call.
    image.version = PNG_IMAGE_VERSION;
    TDecoded d;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return d;
    // The format must be set after the header is read, which fills in the file's own format, and
    // before PNG_IMAGE_SIZE, which depends on it. It makes libpng expand a palette picture to
    // three bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    d.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.Rgb.data(), 0, nullptr)) return d;
    d.Width = static_cast<int>(image.width);
    d.Height = static_cast<int>(image.height);
    return d;
}

// A file that cannot be opened gives an empty string, which Decode turns into width 0, so a
// missing picture fails at the width check.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether cell (col, row), 1-based, shows glyph c in colours fore on back.
bool CellShows(const TDecoded& d, int col, int row, unsigned char c, int fore, int back) {
    // Compares each pixel of the cell, background included, so a stray pixel or a wrong shade
    // fails as surely as a wrong glyph.
    for (int y = 0; y < GlyphHeight; ++y)
        for (int x = 0; x < GlyphWidth; ++x) {
            // A glyph row is one byte with its leftmost pixel in the top bit: 0xF0 lights x 0 to 3
            // and leaves 4 to 7 as background.
            const bool on = (Cp437Font[c][y] & (0x80 >> x)) != 0;
            // Cells count from 1 and pixels from 0, hence the - 1. With 8 by 16 glyphs, cell (80,
            // 25) starts at pixel (632, 384).
            if (d.At((col - 1) * GlyphWidth + x, (row - 1) * GlyphHeight + y) != VgaPalette[on ? fore : back])
                return false;
        }
    return true;
}

// Runs the program with args; its exit status, its output in out.
int RunVesk(const std::vector<std::string>& args, std::string& out) {
    std::string command = VESK_BINARY;
    // Single quotes carry spaces and shell characters through to the program unchanged, as long as
    // the argument has no single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    // The empty input keeps a run from waiting on the terminal, and stderr joins stdout so that
    // error messages are captured too.
    command += " </dev/null 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    // pclose gives a wait status, not an exit code. A run ended by a signal becomes -1, which no
    // test expects, so a crash cannot pass for exit 1 or 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "vesk-proof-test.XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs the string's own writable
        // buffer.
        Path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // The error_code form of remove_all reports failure without throwing, as a destructor must
        // not throw while a failed test unwinds.
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

// Looks only at the folder itself, which must exist, and returns bare file names so that they
// compare directly with those in the page.
std::set<std::string> PngsIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") names.insert(e.path().filename().string());
    return names;
}

// The picture files the sheet's page shows.
std::set<std::string> PngsNamed(const std::string& html) {
    std::set<std::string> names;
    // The group captures the src value alone. Names go into a set, so a picture shown twice counts
    // once.
    const std::regex img("<img src=\"([^\"]+)\"");
    for (std::sregex_iterator it(html.begin(), html.end(), img), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

TEST(ProofPicture, CellsAreGlyphsInTheirColoursAndBit7ShowsAsTheModeSays) {
    TCanvas canvas;
    canvas.ClearAll();
    // The low four bits of an attribute are the foreground and the next three the background: 0x1E
    // is 14 on 1, 0x4A is 10 on 4. In 0x9F bit 7 is set over 15 on 1.
    canvas.PutTextAt(1, 1, 0x1E, TText("A"));           // yellow on blue
    canvas.PutTextAt(80, 25, 0x9F, TText("\xdb\xdc"));  // white on blue, bit 7; the second is past the edge
    canvas.PutTextAt(2, 1, 0x4A, TText("\xdf"));        // upper half block, light green on red
    const TDecoded blink = Decode(PngBytes(CanvasPicture(canvas, TBit7::Blink), VgaPalette));
    ASSERT_EQ(blink.Width, 640);
    ASSERT_EQ(blink.Height, 400);
    EXPECT_TRUE(CellShows(blink, 1, 1, 'A', 14, 1));
    EXPECT_TRUE(CellShows(blink, 2, 1, 0xDF, 10, 4));
    // Read straight from the pixels at x = 8, the left edge of cell 2, because CellShows uses the
    // font table itself and would agree with a table that is upside down.
    EXPECT_EQ(blink.At(8, 0), VgaPalette[10]) << "the upper half block's top row";
    EXPECT_EQ(blink.At(8, 15), VgaPalette[4]) << "and its bottom row";
    // A cell that nothing was written to keeps what ClearAll left, a blank in 7 on 0.
    EXPECT_TRUE(CellShows(blink, 3, 1, ' ', 7, 0));
    EXPECT_TRUE(CellShows(blink, 80, 25, 0xDB, 15, 1)) << "blink: the glyph on, the plain background";
    // Bit 7 now adds 8 to the background, so 0x9F turns from 15 on 1 into 15 on 9, while a cell
    // without the bit looks the same in both modes.
    const TDecoded bright = Decode(PngBytes(CanvasPicture(canvas, TBit7::BrightOrPlain), VgaPalette));
    EXPECT_TRUE(CellShows(bright, 80, 25, 0xDB, 15, 9)) << "the bright background";
    EXPECT_TRUE(CellShows(bright, 1, 1, 'A', 14, 1));
}

TEST(ProofFont, BlocksAndBlanksAreWhatTheirBytesName) {
    for (int y = 0; y < GlyphHeight; ++y) {
        EXPECT_EQ(Cp437Font[0xDB][y], 0xFF) << "full block, row " << y;
        EXPECT_EQ(Cp437Font[' '][y], 0x00);
        EXPECT_EQ(Cp437Font[0][y], 0x00);
        EXPECT_EQ(Cp437Font[0xDD][y], 0xF0) << "left half block";
        EXPECT_EQ(Cp437Font[0xDE][y], 0x0F) << "right half block";
    }
    std::set<std::string> distinct;
    // The length is given because a glyph's rows may be zero bytes, which would otherwise end the
    // string early. Codes 33 to 126 are 94 characters, the space left out.
    for (int c = 33; c < 127; ++c) distinct.insert(std::string(reinterpret_cast<const char*>(Cp437Font[c]), 16));
    EXPECT_EQ(distinct.size(), 94u) << "every printable ASCII character has a glyph of its own";
}

TEST(ProofPages, LinesAreSplitAsTheViewerReadsThem) {
    TempDir dir;
    // The texts cover no text at all, a last line with and without its ending, lone CR, LF and
    // CRLF, and empty lines. The expected lines come from TTextLines, so the two readers are held
    // to each other.
    for (const std::string text : {"", "a", "a\n", "a\r\nb", "a\rb\r", "\n\n", "x\r\n\r\ny\n", "last\r"}) {
        const fs::path file = dir.Path / "t.txt";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Open reads it.
        std::ofstream(file, std::ios::binary) << text;
        TTextLines lines;
        ASSERT_TRUE(lines.Open(file.string()));
        lines.IndexAll();
        std::vector<std::string> read;
        for (std::size_t i = 0; i < lines.Known(); ++i) read.emplace_back(lines.Line(i));
        EXPECT_EQ(ViewerLines(text), read) << "text \"" << text << "\"";
    }
}

TEST(ProofPages, NamesKeepToPlainCharacters) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"../../etc/passwd", "______etc_passwd"},
        {"/abs", "_abs"},
        {"Menu-Articles_01", "menu-articles_01"},
        {"", "_"},
        {".hidden", "_hidden"},
        {"a b\\c", "a_b_c"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeStem(c.In), c.Out) << c.In;
    // Long names are cut to 80 characters.
    EXPECT_EQ(SafeStem(std::string(300, 'x')).size(), 80u);
}

// The pages a text of `lines` lines takes in a window of `rows` rows: the
// first, then one for each PgDn, which moves rows - 1 lines and stops at
// the text's end.
std::size_t PagesOf(std::size_t lines, std::size_t rows) {
    // Also keeps the unsigned subtraction below from wrapping. An empty text still takes one page.
    if (lines <= rows) return 1;
    return 1 + (lines - rows + rows - 2) / (rows - 1);
}

std::size_t LinesOf(const TIssueFolder& folder, const std::string& name) {
    const TFolderFile* f = folder.Find(name);
    // A name the folder lacks counts as no lines, which PagesOf makes one page.
    return f != nullptr ? ViewerLines(f->Bytes).size() : 0;
}

// Every screen once, in each variant, every text page by page, and each
// text's first page again under plain-ASCII art where its screen has it.
std::size_t ExpectedPictures(const std::string& dir) {
    const TFolderRead read = ReadIssueFolder(dir);
    TManifestResult m = ParseFolderManifest(*read.Folder);
    // Must come before the counting, so that whatever it takes out of the issue is not expected as
    // a picture.
    DropDrafts(m.Issue);
    const TIssue& issue = m.Issue;
    // A set, because several pages or menus may share a screen that is drawn once. The suffix
    // keeps the plain-ASCII variant apart.
    std::set<std::string> screens;
    const auto screen = [&](const std::string& name) {
        screens.insert(name);
        if (HasAsciiVariant(issue, name)) screens.insert(name + "_asc");
    };
    screen(issue.Logo.Name);
    screen(issue.Help.Name);
    screen(issue.MainMenu.Screen.Name);
    screen(issue.TrackMenu.Box.Name);
    std::size_t pages = 0;
    for (const TTextPage& p : issue.Pages) {
        screen(p.Screen.Name);
        // The bool adds 1 for the repeated first page: a text of 3 pages whose screen has a
        // variant gives 4 pictures.
        pages += PagesOf(LinesOf(*read.Folder, p.Text.Name), p.Window.Height) + HasAsciiVariant(issue, p.Screen.Name);
    }
    for (const TContentMenu& menu : issue.Menus) {
        screen(menu.Screen.Name);
        screen(menu.Header.Name);
        const std::vector<TMarkerRun> runs = HeaderMarkers(read.Folder->Find(menu.Header.Name)->Bytes);
        // The fourth and fifth markers give the text window's first and last rows, both included,
        // so rows 5 to 20 make 16. A header with fewer markers is counted with 16 rows.
        const std::size_t rows = runs.size() >= 5 ? static_cast<std::size_t>(runs[4].Y - runs[3].Y + 1) : 16;
        for (const TContentEntry& e : menu.Entries)
            pages += PagesOf(LinesOf(*read.Folder, e.File.Name), rows) + HasAsciiVariant(issue, menu.Header.Name);
    }
    return screens.size() + pages;
}

TEST(ProofRun, EveryScreenAndTextPageOfTheTreesIssuesIsDrawnAndNamed) {
    for (const char* issue : {"issues/sample", "issues/01"}) {
        SCOPED_TRACE(issue);
        TempDir out;
        // Neither folder exists yet, so the run has to create both levels.
        const fs::path sheet = out.Path / "new" / "sheet";
        std::string said;
        ASSERT_EQ(RunVesk({"--proof", std::string(VESK_SOURCE_DIR) + "/" + issue, sheet.string()}, said), 0) << said;
        const std::set<std::string> pngs = PngsIn(sheet);
        EXPECT_EQ(pngs.size(), ExpectedPictures(std::string(VESK_SOURCE_DIR) + "/" + issue));
        const std::string html = ReadFile(sheet / "index.html");
        // Equal sets rule out both a picture the page leaves out and a name with no file behind
        // it.
        EXPECT_EQ(PngsNamed(html), pngs);
        EXPECT_NE(html.find("No faults"), std::string::npos);
        const TDecoded logo = Decode(ReadFile(sheet / "logo.png"));
        EXPECT_EQ(logo.Width, 640);
        EXPECT_EQ(logo.Height, 400);
    }
}

// The menus' screens show their lists as they open, the first entry
// highlighted; the track menu shows its box over the main menu.
TEST(ProofRun, MenuScreensShowTheirListsOverThem) {
    TempDir out;
    std::string said;
    ASSERT_EQ(RunVesk({"--proof", std::string(VESK_SOURCE_DIR) + "/issues/sample", out.Path.string()}, said), 0)
        << said;
    const struct {
        const char* Picture;
        int Col, Row;
        const char* Text;
        int Fore, Back;
    } cases[] = {
        {"menu.png", 53, 10, "a r t i c l e s", 15, 3},
        {"menu.png", 53, 11, "t u t o r i a l", 11, 0},
        {"articles.png", 18, 14, "welcome to the sample issue", 15, 2},
        {"articles.png", 18, 16, "[ back ]", 10, 0},
        {"box.png", 4, 3, "sample tune", 14, 1},
        {"box.png", 53, 10, "a r t i c l e s", 15, 3},
    };
    for (const auto& c : cases) {
        const TDecoded d = Decode(ReadFile(out.Path / c.Picture));
        // Stops here if the picture is missing, since At would then index an empty buffer.
        ASSERT_EQ(d.Width, 640) << c.Picture;
        for (int i = 0; c.Text[i] != 0; ++i)
            EXPECT_TRUE(CellShows(d, c.Col + i, c.Row, static_cast<unsigned char>(c.Text[i]), c.Fore, c.Back))
                << c.Picture << ": " << c.Text << ", character " << i;
    }
}

// The first text of issue 01's articles: its title in the header's first
// field, in that field's colour, and the text's first line in the window.
TEST(ProofRun, TheHeaderShowsItsFieldsFilledAndTheTextItsFirstLines) {
    TempDir out;
    std::string said;
    ASSERT_EQ(RunVesk({"--proof", std::string(VESK_SOURCE_DIR) + "/issues/01", out.Path.string()}, said), 0) << said;
    const std::string dir = std::string(VESK_SOURCE_DIR) + "/issues/01";
    const TFolderRead read = ReadIssueFolder(dir);
    const TManifestResult m = ParseFolderManifest(*read.Folder);
    const TContentMenu& menu = m.Issue.Menus.at(0);
    const TContentEntry& entry = menu.Entries.at(0);
    const std::string header = read.Folder->Find(menu.Header.Name)->Bytes;
    const std::vector<TMarkerRun> runs = HeaderMarkers(header);
    ASSERT_GE(runs.size(), 5u);
    // The header is replayed without its fields filled, to learn the colour the art gives each
    // marker's place.
    const TCanvas art = ReplayArt(header);
    const auto attrOf = [&](const TMarkerRun& r) {
        return art.CellAttr(static_cast<std::uint8_t>(r.X), static_cast<std::uint8_t>(r.Y));
    };
    const TDecoded page = Decode(ReadFile(out.Path / ("menu-" + menu.Id + "-" + entry.File.Name + "-1.png")));
    ASSERT_EQ(page.Width, 640);
    const std::uint8_t attr = attrOf(runs[0]);
    // Splits the title's attribute as the bright mode does: low four bits in front, the next three
    // behind, and bit 7 adding 8 to the background.
    for (std::size_t i = 0; i < entry.Title.Length(); ++i)
        EXPECT_TRUE(CellShows(page, runs[0].X + static_cast<int>(i), runs[0].Y, entry.Title[i], attr & 15,
                              ((attr >> 4) & 7) | ((attr & 128) != 0 ? 8 : 0)))
            << "title character " << i;
    const std::string first = ViewerLines(read.Folder->Find(entry.File.Name)->Bytes).at(0);
    // Only the text before the first '|' is compared, in 7 on 0.
    for (std::size_t i = 0; i < first.size() && first[i] != '|'; ++i)
        EXPECT_TRUE(
            CellShows(page, runs[3].X + static_cast<int>(i), runs[3].Y, static_cast<unsigned char>(first[i]), 7, 0))
            << "text character " << i;
}

TEST(ProofRun, TheFaultsOfABrokenIssueAreOnTheSheetLinkedToTheirPages) {
    TIssueCopy copy("sample");
    // Two different faults: a tab on a line added at the end of a text, and a menu label that
    // grows from 26 to 30 characters.
    copy.Append("welcome.txt", "\tindented with a tab\n");
    copy.Replace("issue.toml", "text = \"drawing for eighty columns\"", "text = \"how to draw for eighty columns\"");
    TempDir out;
    std::string checked;
    ASSERT_EQ(RunVesk({"--check", copy.Dir.string()}, checked), 1);
    std::string said;
    // Faults make --check end with 1, but --proof ends with 0 because it could still draw the
    // sheet.
    ASSERT_EQ(RunVesk({"--proof", copy.Dir.string(), out.Path.string()}, said), 0) << said;
    const std::string html = ReadFile(out.Path / "index.html");
    std::istringstream lines(checked);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::string escaped;
        // Escapes one character at a time, so the & of an entity just added is not escaped again.
        // Each line of --check must then appear in the page word for word.
        for (const char c : line)
            escaped += c == '&'    ? "&amp;"
                       : c == '<'  ? "&lt;"
                       : c == '>'  ? "&gt;"
                       : c == '"'  ? "&quot;"
                       : c == '\'' ? "&#39;"
                                   : std::string(1, c);
        EXPECT_NE(html.find(escaped), std::string::npos) << line;
    }
    // Without this, an empty output from --check would pass the loop unnoticed.
    EXPECT_GE(count, 2u);
    // The tab's line is on the last page of the welcome text, and the link goes there.
    const std::smatch found = [&] {
        std::smatch m;
        // [^<]* keeps the match within one link's text. The match holds iterators into html, so
        // html must outlive it.
        std::regex_search(html, m, std::regex("<li><a href=\"#(p[0-9]+)\">[^<]*welcome.txt:"));
        return m;
    }();
    ASSERT_FALSE(found.empty()) << html;
    const std::regex figure("<figure id=\"" + found[1].str() + "\" class=\"faulty\"><a href=\"([^\"]+)\"");
    std::smatch target;
    ASSERT_TRUE(std::regex_search(html, target, figure));
    const std::set<std::string> pngs = PngsIn(out.Path);
    std::string last;
    for (const std::string& p : pngs)
        if (p.starts_with("menu-articles-welcome-")) last = std::max(last, p);
    EXPECT_EQ(target[1].str(), last);
    // The label's fault, a line of the manifest, goes to the menu's screen that shows the label.
    std::smatch label;
    ASSERT_TRUE(std::regex_search(html, label,
                                  std::regex("<li><a href=\"#(p[0-9]+)\">[^<]*issue.toml:[0-9]+:[0-9]+: the label")));
    EXPECT_TRUE(std::regex_search(
        html, std::regex("<figure id=\"" + label[1].str() + "\" class=\"faulty\"><a href=\"articles.png\"")));
}

// A manifest that cannot be used: its faults on the sheet, and each screen
// file of the folder drawn on its own.
TEST(ProofRun, AFaultyManifestGivesItsFaultsAndTheScreenFiles) {
    TIssueCopy copy("sample");
    copy.Replace("issue.toml", "[tracks]", "[track]");
    TempDir out;
    std::string checked;
    ASSERT_EQ(RunVesk({"--check", copy.Dir.string()}, checked), 1);
    std::string said;
    ASSERT_EQ(RunVesk({"--proof", copy.Dir.string(), out.Path.string()}, said), 0) << said;
    const std::string html = ReadFile(out.Path / "index.html");
    const std::string first = checked.substr(0, checked.find('\n'));
    // Looks for at most 20 characters of the message after the last ": ", so "issue.toml:3:1: abc"
    // would give "abc", without its place in the file.
    EXPECT_NE(html.find(first.substr(first.rfind(": ") + 2, 20)), std::string::npos) << first;
    std::set<std::string> screens;
    for (const fs::directory_entry& e : fs::directory_iterator(copy.Dir))
        if (e.path().extension() == ".ans" || e.path().extension() == ".asc")
            screens.insert(e.path().stem().string() + ".png");
    // Equality also shows that no text pages are drawn when the manifest is unusable.
    EXPECT_EQ(PngsIn(out.Path), screens);
    EXPECT_EQ(PngsNamed(html), screens);
}

TEST(ProofRun, UsageErrorsEndWith2AndAFolderThatIsNoIssueWith1) {
    TempDir out;
    const std::string sample = std::string(VESK_SOURCE_DIR) + "/issues/sample";
    // Status 2 is for a missing OUT or an option where a folder belongs. Status 1 is for
    // well-formed arguments whose folder does not exist or, like the empty out.Path, holds no
    // issue.
    const struct {
        std::vector<std::string> Args;
        int Status;
    } cases[] = {
        {{"--proof"}, 2},
        {{"--proof", sample}, 2},
        {{"--proof", sample, "--ascii"}, 2},
        {{"--proof", "--ascii", out.Path.string()}, 2},
        {{"--proof", (out.Path / "none").string(), (out.Path / "sheet").string()}, 1},
        {{"--proof", out.Path.string(), (out.Path / "sheet").string()}, 1},
    };
    for (const auto& c : cases) {
        std::string said;
        EXPECT_EQ(RunVesk(c.Args, said), c.Status) << said;
        EXPECT_FALSE(said.empty());
    }
    EXPECT_FALSE(fs::exists(out.Path / "sheet" / "index.html"));
}

// A menu id that reads as a path, and a link planted in OUT where a picture
// goes: every file stays inside OUT, and the link's target is untouched.
TEST(ProofRun, NothingFromTheIssueLeadsOutOfOut) {
    TIssueCopy copy("sample");
    // The id is quoted because TOML bare keys cannot hold dots or slashes. The table, the entry
    // that opens it and its entries are renamed together so that the manifest still hangs together
    // and the run ends with 0.
    copy.Replace("issue.toml", "[menus.articles]", "[menus.\"../../escape\"]");
    copy.Replace("issue.toml", "opens = \"articles\"", "opens = \"../../escape\"");
    copy.Replace("issue.toml", "[[menus.articles.entries]]", "[[menus.\"../../escape\".entries]]");
    copy.Replace("issue.toml", "[[menus.articles.entries]]", "[[menus.\"../../escape\".entries]]");
    TempDir out;
    // Two levels down, so that "../../escape" taken from here lands in out.Path, where the search
    // below would find it.
    const fs::path sheet = out.Path / "a" / "b";
    std::string said;
    ASSERT_EQ(RunVesk({"--proof", copy.Dir.string(), sheet.string()}, said), 0) << said;
    std::size_t outside = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out.Path))
        if (e.is_regular_file() && e.path().parent_path() != sheet) ++outside;
    EXPECT_EQ(outside, 0u);
    const std::set<std::string> pngs = PngsIn(sheet);
    EXPECT_TRUE(pngs.contains("menu-______escape-welcome-1.png")) << "the menu's pages are drawn";

    // Made only after the count above, which would have taken it for a file outside the sheet.
    const fs::path victim = out.Path / "victim";
    std::ofstream(victim) << "kept";
    // create_symlink fails on a name already in use, so the first run's picture goes first.
    fs::remove(sheet / "logo.png");
    fs::create_symlink(victim, sheet / "logo.png");
    EXPECT_EQ(RunVesk({"--proof", copy.Dir.string(), sheet.string()}, said), 1);
    // The exit status alone would not show whether the link was followed before the run gave up.
    EXPECT_EQ(ReadFile(victim), "kept");
}

}  // namespace
