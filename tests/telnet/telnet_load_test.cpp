// Five hundred telnet callers at once on loopback: every call reaches the
// main menu and answers its caller's keys (one every 250 ms each), and all
// of them end cleanly. The time figures are the benchmark's
// (bench/bench_telnet_callers).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tests/support/room_process.h"
#include "tests/telnet/caller_load.h"

namespace {

constexpr int Callers = 500;

TEST(TelnetLoad, FiveHundredCallersReachTheMenuAndAreAnswered) {
    TRoomProcess room;
    room.KeepLog = true;
    ASSERT_TRUE(room.Start(VESK_BINARY, {"--telnet", "127.0.0.1:0"},
                           {"--telnet-callers", "500", "--telnet-per-address", "500"}))
        << room.Error;
    std::vector<std::unique_ptr<TTelnetCaller>> callers;
    const TCallerLoad result = RunCallers(room.Port, Callers, 250, 5000, 150000, callers);
    EXPECT_EQ(result.Connected, Callers);
    EXPECT_EQ(result.AtMenu, Callers);
    EXPECT_EQ(result.Answered, Callers);
    EXPECT_EQ(room.Sessions().size(), static_cast<std::size_t>(Callers));
    for (const auto& c : callers) EXPECT_FALSE(c->Closed) << "a call ended under load";
    std::printf("%d callers: menu after %.0f ms, median key answered in %.1f ms (95%%: %.1f ms)\n", Callers,
                result.MenuMs, Percentile(result.AnswerMs, 50), Percentile(result.AnswerMs, 95));
    for (auto& c : callers) c->Drop();
    EXPECT_TRUE(room.WaitNoLeftovers(30000));
    EXPECT_TRUE(room.Running());
}

}  // namespace
