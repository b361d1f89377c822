// The main window's Online Control command: opens the on-line window that suits the connected
// instrument (the control window, or the OJIP dialog of firmware 1.1), closes it when used
// again, keeps the control window's controls enabled only while the instrument is ready, closes
// the window when the instrument goes away, and docks the control window to the main window
// as that moves or is resized.
//
// The poll is paused while the control window reads the instrument's lists (on a worker) and
// runs again once they have come, or once the window is closed before, unless another command
// holds it paused too.
#pragma once

#include <QObject>
#include <QPointer>

#include "device/serial_device.h"

class QWidget;
class TFormOnLine;
class TfmOnline11;
namespace verdimet {
class TDevice;
}

class OnlineControl : public QObject {
    Q_OBJECT
  public:
    OnlineControl(QWidget* mainWindow, verdimet::TDevice& device);
    // Closes an open window; a pause of the poll it held goes with it.
    ~OnlineControl() override;

    // The command.
    void toggle();
    // Closes the open window at once (a reading it runs stops and is waited for).
    void closeWindow();
    // After every change of the device manager's state.
    void stateChanged();

    // The open window, or null.
    QWidget* window() const { return window_; }
    TFormOnLine* controlWindow() const;
    TfmOnline11* ojipDialog() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void open();

    QWidget* main_;
    verdimet::TDevice& device_;
    QPointer<QWidget> window_;
    verdimet::TSerialDevice::TPollPause listsPause_;  // while the lists are read
};
