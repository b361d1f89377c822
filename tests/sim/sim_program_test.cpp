// verdimet-sim as users run it: the image it writes, and the instrument on its pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "sim/sim_process.h"
#include "support/test_support.h"

using namespace testing_support;

namespace {

// A raw host end of the line at the speed.
int openLine(const std::string& path, speed_t speed = B9600) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, speed);
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Sends the command and collects what comes: the first byte within firstMs, the rest until
// the line is quiet for 200 ms.
std::string ask(int fd, const std::string& command, int firstMs = 5000) {
    if (::write(fd, command.data(), command.size()) != ssize_t(command.size()))
        return "<write failed>";
    std::string reply;
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    while (poll(&p, 1, reply.empty() ? firstMs : 200) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    return reply;
}

// Waits up to 5 s for the other end to close the line.
bool waitHangUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    char buffer[64];
    for (int i = 0; i < 50 && poll(&p, 1, 100) >= 0; ++i) {
        if (p.revents & (POLLHUP | POLLERR)) return true;
        if ((p.revents & POLLIN) && ::read(fd, buffer, sizeof buffer) <= 0) return true;
    }
    return false;
}

// Opens the path again and again until it opens (the line comes back after a restart).
int reopenLine(const std::string& path) {
    for (int i = 0; i < 100; ++i) {
        const int fd = openLine(path);
        if (fd >= 0) return fd;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

}  // namespace

TEST(SimProgram, WritesTheGeneratedImage) {
    TempDir dir;
    ASSERT_TRUE(SimProcess::runToEnd(
        {"--generate", "25", "--seed", "4", "--write-image", dir.file("m.img")}));
    verdimet::sim::TProtocolLibrary library;
    library.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    EXPECT_EQ(readBytes(dir.file("m.img")),
              verdimet::sim::generateImage(library.protocols(), 25, 4));
}

TEST(SimProgram, ServesOnItsPortAndComesBackUnderTheSamePathAfterARestart) {
    SimProcess sim({"--generate", "3"});
    int fd = openLine(sim.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(fd, "WH"), std::string("Verdimet-10452", 15));
    EXPECT_EQ(ask(fd, "VE"), std::string("1.4.1.4", 8));

    ask(fd, "RB", 0);  // into the boot loader: the line goes down and comes back
    EXPECT_TRUE(waitHangUp(fd));
    ::close(fd);
    fd = reopenLine(sim.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ask(fd, "WH"), std::string("Verdimet-Boot", 14));
    ::close(fd);
    EXPECT_TRUE(sim.stop());  // its standard input closed: it ends by itself
}

TEST(SimProgram, AnswersOnlyAtItsLineRate) {
    SimProcess sim({"--generate", "0", "--baud", "19200"});
    const int slow = openLine(sim.port(), B9600);
    ASSERT_GE(slow, 0);
    EXPECT_EQ(ask(slow, "WH", 500), "");  // 9600 baud
    ::close(slow);
    const int fast = openLine(sim.port(), B19200);
    EXPECT_EQ(ask(fast, "WH"), std::string("Verdimet-10452", 15));
    ::close(fast);
}

TEST(SimProgram, PacedRepliesComeNoFasterThanTheLineRate) {
    SimProcess sim({"--generate", "40", "--baud", "9600", "--pace"});
    const int fd = openLine(sim.port(), B9600);
    ASSERT_GE(fd, 0);
    const std::string command("MR0:256", 8);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(::write(fd, command.data(), command.size()), 8);
    size_t received = 0;
    pollfd p{fd, POLLIN, 0};
    char buffer[512];
    while (received < 257 && poll(&p, 1, 5000) > 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        received += size_t(n);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::close(fd);
    EXPECT_EQ(received, 257u);
    // 257 bytes of ten bits each at 9600 baud take 267 ms on the line.
    EXPECT_GE(elapsed, std::chrono::milliseconds(260));
}
