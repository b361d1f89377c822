// Finding and polling the instrument: the command channel against simulated instruments on
// real pseudo-terminals, with the test's thread as the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "device/link_fixture.h"
#include "device/replies.h"
#include "device/serial_device.h"

using namespace verdimet;
using namespace testing_support;

namespace {

class ChannelTest : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        port.timing() = fastTiming();
        channel = std::make_unique<TSerialDevice>();
        channel->setSerial(&port);
        channel->setPortLister([this] { return ports; });
        channel->onState = [this](int32_t state) { states.push_back(state); };
    }
    void TearDown() override {
        channel.reset();
        port.close();
        LinkTest::TearDown();
    }

    void setPortSetting(const std::string& path) {
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", path);
    }
    std::string setting(const char* name) {
        return ko::settingsStore().readString(ko::kSettingsKey, "Config", name, "<none>");
    }
    int count(int32_t state) const { return int(std::count(states.begin(), states.end(), state)); }
    // Waits for the search to end, connected or not. A poll report of an instrument found before
    // may still be on its way when a new search starts: only an end after the first attempt of
    // the search counts.
    bool searchEnds() {
        return pumpUntil([this] {
            auto began = std::find(states.begin(), states.end(), dsSearching);
            return std::any_of(began, states.end(),
                               [](int32_t s) { return s == dsConnected || s == dsIdle; });
        });
    }

    TSerial port;
    std::unique_ptr<TSerialDevice> channel;
    std::vector<std::string> ports;  // what the port listing gives
    std::vector<int32_t> states;
};

}  // namespace

TEST_F(ChannelTest, IdentifiesTheInstrumentAtEitherLineRateAndRemembersThePort) {
    for (const char* baud : {"9600", "19200"}) {
        SCOPED_TRACE(baud);
        states.clear();
        SimProcess sim({"--generate", "2", "--baud", baud});
        setPortSetting(sim.port());
        std::vector<std::string> made;  // what the kind's factory was given
        channel->setDeviceFactory(
            [&](TSerial* p, const std::string& ident, const std::string& version) {
                made = {ident, version};
                return new TVmDevice(p, ident);
            });
        channel->startSearch();
        ASSERT_TRUE(searchEnds());
        ASSERT_EQ(count(dsConnected), 1);
        // 9600 is tried first; an instrument at 19200 answers the second attempt.
        EXPECT_EQ(count(dsSearching), std::string(baud) == "9600" ? 1 : 2);
        const TConnection connection = channel->snapshot();
        EXPECT_EQ(connection.baud, std::stoi(baud));
        EXPECT_EQ(connection.port, sim.port());
        EXPECT_EQ(connection.ident, "Verdimet-10452");
        EXPECT_EQ(connection.version, "1.4.1.4");
        EXPECT_EQ(made, (std::vector<std::string>{"Verdimet-10452", "1.4.1.4"}));
        EXPECT_EQ(channel->device()->ident(), "Verdimet-10452");
        EXPECT_EQ(channel->device()->version(), "1.4.1.4");
        EXPECT_TRUE(channel->found());
        EXPECT_EQ(setting("Port"), sim.port());
        EXPECT_EQ(setting("Mode"), connection.mode);
        channel->disconnect();
    }
    const std::string text = log();
    EXPECT_NE(text.find("WH\n"), std::string::npos);
    EXPECT_NE(text.find("WH: Verdimet-10452\n"), std::string::npos);
    EXPECT_NE(text.find("TSerial.lock\nVER\n"), std::string::npos);
    EXPECT_NE(text.find("VE: 1.4.1.4\n"), std::string::npos);
    EXPECT_NE(text.find("id:Verdimet\n"), std::string::npos);
}

TEST_F(ChannelTest, TriesTheSavedPortTwiceInBothModesThenTheListedPorts) {
    SimProcess silent({"--generate", "0", "--fault", "silent"});
    SimProcess instrument({"--generate", "0"});
    setPortSetting(silent.port());
    ports = {"/nonexistent/ttyUSB7", instrument.port()};
    channel->startSearch();
    ASSERT_TRUE(searchEnds());
    EXPECT_EQ(count(dsConnected), 1);
    EXPECT_EQ(channel->snapshot().port, instrument.port());
    // Four attempts on the silent port, two on the missing one, the first on the instrument.
    EXPECT_EQ(count(dsSearching), 7);
    EXPECT_EQ(occurrences(log(), "port: " + silent.port() + "\n"), 4);
    EXPECT_EQ(occurrences(log(), "TSerial::open(/nonexistent/ttyUSB7) -> Error: "), 2);
    // Each port that could not be opened is listed once with why, for the status bar.
    const std::vector<TPortError> failures = channel->openFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].text(), "cannot open /nonexistent/ttyUSB7: No such file or directory");
    // Each port tried is named once, in order, for a search that ends with nothing.
    EXPECT_EQ(channel->triedPorts(),
              (std::vector<std::string>{silent.port(), "/nonexistent/ttyUSB7", instrument.port()}));

    // A new search starts its lists afresh.
    ports = {instrument.port()};
    setPortSetting(instrument.port());
    states.clear();
    channel->startSearch();
    ASSERT_TRUE(searchEnds());
    EXPECT_TRUE(channel->openFailures().empty());
    EXPECT_EQ(channel->triedPorts(), std::vector<std::string>{instrument.port()});
}

// The demo instrument's port comes first and is forgotten with the program: the "Port" setting
// keeps naming the user's own instrument.
TEST_F(ChannelTest, TheTrialPortIsTriedFirstAndNeverStored) {
    SimProcess trial({"--generate", "0"});
    SimProcess other({"--generate", "0"});
    setPortSetting(other.port());
    ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Mode", "earlier mode");
    channel->setTrialPort(trial.port());
    EXPECT_EQ(channel->candidatePorts(),
              (std::vector<std::string>{trial.port(), other.port(), other.port()}));
    channel->startSearch();
    ASSERT_TRUE(searchEnds());
    ASSERT_EQ(count(dsConnected), 1);
    EXPECT_EQ(count(dsSearching), 1);
    EXPECT_EQ(channel->snapshot().port, trial.port());
    EXPECT_EQ(setting("Port"), other.port());
    EXPECT_EQ(setting("Mode"), "earlier mode");
}

TEST_F(ChannelTest, OnlyKindsOfTheTableAreAccepted) {
    struct Case {
        const char* ident;
        bool accepted;
    };
    // A kind followed by " - " has a blank on its end and names no kind of the table.
    for (const Case& c : {Case{"Verdimet - 10452", false}, Case{"Acme-10452", false},
                          Case{"verdimet-10452", false}, Case{"ZR512-7", true}}) {
        SCOPED_TRACE(c.ident);
        states.clear();
        SimProcess sim({"--generate", "0", "--ident", c.ident});
        setPortSetting(sim.port());
        channel->startSearch();
        ASSERT_TRUE(searchEnds());
        EXPECT_EQ(count(dsConnected), c.accepted ? 1 : 0);
        EXPECT_EQ(channel->found(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(count(dsSearching), 4);
        }
        channel->disconnect();
    }
}

TEST_F(ChannelTest, AnEmptyVersionIsAccepted) {
    SimProcess sim({"--generate", "0", "--version", ""});
    setPortSetting(sim.port());
    channel->startSearch();
    ASSERT_TRUE(searchEnds());
    EXPECT_EQ(count(dsConnected), 1);
    EXPECT_EQ(channel->snapshot().version, "");
    EXPECT_EQ(channel->device()->version(), "");
}

TEST_F(ChannelTest, PollNoticesWhenTheInstrumentIsBusyMeasuring) {
    SimProcess sim({"--generate", "0"});
    setPortSetting(sim.port());
    channel->startSearch();
    ASSERT_TRUE(pumpUntil([this] { return count(dsIdle) > 0; }));  // a first normal answer
    // Start a protocol on the instrument, as the online window does.
    port.lock();
    port.purge();
    port.write("RP\x05", 4);
    port.unlock();
    ASSERT_TRUE(pumpUntil([this] { return count(dsBusy) > 0; }));
    EXPECT_TRUE(channel->device()->isBusy());
    // Busy is reported once; when the run is over the answers are normal again.
    const int idleBefore = count(dsIdle);
    ASSERT_TRUE(pumpUntil([&] { return count(dsIdle) > idleBefore; }));
    EXPECT_EQ(count(dsBusy), 1);
    EXPECT_FALSE(channel->device()->isBusy());
    EXPECT_EQ(count(dsDisconnected), 1);  // only the one of the search's start
}

TEST_F(ChannelTest, PollDropsAnInstrumentThatStopsAnswering) {
    struct Case {
        bool answeredOnce;
        int missesAllowed;
    };
    for (const Case& c : {Case{true, 5}, Case{false, 10}}) {
        SCOPED_TRACE(c.missesAllowed);
        states.clear();
        auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--generate", "0"});
        setPortSetting(sim->port());
        // Without an answer the instrument goes away the moment it is connected.
        channel->onState = [&](int32_t state) {
            states.push_back(state);
            if (state == (c.answeredOnce ? dsIdle : dsConnected) && sim) sim.reset();
        };
        channel->startSearch();
        ASSERT_TRUE(pumpUntil([this] { return count(dsDisconnected) > 1; }));
        EXPECT_FALSE(sim);
        // The poll thread ended with the disconnection: no further state arrives.
        const std::string text = log();
        const size_t lastAnswer = text.rfind("WH: Verdimet-10452\n");
        EXPECT_EQ(occurrences(text.substr(lastAnswer), "WH: \n"), c.missesAllowed);
        channel->disconnect();
    }
}

TEST_F(ChannelTest, StartSearchDuringASearchEndsTheOldOne) {
    SimProcess silent({"--generate", "0", "--fault", "silent"});
    SimProcess instrument({"--generate", "0"});
    setPortSetting(silent.port());
    ports = {silent.port(), silent.port(), instrument.port()};
    channel->startSearch();
    ASSERT_TRUE(pumpUntil([this] { return count(dsSearching) >= 2; }));
    channel->startSearch();
    ASSERT_TRUE(searchEnds());
    EXPECT_EQ(count(dsConnected), 1);
    EXPECT_EQ(channel->snapshot().port, instrument.port());
    // The first search stopped early: not all its 10 attempts ran before the second one's.
    EXPECT_LT(count(dsSearching), 10 + 9);
}

TEST_F(ChannelTest, ReplyTimeOutComesFromTheSettingsAndIsAtLeastOneSecond) {
    struct Case {
        const char* stored;  // nullptr: never written
        int inForce;
    };
    for (const Case& c : {Case{nullptr, 1}, Case{"0", 1}, Case{"-4", 1}, Case{"3", 3}}) {
        ko::installSettingsStore(nullptr);
        if (c.stored)
            ko::settingsStore().writeString(ko::kSettingsKey, "Config", "TimeOut", c.stored);
        TSerialDevice fresh;
        EXPECT_EQ(replyTimeOut(), c.inForce);
        EXPECT_EQ(setting("TimeOut"), std::to_string(c.inForce));  // written back
    }
}

TEST(SearchFailureTextTest, NamesThePortsTriedAndWhyEachUnopenedOneFailed) {
    TPortError missing{"/dev/ttyUSB1", ENOENT, ""};
    TPortError locked{"/dev/ttyS0", EACCES, "dialout"};
    TPortError opened{"/dev/ttyACM0", 0, ""};
    const struct {
        std::vector<std::string> tried;
        std::vector<TPortError> failures;
        std::string text;
    } cases[] = {
        {{}, {}, "No instrument answered: there is no serial port to try."},
        {{"/dev/ttyUSB0"}, {}, "No instrument answered on /dev/ttyUSB0."},
        {{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"},
         {missing, locked, opened},
         "No instrument answered on /dev/ttyUSB0, /dev/ttyUSB1, /dev/ttyS0, /dev/ttyACM0.\n"
         "cannot open /dev/ttyUSB1: No such file or directory\n"
         "cannot open /dev/ttyS0: Permission denied; only members of the group dialout may use "
         "it: join it (sudo usermod -aG dialout $USER) and log in again"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchFailureText(c.tried, c.failures), c.text);
}
