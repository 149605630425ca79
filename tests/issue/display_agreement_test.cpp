// The checker and the art display agree on every cell and the cursor: each
// screen of the tree's issues and each piece of art_corpus/ (erases, cursor
// reports, saved positions, moves past the edges, pipe codes, control bytes)
// drawn by the display on a terminal and replayed by the checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/issue_check.h"
#include "render/art_display.h"
#include "tests/support/console_fixture.h"
#include "text/file_io.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Corpus() {
    std::vector<fs::path> files;
    for (const char* dir : {"issues/01", "issues/sample", "tests/issue/art_corpus"})
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(VESK_SOURCE_DIR) / dir)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".ans" || ext == ".asc") files.push_back(e.path());
        }
    return files;
}

using DisplayAgreement = test_support::ConsoleTest;

TEST_F(DisplayAgreement, TheCheckerSeesWhatTheReaderSees) {
    const std::vector<fs::path> files = Corpus();
    ASSERT_GT(files.size(), 30u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string art;
        ASSERT_TRUE(ReadWholeFile(file.string(), art));
        ConSetAttr(Term, 7);
        ConClear(Term);
        ShowAnsiFile(Term, TText(file.string()), 0);
        const TCanvas replayed = ReplayArt(art);
        int differing = 0;
        for (std::uint8_t row = 1; row <= CanvasRows; ++row)
            for (std::uint8_t col = 1; col <= CanvasCols; ++col) {
                const TCharInfo shown = Term.Screen->Cells.Rows[row - 1].Cells[col - 1];
                const TCharInfo modelled = replayed.Cells.Rows[row - 1].Cells[col - 1];
                if (shown.Ch == modelled.Ch && shown.Attr == modelled.Attr) continue;
                if (++differing <= 3)
                    ADD_FAILURE() << "cell " << int(col) << "," << int(row) << ": shown " << int(shown.Ch) << "/"
                                  << int(shown.Attr) << ", modelled " << int(modelled.Ch) << "/"
                                  << int(modelled.Attr);
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(ConCol(Term), replayed.CurCol);
        EXPECT_EQ(ConRow(Term), replayed.CurRow);
        EXPECT_EQ(ConGetAttr(Term), replayed.CurAttr);
    }
}

}  // namespace
