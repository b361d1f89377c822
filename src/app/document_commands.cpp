// The main window's document commands: Load, Save, Export, Close, Close All, Exit, Attach GPS
// File, Settings and About.
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

#include "app/about_box.h"
#include "widgets/command_guard.h"
#include "app/document_manager.h"
#include "app/drive_roots.h"
#include "widgets/file_dialogs.h"
#include "app/gps_options_dialog.h"
#include "app/instrument_commands.h"
#include "app/main_window.h"
#include "widgets/message_box.h"
#include "app/settings_dialog.h"
#include "data/document.h"
#include "data/general_settings.h"
#include "foundation/fstream.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "views/data_form.h"

namespace {

FileDialogRequest dataFileRequest(const QString& title, const QString& folder = QString()) {
    return {title, folder, "Verdimet Data  (*.dat)", "dat"};
}

}  // namespace

void TfmMain::load() {
    ko::TSettingsStore& store = ko::settingsStore();
    const QString folder =
        QString::fromStdString(store.readString(ko::kSettingsKey, "Config", "DataPath", ""));
    const QString path = FileDialogs::current().openFile(this, dataFileRequest("Load", folder));
    if (path.isEmpty()) return;
    const QFileInfo file(path);
    store.writeString(ko::kSettingsKey, "Config", "DataPath",
                      QDir::toNativeSeparators(file.absolutePath() + '/').toStdString());

    ko::TRef<verdimet::TVmData> record;
    try {
        record = verdimet::loadDataFile(localPath(path));
    } catch (const std::exception& e) {
        MessageBox::warning(this, verdimet::kInvalidDataFile, QString::fromLocal8Bit(e.what()));
        return;
    }
    takeRecord(record.get(), file.absoluteFilePath());
}

bool TfmMain::takeRecord(verdimet::TVmData* record, const QString& caption) {
    using TAddResult = verdimet::TRecordWalk::TAddResult;
    TDataForm* active = activeView();
    const TAddResult added = verdimet::settingsInForce().isAddToOpened() && active
                                 ? active->addData(record)
                                 : TAddResult::declined;
    if (added == TAddResult::declined && data_) {
        if (std::unique_ptr<TDataForm> view = data_->openDocument(record, caption))
            addPage(std::move(view));
    }
    if (active) active->update();
    updateAll();
    return added != TAddResult::takenWithError;
}

void TfmMain::save() {
    TDataForm* view = activeView();
    if (!view) return;
    const QString path = chooseFileToWrite(this, dataFileRequest("Save"));
    if (path.isEmpty()) return;
    view->saveToFile(path);
    view->setPageCaption(path);
    const int page = pages_->currentIndex();
    pages_->setTabText(page, QString(path).replace('&', "&&"));
    pages_->setTabToolTip(page, path);
}

void TfmMain::exportData() {
    if (TDataForm* view = activeView()) view->exportData();
}

// Yes saves through the save dialog; a cancelled dialog keeps the document open, so nothing
// is lost by a slip of the hand. A save that fails raises and the document stays open too. No
// question of the program's own comes here, so the dialog asks before it replaces a file.
bool TfmMain::saveBeforeClosing(TDataForm* view) {
    FileDialogRequest request = dataFileRequest("Save");
    request.confirmOverwrite = true;
    const QString path = FileDialogs::current().saveFile(this, request);
    if (path.isEmpty()) return false;
    view->saveToFile(path);
    return true;
}

bool TfmMain::closePage(int page) {
    TDataForm* document = view(page);
    if (!document) return true;
    if (document->isModified()) {
        const auto answer = MessageBox::show(
            this, QMessageBox::Question, QString("Save data \"%1\"").arg(document->pageCaption()),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel) return false;
        if (answer == QMessageBox::Yes && !saveBeforeClosing(document)) return false;
    }
    removePage(page);
    return true;
}

void TfmMain::closeDocument() {
    const int page = pages_->currentIndex();
    if (page >= 0) closePage(page);
    updateAll();
}

void TfmMain::closeAll() {
    // Every close may raise (a failed save): the pages closed before stay closed.
    struct Update {
        TfmMain* window;
        ~Update() { window->updateAll(); }
    } update{this};
    for (int page = pages_->count() - 1; page >= 0; --page) {
        if (!closePage(page)) {
            pages_->setCurrentIndex(page);
            break;
        }
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Never while the instrument is at work: the window stays, and may close once it is done.
    if (instrument_ && !instrument_->mayClose()) {
        event->ignore();
        return;
    }
    bool close = true;
    runGuarded(this, [&] {
        close = false;
        for (int page = 0; page < pages_->count(); ++page) {
            TDataForm* document = view(page);
            if (!document->isModified()) continue;
            const auto answer = MessageBox::show(
                this, QMessageBox::Question,
                QString("Save data \"%1\"").arg(document->pageCaption()),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::NoToAll,
                QMessageBox::Yes);
            if (answer == QMessageBox::NoToAll) break;
            if (answer == QMessageBox::No) continue;
            if (answer == QMessageBox::Cancel ||
                (answer == QMessageBox::Yes && !saveBeforeClosing(document))) {
                pages_->setCurrentIndex(page);
                return;
            }
        }
        close = true;
    });
    if (!close) {
        // A failed save, a cancelled question or dialog: the documents stay open.
        event->ignore();
        return;
    }
    event->accept();
}

// A GPS logger's file on a drive is attached as it always was. Without one the user picks a
// file: a logger's, a GPX track or an NMEA log; a track is matched by the offset and gap asked
// in "GPS Track", and the summary says how many values got a position and why the others not.
void TfmMain::attachGpsFile() {
    TDataForm* view = activeView();
    if (!view) {
        MessageBox::error(this, "Can not find ActivePage");
        return;
    }
    QString path = QString::fromStdString(verdimet::findGpsLogFile(driveRoots_()));
    if (path.isEmpty())
        path = FileDialogs::current().openFile(
            this, {"Attach GPS File", "",
                   "GPS files (gpslog.dat *.EVR *.evr *.gpx *.GPX *.nmea *.nma *.txt *.log);;"
                   "GPX tracks (*.gpx *.GPX);;NMEA logs (*.nmea *.nma *.txt *.log);;"
                   "GPS logger files (gpslog.dat *.EVR *.evr);;All files (*)",
                   ""});
    if (path.isEmpty()) {
        MessageBox::error(this, verdimet::gpsAttachMessage(verdimet::TGpsAttachFailure::noFile));
        return;
    }
    const std::string file = localPath(path);
    verdimet::TGpsAttachOptions options;
    const verdimet::TGpsFileKind kind = verdimet::gpsFileKind(file);
    const bool track = kind == verdimet::TGpsFileKind::gpx || kind == verdimet::TGpsFileKind::nmea;
    if (track && !TfmGpsOptions::ask(this, ko::settingsStore(), options)) return;

    const verdimet::TGpsAttachResult result = view->attachGpsFile(file, options);
    view->update();
    const QString text = verdimet::gpsAttachMessage(result.failure);
    switch (result.failure) {
        case verdimet::TGpsAttachFailure::none:
            if (!result.interpolated) {
                MessageBox::information(this, text);
            } else {
                QStringList lines;
                for (const std::string& line : result.summary(options))
                    lines << QString::fromStdString(line);
                MessageBox::information(this, lines.join('\n'));
            }
            break;
        case verdimet::TGpsAttachFailure::empty:
            MessageBox::show(this, QMessageBox::Information, text, QMessageBox::Ok,
                             QMessageBox::NoButton, QString::fromLocal8Bit(result.detail.c_str()));
            break;
        case verdimet::TGpsAttachFailure::noFile:
            MessageBox::error(this, text, QString::fromLocal8Bit(result.detail.c_str()));
            break;
        case verdimet::TGpsAttachFailure::noGpsSection:
            MessageBox::error(this, text);
            break;
    }
}

// Settings and About are modal, centred on the main window.
static void showCentred(QDialog* dialog, QWidget* over) {
    if (!dialog) return;
    dialog->adjustSize();
    dialog->move(over->frameGeometry().center() - dialog->rect().center());
    dialog->exec();
}

void TfmMain::showSettings() {
    showCentred(general_, this);
}

void TfmMain::showAbout() {
    showCentred(about_, this);
}
