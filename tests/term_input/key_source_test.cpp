// The key source on the manual clock: the escape wait, reports that are no
// key, and the line's speed, with time that moves only when the source
// waits, so nothing here sleeps.
#include <termios.h>
#include <unistd.h>

#include <string>

#include "pty_stdin.h"
#include "term/clock.h"

namespace {

class KeySourceClock : public PtyStdin {
protected:
    void SetUp() override {
        PtyStdin::SetUp();
        Waits.Clock.Manual = true;
        Waits.Clock.ManualMs = 1000;
    }
    void TearDown() override {
        Waits.Clock.Manual = false;
        PtyStdin::TearDown();
    }

    // The bytes, there for the source's next look.
    void Arrive(const std::string& bytes) {
        Send(bytes);
        AwaitUnread(static_cast<int>(bytes.size()));
    }

    // Waits on the clock; the time it took there.
    std::int64_t Waited(TKeySource& in, int ms, bool& got) {
        const std::int64_t start = Waits.Clock.NowMs();
        got = in.WaitKey(ms);
        return Waits.Clock.NowMs() - start;
    }
};

// A lone ESC is Escape once the wait has passed since it came; a sequence
// whose next byte comes within the wait is one key.
TEST_F(KeySourceClock, EscapeWaitOnTheClock) {
    TKeySource in = Keys();
    bool got = true;
    Arrive("\x1b");
    EXPECT_EQ(Waited(in, 4, got), 4);
    EXPECT_FALSE(got);
    EXPECT_EQ(Waited(in, 60, got), 6) << "the wait ends when the escape wait runs out";
    EXPECT_TRUE(got);
    EXPECT_EQ(in.TakeKey(), TKey::Plain(KeyEscape));

    Arrive("\x1b");
    EXPECT_FALSE(in.WaitKey(9));
    Arrive("[A");
    EXPECT_TRUE(in.WaitKey(0));
    EXPECT_EQ(in.TakeKey(), TKey::Ext(KeyUp));

    Arrive("\x1b");
    EXPECT_TRUE(in.WaitKey(11));
    Arrive("[A");
    EXPECT_EQ(in.TakeKey(), TKey::Plain(KeyEscape));
    EXPECT_EQ(in.ReadKey(), TKey::Plain('['));
    EXPECT_EQ(in.ReadKey(), TKey::Plain('A'));
}

// The rest of a key that came while the program was busy elsewhere, long
// past the escape wait, still joins the bytes read before it.
TEST_F(KeySourceClock, TheRestOfAKeyThatCameWhileBusyJoinsIt) {
    const struct {
        const char* Name;
        TTermEncoding Encoding;
        std::string First, Rest;
        TKey Key;
    } cases[] = {
        {"cursor key after its ESC", TTermEncoding::Cp437, "\x1b", "[A", TKey::Ext(KeyUp)},
        {"cursor key after its bracket", TTermEncoding::Cp437, "\x1b[", "B", TKey::Ext(KeyDown)},
        {"UTF-8 e acute after its lead byte", TTermEncoding::Utf8, "\xc3", "\xa9", TKey::Plain(130)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TKeySource in = Keys();
        in.Encoding = c.Encoding;
        Arrive(c.First);
        EXPECT_FALSE(in.KeyWaiting());
        Arrive(c.Rest);
        Waits.Clock.ManualMs += 1000;  // drawing, not reading keys
        EXPECT_TRUE(in.WaitKey(0));
        EXPECT_EQ(in.TakeKey(), c.Key);
        EXPECT_FALSE(in.KeyWaiting());
    }
}

// "A key is waiting" means a whole key: a report, arriving while the art
// polls or the wave waits, neither counts nor holds anything up. A wave
// step is one wait of its full length.
TEST_F(KeySourceClock, ReportsAreNoKeyWaiting) {
    TKeySource in = Keys();
    for (const std::string report : {"\x1b[1;2R", "\x1b[I", "\x1b[O", "\x1b[24;80R"}) {
        SCOPED_TRACE(report.substr(1));
        Arrive(report);
        EXPECT_FALSE(in.KeyWaiting());
        bool got = true;
        EXPECT_EQ(Waited(in, 60, got), 60);
        EXPECT_FALSE(got);
        EXPECT_TRUE(in.Pending.empty());
    }
    Arrive("\x1b[1;2Rk");
    EXPECT_TRUE(in.KeyWaiting());
    EXPECT_EQ(in.TakeKey(), TKey::Plain('k'));
}

// Ctrl+L asks for the picture again wherever keys are read; it is not queued.
TEST_F(KeySourceClock, CtrlLRedrawsAndIsNoKey) {
    static int redraws = 0;
    redraws = 0;
    TKeySource in = Keys();
    in.OnRedraw = [] { ++redraws; };
    Arrive("\x0cq\x0c");
    EXPECT_EQ(in.ReadKey(), TKey::Plain('q'));
    EXPECT_FALSE(in.KeyWaiting());
    EXPECT_EQ(redraws, 2);
}

// On a slow line the bytes of one key come a byte time apart (8.3 ms at
// 1200 baud, 33 ms at 300): with the wait taken from the line's speed,
// every cursor key still decodes whole, and Escape alone still is Escape.
TEST_F(KeySourceClock, SlowLinesDecodeEveryCursorKey) {
    const struct {
        speed_t Speed;
        int ByteMs;
    } lines[] = {{B1200, 9}, {B300, 34}};
    const std::pair<const char*, TKey> keys[] = {
        {"\x1b[A", TKey::Ext(KeyUp)},    {"\x1b[B", TKey::Ext(KeyDown)},  {"\x1b[C", TKey::Ext(KeyRight)},
        {"\x1b[D", TKey::Ext(KeyLeft)},  {"\x1bOA", TKey::Ext(KeyUp)},    {"\x1bOB", TKey::Ext(KeyDown)},
        {"\x1bOC", TKey::Ext(KeyRight)}, {"\x1bOD", TKey::Ext(KeyLeft)},  {"\x1b[H", TKey::Ext(KeyHome)},
        {"\x1b[F", TKey::Ext(KeyEnd)},   {"\x1b[5~", TKey::Ext(KeyPgUp)}, {"\x1b[6~", TKey::Ext(KeyPgDn)},
        {"\x1b[1~", TKey::Ext(KeyHome)}, {"\x1b[4~", TKey::Ext(KeyEnd)},
    };
    for (const auto& line : lines) {
        termios t{};
        ASSERT_EQ(tcgetattr(Slave, &t), 0);
        cfsetispeed(&t, line.Speed);
        cfsetospeed(&t, line.Speed);
        ASSERT_EQ(tcsetattr(Slave, TCSANOW, &t), 0);
        TKeySource in = TKeySource::ForTerminal(Waits, Slave);
        for (const auto& [bytes, key] : keys) {
            SCOPED_TRACE(std::string(bytes + 1) + " at a byte per " + std::to_string(line.ByteMs) + " ms");
            const std::string all(bytes);
            for (const char b : all) {
                EXPECT_FALSE(in.KeyWaiting());
                Arrive(std::string(1, b));
                in.WaitKey(line.ByteMs);
            }
            EXPECT_TRUE(in.WaitKey(0));
            EXPECT_EQ(in.TakeKey(), key);
            EXPECT_FALSE(in.KeyWaiting());
        }
        Arrive("\x1b");
        EXPECT_FALSE(in.WaitKey(3 * line.ByteMs - 5));
        EXPECT_TRUE(in.WaitKey(3 * line.ByteMs));
        EXPECT_EQ(in.TakeKey(), TKey::Plain(KeyEscape));
    }
}

}  // namespace

namespace {

TEST(ProgramClockSpeed, FromItsSetting) {
    const struct {
        const char* Text;
        std::int64_t Speed;
    } cases[] = {
        {nullptr, 1}, {"", 1}, {"10", 10}, {"1", 1}, {"1000", 1000}, {"1001", 1}, {"0", 1}, {"-3", 1}, {"4x", 1},
    };
    for (const auto& c : cases) {
        TClock clock;
        clock.SetSpeed(c.Text);
        EXPECT_EQ(clock.Speed, c.Speed) << (c.Text ? c.Text : "(unset)");
        EXPECT_EQ(clock.RealMicroseconds(60), 60000 / c.Speed);
    }
}

}  // namespace

namespace {

// A source handed a descriptor of its own reads its keys there: standard
// input is neither swapped nor read.
TEST(KeySourceDescriptor, ReadsTheDescriptorItIsGiven) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TTermWaits waits;
    TKeySource in(waits, fds[0]);
    ASSERT_EQ(write(fds[1], "k\x1b[A", 4), 4);
    ASSERT_TRUE(in.WaitKey(1000));
    EXPECT_EQ(in.ReadKey().Code, 'k');
    const TKey up = in.ReadKey();
    EXPECT_TRUE(up.Extended);
    EXPECT_EQ(up.Code, KeyUp);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
