// In-process drawing tests: a Screen with its output switched off (its cell
// model is what the tests read) and a pipe standing in for standard input,
// so that key bytes reach an input object only when a test writes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "term/console.h"

class ScreenTest : public ::testing::Test {
protected:
    int KeyWriter = -1;
    int SavedStdin = -1;

    void SetUp() override {
        Screen = new TOutput(false);
        Keyboard = new TInput();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        SavedStdin = dup(0);
        ASSERT_GE(dup2(fds[0], 0), 0);
        close(fds[0]);
        KeyWriter = fds[1];
    }

    void TearDown() override {
        dup2(SavedStdin, 0);
        close(SavedStdin);
        close(KeyWriter);
        delete Screen;
        Screen = nullptr;
        delete Keyboard;
        Keyboard = nullptr;
    }

    void SendKeys(std::string_view bytes) const {
        ASSERT_EQ(write(KeyWriter, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Every cell of rows 1-25 becomes ch in attribute 7, so that cells an
    // operation leaves alone can be told from cells it blanks.
    static void FillScreen(unsigned char ch) {
        for (auto& row : Screen->Cells.Rows)
            for (TCharInfo& cell : row.Cells) cell = {7, ch};
    }

    // count characters of row from col on.
    static std::string CellText(int col, int row, int count) {
        std::string s;
        for (int c = col; c < col + count; ++c) s += static_cast<char>(ConCharAt(c, row));
        return s;
    }
};
