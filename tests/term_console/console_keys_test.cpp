#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "render/pipe_writer.h"
#include "term/console.h"
#include "tests/term_output/write_capture.h"

namespace {

// A terminal whose screen writes to a socket of the test's, in the plain
// ANSI set whatever $TERM the tests run under, and whose key source reads a
// pipe.
class ConsoleKeysTest : public ::testing::Test {
protected:
    TWriteLog Log;
    TTerminal Term;
    int Keys = -1;
    int Feed = -1;

    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        Keys = fds[0];
        Feed = fds[1];
        Term.SetScreen(std::make_unique<TOutput>(true, AnsiTermCaps(), TTermEncoding::Cp437, Log.Fd()));
        Term.SetKeyboard(TKeySource(Term.Waits, Keys));
    }
    void TearDown() override {
        Term.Close();
        close(Feed);
        close(Keys);
    }
    void Type(const std::string& bytes) const {
        ASSERT_EQ(write(Feed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    unsigned char Ch(int col, int row) const { return Term.Screen->Cells.Rows[row - 1].Cells[col - 1].Ch; }
};

TEST_F(ConsoleKeysTest, ReadKeyForwardsToTheKeySource) {
    Type("k\x1b[B");
    EXPECT_EQ(ConReadKey(Term), 'k');
    EXPECT_EQ(ConReadKey(Term), 0);
    EXPECT_EQ(ConReadKey(Term), 80);
}

TEST_F(ConsoleKeysTest, PauseLeavesACursorKeysSecondCodeQueued) {
    Type("\x1b[A");
    // The second '|PA' must find the queued 72 and not wait for more input.
    Log.Writes([&] { ConWritePiped(Term, 1, 1, 7, "|PAa|PAb"); });
    EXPECT_EQ(Ch(1, 1), 'a');
    EXPECT_EQ(Ch(2, 1), 'b');
    EXPECT_FALSE(Term.Keyboard->KeyWaiting());
}

TEST_F(ConsoleKeysTest, PausePromptIsWrittenWithItsColourCodes) {
    Type("kk");
    // The prompt leaves before the wait for a key; the rest at the next
    // flush. Both keys came in one read, so the second pause finds its key
    // queued and does not wait: nothing is written before it.
    const TWrites plain = Log.Writes([&] {
        ConWritePiped(Term, 1, 1, 7, "|PMz");
        ConFlush(Term);
    });
    EXPECT_EQ(plain, (TWrites{"\x1b[1;1HPress a Key to continue...", "z"}));

    Term.PausePrompt = "|14Go";
    const TWrites coloured = Log.Writes([&] {
        ConWritePiped(Term, 1, 2, 7, "|PMz");
        ConFlush(Term);
    });
    EXPECT_EQ(coloured, (TWrites{"\x1b[2;1H\x1b[1;33mGoz"}));
    EXPECT_EQ(Term.Screen->Cells.Rows[1].Cells[2].Attr, 14);  // the prompt's colour stays for what follows
}

}  // namespace
