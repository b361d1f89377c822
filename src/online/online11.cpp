#include "online/online11.h"

#include <QPushButton>
#include <QTimer>

#include "device/device_manager.h"
#include "device/online_frames.h"

TfmOnline11::TfmOnline11(QWidget* parent, verdimet::TDevice& device)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      device_(device),
      sender_(&device.serial()) {
    setObjectName("fmOnline11");
    setWindowTitle("Online Control");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(150, 139);
    const char* captions[] = {"OJIP", "OJIP-R", "OJIP-B"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QString("bt") + QString(captions[i]).remove('-'));
        button->setAccessibleName(captions[i]);
        button->setAutoDefault(false);
        button->setGeometry(16, 24 + 40 * i, 121, 25);
        connect(button, &QPushButton::clicked, this, [this, i] { start(i); });
        buttons_[size_t(i)] = button;
    }
    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(kPauseMs);
    connect(pause_, &QTimer::timeout, this, &TfmOnline11::endPause);
}

TfmOnline11::~TfmOnline11() {
    // Closed during the pause: the menus must not wait for a timer that is gone.
    if (pausing()) endPause();
}

bool TfmOnline11::pausing() const {
    return pause_->isActive();
}

void TfmOnline11::start(int index) {
    if (pausing()) return;
    // "RP" and the protocol's digit, without purging what the instrument has sent. A write
    // that fails says so in the log; the pause follows all the same.
    sender_.post("", verdimet::startProtocolFrame(uint8_t('0' + index)), false);
    for (QPushButton* button : buttons_)
        button->setEnabled(false);
    device_.setState(verdimet::asOnlinePause);
    pause_->start();
}

void TfmOnline11::endPause() {
    pause_->stop();
    for (QPushButton* button : buttons_)
        button->setEnabled(true);
    // A state the channel reported during the pause is newer than the pause: it stays.
    if (device_.getState() == verdimet::asOnlinePause) device_.setState(verdimet::asReady);
}
