/*
 * Feeds files into the logbook through an adder created on the first post, and shows the Logbook
 * window. Both addFiles and addDownload end in post, which shows a note in the status bar and
 * hands the file and the settings in force to the adder. The adder's outcome callback builds a
 * status line and queues it back to this object's thread. There addEnded carries the line to the
 * status bar and, once connected, to an open Logbook window's refresh. logbookPath reports the
 * adder's path once the adder exists, and the default path before that.
 */
#include "app/logbook_commands.h"

#include <QFileInfo>

#include "app/command_host.h"
#include "app/status_bar.h"
#include "data/general_settings.h"
#include "foundation/settings.h"
#include "logbook/logbook.h"
#include "logbook/logbook_adder.h"
#include "views/logbook/logbook_window.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// Texts from the logbook code are read as local 8-bit text.
QString fromLocal(const std::string& text) {
    return QString::fromLocal8Bit(text.c_str());
}

// Data files and memory images: the download archive's images are known by their names.
bool isImage(const QString& path) {
    // Only the suffix decides, case-folded: "run.BIN" is an image, while "run.dat" or a file with
    // no suffix is not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "img" || suffix == "bin";
}

}  // namespace

LogbookCommands::LogbookCommands(CommandHost& host, MainStatusBar& status, QObject* parent)
    : QObject(parent), host_(host), status_(status) {
    connect(this, &LogbookCommands::addEnded, &status_, &MainStatusBar::showNote);
}

LogbookCommands::~LogbookCommands() = default;

// Before the first add there is no adder, so the default path is reported; after it, the adder's
// own path.
QString LogbookCommands::logbookPath() const {
    return fromLocal(adder_ ? adder_->logbookPath() : verdimet::defaultLogbookPath());
}

int LogbookCommands::pending() const {
    // Zero until the first add creates the adder.
    return adder_ ? adder_->pending() : 0;
}

void LogbookCommands::addFiles() {
    const QString path =
        openFileOfKind(host_.hostWindow(),
                       {"Add to Logbook", "",
                        "Data files and memory images (*.dat *.img *.bin);;Verdimet Data  (*.dat);;"
                        "Memory images (*.img *.bin);;All files (*)",
                        ""},
                       kLogbookFiles);
    // A cancelled dialog gives an empty path, and nothing is posted.
    if (path.isEmpty()) return;
    post(verdimet::logbookFile(localPath(path), isImage(path)));
}

void LogbookCommands::addDownload(const QString& archivedImage) {
    // The setting is read at each download, so a change counts from the next one on; an empty path
    // posts nothing.
    if (archivedImage.isEmpty() || !verdimet::settingsInForce().isAddToLogbook()) return;
    post(verdimet::logbookFile(localPath(archivedImage)));
}

void LogbookCommands::post(const verdimet::TLogbookFile& file) {
    if (!adder_) {
        // Told on the worker; the window hears of it on its own thread. A failure is named in a
        // message: the file is still where it was, and may be added again.
        adder_ = std::make_unique<verdimet::TLogbookAdder>(
            verdimet::defaultLogbookPath(), [this](const verdimet::TLogbookAdder::TOutcome& o) {
                // Runs in the adder's callback, off the window's thread: the texts are built here
                // and copied by value into the queued lambda, and only the queued part touches
                // widgets.
                const QString name = QFileInfo(fromLocal(o.file)).fileName();
                const QString error = fromLocal(o.error);
                const QString line =
                    error.isEmpty()
                        ? "Logbook: " + name + ": " + fromLocal(verdimet::addSummaryText(o.summary))
                        : "Logbook: " + name + " was not added";
                // Queued to this object's thread, so the signal and the message box run where the
                // widgets live.
                QMetaObject::invokeMethod(
                    this,
                    [this, line, error] {
                        emit addEnded(line);
                        if (!error.isEmpty())
                            MessageBox::warning(host_.hostWindow(),
                                                "Could not add to the logbook: " + error,
                                                "Logbook: " + logbookPath());
                    },
                    Qt::QueuedConnection);
            });
    }
    // Shown at once on this thread, before the file is handed to the adder.
    status_.showNote("Logbook: adding " + QFileInfo(fromLocal(file.path)).fileName() + "…");
    adder_->post(file, verdimet::settingsInForce());
}

void LogbookCommands::showLogbook() {
    // One Logbook window at most: a second request brings the open one forward. The QPointer turns
    // null once the window deletes itself on close.
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
        return;
    }
    QWidget* host = host_.hostWindow();
    auto* window = new LogbookWindow(logbookPath(), ko::settingsStore(), host);
    if (!window->isOpen()) {  // a file that is no logbook, or a newer one: the box said why
        delete window;
        return;
    }
    window->setWindowFlag(Qt::Window);
    // Deleting on close is what clears window_, so the next request builds a fresh window that
    // reads the logbook anew.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The record lives while the signal is delivered: the main window keeps its own reference.
    connect(window, &LogbookWindow::openRecord, this,
            [this, host](verdimet::TVmData* record, const QString& caption) {
                // Opening goes through runGuarded with the main window as parent, as the menu
                // commands do.
                runGuarded(host, [&] { host_.takeRecord(record, caption); });
            });
    // Every ended add reloads the window, delivered on this object's thread.
    connect(this, &LogbookCommands::addEnded, window, &LogbookWindow::refresh);
    window_ = window;
    window->show();
}

LogbookWindow* LogbookCommands::logbookWindow() const {
    return window_;
}
