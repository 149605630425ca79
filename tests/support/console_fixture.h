// In-process tests of what draws on a terminal: an in-memory terminal whose
// screen writes nothing (its cell model is what the tests read) and whose
// key source reads a pipe, so that key bytes reach it only when a test
// writes them. Descriptors 0 and 1 stay the process's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "term/console.h"

namespace test_support {

class ConsoleTest : public ::testing::Test {
protected:
    TTerminal Term;
    int KeyWriter = -1;
    // The pipe's read end, the key source's descriptor: what still waits in
    // it can be seen there.
    int KeyReader = -1;

    void SetUp() override;
    void TearDown() override;

    // All keys at once.
    void SendKeys(std::string_view bytes) const;

    // Every cell of rows 1-25 becomes ch in attr, so that cells an operation
    // leaves alone can be told from cells it writes or blanks.
    void FillScreen(unsigned char ch, std::uint8_t attr = 7);

    // count characters of row from col on.
    std::string CellText(int col, int row, int count) const;
};

}  // namespace test_support
