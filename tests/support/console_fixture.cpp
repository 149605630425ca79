#include "tests/support/console_fixture.h"

#include <unistd.h>

namespace test_support {

void ConsoleTest::SetUp() {
    Screen = new TOutput(false);
    TermKeys = new TKeySource();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    SavedStdin = dup(0);
    ASSERT_GE(dup2(fds[0], 0), 0);
    KeyReader = fds[0];
    KeyWriter = fds[1];
}

void ConsoleTest::TearDown() {
    dup2(SavedStdin, 0);
    close(SavedStdin);
    close(KeyReader);
    close(KeyWriter);
    delete Screen;
    Screen = nullptr;
    delete TermKeys;
    TermKeys = nullptr;
}

void ConsoleTest::SendKeys(std::string_view bytes) const {
    ASSERT_EQ(write(KeyWriter, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void ConsoleTest::FillScreen(unsigned char ch, std::uint8_t attr) {
    for (auto& row : Screen->Cells.Rows)
        for (TCharInfo& cell : row.Cells) cell = {attr, ch};
}

std::string ConsoleTest::CellText(int col, int row, int count) {
    std::string s;
    for (int c = col; c < col + count; ++c) s += static_cast<char>(ConCharAt(c, row));
    return s;
}

}  // namespace test_support
