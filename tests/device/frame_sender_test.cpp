// The on-line windows' sender against the simulated instrument: frames go out from its own
// worker whoever holds the port, in order, and a control changed many times while its frame
// waited sends only its last setting.
#include "device/frame_sender.h"

#include <gtest/gtest.h>

#include "device/instrument_fixture.h"
#include "device/online_frames.h"

using namespace verdimet;
using namespace testing_support;

namespace {

using Commands = std::vector<std::string>;

class FrameSenderTest : public InstrumentTest {
  protected:
    // Waits until the sender has nothing left to send.
    bool drained(const TFrameSender& sender) {
        return pumpUntil([&] { return sender.pending() == 0; }, 10000);
    }
};

}  // namespace

TEST_F(FrameSenderTest, ChangesOfOneControlWhileItsFrameWaitsSendOnlyTheLast) {
    connect({"--generate", "1"});
    commands();
    TFrameSender sender(&port);
    {
        // The poll holds the port, waiting for an instrument that has fallen silent.
        TPortLock poll(port);
        sender.post("DSSN", setControlFrame("SN", 0));
        for (int value = 0; value <= 100; ++value)  // a slider dragged over its range
            sender.post("DSAL", setControlFrame("AL", value));
        sender.post("", startProtocolFrame(1));
        sender.post("", startProtocolFrame(1));  // each start is a command of its own
        sender.post("DSSN", setControlFrame("SN", 1));
        EXPECT_GE(sender.pending(), 4);  // every post came back at once
    }
    ASSERT_TRUE(drained(sender));
    // The first switch frame was on its way when the second came, or was replaced by it.
    const Commands sent = commands();
    const Commands expected =
        !sent.empty() && sent.front() == "DSSN0"
            ? Commands{"DSSN0", "DSAL100", "RP\\x01", "RP\\x01", "DSSN1"}
            : Commands{"DSSN1", "DSAL100", "RP\\x01", "RP\\x01"};
    EXPECT_EQ(sent, expected);
}

TEST_F(FrameSenderTest, ClosingDropsWhatWaitsAndDoesNotWaitForThePort) {
    connect({"--generate", "1"});
    commands();
    {
        TPortLock poll(port);
        TFrameSender sender(&port);
        sender.post("DSSN", setControlFrame("SN", 0));
        sender.post("DSAL", setControlFrame("AL", 7));
        // Gone while the port is still held: no wait for it.
    }
    EXPECT_EQ(commands(), Commands{});
    EXPECT_NE(log().find("not sent: "), std::string::npos);

    // A closed port sends nothing and says so.
    port.close();
    TFrameSender sender(&port);
    sender.post("DSSN", setControlFrame("SN", 1));
    ASSERT_TRUE(drained(sender));
    EXPECT_NE(log().find("DSSN1\\x00 not sent: the port is not open"), std::string::npos);
}
