#include "app/instrument_commands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "app/command_host.h"
#include "app/operation_progress.h"
#include "app/status_bar.h"
#include "data/general_settings.h"
#include "data/record_walk.h"
#include "device/device_manager.h"
#include "device/operation_report.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "online/online_control.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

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

InstrumentCommands::InstrumentCommands(CommandHost& host, MainStatusBar& status,
                                       verdimet::TDevice* device)
    : QObject(host.hostWindow()),
      host_(host),
      window_(host.hostWindow()),
      status_(status),
      device_(device),
      online_(new OnlineControl(window_, *device)),
      progress_(new OperationProgress(status, this)) {
    connect(status_.cancelButton(), &QPushButton::clicked, this,
            &InstrumentCommands::cancelOperation);
    device_->onStateChange = [this](int32_t) { updateState(); };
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
    host_.stateChanged();
    updateStatus();
    online_->stateChanged();
    if (searchAsked_ && !device_->searchRunning()) {
        searchAsked_ = false;
        if (device_->instrumentName().empty()) searchFailed();
    }
}

// Device ID found nothing: which ports were tried, and why any could not be opened. After the
// request that ended the search: a message box runs a loop of its own.
void InstrumentCommands::searchFailed() {
    const verdimet::TSerialDevice& channel = device_->channel();
    const QString text =
        fromLocal(verdimet::searchFailureText(channel.triedPorts(), channel.openFailures())) +
        "\nConnect the instrument, switch it on and press Device ID again.";
    ko::logMessage("%s\n", text.toLocal8Bit().constData());
    QTimer::singleShot(0, this, [this, text] { MessageBox::warning(window_, text, seeTheLog()); });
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
    s.inverted = verdimet::settingsInForce().isInverted();
    if (s.name.empty() && !device_->searchRunning()) {
        s.portHint = verdimet::permissionHint(device_->channel().openFailures());
        s.searchFailed = searched_;
    }
    return s;
}

void InstrumentCommands::updateStatus() {
    const verdimet::TStatusState state = statusState();
    if (state.portHint != portHint_) {
        portHint_ = state.portHint;
        if (!portHint_.empty()) ko::logMessage("%s\n", portHint_.c_str());
    }
    const verdimet::TStatusView view = verdimet::statusView(state);
    status_.setText(MainStatusBar::device, fromLocal(view.device));
    status_.setText(MainStatusBar::version, fromLocal(view.version));
    status_.setText(MainStatusBar::state, fromLocal(view.state));
    status_.setText(MainStatusBar::data, fromLocal(view.data));
    if (view.cursor != verdimet::TCursorRule::unchanged)
        setBusyCursor(view.cursor == verdimet::TCursorRule::busy);
    if (view.gauge != verdimet::TGaugeRule::unchanged)
        status_.showProgress(view.gauge == verdimet::TGaugeRule::shown, view.cancellable);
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
    searched_ = searchAsked_ = true;
    // Searching is set without a notification; the search's first attempt notifies.
    updateState();
}

void InstrumentCommands::cancelOperation() {
    if (device_->getState() != verdimet::asDownloading) return;
    ko::logMessage("download cancelled by the user\n");
    status_.cancelButton()->setEnabled(false);  // once is enough; the block under way ends
    device_->cancel();
}

void InstrumentCommands::download() {
    const bool started = device_->startDownload(
        progress_->start(),
        // The document is made here, on the window's thread; an error reaches the worker,
        // which then erases nothing. So does a walk that failed in the open document.
        [this](verdimet::TVmData& record) {
            if (!host_.takeRecord(&record, QString()))
                ko::raiseError("%s", verdimet::TRecordWalk::kDataWrongMessage);
        },
        [this](const verdimet::TDownloadRun& run) { downloadDone(run); });
    if (started) updateState();
}

void InstrumentCommands::downloadDone(const verdimet::TDownloadRun& run) {
    const verdimet::TReport report =
        verdimet::downloadReport(run, {"Erase Memory", "Save the document now."});
    if (const ko::TRef<verdimet::TVmData> whole = run.partial.record) {
        // A download that broke off: what came whole is offered.
        const QString text =
            fromLocal(report.text(verdimet::TSeverity::info)) +
            QString("\n\nOpen the %1 measurements that came whole?").arg(run.partial.measurements);
        commandEnded([this, text, whole] {
            if (MessageBox::show(window_, QMessageBox::Warning, text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                                 seeTheLog()) == QMessageBox::Yes)
                runGuarded(window_, [&] { host_.takeRecord(whole.get(), QString()); });
        });
        return;
    }
    if (run.download.ok() && run.download.record && !run.archived.empty())
        emit downloadKept(fromLocal(run.archived));
    commandEnded(reportMessage(report));
}

// One message box for what the user should know of a report, the gravest first; nothing when
// it holds only details.
std::function<void()> InstrumentCommands::reportMessage(const verdimet::TReport& report) {
    using verdimet::TSeverity;
    const TSeverity worst = report.worst();
    if (worst == TSeverity::detail) return {};
    return [this, worst, text = fromLocal(report.text(TSeverity::info))] {
        if (worst == TSeverity::info)
            MessageBox::information(window_, text);
        else if (worst == TSeverity::warning)
            MessageBox::warning(window_, text);
        else
            MessageBox::error(window_, text, seeTheLog());
    };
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
    erasing_ = used;
    operation_ = "Erase Memory";
    updateState();
}

void InstrumentCommands::eraseDone(const verdimet::TResult& result) {
    operation_.clear();
    commandEnded(reportMessage(verdimet::eraseReport(result, erasing_)));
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
    const QString path = openFileOfKind(
        window_, {"Update Firmware From File", "", "binary file (VM??????.bxn)", "bxn"},
        kFirmwareFiles);
    if (path.isEmpty()) {
        firmwarePause_.release();
        return;
    }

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
    if (!device_->startFirmwareUpdate(progress_->start(), localPath(path),
                                      [this](const verdimet::TResult& r) { firmwareDone(r); })) {
        firmwarePause_.release();
        return;
    }
    updateState();
}

void InstrumentCommands::firmwareDone(const verdimet::TResult& result) {
    // Held over the whole update, so that the poll never ran between the choice and its start.
    firmwarePause_.release();
    const verdimet::TReport report = verdimet::firmwareReport(result);
    std::function<void()> message;
    if (report.failed) {
        // The reason under the fixed line, as a detail with the log's place.
        const QString detail = fromLocal(report.lines.at(1).text) + ' ' + seeTheLog();
        message = [this, line = fromLocal(report.lines.at(0).text), detail] {
            MessageBox::error(window_, line, detail);
        };
    } else {
        message = reportMessage(report);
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
    const auto answer = MessageBox::show(window_, QMessageBox::Question,
                                         "The instrument is still at work (" +
                                             status_.panel(MainStatusBar::state)->text() +
                                             ").\nClose the program as soon as it has finished?",
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Either way the window stays open now: nothing is torn from under the instrument.
    closeWhenDone_ = answer == QMessageBox::Yes;
    return false;
}
