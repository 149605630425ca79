// Standard input that ends or fails, and signals arriving while keys are
// awaited.
#include <signal.h>
#include <sys/time.h>

#include <thread>

#include "pty_stdin.h"

namespace {

int LostCalls = 0;

void CountLoss() { ++LostCalls; }

class LostInput : public PtyStdin {
protected:
    void SetUp() override {
        PtyStdin::SetUp();
        LostCalls = 0;
    }
};

TEST_F(LostInput, HandlerCalledWhenThePtyCloses) {
    TKeySource in = Keys();
    in.OnLost = CountLoss;
    CloseMaster();
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_EQ(LostCalls, 1);
    // The first read after the close fails with EIO, later ones see the end.
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_EQ(LostCalls, 2);
}

TEST_F(LostInput, HandlerCalledWhileGetKeyWaits) {
    TKeySource in = Keys();
    in.OnLost = CountLoss;
    std::thread closer([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CloseMaster();
    });
    EXPECT_EQ(in.GetKey(), 0);
    closer.join();
    EXPECT_EQ(LostCalls, 1);
}

TEST_F(LostInput, KeysReadBeforeTheCloseStillCome) {
    TKeySource in = Keys();
    in.OnLost = CountLoss;
    Send("ab");
    AwaitInput();
    EXPECT_EQ(in.GetKey(), 'a');
    CloseMaster();
    EXPECT_EQ(in.GetKey(), 'b');
    EXPECT_EQ(LostCalls, 0);
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_EQ(LostCalls, 1);
}

// With no handler GetKey gives 0 as documented, and neither it nor
// KeyWaiting ever waits for input that cannot come.
TEST_F(LostInput, WithoutHandlerGetKeyReturnsZero) {
    TKeySource in = Keys();
    CloseMaster();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(in.KeyWaiting());
        EXPECT_EQ(in.GetKey(), 0);
    }
}

void IgnoreAlarm(int) {}

// A fast interval timer whose signals interrupt every wait and read, without
// SA_RESTART. Only the main thread takes them.
class Interrupted : public PtyStdin {
protected:
    struct sigaction Saved {};

    void SetUp() override {
        PtyStdin::SetUp();
        struct sigaction sa {};
        sa.sa_handler = IgnoreAlarm;
        sigemptyset(&sa.sa_mask);
        ASSERT_EQ(sigaction(SIGALRM, &sa, &Saved), 0);
        const itimerval every2ms{{0, 2000}, {0, 2000}};
        ASSERT_EQ(setitimer(ITIMER_REAL, &every2ms, nullptr), 0);
    }

    void TearDown() override {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &Saved, nullptr);
        PtyStdin::TearDown();
    }

    // Writes the bytes from a thread that blocks the timer's signal.
    std::thread SendLater(std::string bytes, int delayMs) {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        sigset_t old;
        pthread_sigmask(SIG_BLOCK, &alarm, &old);
        std::thread t([this, bytes, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            Send(bytes);
        });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return t;
    }
};

TEST_F(Interrupted, SignalsDoNotMakeKeys) {
    TKeySource in = Keys();
    std::thread writer = SendLater("k\x1b[D", 60);
    EXPECT_EQ(in.GetKey(), 'k');
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_EQ(in.GetKey(), 75);
    writer.join();
    EXPECT_FALSE(in.KeyWaiting());
}

// A signal that ends a wait is not the end of the input.
TEST_F(Interrupted, InterruptedWaitIsNotLostInput) {
    TKeySource in = Keys();
    in.OnLost = CountLoss;
    std::thread writer = SendLater("z", 60);
    EXPECT_EQ(in.GetKey(), 'z');
    writer.join();
    EXPECT_EQ(LostCalls, 0);
}

TEST_F(Interrupted, LoneEscapeStillDecodes) {
    TKeySource in = Keys();
    Send("\x1b");
    EXPECT_EQ(in.GetKey(), 27);
    Send("\x1bOH");
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_EQ(in.GetKey(), 71);
}

}  // namespace
