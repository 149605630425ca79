// In-process widget tests on the shared console fixture, with keys fed one
// input object at a time.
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

#include "tests/support/console_fixture.h"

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

class WidgetTest : public test_support::ConsoleTest {
protected:
    // Runs body while the chunks are fed one input object at a time.
    template <class Body>
    void WithKeys(std::vector<std::string> chunks, Body body) const {
        TKeyFeeder feeder(KeyWriter, std::move(chunks));
        body();
    }

    TCharInfo CellAt(int col, int row) const { return Term.Screen->Cells.Rows[row - 1].Cells[col - 1]; }

    // The attributes of count cells of row from col on.
    std::vector<int> CellAttrs(int col, int row, int count) const {
        std::vector<int> attrs;
        for (int c = col; c < col + count; ++c) attrs.push_back(CellAt(c, row).Attr);
        return attrs;
    }
};

inline std::string Repeat(unsigned char c, int n) {
    return std::string(static_cast<std::size_t>(n), static_cast<char>(c));
}
