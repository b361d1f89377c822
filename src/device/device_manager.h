// The device manager: the one owner of the serial port and the command channel. It turns the
// channel's connection events and the long instrument operations into one application state,
// and runs the instrument commands (download, erase, firmware update) as the desktop program
// and the command line both need them, without any window: on a worker thread while the UI
// thread goes on serving its event loop, or on the calling thread.
//
//     device.startDownload(progress, [&](TVmData& record) { openDocument(record); },
//                          [&](const TDownloadRun& run) {
//                              if (!run.download.ok()) showError(run.download.text());
//                          });
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "data/download_archive.h"
#include "data/general_settings.h"
#include "device/serial.h"
#include "device/serial_device.h"
#include "device/vmdevice.h"
#include "foundation/thread.h"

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

// Takes a downloaded record into the user's hands: a document, a saved file. Runs on the UI
// thread. Raises when it cannot; the instrument's memory is then left as it is.
using TKeepRecord = std::function<void(TVmData& record)>;

// What the Download command did.
struct TDownloadRun {
    TDownloadResult download;  // the record, or why there is none, or why it was not taken
    // The raw image as read, kept in the download archive before anything else happened to it:
    // its file, or "" and why it could not be kept (then nothing is erased).
    std::string archived;
    std::string archiveError;
    // "Only new measurements" was on: what the download brought beyond an earlier one (without
    // its bytes). The record holds only the new measurements (newOnly) or all of them; with
    // nothingNew no record is handed to keep.
    bool onlyNew = false;
    TNewPart newPart;
    bool eraseTried = false;     // "Memory Erase" was on and the instrument could erase
    bool eraseWithheld = false;  // "Memory Erase" was on, but the image is in no archive
    // The erase's outcome, when tried: memoryChanged when the instrument measured since the
    // download began (nothing was erased then).
    TResult erase;

    // A download that broke off: its bytes are kept all the same (archived names a file that
    // says it is partial), and the measurements that came whole are made a record the caller
    // may offer to open (null when none came whole). Nothing is erased.
    struct TPartial {
        ko::TRef<TVmData> record;
        int measurements = 0;      // whole measurements in the record
        size_t bytesRead = 0;      // bytes read before the break
        size_t bytesExpected = 0;  // the memory in use
    } partial;
};

class TDevice {
  public:
    // Makes the port and the channel; known instruments become TVerdimet objects. No search
    // starts. The settings give "Memory Erase" and "Only new measurements" when a download
    // ends; every downloaded image is kept in the archive folder.
    explicit TDevice(const TGeneralSettings& settings = settingsInForce(),
                     std::string archiveFolder = defaultDownloadFolder());
    ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    // Called after every state change, on the UI thread.
    std::function<void(int32_t state)> onStateChange;

    int32_t getState() const { return state_; }
    void setState(int32_t state);

    // Keeps the poll from talking to the instrument while the pause lives (on the UI thread).
    // Pauses count: the poll runs again only when the last is gone.
    using TPollPause = TSerialDevice::TPollPause;
    [[nodiscard]] TPollPause pausePolling() { return channel_.pausePolling(); }
    // Forgets the instrument and searches anew: Searching at once, without a notification;
    // the search's first attempt notifies.
    void restartSearch();
    // True from restartSearch until the search has found an instrument or given up.
    bool searchRunning() const { return searchRunning_; }
    // Drops the instrument (a disconnection follows).
    void forgetInstrument();

    // The current instrument object: a generic one while none is connected. The reference
    // keeps it alive whatever the channel does meanwhile.
    ko::TRef<TVmDevice> instrument() const { return channel_.device(); }
    std::string portName() const { return channel_.snapshot().port; }
    std::string instrumentName() const { return instrument()->ident(); }
    std::string instrumentVersion() const { return instrument()->version(); }
    bool isBootMode() const { return instrument()->isBoot(); }

    // Downloads the instrument's memory and keeps the image in the archive at once. keep takes
    // the record (with "Only new measurements", only what is new) on the UI thread; when it
    // returns normally and "Memory Erase" is on, the instrument's memory is erased, but only
    // when the image is in the archive. An error of keep ends the download as notKept, and
    // nothing is erased.
    TDownloadRun download(const TProgress& progress, const TKeepRecord& keep = {});
    TResult programFirmware(const TProgress& progress, const std::string& path);
    TResult erase();
    TOnlineWindowKind onlineWindowKind() const { return instrument()->onlineWindowKind(); }

    // The instrument commands, each callable on the UI thread or on a worker thread: the
    // instrument is talked to on the calling thread, and only the short steps (the poll paused
    // and resumed, the states, keep, a new search) run on the UI thread, which the caller waits
    // for.
    //
    // The Download command: pause the poll, Downloading, progress from 0, download (keep
    // included), then Ready and the poll again whatever happened.
    TDownloadRun runDownload(const TProgress& progress, const TKeepRecord& keep);
    // The Erase Memory command: the poll paused around the erase.
    TResult runErase();
    // The firmware update once the user has confirmed it: Programming, the programming, the
    // instrument forgotten, Ready, and a new search whatever the outcome.
    TResult runFirmwareUpdate(const TProgress& progress, const std::string& path);

    // The same commands on the device manager's own worker thread, started from the UI thread.
    // Each returns at once: false, and done is not called, while another command runs. progress
    // is called on the worker; done on the UI thread with the outcome, unless the device
    // manager is destroyed first (which cancels a download and waits for the command).
    bool startDownload(TProgress progress, TKeepRecord keep,
                       std::function<void(const TDownloadRun&)> done);
    bool startErase(std::function<void(const TResult&)> done);
    bool startFirmwareUpdate(TProgress progress, std::string path,
                             std::function<void(const TResult&)> done);
    // True from a start until its done has run.
    bool operationRunning() const { return operationRunning_; }
    // Cancels a running download and waits for the running command to end, serving its
    // UI-thread steps meanwhile; its done is not called, and a download that has read
    // everything is neither kept nor erased, nor does an erase start. For a program that ends.
    void finishOperation();
    // Asks a running download to stop, from any thread: it ends with TFailure::cancelled at its
    // next wait, and nothing is erased.
    void cancel();

    TSerial& serial() { return serial_; }
    TSerialDevice& channel() { return channel_; }
    const TDownloadArchive& archive() const { return archive_; }

  private:
    void handleChannelState(int32_t state);
    // A cancel asked before now is forgotten.
    void forgetCancel();
    // The download with its keep and erase, without the states.
    TDownloadRun takeDownload(const TProgress& progress, const TKeepRecord& keep);
    // The archive's copy of the downloaded image, and with "Only new measurements" the record
    // cut to what is new.
    void archiveDownload(TVmDevice& device, TDownloadRun& run);
    // A download that broke off: its bytes in the archive, its whole measurements a record.
    void keepPartial(TVmDevice& device, TDownloadRun& run);
    // The record of `image` for the instrument's format and N-table.
    static ko::TRef<TVmData> recordFor(TVmDevice& device, std::vector<uint8_t> image);
    // runDownload without forgetting a cancel.
    TDownloadRun downloadCommand(const TProgress& progress, const TKeepRecord& keep);
    // Runs the command on a new worker, then done with its outcome on the UI thread.
    template <class Result>
    bool startCommand(std::function<Result()> command, std::function<void(const Result&)> done);

    const TGeneralSettings& settings_;
    const TDownloadArchive archive_;
    TSerial serial_;
    TSerialDevice channel_;
    int32_t state_ = asReady;
    bool searchRunning_ = false;
    bool restarting_ = false;  // the channel's own disconnection at a restart changes nothing

    std::unique_ptr<ko::TThread> worker_;
    bool operationRunning_ = false;
    std::atomic<bool> ending_{false};  // finishOperation or the destructor waits for a command
    // Tells a done still queued that the device manager is gone (both live on the UI thread).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex cancelMutex_;           // guards what follows
    bool cancelPending_ = false;       // asked before the download reached its instrument
    ko::TRef<TVmDevice> downloading_;  // the instrument a download talks to now
};

}  // namespace verdimet
