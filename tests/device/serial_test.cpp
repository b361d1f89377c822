// The serial port against the simulated instrument on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "device/link_fixture.h"
#include "device/replies.h"
#include "device/serial.h"

using namespace verdimet;
using namespace testing_support;

namespace {

class SerialTest : public LinkTest {
  protected:
    SerialTest() { port.timing() = fastTiming(); }

    // Sends a command and reads its text reply.
    std::string ask(TSerial& serial, const std::string& command) {
        if (serial.write(command.data(), int(command.size())) != int(command.size()))
            return "<write failed>";
        return readText(serial, ko::kNoHandle);
    }

    TSerial port;
};

}  // namespace

TEST_F(SerialTest, FailuresLeaveThePortClosedAndSayWhyInTheLog) {
    EXPECT_FALSE(port.reopen());  // nothing was ever opened
    EXPECT_FALSE(port.open("/nonexistent/ttyVM9", kMode9600));
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(
        log().find("TSerial::open(/nonexistent/ttyVM9) -> Error: " + std::to_string(ENOENT) + "\n"),
        std::string::npos);
    EXPECT_EQ(port.openError().text(),
              "cannot open /nonexistent/ttyVM9: No such file or directory");

    char byte = 0;
    EXPECT_EQ(port.read(&byte, 1), -1);
    EXPECT_EQ(port.write("WH", 2), -1);
    EXPECT_EQ(port.inQueue(), -1);
    EXPECT_NE(log().find("TSerialIO::read -> The handle is invalid\n"), std::string::npos);
    EXPECT_NE(log().find("TSerialIO::write -> The handle is invalid\n"), std::string::npos);

    SimProcess sim({"--generate", "0"});
    for (const char* mode :
         {"baud=12345 parity=N data=8 stop=1", "baud=9600 parity=X", "baud=9600 flow=on", "9600"}) {
        EXPECT_FALSE(port.open(sim.port(), mode)) << mode;
        EXPECT_FALSE(port.isOpen()) << mode;
        EXPECT_EQ(port.openError().error, EINVAL) << mode;
    }
    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    EXPECT_EQ(port.openError().text(), "");
}

TEST(PortError, SaysWhyAndNamesTheGroupThatMayOpenThePort) {
    struct Case {
        int error;
        const char* group;
        const char* text;
    };
    const Case cases[] = {
        {0, "", ""},
        {ENOENT, "", "cannot open /dev/ttyUSB0: No such file or directory"},
        {EACCES, "dialout",
         "cannot open /dev/ttyUSB0: Permission denied; only members of the group dialout may use "
         "it: join it (sudo usermod -aG dialout $USER) and log in again"},
        {EACCES, "uucp",
         "cannot open /dev/ttyUSB0: Permission denied; only members of the group uucp may use it: "
         "join it (sudo usermod -aG uucp $USER) and log in again"},
        // No group to join: the system's words alone.
        {EACCES, "root", "cannot open /dev/ttyUSB0: Permission denied"},
        {EACCES, "", "cannot open /dev/ttyUSB0: Permission denied"},
        {EBUSY, "", "cannot open /dev/ttyUSB0: another program is using it"},
        {EWOULDBLOCK, "", "cannot open /dev/ttyUSB0: another program is using it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ((TPortError{"/dev/ttyUSB0", c.error, c.group}.text()), c.text) << c.error;
}

TEST_F(SerialTest, APortThisUserMayNotOpenNamesItsGroup) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
    writeFile(dir.file("ttyLocked"), "");
    ASSERT_EQ(chmod(dir.file("ttyLocked").c_str(), 0), 0);
    EXPECT_FALSE(port.open(dir.file("ttyLocked"), kMode9600));
    EXPECT_EQ(port.openError().error, EACCES);
    const group* owner = getgrgid(getegid());
    ASSERT_TRUE(owner);
    EXPECT_EQ(port.openError().group, owner->gr_name);
}

TEST_F(SerialTest, ReadsWhatArrivesAndEndsOnTheLineTimeOuts) {
    SimProcess sim({"--generate", "5"});
    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    EXPECT_EQ(port.path(), sim.port());

    // A read asking for more than comes ends after the gap behind the last byte.
    ASSERT_EQ(port.write("WH", 2), 2);
    char buffer[100] = {};
    EXPECT_EQ(port.read(buffer, sizeof buffer), 15);
    EXPECT_EQ(std::string(buffer), "Verdimet-10452");
    // Nothing comes: the read gives 0 after its overall time.
    EXPECT_EQ(port.read(buffer, 1), 0);

    // Purge discards what is waiting.
    ASSERT_EQ(port.write("VE", 2), 2);
    while (port.inQueue() < 8 && waitForByte(port, ko::kNoHandle, 5000) == ko::wrSignaled) {
    }
    EXPECT_EQ(port.inQueue(), 8);
    port.purge();
    EXPECT_EQ(port.inQueue(), 0);
}

TEST_F(SerialTest, OneProgramAtATime) {
    SimProcess sim({"--generate", "0"});
    TSerial other;
    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    EXPECT_FALSE(other.open(sim.port(), kMode9600));
    EXPECT_NE(log().find("TSerial::open(" + sim.port() + ") -> Error: "), std::string::npos);
    EXPECT_EQ(other.openError().text(),
              "cannot open " + sim.port() + ": another program is using it");
    port.close();
    EXPECT_FALSE(port.isOpen());
    ASSERT_TRUE(other.open(sim.port(), kMode9600));
    EXPECT_EQ(ask(other, "WH"), "Verdimet-10452");
}

TEST_F(SerialTest, ReopensTheSamePathAfterTheInstrumentRestarts) {
    SimProcess sim({"--generate", "0"});
    ASSERT_TRUE(port.open(sim.port(), kMode19200));
    ASSERT_EQ(port.write("RB", 2), 2);
    // The line goes down with the restart; reads fail until the port is opened anew.
    char byte;
    for (int i = 0; i < 50 && port.read(&byte, 1) == 0; ++i) {
    }
    EXPECT_EQ(port.read(&byte, 1), -1);
    EXPECT_EQ(port.lineError(), EIO);  // what tells a download that the line went away
    bool reopened = false;
    for (int i = 0; i < 100 && !reopened; ++i)
        if (!(reopened = port.reopen())) ko::waitForAny({}, 50);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(port.lineError(), 0);
    EXPECT_EQ(port.mode(), kMode19200);
    EXPECT_EQ(ask(port, "WH"), "Verdimet-Boot");
}

// A pseudo-terminal has no modem lines (Linux answers TIOCMGET and TIOCMBIC on either side
// with ENOTTY), so the simulator cannot show DTR and RTS. What it can show: the open goes on
// when the terminal has no lines to lower. The calls themselves are seen through the port's
// modem-control seam.
TEST_F(SerialTest, DtrAndRtsAreLoweredOnEveryOpenAndReopen) {
    SimProcess sim({"--generate", "0"});
    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    int lines = 0;
    if (ioctl(port.handle(), TIOCMGET, &lines) == 0)
        EXPECT_EQ(lines & (TIOCM_DTR | TIOCM_RTS), 0);  // a terminal that has the lines
    else
        EXPECT_TRUE(errno == ENOTTY || errno == EINVAL) << errno;
    EXPECT_EQ(ask(port, "WH"), "Verdimet-10452");
    EXPECT_EQ(log().find("not lowered"), std::string::npos);

    struct Call {
        int fd;
        unsigned long request;
        int bits;
    };
    std::vector<Call> calls;
    int failure = 0;
    port.setModemControl([&](int fd, unsigned long request, int bits) {
        calls.push_back({fd, request, bits});
        if (failure == 0) return 0;
        errno = failure;
        return -1;
    });
    ASSERT_TRUE(port.open(sim.port(), kMode19200));
    const int firstHandle = port.handle();
    ASSERT_TRUE(port.reopen());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].fd, firstHandle);
    EXPECT_EQ(calls[1].fd, port.handle());
    for (const Call& call : calls) {
        EXPECT_EQ(call.request, (unsigned long)TIOCMBIC);
        EXPECT_EQ(call.bits, TIOCM_DTR | TIOCM_RTS);
    }

    // A line that will not go low is logged; the port still serves.
    failure = EIO;
    ASSERT_TRUE(port.reopen());
    EXPECT_NE(log().find("TSerial::open(" + sim.port() +
                         ") -> DTR and RTS not lowered, error: " + std::to_string(EIO) + "\n"),
              std::string::npos);
    EXPECT_EQ(ask(port, "WH"), "Verdimet-10452");
}

TEST_F(SerialTest, PortLockNestsAndLogsEachCall) {
    port.lock();
    port.lock();
    port.unlock();
    port.unlock();
    EXPECT_NE(log().find("TSerial.lock\nTSerial.lock\nTSerial.ulock\nTSerial.ulock\n"),
              std::string::npos);
}

// The port never closes (or opens anew) under another thread's exchange: open and close wait
// for the port lock. A thread being stopped need not wait for it.
TEST_F(SerialTest, OpenAndCloseWaitForTheExchangeThatHoldsThePort) {
    SimProcess sim({"--generate", "0"});
    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    std::atomic<bool> closed{false};
    std::thread closing;
    {
        TPortLock exchange(port);
        closing = std::thread([&] {
            port.close();
            closed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(closed);
        EXPECT_EQ(ask(port, "WH"), "Verdimet-10452");  // the exchange goes on
    }
    closing.join();
    EXPECT_FALSE(port.isOpen());

    ASSERT_TRUE(port.open(sim.port(), kMode9600));
    ko::TEvent stop;
    std::thread waiting;
    bool held = true;
    {
        TPortLock exchange(port);
        waiting = std::thread([&] {
            TPortLock lock(port, stop.handle());
            held = lock.held();
        });
        stop.set();
        waiting.join();  // while the lock is still held: the stop ended the wait
    }
    EXPECT_FALSE(held);
    TPortLock free(port, stop.handle());
    EXPECT_TRUE(free.held());
}

TEST_F(SerialTest, StatusRepliesAndTheirWaits) {
    struct Case {
        std::vector<std::string> options;
        const char* command;
        TStatus status;
        const char* logged;
    };
    const Case cases[] = {
        {{"--generate", "3"}, "ME", stOk, "OK: OK\n"},
        {{"--generate", "0"}, "PE", stError, "OK: ER\n"},  // not in the boot loader
        {{"--generate", "0", "--fault", "silent"}, "ME", stNone, "OK: \n"},
    };
    for (const auto& c : cases) {
        SimProcess sim(c.options);
        ASSERT_TRUE(port.open(sim.port(), kMode9600));
        ASSERT_EQ(port.write(c.command, 2), 2);
        EXPECT_EQ(readStatus(port, ko::kNoHandle), c.status) << c.command;
        EXPECT_NE(log().find(c.logged), std::string::npos) << c.logged;
        port.close();
    }
}

TEST_F(SerialTest, TextWaitsEndOnTheStopEventAndTextsAreBounded) {
    SimProcess silent({"--generate", "0", "--fault", "silent"});
    ASSERT_TRUE(port.open(silent.port(), kMode9600));
    ko::TEvent stop;
    stop.set();
    setReplyTimeOut(1000);  // 10000 tests: 100 s without the stop event
    ASSERT_EQ(port.write("WH", 2), 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(readText(port, stop.handle()), "");
    EXPECT_EQ(readStatus(port, stop.handle()), stNone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // A stream of characters without an end is cut, not gathered for ever.
    TempDir images;
    writeFile(images.file("letters.img"), std::string(4096, 'A'));
    SimProcess chatty({"--image", images.file("letters.img")});
    ASSERT_TRUE(port.open(chatty.port(), kMode9600));
    const std::string command("MR0:4096", 9);
    EXPECT_EQ(ask(port, command), std::string(kMaxReplyText, 'A'));
}
