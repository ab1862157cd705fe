#include "platform/posix/write_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// More than a pipe holds, so the writes come back partial and the loop must
// carry on until the reader has taken everything.
TEST(WriteAll, WritesAWholeBufferThatArrivesInPieces) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string data(1 << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 9));
    std::string received;
    std::thread reader([&] {
        char chunk[4096];
        ssize_t got;
        while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<std::size_t>(got));
    });
    const bool written = writeAll(fds[1], data);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(written);
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes";
}

TEST(WriteAll, ARefusedDescriptorIsAFailure) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    EXPECT_FALSE(writeAll(fds[1], "lost"));
    EXPECT_FALSE(writeAll(fds[0], "read end"));
    ::close(fds[0]);
    EXPECT_TRUE(writeAll(fds[0], "")) << "nothing to write needs no descriptor";
}

}  // namespace
