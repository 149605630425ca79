// The places of one client address's SSH sessions: the address read from
// SSH_CONNECTION, as many places as the limit and no more, a place freed
// when its holder lets go, and a folder that is not this user's own refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serve/client_slots.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(SshClientAddress, TheFirstFieldWhenItIsAnAddress) {
    const struct {
        const char* Connection;
        const char* Address;
    } cases[] = {
        {"192.0.2.7 50122 192.0.2.1 22", "192.0.2.7"},
        {"2001:db8::7 50122 2001:db8::1 22", "2001:db8::7"},
        {"::ffff:192.0.2.7 1 ::1 22", "::ffff:192.0.2.7"},
        {"", ""},
        {"../../etc/x 1 2 3", ""},
        {"a/b 1 2 3", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SshClientAddress(c.Connection), c.Address) << c.Connection;
    EXPECT_EQ(SshClientAddress(nullptr), "");
}

TEST(ClientSlots, AsManyAsTheLimitAndOneFreedWhenItsHolderGoes) {
    const test_support::TTempDir tmp("vesk-slots");
    const std::string dir = ClientSlotDir(tmp.Path.string());
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        const TClientSlot slot = TakeClientSlot(dir, "192.0.2.7", 4);
        ASSERT_TRUE(slot.Taken) << i << ": " << slot.Why;
        held.push_back(slot.Fd);
    }
    const TClientSlot fifth = TakeClientSlot(dir, "192.0.2.7", 4);
    EXPECT_FALSE(fifth.Taken);
    EXPECT_EQ(fifth.Why, "Your address has 4 sessions open already, as many as one may; close one first.");
    EXPECT_TRUE(TakeClientSlot(dir, "192.0.2.8", 4).Taken) << "another address has places of its own";

    close(held[1]);
    const TClientSlot again = TakeClientSlot(dir, "192.0.2.7", 4);
    EXPECT_TRUE(again.Taken) << again.Why;
    for (const int fd : held) close(fd);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A folder that others can write to, or a link in its place, could let
// them take or free places: the count is refused rather than trusted.
TEST(ClientSlots, AFolderNotPrivateToThisUserIsRefused) {
    const test_support::TTempDir tmp("vesk-slots");
    const fs::path open = tmp.Path / "open";
    fs::create_directory(open);
    chmod(open.c_str(), 0777);
    const fs::path link = tmp.Path / "link";
    fs::create_directory_symlink(open, link);
    for (const fs::path& dir : {open, link}) {
        const TClientSlot slot = TakeClientSlot(dir.string(), "192.0.2.7", 4);
        EXPECT_FALSE(slot.Taken) << dir;
        EXPECT_EQ(slot.Why, dir.string() + " is not a private folder of this user");
    }
}

}  // namespace
