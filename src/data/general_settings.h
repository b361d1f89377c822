// The user's options in force: read from the settings store once, then edited by the Settings
// dialog and asked by downloads, the decoder, the views and the command channel.
#pragma once

#include <atomic>

#include "foundation/settings.h"

namespace verdimet {

class TGeneralSettings {
  public:
    static constexpr int kMinTimeOut = 1;
    static constexpr int kMaxTimeOut = 20;

    TGeneralSettings() = default;
    // A copy for a worker that walks a record with the options of the moment it was asked.
    TGeneralSettings(const TGeneralSettings& other) { *this = other; }
    TGeneralSettings& operator=(const TGeneralSettings& other);

    // Reads every option with its default.
    void read(const ko::TSettingsStore& store);
    // Stores every option (the dialog's "Ok").
    void write(ko::TSettingsStore& store) const;

    bool isMemoryErase() const { return memoryErase; }
    // "Only new measurements": a download keeps only what an earlier one did not bring.
    bool isOnlyNew() const { return onlyNew; }
    bool isSpeedUp() const { return speedUp; }
    bool isInverted() const { return inverted; }
    bool isAddToOpened() const { return addToOpened; }
    bool isSingleGraph() const { return singleGraph; }
    bool isGpsVisible() const { return gpsVisible; }
    // Every download is added to the logbook once it is kept.
    bool isAddToLogbook() const { return addToLogbook; }
    // The command channel's reply time-out in seconds, 1 to 20.
    int timeOut() const { return timeOut_.load(); }
    // Forces the value into 1 to 20; the worker threads read it.
    void setTimeOut(int seconds);

    bool memoryErase = false;
    bool onlyNew = false;  // stored as "AfterDownload", "OnlyNew"
    bool speedUp = false;
    bool inverted = false;
    bool addToOpened = true;
    bool singleGraph = false;
    bool gpsVisible = false;
    bool addToLogbook = true;  // stored as "Logbook", "AddDownloads"

  private:
    std::atomic<int> timeOut_{1};
};

// The process-wide options in force; until start-up reads the user's store, the defaults.
TGeneralSettings& settingsInForce();

}  // namespace verdimet
