// Two hundred readers at once, without a browser: every session reaches the
// main menu and answers its reader's keys (a key every 200 ms each), and
// all of them end cleanly. The time figures are the benchmark's
// (bench/bench_web_readers).
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <memory>
#include <vector>

#include "tests/web/web_client.h"

namespace {

constexpr int Readers = 200;

TEST(WebLoad, TwoHundredReadersReachTheMenuAndAreAnswered) {
    TWebRoomProcess room;
    ASSERT_TRUE(room.Start(VESK_BINARY, {"--web-readers", "200", "--web-per-address", "200"})) << room.Error;
    boost::asio::io_context io;
    std::vector<std::unique_ptr<TWebReader>> readers;
    const TLoadResult result = RunReaders(io, readers, room.Port, Readers, 200, 3000, 60000);
    EXPECT_EQ(result.Connected, Readers);
    EXPECT_EQ(result.AtMenu, Readers);
    EXPECT_EQ(result.Answered, Readers);
    EXPECT_EQ(room.Sessions().size(), static_cast<std::size_t>(Readers));
    for (const auto& r : readers) EXPECT_FALSE(r->Closed) << "a session ended under load";
    std::printf("%d readers: menu after %.0f ms, median key answered in %.1f ms (95%%: %.1f ms)\n", Readers,
                result.StartMs, Percentile(result.AnswerMs, 50), Percentile(result.AnswerMs, 95));
    for (const auto& r : readers) r->Close();
    EXPECT_TRUE(RunUntil(
        io, [&] { return room.Sessions().empty() && room.Leftovers().empty(); }, 15000));
    EXPECT_TRUE(room.Running());
}

}  // namespace
