#include "tests/support/console_fixture.h"

#include <unistd.h>

#include <memory>

namespace test_support {

void ConsoleTest::SetUp() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    KeyReader = fds[0];
    KeyWriter = fds[1];
    Term.SetScreen(std::make_unique<TOutput>(false));
    Term.SetKeyboard(TKeySource(Term.Waits, KeyReader));
}

void ConsoleTest::TearDown() {
    Term.Close();
    close(KeyReader);
    close(KeyWriter);
}

void ConsoleTest::SendKeys(std::string_view bytes) const {
    ASSERT_EQ(write(KeyWriter, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void ConsoleTest::FillScreen(unsigned char ch, std::uint8_t attr) {
    for (auto& row : Term.Screen->Cells.Rows)
        for (TCharInfo& cell : row.Cells) cell = {attr, ch};
}

std::string ConsoleTest::CellText(int col, int row, int count) const {
    std::string s;
    for (int c = col; c < col + count; ++c) s += static_cast<char>(ConCharAt(Term, c, row));
    return s;
}

}  // namespace test_support
