/*
 * Checks that the in-memory settings store gives back the caller's default for a value that is
 * absent or cannot be read as the asked type. It also checks that typed writes read back, and that
 * values under the two keys stay apart.
 */
#include "foundation/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsTest, TypedReadsFallBackForMissingOrForeignValues) {
    ko::TMemorySettings store;
    const std::string key = ko::kSettingsKey;
    EXPECT_EQ(store.readString(key, "Config", "Port", "/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(store.readInteger(key, "Config", "TimeOut", 1), 1);
    EXPECT_FALSE(store.readBool(key, "Data", "Inverted", false));

    store.writeString(key, "Config", "Port", "/dev/ttyACM0");
    store.writeInteger(key, "Config", "TimeOut", 3);
    store.writeBool(ko::kGeneralSettingsKey, "Data", "Inverted", true);
    EXPECT_EQ(store.readString(key, "Config", "Port", ""), "/dev/ttyACM0");
    EXPECT_EQ(store.readInteger(key, "Config", "TimeOut", 1), 3);
    EXPECT_TRUE(store.readBool(ko::kGeneralSettingsKey, "Data", "Inverted", false));
    // the same section and name under the other key is another value
    EXPECT_FALSE(store.readBool(key, "Data", "Inverted", false));

    // An empty text, trailing letters, a number beyond int range and a lone letter all fail to
    // parse, so each read gives the default 1.
    for (const char* junk : {"", "3s", "99999999999", "x"}) {
        store.writeString(key, "Config", "TimeOut", junk);
        EXPECT_EQ(store.readInteger(key, "Config", "TimeOut", 1), 1) << junk;
    }
    // This text is neither yes nor no, and with a default of true the read is expected to return
    // true.
    store.writeString(ko::kGeneralSettingsKey, "Data", "Inverted", "maybe");
    EXPECT_TRUE(store.readBool(ko::kGeneralSettingsKey, "Data", "Inverted", true));
}

}  // namespace
