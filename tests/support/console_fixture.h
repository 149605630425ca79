// In-process tests of what draws on Screen: a Screen with its output
// switched off (its cell model is what the tests read), the key source, and
// a pipe standing in for standard input, so that key bytes reach the key
// source only when a test writes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "term/console.h"

namespace test_support {

class ConsoleTest : public ::testing::Test {
protected:
    int KeyWriter = -1;
    // The pipe's read end kept beside fd 0, to see what still waits in it.
    int KeyReader = -1;
    int SavedStdin = -1;

    void SetUp() override;
    void TearDown() override;

    // All keys at once.
    void SendKeys(std::string_view bytes) const;

    // Every cell of rows 1-25 becomes ch in attr, so that cells an operation
    // leaves alone can be told from cells it writes or blanks.
    static void FillScreen(unsigned char ch, std::uint8_t attr = 7);

    // count characters of row from col on.
    static std::string CellText(int col, int row, int count);
};

}  // namespace test_support
