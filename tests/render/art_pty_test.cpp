// Every screen of issue 01 (and the fixtures here) drawn through
// ShowAnsiFile onto a real pty, with what the pty receives fed into a
// terminal emulator: the emulator's screen must be the screen's cell model, cell
// for cell, in character and colour, with the terminal driven in code page
// 437 and in UTF-8. A screen added later is checked the same way.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "term/cp437.h"
#include "tests/harness/pty_session.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ArtFiles() {
    std::vector<fs::path> files;
    for (const char* dir : {RESOURCE_DIR, ART_FIXTURE_DIR}) {
        if (!fs::is_directory(dir)) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".ans" || ext == ".asc")) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A window the art is drawn in: its size and colours.
struct TWindow {
    int Cols, Rows;
    bool Light;
};

void PrintTo(const TWindow& w, std::ostream* os) { *os << w.Cols << "x" << w.Rows << (w.Light ? " light" : ""); }

// The glyph a terminal shows for a model cell: in UTF-8 a control character
// the cell holds is its picture; a code page 437 terminal other than the
// Linux console shows it as a blank, and so is 155, which the console takes
// for a CSI.
char32_t ShownGlyph(unsigned char ch, bool utf8) {
    if (utf8) return Cp437CellGlyph(ch);
    if (ch < 32 || ch == 127 || ch == 155) return U' ';
    return Cp437ToUnicode(ch);
}

// Differences between the emulator's screen and the model, one per line:
// the canvas where the window places it (centred in a larger window, from
// the top left and clipped in a smaller one) and the margins blank black.
std::string Differences(const TPtySession& s, const std::string& model, const TWindow& w, bool utf8) {
    const int offCol = std::max(0, (w.Cols - 80) / 2);
    const int offRow = std::max(0, (w.Rows - 25) / 2);
    std::ostringstream out;
    int shown = 0, total = 0;
    for (int row = 1; row <= w.Rows; ++row) {
        for (int col = 1; col <= w.Cols; ++col) {
            const int mc = col - offCol, mr = row - offRow;
            const TScreenCell cell = s.Cell(col, row);
            char32_t glyph = U' ';
            std::uint8_t attr = 0;
            bool margin = mc < 1 || mc > 80 || mr < 1 || mr > 25;
            if (!margin) {
                const std::size_t at = (static_cast<std::size_t>(mr - 1) * 80 + (mc - 1)) * 2;
                attr = static_cast<std::uint8_t>(model[at]);
                glyph = ShownGlyph(static_cast<unsigned char>(model[at + 1]), utf8);
                const bool blank = glyph == U' ' && cell.Glyph == U' ';
                if (blank ? cell.SeenAttr() == (attr & 0xF0) : cell.Glyph == glyph && cell.Attr() == attr) continue;
            } else if (cell.Glyph == U' ' && cell.Bg == 0) {
                continue;
            }
            ++total;
            if (shown++ < 10) {
                out << "  (" << col << "," << row << ")" << (margin ? " margin" : "") << ": expected U+" << std::hex
                    << int(glyph) << " in " << std::dec << int(attr) << ", terminal U+" << std::hex << int(cell.Glyph)
                    << std::dec << " in " << int(cell.Attr()) << "\n";
            }
        }
    }
    if (total > shown) out << "  ... " << total - shown << " more\n";
    return out.str();
}

// Draws the file on a fresh pty in the given encoding and compares.
void ExpectSameScreen(const fs::path& file, TFeedMode mode, const std::string& dump, const TWindow& w) {
    const bool utf8 = mode == TFeedMode::Utf8;
    SCOPED_TRACE(file.string() + (utf8 ? " in UTF-8" : " in code page 437"));
    TPtyOptions options;
    options.Feed = mode;
    options.Cols = w.Cols;
    options.Rows = w.Rows;
    options.LightTheme = w.Light;
    options.AltScreen = false;  // the picture is read after the probe has ended
    TPtySession s(options);
    ASSERT_TRUE(s.Start(ART_SCREEN_PROBE, {file.string(), dump, utf8 ? "utf8" : "cp437"}));
    ASSERT_TRUE(s.WaitExit(20000));
    ASSERT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    std::ifstream in(dump, std::ios::binary);
    const std::string model{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(model.size(), 25u * 80u * 2u);
    const std::string diff = Differences(s, model, w, utf8);
    EXPECT_TRUE(diff.empty()) << "cells that differ:\n" << diff;
}

class ArtOnTerminal : public ::testing::TestWithParam<TWindow> {};

TEST_P(ArtOnTerminal, EmulatorShowsScreensCellModel) {
    const std::vector<fs::path> files = ArtFiles();
    ASSERT_FALSE(files.empty());
    char tmpl[] = "/tmp/vesk-art-pty.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dump = std::string(tmpl) + "/cells";
    for (const fs::path& file : files) {
        ExpectSameScreen(file, TFeedMode::Cp437, dump, GetParam());
        ExpectSameScreen(file, TFeedMode::Utf8, dump, GetParam());
    }
    fs::remove_all(tmpl);
}

// The reader's windows: the size the art is made for, the default size of
// most terminal emulators (one row short), wider and taller ones, and a
// light theme.
INSTANTIATE_TEST_SUITE_P(Windows, ArtOnTerminal,
                         ::testing::Values(TWindow{80, 25, false}, TWindow{80, 25, true}, TWindow{80, 24, false},
                                           TWindow{81, 26, false}, TWindow{100, 30, false}, TWindow{132, 43, true},
                                           TWindow{200, 60, false}, TWindow{70, 20, true}),
                         [](const ::testing::TestParamInfo<TWindow>& info) {
                             return std::to_string(info.param.Cols) + "x" + std::to_string(info.param.Rows) +
                                    (info.param.Light ? "Light" : "");
                         });

}  // namespace
