// A pty whose slave end stands in for standard input while a test runs:
// the test writes key bytes into the master, the key source reads fd 0.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "term/key_source.h"

class PtyStdin : public ::testing::Test {
protected:
    int Master = -1;
    int SavedStdin = -1;

    void SetUp() override {
        // Keep descriptor 0 taken so that openpty cannot hand it out.
        if (fcntl(0, F_GETFD) < 0) {
            ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
        }
        SavedStdin = dup(0);
        ASSERT_GE(SavedStdin, 0);
        int slave = -1;
        ASSERT_EQ(openpty(&Master, &slave, nullptr, nullptr, nullptr), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(slave, &t), 0);
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
        ASSERT_EQ(dup2(slave, 0), 0);
        close(slave);
    }

    void TearDown() override {
        dup2(SavedStdin, 0);
        close(SavedStdin);
        CloseMaster();
    }

    void Send(std::string_view bytes) const {
        ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void CloseMaster() {
        if (Master >= 0) close(Master);
        Master = -1;
    }

    // Waits until bytes sent have reached the slave side.
    static void AwaitInput() {
        pollfd p{0, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
    }

    // Bytes that have reached the slave side and are not yet read.
    static int Unread() {
        int n = 0;
        ioctl(0, FIONREAD, &n);
        return n;
    }

    // Waits until at least count bytes are there, so that one read takes
    // them all.
    static void AwaitUnread(int count) {
        for (int i = 0; i < 2000 && Unread() < count; ++i) usleep(1000);
        ASSERT_GE(Unread(), count);
    }

    // What count successive GetKey calls return.
    static std::vector<int> Codes(TKeySource& in, std::size_t count) {
        std::vector<int> keys;
        for (std::size_t i = 0; i < count; ++i) keys.push_back(in.GetKey());
        return keys;
    }
};
