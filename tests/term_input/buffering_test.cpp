// Bytes that arrive in pieces, and what the key source keeps queued.
#include <string>
#include <thread>

#include "pty_stdin.h"

using namespace std::string_view_literals;

namespace {

using Buffering = PtyStdin;

// The second part is written only after GetKey has returned for the first,
// so it always comes later than the 10 ms that a sequence may pause.
TEST_F(Buffering, PartsLaterThanTheGapAreNewKeys) {
    const struct {
        std::string_view First;
        std::vector<int> FirstKeys;
        std::string_view Second;
        std::vector<int> SecondKeys;
    } rows[] = {
        {"\x1b"sv, {27}, "[A"sv, {'[', 'A'}}, {"\x1b["sv, {}, "A"sv, {'A'}},  {"\x1b[1"sv, {}, "~"sv, {'~'}},
        {"\x1bO"sv, {}, "P"sv, {'P'}},        {"\x1b"sv, {27}, "x"sv, {'x'}}, {"\x1b[4"sv, {}, "~"sv, {'~'}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.First.substr(1)) + " | " + std::string(row.Second));
        TKeySource in = Keys();
        Send(row.First);
        // The second part comes while the decoder waits, past the gap: an
        // unfinished sequence gives no key, and the part is keys of its own.
        std::thread later([&] {
            usleep(40000);
            Send(row.Second);
        });
        std::vector<int> expected = row.FirstKeys;
        expected.insert(expected.end(), row.SecondKeys.begin(), row.SecondKeys.end());
        EXPECT_EQ(Codes(in, expected.size()), expected);
        later.join();
        EXPECT_FALSE(in.KeyWaiting());
    }
}

// Each part is written about 1 ms after the previous one was read, well
// inside the 10 ms a sequence may pause, so the parts make one key. On a
// loaded machine a scheduling delay can still push a part past the gap; a
// real fault splits the key on every attempt, so a row gets three.
TEST_F(Buffering, PartsWithinTheGapMakeOneKey) {
    const struct {
        std::vector<std::string_view> Parts;
        std::vector<int> Keys;
    } rows[] = {
        {{"\x1b"sv, "[A"sv}, {0, 72}},
        {{"\x1b"sv, "["sv, "2"sv, "4"sv, "~"sv}, {0, 134}},
        {{"\x1b"sv, "x"sv}, {0, 45}},
        {{"\x1b["sv, "[B"sv}, {0, 60}},
    };
    for (const auto& row : rows) {
        std::vector<int> keys;
        for (int attempt = 0; attempt < 3 && keys != row.Keys; ++attempt) {
            TKeySource in = Keys();
            std::thread writer([this, &row] {
                for (const std::string_view part : row.Parts) {
                    for (int i = 0; i < 1000 && Unread() > 0; ++i) usleep(100);
                    Send(part);
                    usleep(1000);
                }
            });
            keys = Codes(in, row.Keys.size());
            writer.join();
            // Whatever a split left behind belongs to this attempt.
            while (in.KeyWaiting() || (usleep(20000), in.KeyWaiting())) keys.push_back(in.GetKey());
        }
        EXPECT_EQ(keys, row.Keys) << row.Parts.size() << " parts";
    }
}

TEST_F(Buffering, LongBurstComesOutInOrder) {
    std::string burst;
    for (int i = 0; i < 700; ++i) burst += static_cast<char>('!' + i % 90);
    TKeySource in = Keys();
    Send(burst);
    std::string got;
    for (std::size_t i = 0; i < burst.size(); ++i) got += static_cast<char>(in.GetKey());
    EXPECT_EQ(got, burst);
    EXPECT_FALSE(in.KeyWaiting());
}

// After 'ESC[A' the first GetKey has read everything; the second code must
// come from the queue, so it arrives even with the input gone.
TEST_F(Buffering, SecondCodeComesWithoutReading) {
    static int lost = 0;
    lost = 0;
    TKeySource in = Keys();
    in.OnLost = [] { ++lost; };
    Send("\x1b[A");
    EXPECT_EQ(in.GetKey(), 0);
    EXPECT_TRUE(in.KeyWaiting());
    CloseMaster();
    EXPECT_EQ(in.GetKey(), 72);
    EXPECT_EQ(lost, 0);
}

// Keys typed ahead stay queued, in order, for whoever reads next: a reader
// of whole keys and a reader of codes take from the same queue.
TEST_F(Buffering, ReadAheadStaysForTheNextReader) {
    TKeySource in = Keys();
    Send("\x1b[Bzy");
    EXPECT_EQ(in.ReadKey(), TKey::Ext(KeyDown));
    EXPECT_TRUE(in.KeyWaiting());
    EXPECT_EQ(in.GetKey(), 'z');
    Send("q");
    EXPECT_EQ(in.ReadKey(), TKey::Plain('y'));
    EXPECT_EQ(in.GetKey(), 'q');
    EXPECT_FALSE(in.KeyWaiting());
}

TEST_F(Buffering, KeyWaitingNeverBlocks) {
    TKeySource in = Keys();
    EXPECT_FALSE(in.KeyWaiting());
    Send("k");
    AwaitInput();
    EXPECT_TRUE(in.KeyWaiting());
    EXPECT_EQ(in.GetKey(), 'k');
    EXPECT_FALSE(in.KeyWaiting());
    Send("ab");
    AwaitInput();
    EXPECT_EQ(in.GetKey(), 'a');
    EXPECT_TRUE(in.KeyWaiting());  // 'b' is in the ring, nothing on the pty
    EXPECT_EQ(in.GetKey(), 'b');
    EXPECT_FALSE(in.KeyWaiting());
}

}  // namespace
