// On-line control against the simulated instrument on a real pseudo-terminal: the lists read
// whole or cut short, and each command as the instrument receives it.
#include <gtest/gtest.h>

#include "device/instrument_fixture.h"
#include "device/serial_stream.h"

using namespace verdimet;
using namespace testing_support;

namespace {

using Commands = std::vector<std::string>;

// The codes of the items of a control list, "clock" for the clock.
std::vector<std::string> codes(const std::vector<TControlItem>& items) {
    // The clock has no code of its own, so it stands in the list as "clock".
    std::vector<std::string> result;
    for (const auto& item : items)
        result.push_back(std::visit(
            [](const auto& i) -> std::string {
                if constexpr (std::is_same_v<std::decay_t<decltype(i)>, SClock>)
                    return "clock";
                else
                    return i.code;
            },
            item));
    return result;
}

// Gives the first item of the given alternative with that code. It throws rather than returning a
// reference to nothing, so a missing item fails the test.
template <class Item>
const Item& find(const std::vector<TControlItem>& items, const std::string& code) {
    for (const auto& item : items)
        if (const Item* i = std::get_if<Item>(&item); i && i->code == code) return *i;
    throw std::runtime_error("no item " + code);
}

// The simulator's controls in the order it sends them. The clock is sixth, which is why index 5 is
// read as the clock below.
const std::vector<std::string> kSimCodes = {"SN", "BL", "AL", "GN", "PL", "clock", "MM", "LS"};

class SerialStreamTest : public InstrumentTest {};

}  // namespace

TEST_F(SerialStreamTest, ReadsBothListsAndEachCommandReachesTheInstrumentAsOneFrame) {
    connect({"--generate", "1"});
    TSerialStream stream(&port);
    const TOnlineLists lists = stream.readLists();
    EXPECT_EQ(lists.controls.end, TListEnd::complete);
    EXPECT_EQ(codes(lists.controls.items), kSimCodes);
    const SValue& light = find<SValue>(lists.controls.items, "AL");
    EXPECT_EQ(light.caption, "Actinic light");
    EXPECT_EQ(light.unit, "%");
    EXPECT_EQ(light.value, 40);
    EXPECT_EQ(light.maximum, 100);
    EXPECT_TRUE(clockItemValid(std::get<SClock>(lists.controls.items[5])));
    EXPECT_EQ(lists.protocols.end, TListEnd::complete);
    ASSERT_GE(lists.protocols.items.size(), 3u);
    EXPECT_EQ(lists.protocols.items[0].id, 1);
    // readLists sends DI for the controls and then GP for the protocols, and the instrument sees
    // nothing else.
    EXPECT_EQ(commands(), (Commands{"DI", "GP"}));
    const std::string log = this->log();
    EXPECT_NE(log.find("UpdateControls....\nTSerial.lock\nDI\n"), std::string::npos);
    EXPECT_NE(log.find("DI: 8 items\n"), std::string::npos);
    EXPECT_NE(log.find("UpdateControl...Finish\n"), std::string::npos);

    EXPECT_TRUE(stream.setControl("SN", 0));
    EXPECT_TRUE(stream.setControl("AL", 75));
    EXPECT_TRUE(stream.setControl("LS", 11));  // the twelfth label: two digits
    // The clock goes out as DSTM240507090300: a two-digit year, then month, day, hour, minute and
    // second, two digits each. The read-back year is 24 for the same reason.
    EXPECT_TRUE(stream.setClock({2024, 5, 7, 9, 3, 0}));
    EXPECT_TRUE(stream.startProtocol(lists.protocols.items[0].id));
    // Protocol id 1 goes out as RP and the byte 1, which the command list shows escaped.
    EXPECT_EQ(commands(), (Commands{"DSSN0", "DSAL75", "DSLS11", "DSTM240507090300", "RP\\x01"}));
    // Every command above must have let go of the port lock.
    EXPECT_TRUE(portUnlocked());

    // The instrument took the settings.
    const TControlList again = stream.readControls();
    EXPECT_EQ(find<SSwitch>(again.items, "SN").state, 0);
    EXPECT_EQ(find<SValue>(again.items, "AL").value, 75);
    EXPECT_EQ(find<SChoice>(again.items, "LS").selected, 11);
    EXPECT_EQ(std::get<SClock>(again.items[5]).year, 24);
}

TEST_F(SerialStreamTest, AListCutShortKeepsTheItemsSoFarAndSaysSoInTheLog) {
    struct Case {
        std::vector<std::string> fault;
        size_t controls;
        TListEnd controlsEnd;
        size_t protocols;  // 0: all of them
        TListEnd protocolsEnd;
        const char* logged;
    };
    // Each fault ends one list after a number of items. The first two cases stop at 3 and 7
    // control items and the third stops at 2 protocols. Silent gives no answer at all, so both
    // lists end stopped and no controls are kept.
    for (const Case& c : {
             Case{{"--fault", "di:3"},
                  3,
                  TListEnd::stopped,
                  0,
                  TListEnd::complete,
                  "Error in DI\nDI -> the instrument stopped sending after 3 items\n"},
             Case{{"--fault", "di:7"},
                  7,
                  TListEnd::stopped,
                  0,
                  TListEnd::complete,
                  "DI -> the instrument stopped sending after 7 items\n"},
             Case{{"--fault", "gp:2"},
                  8,
                  TListEnd::complete,
                  2,
                  TListEnd::stopped,
                  "Error in GP\nGP -> the instrument stopped sending after 2 items\n"},
             Case{{"--fault", "silent"},
                  0,
                  TListEnd::stopped,
                  0,
                  TListEnd::stopped,
                  "DI -> the instrument did not answer\n"},
         }) {
        SCOPED_TRACE(c.fault[1]);
        // The log is detached and opened again before each case connects.
        ko::logDetach();
        ASSERT_TRUE(ko::logOpen("logfile.log"));
        connect(c.fault);
        TSerialStream stream(&port);
        const TOnlineLists lists = stream.readLists();
        EXPECT_EQ(lists.controls.items.size(), c.controls);
        EXPECT_EQ(lists.controls.end, c.controlsEnd);
        // A protocols count of 0 means the whole list, checked only as at least three when it
        // ended complete. In the silent case only its end is compared.
        if (c.protocols > 0) {
            EXPECT_EQ(lists.protocols.items.size(), c.protocols);
        } else if (c.protocolsEnd == TListEnd::complete) {
            EXPECT_GE(lists.protocols.items.size(), 3u);
        }
        EXPECT_EQ(lists.protocols.end, c.protocolsEnd);
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        EXPECT_TRUE(portUnlocked());
    }
}

TEST_F(SerialStreamTest, OnlyTheOjipDialogsStartKeepsWhatTheInstrumentSent) {
    connect({"--generate", "1"});
    TSerialStream stream(&port);
    // Fourteen characters and the terminating zero byte, as the instrument sends its identity.
    const std::string ident("Verdimet-10452", 15);  // with its zero byte
    // An identity reply waits in the receive queue when the start is sent.
    auto identityWaiting = [&] {
        EXPECT_EQ(port.write("WH", 2), 2);
        // It waits until the whole identity reply has arrived, so the queue holds exactly its 15
        // bytes.
        return pumpUntil([&] { return port.inQueue() >= int(ident.size()); });
    };
    // A start the instrument ignores (no protocol 200) keeps it idle for the second round.
    ASSERT_TRUE(identityWaiting());
    // The plain start leaves nothing in the receive queue: the waiting reply is gone. Id 200 goes
    // out as the single byte 0xC8.
    EXPECT_TRUE(stream.startProtocol(200));
    EXPECT_EQ(port.inQueue(), 0);

    ASSERT_TRUE(identityWaiting());
    // The OJIP start sends its id as the digit text "RP0" and leaves the waiting identity bytes in
    // the queue.
    EXPECT_TRUE(stream.startOjipProtocol(0));
    EXPECT_EQ(port.inQueue(), int(ident.size()));
    port.purge();  // the reply is not for the commands' own "WH" behind them
    EXPECT_EQ(commands(), (Commands{"WH", "RP\\xC8", "WH", "RP0"}));
}

// The port was never opened: reads give noPort for both lists and nothing is written.
TEST_F(SerialStreamTest, AClosedPortReadsNothingAndSendsNothing) {
    TSerialStream stream(&port);
    const TOnlineLists lists = stream.readLists();
    EXPECT_EQ(lists.controls.end, TListEnd::noPort);
    EXPECT_EQ(lists.protocols.end, TListEnd::noPort);
    EXPECT_FALSE(stream.setControl("SN", 1));
    EXPECT_FALSE(stream.startOjipProtocol(1));
    // The log shows the refused frame with its trailing zero byte.
    EXPECT_NE(log().find("DSSN1\\x00 not sent: the port is not open\n"), std::string::npos);
    EXPECT_NE(log().find("RP1\\x00 not sent: the port is not open\n"), std::string::npos);
    EXPECT_EQ(listEndText(TListEnd::noPort, 0), "the port is not open");
}
