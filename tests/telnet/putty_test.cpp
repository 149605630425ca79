// PuTTY under a virtual X server calls the telnet room: it negotiates its
// window and type, the main menu is drawn, and when its window is made
// larger the picture is drawn again centred in the new size (the room's
// log names the new size); X ends the call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/harness/x_screen.h"
#include "tests/support/room_process.h"

namespace {

// The leftmost pixel column of the top half of the screen that is not
// black: the left edge of the picture; -1 when all is black.
int PictureLeft(const TShot& shot) {
    for (int x = 0; x < shot.Width; ++x)
        for (int y = 0; y < shot.Height / 2; ++y) {
            const TRgb c = shot.At(x, y);
            if (c.R + c.G + c.B > 120) return x;
        }
    return -1;
}

// Shoots until pred holds for the picture's left edge or the time is over.
template <class Pred>
bool ShootUntil(const TXScreen& x, int timeoutMs, Pred pred, int& left) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        TShot shot;
        if (x.Shoot(shot) && pred(left = PictureLeft(shot))) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TEST(Putty, CallsTheRoomAndAResizedWindowIsDrawnAgain) {
    if (!OnPath("putty") || !OnPath("xdotool")) GTEST_SKIP() << "putty or xdotool is missing (scripts/install-deps.sh)";
    TRoomProcess room;
    room.KeepLog = true;
    ASSERT_TRUE(room.Start(VESK_BINARY, {"--telnet", "127.0.0.1:0"})) << room.Error;
    TXScreen x;
    if (!x.Start()) GTEST_SKIP() << x.Why;
    x.Launch({"putty", "-telnet", "-P", std::to_string(room.Port), "-geometry", "80x25", "127.0.0.1"});
    int left = -1;
    // At 80 x 25 the picture starts at the window's left edge.
    ASSERT_TRUE(ShootUntil(x, 30000, [](int l) { return l >= 0 && l < 20; }, left)) << left;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the logo's pause, then the menu
    const std::string resize = "DISPLAY=" + x.Display + " xdotool search --class putty windowsize %@ 700 500";
    ASSERT_EQ(std::system(resize.c_str()), 0);
    // Centred in a window of some 114 columns: the left edge moves right by
    // more than ten cells.
    EXPECT_TRUE(ShootUntil(x, 10000, [](int l) { return l > 80; }, left)) << left;
    // The window sits at the top left corner; keys go to the window under the pointer.
    const std::string point = "DISPLAY=" + x.Display + " xdotool mousemove 100 100";
    ASSERT_EQ(std::system(point.c_str()), 0);
    ASSERT_TRUE(x.Key("x"));
    for (int i = 0; i < 250 && room.LogText().find("call from") == std::string::npos; ++i) usleep(20000);
    const std::string log = room.LogText();
    EXPECT_NE(log.find("terminal xterm, "), std::string::npos) << log;
    EXPECT_EQ(log.find("terminal xterm, 80x25"), std::string::npos) << log;
    EXPECT_NE(log.find("the magazine ended"), std::string::npos) << log;
    EXPECT_TRUE(room.WaitNoLeftovers(5000));
}

}  // namespace
