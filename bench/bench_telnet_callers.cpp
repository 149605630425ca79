// Telnet callers at once on loopback: the room and scripted callers that
// negotiate as BBS clients do, in steps, each reaching the main menu and
// pressing a key every 250 ms for ten seconds. Prints the time from a key
// to its first output (median, 95th percentile, worst) and the memory one
// caller costs: the room's share and the session process's, proportional
// (PSS) and private. Set beside bench_ssh_readers and bench_web_readers.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/room_process.h"
#include "tests/telnet/caller_load.h"

namespace {

constexpr int Steps[] = {100, 250, 500};
constexpr int KeyEveryMs = 250;
constexpr int KeysMs = 10000;

}  // namespace

int main() {
    std::printf("Telnet callers: a key every %d ms each for %d s, key to first output\n", KeyEveryMs, KeysMs / 1000);
    std::printf("%8s %7s %10s %8s %8s %12s %14s %14s\n", "callers", "keys", "median ms", "p95 ms", "max ms",
                "menu after", "room KiB/call", "vesk PSS/priv");
    for (const int step : Steps) {
        TRoomProcess room;
        room.KeepLog = true;
        const std::string n = std::to_string(step);
        if (!room.Start(VESK_BINARY, {"--telnet", "127.0.0.1:0"}, {"--telnet-callers", n, "--telnet-per-address", n})) {
            std::printf("%8d  the room did not start: %s\n", step, room.Error.c_str());
            return 1;
        }
        const long roomBefore = SmapsKib(room.Pid, "Rss");
        std::vector<std::unique_ptr<TTelnetCaller>> callers;
        const TCallerLoad result = RunCallers(room.Port, step, KeyEveryMs, KeysMs, 180000, callers);
        if (result.AtMenu < step) {
            std::printf("%8d  only %d of the callers reached the main menu\n", step, result.AtMenu);
            continue;
        }
        const long roomKib = SmapsKib(room.Pid, "Rss") - roomBefore;
        long pss = 0;
        long priv = 0;
        for (const pid_t pid : room.Sessions()) {
            pss += SmapsKib(pid, "Pss");
            priv += SmapsKib(pid, "Private_Dirty") + SmapsKib(pid, "Private_Clean");
        }
        std::printf("%8d %7zu %10.2f %8.2f %8.2f %10.1f s %14.0f %7.0f/%6.0f\n", step, result.AnswerMs.size(),
                    Percentile(result.AnswerMs, 50), Percentile(result.AnswerMs, 95), Percentile(result.AnswerMs, 100),
                    result.MenuMs / 1000, static_cast<double>(roomKib) / step, static_cast<double>(pss) / step,
                    static_cast<double>(priv) / step);
        std::fflush(stdout);
        for (auto& c : callers) c->Drop();
    }
    return 0;
}
