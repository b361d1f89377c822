// The main window's side of the instrument: Device ID and Online Control, the status bar's
// instrument panels, the busy cursor and the progress gauge, all following the device
// manager's state.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "app/status_rules.h"

class OnlineControl;
class TfmMain;
namespace verdimet {
class TDevice;
}  // namespace verdimet

class InstrumentCommands : public QObject {
    Q_OBJECT
  public:
    // Connects the window's instrument items and installs the device manager's state handler.
    InstrumentCommands(TfmMain* window, verdimet::TDevice* device);
    // Removes the state handler, closes the online window and gives the cursor back.
    ~InstrumentCommands() override;

    void onlineControl();
    void deviceId();

    // Menus, status bar, pages and the online window after a state change.
    void updateState();
    // The status bar's panels, the cursor and the gauge, from the device manager now.
    void updateStatus();
    verdimet::TStatusState statusState() const;

  private:
    void setBusyCursor(bool busy);

    TfmMain* window_;
    verdimet::TDevice* device_;
    OnlineControl* online_;  // the online window, which follows the main window and the state
    bool busyCursor_ = false;
    std::string portHint_;  // the permission line last logged
};
