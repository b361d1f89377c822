#include "app/instrument_commands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "app/main_window.h"
#include "data/record_walk.h"
#include "widgets/message_box.h"
#include "device/device_manager.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "online/online_control.h"

namespace {

QString fromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

// The detail of a message about a failed command.
QString seeTheLog() {
    return QString("The log file %1 holds every exchange with the instrument.")
        .arg(InstrumentCommands::logFilePath());
}

}  // namespace

InstrumentCommands::InstrumentCommands(TfmMain* window, verdimet::TDevice* device)
    : QObject(window),
      window_(window),
      device_(device),
      online_(new OnlineControl(window, *device)) {
    const std::pair<const char*, void (InstrumentCommands::*)()> commands[] = {
        {"meDownload", &InstrumentCommands::download},
        {"meEraseMemory", &InstrumentCommands::eraseMemory},
        {"meOnlineControl", &InstrumentCommands::onlineControl},
        {"meDeviceId", &InstrumentCommands::deviceId},
        {"meUpdateFirmware", &InstrumentCommands::updateFirmware}};
    for (auto [name, command] : commands)
        connect(window_->action(name), &QAction::triggered, this,
                [this, command] { runGuarded(window_, [&] { (this->*command)(); }); });
    // Progress comes from the worker: the gauge is moved on the window's thread.
    connect(this, &InstrumentCommands::progressed, window_->gauge(), &QProgressBar::setValue,
            Qt::QueuedConnection);
    device_->onStateChange = [this](int32_t) { updateState(); };
    window_->setInstrumentCommandsConnected(true);
    updateStatus();
}

InstrumentCommands::~InstrumentCommands() {
    device_->onStateChange = nullptr;
    delete online_;  // an open online window closes with the main window
    setBusyCursor(false);
}

QString InstrumentCommands::logFilePath() {
    const std::string file = ko::logFile();
    return QString::fromLocal8Bit(file.empty() ? ko::defaultLogFile().c_str() : file.c_str());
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
    s.operation = operation_.toStdString();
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
    // The search opens ports anew: the online window stops reading the one it has first.
    online_->closeWindow();
    device_->restartSearch();
    // Searching is set without a notification; the search's first attempt notifies.
    updateState();
}

void InstrumentCommands::download() {
    window_->gauge()->setValue(0);
    const bool started = device_->startDownload(
        [this](int percent) { emit progressed(percent); },
        // The document is made here, on the window's thread; an error reaches the worker,
        // which then erases nothing. So does a walk that failed in the open document.
        [this](verdimet::TVmData& record) {
            if (!window_->takeRecord(&record, QString()))
                ko::raiseError("%s", verdimet::TRecordWalk::kDataWrongMessage);
        },
        [this](const verdimet::TDownloadRun& run) { downloadDone(run); });
    if (started) updateState();
}

void InstrumentCommands::downloadDone(const verdimet::TDownloadRun& run) {
    const QString archived = fromLocal(run.archived);
    if (!run.download.ok()) {
        QString text = "Download failed: " + fromLocal(run.download.text()) + '.';
        if (run.download.failure == verdimet::TFailure::notKept)
            text += "\nThe measurements are still in the instrument; nothing was erased.";
        if (run.partial.bytesRead > 0) {
            text += QString("\nThe download broke off after %1 of %2 bytes; nothing was erased.")
                        .arg(run.partial.bytesRead)
                        .arg(run.partial.bytesExpected);
            if (!archived.isEmpty()) text += "\nThe bytes read are kept in " + archived;
        } else if (!archived.isEmpty()) {
            text += "\nThe memory as read is kept in " + archived;
        }
        if (const ko::TRef<verdimet::TVmData> whole = run.partial.record) {
            text += QString("\n\nOpen the %1 measurements that came whole?")
                        .arg(run.partial.measurements);
            commandEnded([this, text, whole] {
                if (MessageBox::show(window_, QMessageBox::Warning, text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                                     seeTheLog()) == QMessageBox::Yes)
                    runGuarded(window_, [&] { window_->takeRecord(whole.get(), QString()); });
            });
            return;
        }
        commandEnded([this, text] { MessageBox::error(window_, text, seeTheLog()); });
        return;
    }
    // What the user should know, the gravest first; one message box says it all.
    QStringList lines;
    QMessageBox::Icon icon = QMessageBox::Information;
    if (run.eraseTried && run.erase.failure == verdimet::TFailure::memoryChanged) {
        icon = QMessageBox::Warning;
        lines << "The measurements were downloaded, but " + fromLocal(run.erase.text()) + '.';
    } else if (run.eraseTried && !run.erase.ok()) {
        icon = QMessageBox::Critical;
        lines << "The measurements were downloaded, but the instrument's memory was not erased: " +
                     fromLocal(run.erase.text()) + '.';
    }
    if (!run.archiveError.empty()) {
        if (icon == QMessageBox::Information) icon = QMessageBox::Warning;
        lines << "The downloaded memory could not be kept in the download folder: " +
                     fromLocal(run.archiveError) + ". Save the document now.";
        if (run.eraseWithheld)
            lines << "The instrument's memory was not erased; use Erase Memory once the "
                     "measurements are safe.";
    }
    if (run.onlyNew) lines << fromLocal(verdimet::newPartText(run.newPart)) + '.';
    std::function<void()> message;
    if (!lines.isEmpty())
        message = [this, icon, text = lines.join('\n')] {
            if (icon == QMessageBox::Information)
                MessageBox::information(window_, text);
            else if (icon == QMessageBox::Warning)
                MessageBox::warning(window_, text);
            else
                MessageBox::error(window_, text, seeTheLog());
        };
    commandEnded(std::move(message));
}

void InstrumentCommands::eraseMemory() {
    const int used = device_->instrument()->memoryUsed();
    const auto answer = MessageBox::show(
        window_, QMessageBox::Warning,
        QString("Erase the instrument's memory?\nThe %1 bytes of measurements it holds will be "
                "lost; download them first if they are not saved.")
            .arg(used),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!device_->startErase([this](const verdimet::TResult& result) { eraseDone(result); }))
        return;
    operation_ = "Erase Memory";
    updateState();
}

void InstrumentCommands::eraseDone(const verdimet::TResult& result) {
    operation_.clear();
    std::function<void()> message;
    if (!result.ok()) {
        const QString text = "Erase Memory failed: " + fromLocal(result.text()) + '.';
        message = [this, text] { MessageBox::error(window_, text, seeTheLog()); };
    }
    commandEnded(std::move(message));
}

void InstrumentCommands::updateFirmware() {
    if (MessageBox::show(window_, QMessageBox::Warning,
                         "Incorect use of this function may cause malfunction of the device.\n"
                         "                         Proceed with caution.",
                         QMessageBox::Ok | QMessageBox::Cancel,
                         QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The poll stays paused while the user chooses, and until the update has begun.
    firmwarePause_ = device_->pausePolling();
    ko::TSettingsStore& store = ko::settingsStore();
    const QString folder = fromLocal(store.readString(ko::kSettingsKey, "Config", "BxnPath", ""));
    const QString path = FileDialogs::current().openFile(
        window_, {"Update Firmware From File", folder, "binary file (VM??????.bxn)", "bxn"});
    if (path.isEmpty()) {
        firmwarePause_.release();
        return;
    }
    store.writeString(ko::kSettingsKey, "Config", "BxnPath",
                      localPath(QDir::toNativeSeparators(QFileInfo(path).absolutePath() + '/')));

    // The update may wipe the memory: measurements not yet downloaded are named.
    QString question = "All data will be lost";
    const int used = device_->instrument()->memoryUsed();
    if (used > 0 && !device_->isBootMode())
        question += QString(
                        "\n\nThe instrument holds %1 bytes of measurements. Download them "
                        "first: the update may erase them.")
                        .arg(used);
    if (MessageBox::show(window_, QMessageBox::Warning, question,
                         QMessageBox::Ok | QMessageBox::Cancel,
                         QMessageBox::Cancel) != QMessageBox::Ok) {
        firmwarePause_.release();
        deviceId();
        return;
    }
    window_->gauge()->setValue(0);
    if (!device_->startFirmwareUpdate([this](int percent) { emit progressed(percent); },
                                      localPath(path),
                                      [this](const verdimet::TResult& r) { firmwareDone(r); })) {
        firmwarePause_.release();
        return;
    }
    updateState();
}

void InstrumentCommands::firmwareDone(const verdimet::TResult& result) {
    // Held over the whole update, so that the poll never ran between the choice and its start.
    firmwarePause_.release();
    std::function<void()> message;
    if (result.ok()) {
        message = [this] {
            MessageBox::information(window_, "Programming completed successfully.");
        };
    } else {
        const QString detail = fromLocal(result.text()) + ". " + seeTheLog();
        message = [this, detail] { MessageBox::error(window_, "Programming failed.", detail); };
    }
    commandEnded(std::move(message));
}

void InstrumentCommands::commandEnded(std::function<void()> message) {
    updateState();
    const bool close = closeWhenDone_;
    closeWhenDone_ = false;
    if (!message && !close) return;
    // After the request that brought the outcome has returned: a message box runs a loop of
    // its own. The window closes once the user has read it.
    QTimer::singleShot(0, this, [this, message = std::move(message), close] {
        if (message) message();
        if (close) window_->close();
    });
}

bool InstrumentCommands::mayClose() {
    if (!device_->operationRunning()) return true;
    const auto answer =
        MessageBox::show(window_, QMessageBox::Question,
                         "The instrument is still at work (" + window_->statusPanel(2)->text() +
                             ").\nClose the program as soon as it has finished?",
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Either way the window stays open now: nothing is torn from under the instrument.
    closeWhenDone_ = answer == QMessageBox::Yes;
    return false;
}
