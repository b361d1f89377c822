// The device manager: the one owner of the serial port and the command channel. It turns the
// channel's connection events and the long instrument operations into one application state,
// and runs the instrument commands (download, erase, firmware update) as the desktop program
// and the command line both need them, without any window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/general_settings.h"
#include "device/serial.h"
#include "device/serial_device.h"
#include "device/vmdevice.h"

namespace verdimet {

// The application's state, as the main window shows it.
enum TAppState : int32_t {
    asSearching = 1,    // the channel is looking for the instrument
    asReady = 2,        // no operation runs, with or without an instrument
    asDownloading = 3,  // the instrument's memory is being downloaded
    asProgramming = 4,  // new firmware is being written into the instrument
    asOnlinePause = 5,  // the OJIP dialog waits after a command
    asBusy = 6,         // the instrument reports that it is measuring
};

// Takes a downloaded record into the user's hands: a document, a saved file. Raises when it
// cannot; the instrument's memory is then left as it is.
using TKeepRecord = std::function<void(TVmData& record)>;

struct TDownloadResult {
    ko::TRef<TVmData> record;  // null when nothing was downloaded
    bool eraseTried = false;   // "Memory Erase" was on and the instrument could erase
    bool erased = false;       // ...and confirmed it
};

class TDevice {
  public:
    // Makes the port and the channel; known instruments become TVerdimet objects. No search
    // starts. The settings give "Memory Erase" when a download ends.
    explicit TDevice(const TGeneralSettings& settings = settingsInForce());
    ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    // Called after every state change, on the UI thread.
    std::function<void(int32_t state)> onStateChange;

    int32_t getState() const { return state_; }
    void setState(int32_t state);

    // Before and after every operation that talks to the instrument from the UI thread.
    void pausePolling();
    void resumePolling();
    // Forgets the instrument and searches anew: Searching at once, without a notification;
    // the search's first attempt notifies.
    void restartSearch();
    // True from restartSearch until the search has found an instrument or given up.
    bool searchRunning() const { return searchRunning_; }
    // Drops the instrument (a disconnection follows).
    void forgetInstrument();

    // The current instrument object: a generic one while none is connected. Valid until the
    // next connection event.
    TVmDevice* instrument() const { return channel_.device(); }
    std::string portName() const { return channel_.currentPort(); }
    std::string instrumentName() const { return instrument()->ident(); }
    std::string instrumentVersion() const { return instrument()->version(); }
    bool isBootMode() const { return instrument()->isBoot(); }

    // Downloads the instrument's memory. keep takes the record; when it returns normally and
    // "Memory Erase" is on, the instrument's memory is erased. An error of keep propagates and
    // nothing is erased.
    TDownloadResult download(const TProgress& progress, const TKeepRecord& keep = {});
    bool programFirmware(const TProgress& progress, const std::string& path);
    bool erase();
    TOnlineWindowKind onlineWindowKind() const { return instrument()->onlineWindowKind(); }

    // The Download command: pause the poll, Downloading, progress from 0, download (keep
    // included), then Ready and the poll again whatever happened, an error of keep included.
    TDownloadResult runDownload(const TProgress& progress, const TKeepRecord& keep);
    // The Erase Memory command: the poll paused around the erase.
    bool runErase();
    // The firmware update once the user has confirmed it: Programming, the programming, the
    // instrument forgotten, Ready, and a new search whatever the outcome.
    bool runFirmwareUpdate(const TProgress& progress, const std::string& path);

    TSerial& serial() { return serial_; }
    TSerialDevice& channel() { return channel_; }

  private:
    void handleChannelState(int32_t state);

    const TGeneralSettings& settings_;
    TSerial serial_;
    TSerialDevice channel_;
    int32_t state_ = asReady;
    bool searchRunning_ = false;
    bool restarting_ = false;  // the channel's own disconnection at a restart changes nothing
};

}  // namespace verdimet
