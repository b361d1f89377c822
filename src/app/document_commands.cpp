/*
 * Carries out the document commands through the CommandHost: dialogs are parented to hostWindow,
 * each command acts on activeView, and loaded records go to takeRecord. Each file opened or saved
 * is added to the recent-files list under its absolute path. mayClose and mayCloseAll share
 * saveBeforeClosing, which asks for a file with overwrite confirmation. attachGpsFile looks on the
 * local drives first, then asks for a file, then for a track's options, and reports the result by
 * kind of failure.
 */
#include "app/document_commands.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>

#include "app/about_box.h"
#include "app/command_host.h"
#include "app/drive_roots.h"
#include "app/gps_options_dialog.h"
#include "app/settings_dialog.h"
#include "data/document.h"
#include "data/general_settings.h"
#include "foundation/recent_files.h"
#include "foundation/settings.h"
#include "views/record/data_form.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

namespace {

// A request for .dat files; the folder stays empty unless one is given.
FileDialogRequest dataFileRequest(const QString& title, const QString& folder = QString()) {
    return {title, folder, "Verdimet Data  (*.dat)", "dat"};
}

QString saveQuestion(const TDataForm* view) {
    return QString("Save data \"%1\"").arg(view->pageCaption());
}

}  // namespace

DocumentCommands::DocumentCommands(CommandHost& host, QObject* parent)
    : QObject(parent), host_(host), driveRoots_([] { return verdimet::localDriveRoots(); }) {}

void DocumentCommands::setDialogs(TfmGeneral* general, TfmAbout* about) {
    general_ = general;
    about_ = about;
}

void DocumentCommands::setDriveRoots(std::function<std::vector<std::string>()> roots) {
    driveRoots_ = std::move(roots);
}

void DocumentCommands::load() {
    // An empty path is a cancelled dialog, and nothing happens then.
    const QString path = openFileOfKind(host_.hostWindow(), dataFileRequest("Load"), kDataFiles);
    if (!path.isEmpty()) open(path);
}

bool DocumentCommands::open(const QString& path) {
    const QFileInfo file(path);
    ko::TRef<verdimet::TVmData> record;
    try {
        // A load that raises is shown as a warning with the exception's text as detail, and the
        // file is not added to the recent list.
        record = verdimet::loadDataFile(localPath(path));
    } catch (const std::exception& e) {
        MessageBox::warning(host_.hostWindow(), verdimet::kInvalidDataFile,
                            QString::fromLocal8Bit(e.what()));
        return false;
    }
    ko::TRecentFiles(ko::settingsStore()).add(localPath(file.absoluteFilePath()));
    // True whatever takeRecord gives: a record the view could not walk whole has already been
    // reported by the host.
    host_.takeRecord(record.get(), file.absoluteFilePath());
    return true;
}

void DocumentCommands::save() {
    TDataForm* view = host_.activeView();
    if (!view) return;
    const QString path = chooseFileToWrite(host_.hostWindow(), dataFileRequest("Save"), kDataFiles);
    if (path.isEmpty()) return;
    // The file is written before the caption and the recent list change, so a save that raises
    // leaves both as they were.
    view->saveToFile(path);
    view->setPageCaption(path);
    ko::TRecentFiles(ko::settingsStore()).add(localPath(QFileInfo(path).absoluteFilePath()));
    host_.activeCaptionChanged();
}

void DocumentCommands::exportData() {
    if (TDataForm* view = host_.activeView()) view->exportData();
}

// Yes saves through the save dialog; a cancelled dialog keeps the document open, so nothing
// is lost by a slip of the hand. No question of the program's own comes here, so the dialog
// asks before it replaces a file.
bool DocumentCommands::saveBeforeClosing(TDataForm* view) {
    // Starts in the last data-file folder and remembers the chosen one afterwards.
    FileDialogRequest request = dataFileRequest("Save", lastFolder(kDataFiles));
    request.confirmOverwrite = true;
    const QString path = FileDialogs::current().saveFile(host_.hostWindow(), request);
    // A cancelled dialog gives false, and the caller keeps the document open.
    if (path.isEmpty()) return false;
    view->saveToFile(path);
    rememberFolder(kDataFiles, path);
    ko::TRecentFiles(ko::settingsStore()).add(localPath(QFileInfo(path).absoluteFilePath()));
    return true;
}

bool DocumentCommands::mayClose(TDataForm* view) {
    // A missing or unmodified view closes without a question.
    if (!view || !view->isModified()) return true;
    const auto answer = MessageBox::show(
        host_.hostWindow(), QMessageBox::Question, saveQuestion(view),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    // No closes without saving; Yes closes only when the save dialog gave a file and the save went
    // through.
    return answer == QMessageBox::No || saveBeforeClosing(view);
}

// Asks for each modified view in order; with three modified views, answering No and then Cancel
// gives 1, while No to All at the first gives -1 and asks nothing more.
int DocumentCommands::mayCloseAll(const std::vector<TDataForm*>& views) {
    for (size_t page = 0; page < views.size(); ++page) {
        TDataForm* view = views[page];
        if (!view || !view->isModified()) continue;
        const auto answer = MessageBox::show(
            host_.hostWindow(), QMessageBox::Question, saveQuestion(view),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::NoToAll,
            QMessageBox::Yes);
        if (answer == QMessageBox::NoToAll) break;
        if (answer == QMessageBox::No) continue;
        // Cancel, or a Yes whose save dialog was cancelled, stops at this page; the pages before
        // it have already been saved or let go.
        if (answer == QMessageBox::Cancel ||
            (answer == QMessageBox::Yes && !saveBeforeClosing(view)))
            return int(page);
    }
    return -1;
}

// A GPS logger's file on a drive is attached as it always was. Without one the user picks a
// file: a logger's, a GPX track or an NMEA log; a track is matched by the offset and gap asked
// in "GPS Track", and the summary says how many values got a position and why the others not.
void DocumentCommands::attachGpsFile() {
    QWidget* window = host_.hostWindow();
    if (!host_.activeView()) {
        MessageBox::error(window, "Can not find ActivePage");
        return;
    }
    // driveRoots_ is called on each command, so the drives mounted at that moment are searched; a
    // logger file found there is attached without any dialog.
    QString path = QString::fromStdString(verdimet::findGpsLogFile(driveRoots_()));
    if (path.isEmpty())
        path = openFileOfKind(
            window,
            {"Attach GPS File", "",
             "GPS files (gpslog.dat *.EVR *.evr *.gpx *.GPX *.nmea *.nma *.txt *.log);;"
             "GPX tracks (*.gpx *.GPX);;NMEA logs (*.nmea *.nma *.txt *.log);;"
             "GPS logger files (gpslog.dat *.EVR *.evr);;All files (*)",
             ""},
            kGpsFiles);
    attachGpsFile(path);
}

void DocumentCommands::attachGpsFile(const QString& path) {
    QWidget* window = host_.hostWindow();
    TDataForm* view = host_.activeView();
    // Checked again because this overload is also called directly with a path.
    if (!view) {
        MessageBox::error(window, "Can not find ActivePage");
        return;
    }
    if (path.isEmpty()) {
        MessageBox::error(window, verdimet::gpsAttachMessage(verdimet::TGpsAttachFailure::noFile));
        return;
    }
    const std::string file = localPath(path);
    verdimet::TGpsAttachOptions options;
    const verdimet::TGpsFileKind kind = verdimet::gpsFileKind(file);
    const bool track = kind == verdimet::TGpsFileKind::gpx || kind == verdimet::TGpsFileKind::nmea;
    // Only GPX and NMEA tracks ask for offset and gap, and cancelling that dialog attaches
    // nothing; a logger's file uses the options as constructed.
    if (track && !TfmGpsOptions::ask(window, ko::settingsStore(), options)) return;

    const verdimet::TGpsAttachResult result = view->attachGpsFile(file, options);
    // The view is updated before any message box is shown, whatever the outcome.
    view->update();
    const QString text = verdimet::gpsAttachMessage(result.failure);
    switch (result.failure) {
        case verdimet::TGpsAttachFailure::none:
            // Without interpolation the fixed text suffices; an interpolated track shows the
            // summary lines joined one per line.
            if (!result.interpolated) {
                MessageBox::information(window, text);
            } else {
                QStringList lines;
                for (const std::string& line : result.summary(options))
                    lines << QString::fromStdString(line);
                MessageBox::information(window, lines.join('\n'));
            }
            break;
        case verdimet::TGpsAttachFailure::empty:
            // An empty result is only information, with the detail as the box's extra text.
            MessageBox::show(window, QMessageBox::Information, text, QMessageBox::Ok,
                             QMessageBox::NoButton, QString::fromLocal8Bit(result.detail.c_str()));
            break;
        case verdimet::TGpsAttachFailure::noFile:
            MessageBox::error(window, text, QString::fromLocal8Bit(result.detail.c_str()));
            break;
        case verdimet::TGpsAttachFailure::noGpsSection:
            MessageBox::error(window, text);
            break;
    }
}

// Settings and About are modal, centred on the main window.
static void showCentred(QDialog* dialog, QWidget* over) {
    // A null dialog shows nothing, as setDialogs allows.
    if (!dialog) return;
    dialog->adjustSize();
    // Puts the dialog's centre on the centre of the window's frame: a frame centred at (500, 400)
    // and a 200×100 dialog, whose rect centre is (99, 49), give the corner (401, 351).
    dialog->move(over->frameGeometry().center() - dialog->rect().center());
    dialog->exec();
}

void DocumentCommands::showSettings() {
    showCentred(general_, host_.hostWindow());
}

void DocumentCommands::showAbout() {
    showCentred(about_, host_.hostWindow());
}
