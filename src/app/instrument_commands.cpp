#include "app/instrument_commands.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include "app/command_guard.h"
#include "app/main_window.h"
#include "device/device_manager.h"
#include "foundation/log.h"
#include "online/online_control.h"

namespace {

QString fromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

}  // namespace

InstrumentCommands::InstrumentCommands(TfmMain* window, verdimet::TDevice* device)
    : QObject(window),
      window_(window),
      device_(device),
      online_(new OnlineControl(window, *device)) {
    const std::pair<const char*, void (InstrumentCommands::*)()> commands[] = {
        {"meOnlineControl", &InstrumentCommands::onlineControl},
        {"meDeviceId", &InstrumentCommands::deviceId}};
    for (auto [name, command] : commands)
        connect(window_->action(name), &QAction::triggered, this,
                [this, command] { runGuarded(window_, [&] { (this->*command)(); }); });
    device_->onStateChange = [this](int32_t) { updateState(); };
    window_->setInstrumentCommandsConnected(true);
    updateStatus();
}

InstrumentCommands::~InstrumentCommands() {
    device_->onStateChange = nullptr;
    delete online_;  // an open online window closes with the main window
    setBusyCursor(false);
}

void InstrumentCommands::updateState() {
    window_->updateMenus();
    updateStatus();
    window_->updatePages();
    online_->stateChanged();
}

verdimet::TStatusState InstrumentCommands::statusState() const {
    verdimet::TStatusState s;
    s.deviceState = device_->getState();
    s.name = device_->instrumentName();
    s.version = device_->instrumentVersion();
    s.port = device_->portName();
    s.boot = device_->isBootMode();
    s.memoryUsed = device_->instrument()->memoryUsed();
    s.memorySize = device_->instrument()->memorySize();
    if (s.name.empty() && !device_->searchRunning())
        s.portHint = verdimet::permissionHint(device_->channel().openFailures());
    return s;
}

void InstrumentCommands::updateStatus() {
    const verdimet::TStatusState state = statusState();
    if (state.portHint != portHint_) {
        portHint_ = state.portHint;
        if (!portHint_.empty()) ko::logMessage("%s\n", portHint_.c_str());
    }
    const verdimet::TStatusView view = verdimet::statusView(state);
    window_->setStatusText(0, fromLocal(view.device));
    window_->setStatusText(1, fromLocal(view.version));
    window_->setStatusText(2, fromLocal(view.state));
    if (view.cursor != verdimet::TCursorRule::unchanged)
        setBusyCursor(view.cursor == verdimet::TCursorRule::busy);
    if (view.gauge != verdimet::TGaugeRule::unchanged)
        window_->gauge()->setVisible(view.gauge == verdimet::TGaugeRule::shown);
}

void InstrumentCommands::setBusyCursor(bool busy) {
    // One override at most: Qt stacks them, and a second would outlive the command.
    if (busy == busyCursor_) return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void InstrumentCommands::onlineControl() {
    online_->toggle();
}

void InstrumentCommands::deviceId() {
    device_->restartSearch();
    // Searching is set without a notification; the search's first attempt notifies.
    updateState();
}
