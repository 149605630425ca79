// A pty whose slave end the key sources of a test read: the test writes
// key bytes into the master. Standard input stays the process's own.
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
#include "term/term_events.h"

class PtyStdin : public ::testing::Test {
protected:
    int Master = -1;
    int Slave = -1;
    // The waits (and clock) the test's key sources read through.
    TTermWaits Waits;

    void SetUp() override {
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(Slave, &t), 0);
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ASSERT_EQ(tcsetattr(Slave, TCSANOW, &t), 0);
    }

    void TearDown() override {
        close(Slave);
        CloseMaster();
    }

    // A key source on the slave end.
    TKeySource Keys() { return TKeySource(Waits, Slave); }

    void Send(std::string_view bytes) const {
        ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void CloseMaster() {
        if (Master >= 0) close(Master);
        Master = -1;
    }

    // Waits until bytes sent have reached the slave side.
    void AwaitInput() const {
        pollfd p{Slave, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
    }

    // Bytes that have reached the slave side and are not yet read.
    int Unread() const {
        int n = 0;
        ioctl(Slave, FIONREAD, &n);
        return n;
    }

    // Waits until at least count bytes are there, so that one read takes
    // them all.
    void AwaitUnread(int count) const {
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
