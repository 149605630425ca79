/*
 * Runs WriteAll and TFd on real descriptors, so the kernel's own answers decide the results.
 * WriteAll first fills a pipe that a second thread drains, then meets descriptors that refuse the
 * data, where both its false return and the errno it leaves are checked. TFd is judged by whether
 * the number it held is still open.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "text/file_io.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// More than a pipe holds, so the writer waits on the reader part way.
TEST(WriteAll, PassesEveryByteInOrder) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string data;
    for (int i = 0; i < 300000; ++i) data += static_cast<char>('a' + i % 26);
    std::string got;
    std::thread reader([&] {
        char buf[1000];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    });
    EXPECT_TRUE(WriteAll(fds[1], data.data(), data.size()));
    // The reader's loop ends on a read of 0, which comes once the writing end is closed; joining
    // first would wait forever.
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(got, data);
}

TEST(WriteAll, FailingWriteReportsWhy) {
    const struct {
        const char* What;
        int Errno;
    } cases[] = {{"full device", ENOSPC}, {"closed pipe", EPIPE}};
    // By default SIGPIPE would kill the test process at the write to the pipe without a reader;
    // ignored, that write fails with EPIPE.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        int fd = -1;
        if (c.Errno == ENOSPC) {
            fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
        } else {
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            close(fds[0]);
            fd = fds[1];
        }
        ASSERT_GE(fd, 0) << c.What;
        errno = 0;
        EXPECT_FALSE(WriteAll(fd, "data", 4)) << c.What;
        EXPECT_EQ(errno, c.Errno) << c.What;
        close(fd);
    }
    std::signal(SIGPIPE, oldPipe);
    EXPECT_TRUE(WriteAll(-1, "", 0));  // nothing to write: no call at all
}

TEST(Fd, ClosesWhenItGoesAndOnlyOnce) {
    int fd = -1;
    {
        TFd file(open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = file.Fd;
        ASSERT_TRUE(IsOpen(fd));
    }
    EXPECT_FALSE(IsOpen(fd));

    TFd* early = new TFd(open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = early->Fd;
    EXPECT_EQ(early->Close(), 0);
    EXPECT_FALSE(IsOpen(fd));
    // The number is free again; the owner must not close the new holder's file.
    const int reused = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open returns the lowest free number, so the new file gets the one just closed; the check
    // after the delete depends on it.
    ASSERT_EQ(reused, fd);
    delete early;
    EXPECT_TRUE(IsOpen(reused));
    close(reused);
}

}  // namespace
