// Every screen under resources/ (and the fixtures here) drawn through
// ShowAnsiFile onto a real pty, with what the pty receives fed into a
// terminal emulator: the emulator's screen must be Screen's cell model, cell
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

// Differences between the emulator's screen and the model, one per line.
std::string Differences(const TPtySession& s, const std::string& model) {
    std::ostringstream out;
    int shown = 0, total = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const std::size_t at = (static_cast<std::size_t>(row - 1) * 80 + (col - 1)) * 2;
            const auto attr = static_cast<std::uint8_t>(model[at]);
            const auto ch = static_cast<unsigned char>(model[at + 1]);
            const TScreenCell cell = s.Cell(col, row);
            if (cell.Ch == ch && cell.Attr() == attr) continue;
            ++total;
            if (shown++ < 10) {
                out << "  (" << col << "," << row << "): model " << int(ch) << " in " << int(attr)
                    << ", terminal " << int(cell.Ch) << " in " << int(cell.Attr()) << "\n";
            }
        }
    }
    if (total > shown) out << "  ... " << total - shown << " more\n";
    return out.str();
}

// Draws the file on a fresh pty in the given encoding and compares.
void ExpectSameScreen(const fs::path& file, TFeedMode mode, const std::string& dump) {
    const bool utf8 = mode == TFeedMode::Utf8;
    SCOPED_TRACE(file.string() + (utf8 ? " in UTF-8" : " in code page 437"));
    TPtyOptions options;
    options.Feed = mode;
    TPtySession s(options);
    ASSERT_TRUE(s.Start(ART_SCREEN_PROBE, {file.string(), dump, utf8 ? "utf8" : "cp437"}));
    ASSERT_TRUE(s.WaitExit(20000));
    ASSERT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
    std::ifstream in(dump, std::ios::binary);
    const std::string model{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(model.size(), 25u * 80u * 2u);
    const std::string diff = Differences(s, model);
    EXPECT_TRUE(diff.empty()) << "cells that differ:\n" << diff;
}

TEST(ArtOnTerminal, EmulatorShowsScreensCellModel) {
    const std::vector<fs::path> files = ArtFiles();
    ASSERT_FALSE(files.empty());
    char tmpl[] = "/tmp/vesk-art-pty.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dump = std::string(tmpl) + "/cells";
    for (const fs::path& file : files) {
        ExpectSameScreen(file, TFeedMode::Cp437, dump);
        ExpectSameScreen(file, TFeedMode::Utf8, dump);
    }
    fs::remove_all(tmpl);
}

}  // namespace
