/*
 * Reads, stores and copies the user's options: read and write tie each option to a group and key
 * of the settings store, with its default. The time-out sits under the separate settings key and
 * is always forced into 1 to 20. settingsInForce holds the process-wide copy.
 */
#include "data/general_settings.h"

#include <algorithm>

namespace verdimet {

// Written out because the atomic time-out cannot be copied by default; the copy constructor calls
// this.
TGeneralSettings& TGeneralSettings::operator=(const TGeneralSettings& other) {
    memoryErase = other.memoryErase;
    onlyNew = other.onlyNew;
    speedUp = other.speedUp;
    inverted = other.inverted;
    addToOpened = other.addToOpened;
    singleGraph = other.singleGraph;
    gpsVisible = other.gpsVisible;
    addToLogbook = other.addToLogbook;
    timeOut_.store(other.timeOut());
    return *this;
}

namespace {
const std::string kGeneral = ko::kGeneralSettingsKey;
const std::string kConfig = ko::kSettingsKey;
}  // namespace

void TGeneralSettings::read(const ko::TSettingsStore& store) {
    memoryErase = store.readBool(kGeneral, "AfterDownload", "MemoryErase", false);
    onlyNew = store.readBool(kGeneral, "AfterDownload", "OnlyNew", false);
    speedUp = store.readBool(kGeneral, "CommSpeed", "SpeedUp", false);
    inverted = store.readBool(kGeneral, "Data", "Inverted", false);
    addToOpened = store.readBool(kGeneral, "Data", "AddToOpened", true);
    singleGraph = store.readBool(kGeneral, "Graph", "Single", false);
    gpsVisible = store.readBool(kGeneral, "GPS", "Visible", false);
    addToLogbook = store.readBool(kGeneral, "Logbook", "AddDownloads", true);
    // A stored value out of range is forced in by setTimeOut, so a stored 0 gives 1.
    setTimeOut(store.readInteger(kConfig, "Config", "TimeOut", 1));
}

void TGeneralSettings::write(ko::TSettingsStore& store) const {
    store.writeBool(kGeneral, "AfterDownload", "MemoryErase", memoryErase);
    store.writeBool(kGeneral, "AfterDownload", "OnlyNew", onlyNew);
    store.writeBool(kGeneral, "CommSpeed", "SpeedUp", speedUp);
    store.writeBool(kGeneral, "Data", "Inverted", inverted);
    store.writeBool(kGeneral, "Data", "AddToOpened", addToOpened);
    store.writeBool(kGeneral, "Graph", "Single", singleGraph);
    store.writeBool(kGeneral, "GPS", "Visible", gpsVisible);
    store.writeBool(kGeneral, "Logbook", "AddDownloads", addToLogbook);
    store.writeInteger(kConfig, "Config", "TimeOut", timeOut());
}

void TGeneralSettings::setTimeOut(int seconds) {
    // For example, 30 becomes 20 and 0 or a negative value becomes 1.
    timeOut_ = std::clamp(seconds, kMinTimeOut, kMaxTimeOut);
}

TGeneralSettings& settingsInForce() {
    // A function-local static, made with the defaults on the first call.
    static TGeneralSettings settings;
    return settings;
}

}  // namespace verdimet
