#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "render/pipe_writer.h"
#include "term/console.h"
#include "tests/term_output/write_capture.h"

namespace {

// Screen under capture, in the plain ANSI set whatever $TERM the tests run
// under, and the key source reading from a pipe on descriptor 0.
class ConsoleKeysTest : public ::testing::Test {
protected:
    std::unique_ptr<TOutput> OwnedScreen;
    std::string SavedTerm;
    std::unique_ptr<TKeySource> OwnedKeys;
    int SavedIn = -1;
    int Feed = -1;

    void SetUp() override {
        if (const char* term = std::getenv("TERM")) SavedTerm = term;
        setenv("TERM", "", 1);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        SavedIn = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        Feed = fds[1];
        CaptureWrites([&] {
            OwnedScreen = std::make_unique<TOutput>(true);
            OwnedScreen->FlushOutput();
        });
        Screen = OwnedScreen.get();
        OwnedKeys = std::make_unique<TKeySource>();
        TermKeys = OwnedKeys.get();
    }
    void TearDown() override {
        TermKeys = nullptr;
        OwnedKeys.reset();
        CaptureWrites([&] { OwnedScreen.reset(); });
        Screen = nullptr;
        PausePrompt = "Press a Key to continue...";
        close(Feed);
        dup2(SavedIn, STDIN_FILENO);
        close(SavedIn);
        setenv("TERM", SavedTerm.c_str(), 1);
    }
    void Type(const std::string& bytes) const {
        ASSERT_EQ(write(Feed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    unsigned char Ch(int col, int row) const { return Screen->Cells.Rows[row - 1].Cells[col - 1].Ch; }
};

TEST_F(ConsoleKeysTest, ReadKeyForwardsToTheKeySource) {
    Type("k\x1b[B");
    EXPECT_EQ(ConReadKey(), 'k');
    EXPECT_EQ(ConReadKey(), 0);
    EXPECT_EQ(ConReadKey(), 80);
}

TEST_F(ConsoleKeysTest, PauseLeavesACursorKeysSecondCodeQueued) {
    Type("\x1b[A");
    // The second '|PA' must find the queued 72 and not wait for more input.
    CaptureWrites([&] { ConWritePiped(1, 1, 7, "|PAa|PAb"); });
    EXPECT_EQ(Ch(1, 1), 'a');
    EXPECT_EQ(Ch(2, 1), 'b');
    EXPECT_FALSE(TermKeys->KeyWaiting());
}

TEST_F(ConsoleKeysTest, PausePromptIsWrittenWithItsColourCodes) {
    Type("kk");
    // The prompt leaves before the wait for a key; the rest at the next
    // flush. Both keys came in one read, so the second pause finds its key
    // queued and does not wait: nothing is written before it.
    const TWrites plain = CaptureWrites([&] {
        ConWritePiped(1, 1, 7, "|PMz");
        ConFlush();
    });
    EXPECT_EQ(plain, (TWrites{"\x1b[1;1HPress a Key to continue...", "z"}));

    PausePrompt = "|14Go";
    const TWrites coloured = CaptureWrites([&] {
        ConWritePiped(1, 2, 7, "|PMz");
        ConFlush();
    });
    EXPECT_EQ(coloured, (TWrites{"\x1b[2;1H\x1b[1;33mGoz"}));
    EXPECT_EQ(Screen->Cells.Rows[1].Cells[2].Attr, 14);  // the prompt's colour stays for what follows
}

}  // namespace
