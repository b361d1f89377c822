// The on-line control of instruments of firmware 1.1, which do not list their controls: three
// buttons that start the instrument's three OJIP protocols. After each start the device manager
// holds state 5 for 2.5 s (the menus wait meanwhile) and then returns to Ready; the dialog
// stays live during the pause but takes no further start until it ends. The start is sent
// from a worker: the dialog never waits for the port.
#pragma once

#include <QDialog>
#include <array>

#include "device/frame_sender.h"

class QPushButton;
class QTimer;
namespace verdimet {
class TDevice;
}

class TfmOnline11 : public QDialog {
    Q_OBJECT
  public:
    // The pause after a start, in milliseconds.
    static constexpr int kPauseMs = 2500;

    TfmOnline11(QWidget* parent, verdimet::TDevice& device);
    ~TfmOnline11() override;

    QPushButton* button(int index) const { return buttons_[size_t(index)]; }
    bool pausing() const;

  private:
    void start(int index);
    void endPause();

    verdimet::TDevice& device_;
    verdimet::TFrameSender sender_;  // the starts go out from its worker
    std::array<QPushButton*, 3> buttons_{};
    QTimer* pause_;
};
