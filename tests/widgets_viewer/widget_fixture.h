// In-process widget tests: a Screen with its output switched off (its cell
// model is what the tests read) and a pipe standing in for standard input.
#pragma once

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "term/console.h"

// Every widget call reads its keys through an input object of its own, and
// such an object takes everything waiting in the pipe at once. So each chunk
// is written only after the one before it has been read: one chunk per input
// object, in the order the widgets create them.
class TKeyFeeder {
public:
    TKeyFeeder(int fd, std::vector<std::string> chunks)
        : Worker([this, fd, chunks = std::move(chunks)] {
              for (const std::string& chunk : chunks) {
                  int waiting = 1;
                  while (!Stop && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  if (Stop) return;
                  if (write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) return;
              }
          }) {}
    // A widget that returned early leaves chunks unwritten; they are dropped.
    ~TKeyFeeder() {
        Stop = true;
        Worker.join();
    }
    TKeyFeeder(const TKeyFeeder&) = delete;
    TKeyFeeder& operator=(const TKeyFeeder&) = delete;

private:
    std::atomic<bool> Stop = false;
    std::thread Worker;
};

class WidgetTest : public ::testing::Test {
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

    // All keys at once, for calls that read through one input object.
    void SendKeys(std::string_view bytes) const {
        ASSERT_EQ(write(KeyWriter, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Runs body while the chunks are fed one input object at a time.
    template <class Body>
    void WithKeys(std::vector<std::string> chunks, Body body) const {
        TKeyFeeder feeder(KeyWriter, std::move(chunks));
        body();
    }

    // Every cell of rows 1-25 becomes ch in attribute 7, so that cells an
    // operation leaves alone can be told from cells it writes.
    static void FillScreen(unsigned char ch) {
        for (auto& row : Screen->Cells.Rows)
            for (TCharInfo& cell : row.Cells) cell = {7, ch};
    }

    static TCharInfo CellAt(int col, int row) { return Screen->Cells.Rows[row - 1].Cells[col - 1]; }

    // count characters of row from col on.
    static std::string CellText(int col, int row, int count) {
        std::string s;
        for (int c = col; c < col + count; ++c) s += static_cast<char>(ConCharAt(c, row));
        return s;
    }

    // The attributes of count cells of row from col on.
    static std::vector<int> CellAttrs(int col, int row, int count) {
        std::vector<int> attrs;
        for (int c = col; c < col + count; ++c) attrs.push_back(CellAt(c, row).Attr);
        return attrs;
    }
};

inline std::string Repeat(unsigned char c, int n) { return std::string(static_cast<std::size_t>(n), static_cast<char>(c)); }
