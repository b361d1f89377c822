// The main window's side of the instrument: Download, Erase Memory, Online Control, Device ID
// and Update Firmware From File, the status bar's instrument panels, the busy cursor and the
// progress gauge, all following the device manager's state. A Device ID search that finds
// nothing says which ports it tried and why any could not be opened. The long commands run on
// the device manager's worker thread; the window keeps answering meanwhile and gets their
// progress through queued signals and their outcome on its own thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "app/status_rules.h"
#include "device/serial_device.h"

class CommandHost;
class MainStatusBar;
class OperationProgress;
class OnlineControl;
namespace verdimet {
class TDevice;
struct TDownloadRun;
struct TReport;
struct TResult;
}  // namespace verdimet

class InstrumentCommands : public QObject {
    Q_OBJECT
  public:
    // Installs the device manager's state handler; the host's menu items call the commands.
    InstrumentCommands(CommandHost& host, MainStatusBar& status, verdimet::TDevice* device);
    // Removes the state handler, closes the online window and gives the cursor back.
    ~InstrumentCommands() override;

    void download();
    void eraseMemory();
    void onlineControl();
    void deviceId();
    void updateFirmware();
    // The status bar's Cancel: the running download stops at its next block.
    void cancelOperation();

    // Menus, status bar, pages and the online window after a state change.
    void updateState();
    // The status bar's panels, the cursor and the gauge, from the device manager now.
    void updateStatus();
    verdimet::TStatusState statusState() const;

    // Whether the window may close now. While a command runs on the instrument the user is
    // asked whether to close once it has ended; the window then stays open until it has.
    bool mayClose();
    // Where the log of every exchange is, for the messages that point to it.
    static QString logFilePath();

  signals:
    // A download was kept whole, its image in the download archive at this path.
    void downloadKept(const QString& archivedImage);

  private:
    void downloadDone(const verdimet::TDownloadRun& run);
    void eraseDone(const verdimet::TResult& result);
    void firmwareDone(const verdimet::TResult& result);
    std::function<void()> reportMessage(const verdimet::TReport& report);
    // After a command: its message, if any, and the window closes if the user asked for it
    // meanwhile.
    void commandEnded(std::function<void()> message);
    void setBusyCursor(bool busy);
    void searchFailed();

    CommandHost& host_;
    QWidget* window_;  // the host's: the parent of messages and the online window
    MainStatusBar& status_;
    verdimet::TDevice* device_;
    OnlineControl* online_;        // the online window, which follows the main window and the state
    OperationProgress* progress_;  // the gauge and the words beside it
    QString operation_;            // shown in the status bar while an erase runs
    int erasing_ = 0;              // the bytes the running erase takes
    bool busyCursor_ = false;
    bool closeWhenDone_ = false;
    bool searched_ = false;     // Device ID was pressed since start-up
    bool searchAsked_ = false;  // Device ID's search runs: its end is reported
    std::string portHint_;      // the permission line last logged
    // The poll's pause from the firmware command's first question until the update has ended.
    verdimet::TSerialDevice::TPollPause firmwarePause_;
};
