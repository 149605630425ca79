// Reads of a file with a sealed copy: whatever happens to the file on disk,
// what is read is what was written, and nobody can write into the copy.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/sealed_copies.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string Written = "the screen as the program wrote it\n";

// Reads from the descriptor's current offset until read returns 0. A failed read ends the loop as
// well, so an error shows up as a text shorter than expected.
std::string ReadFd(const TFd& fd) {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fd.Fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// RenamedOver puts another file under the same name, WrittenInto keeps the file but alters its
// bytes, and Removed leaves no name to open.
enum class TChange { Nothing, RenamedOver, WrittenInto, Removed };

struct TCase {
    const char* Name;
    TChange Change;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class SealedCopy : public ::testing::TestWithParam<TCase> {
protected:
    const test_support::TTempDir Tmp{"vesk-sealed"};
    // Initialised from Tmp, so it must stay declared after it.
    const fs::path Dir = Tmp.Path;
    std::string Path;
    TSealedCopies Copies;

    void SetUp() override {
        Path = (Dir / "menu1.ans").string();
        std::ofstream(Path, std::ios::binary) << Written;
        Copies.Keep(Path, Written.data(), Written.size());
    }
    // DroppedCopyReadsTheFileAgain has already dropped the path by now, so Drop has to accept a
    // path with no copy left.
    void TearDown() override { Copies.Drop(Path); }
};

TEST_P(SealedCopy, ReadsGiveWhatWasWritten) {
    switch (GetParam().Change) {
    case TChange::Nothing: break;
    case TChange::RenamedOver:
        std::ofstream(Dir / "other", std::ios::binary) << "planted";
        fs::rename(Dir / "other", Path);
        break;
    // With ios::in the stream opens without truncating: "planted" replaces the first 7 bytes and
    // the rest of the old text stays.
    case TChange::WrittenInto: std::ofstream(Path, std::ios::binary | std::ios::in) << "planted"; break;
    case TChange::Removed: fs::remove(Path); break;
    }
    EXPECT_EQ(ReadFd(Copies.OpenForReading(Path)), Written);
    // Each open starts at the beginning.
    EXPECT_EQ(ReadFd(Copies.OpenForReading(Path)), Written);
    // Opening by name must reach the copy too, even in the Removed case where Path no longer
    // exists.
    std::ifstream byName(Copies.ReadingPath(Path), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(byName), {}), Written);
}

INSTANTIATE_TEST_SUITE_P(Changes, SealedCopy,
                         ::testing::Values(TCase{"Nothing", TChange::Nothing},
                                           TCase{"RenamedOver", TChange::RenamedOver},
                                           TCase{"WrittenInto", TChange::WrittenInto},
                                           TCase{"Removed", TChange::Removed}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The copy's /proc name is reachable by whoever may look into the process:
// it takes no write, and cannot be emptied.
TEST_F(SealedCopy, CopyTakesNoWrite) {
    // The open for writing has to succeed, so that the EPERM below comes from the write itself and
    // not from a refused open.
    const int fd = open(Copies.ReadingPath(Path).c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "x", 1), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(ftruncate(fd, 0), 0);
    close(fd);
    EXPECT_EQ(ReadFd(Copies.OpenForReading(Path)), Written);
}

TEST_F(SealedCopy, DroppedCopyReadsTheFileAgain) {
    Copies.Drop(Path);
    // Opened without ios::in, so the old content is emptied first and only the new text can be
    // read back.
    std::ofstream(Path, std::ios::binary) << "new text";
    EXPECT_EQ(Copies.ReadingPath(Path), Path);
    EXPECT_EQ(ReadFd(Copies.OpenForReading(Path)), "new text");
}

}  // namespace
