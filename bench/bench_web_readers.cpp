// Web readers at once, without a browser: the room on a loopback port and
// WebSocket readers in steps, each reaching the main menu and pressing a
// key every 200 ms for ten seconds. Prints the time from a key to its first
// output (median, 95th percentile, worst) and the memory one reader costs:
// the room's share and the session process's, proportional (PSS) and
// private.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/web/web_client.h"

namespace {

constexpr int Steps[] = {50, 100, 200, 400};
constexpr int KeyEveryMs = 200;
constexpr int KeysMs = 10000;

}  // namespace

int main() {
    std::printf("Web readers: a key every %d ms each for %d s, key to first output\n", KeyEveryMs, KeysMs / 1000);
    std::printf("%8s %7s %10s %8s %8s %12s %14s %14s\n", "readers", "keys", "median ms", "p95 ms", "max ms",
                "menu after", "room KiB/rdr", "vesk PSS/priv");
    for (const int step : Steps) {
        TWebRoomProcess room;
        const std::string n = std::to_string(step);
        if (!room.Start(VESK_BINARY, {"--web-readers", n, "--web-per-address", n})) {
            std::printf("%8d  the room did not start: %s\n", step, room.Error.c_str());
            return 1;
        }
        const long roomBefore = SmapsKib(room.Pid, "Rss");
        boost::asio::io_context io;
        std::vector<std::unique_ptr<TWebReader>> readers;
        const TLoadResult result = RunReaders(io, readers, room.Port, step, KeyEveryMs, KeysMs, 120000);
        if (result.AtMenu < step) {
            std::printf("%8d  only %d of the readers reached the main menu\n", step, result.AtMenu);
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
                    result.StartMs / 1000, static_cast<double>(roomKib) / step, static_cast<double>(pss) / step,
                    static_cast<double>(priv) / step);
        std::fflush(stdout);
        for (const auto& r : readers) r->Close();
    }
    return 0;
}
