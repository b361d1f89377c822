// The settings store used as the program uses it: the port search writing "Port" and "Mode" on
// its worker while the UI thread reads and writes other values. Run under ThreadSanitizer, a
// store without a lock fails here.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/settings.h"

namespace {

TEST(SettingsThreadsTest, WritersAndReadersOnSeveralThreadsSeeWholeValues) {
    ko::installSettingsStore(nullptr);
    ko::TSettingsStore& store = ko::settingsStore();
    const std::string key = ko::kSettingsKey;
    constexpr int kRounds = 2000;

    // Workers write ports and modes in turn, as repeated searches do.
    std::vector<std::thread> searches;
    for (int worker = 0; worker < 2; ++worker)
        searches.emplace_back([&store, &key, worker] {
            for (int i = 0; i < kRounds; ++i) {
                store.writeString(key, "Config", "Port", "/dev/ttyUSB" + std::to_string(worker));
                store.writeString(key, "Config", "Mode", "baud=9600 parity=N data=8 stop=1");
                store.writeInteger(key, "Worker" + std::to_string(worker), "Round", i);
            }
        });
    // Meanwhile this thread plays the UI: it reads what they write and stores options of its own.
    for (int i = 0; i < kRounds; ++i) {
        const std::string port = store.readString(key, "Config", "Port", "/dev/ttyUSB0");
        EXPECT_TRUE(port == "/dev/ttyUSB0" || port == "/dev/ttyUSB1") << port;
        store.writeBool(ko::kGeneralSettingsKey, "Data", "Inverted", i % 2 == 0);
        store.writeInteger(key, "Config", "TimeOut", 1 + i % 20);
    }
    for (std::thread& search : searches)
        search.join();

    EXPECT_EQ(store.readString(key, "Config", "Mode", ""), "baud=9600 parity=N data=8 stop=1");
    EXPECT_EQ(store.readInteger(key, "Worker0", "Round", -1), kRounds - 1);
    EXPECT_EQ(store.readInteger(key, "Worker1", "Round", -1), kRounds - 1);
    EXPECT_EQ(store.readInteger(key, "Config", "TimeOut", 0), 1 + (kRounds - 1) % 20);
    ko::installSettingsStore(nullptr);
}

}  // namespace
