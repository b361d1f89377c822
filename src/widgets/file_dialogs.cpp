/*
 * Routes every file choice through one replaceable FileDialogs object, Qt's by default, and
 * remembers in the settings, for each kind of file, the folder last chosen. The kind-aware
 * functions fill an empty request folder from lastFolder, run the dialog through current(), and
 * store the chosen file's folder with rememberFolder. chooseFileToWrite also asks its own replace
 * question when the path exists. install swaps the object, and null puts Qt's back, so current()
 * always has one to return.
 */
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

#include "foundation/settings.h"
#include "widgets/message_box.h"

namespace {

class QtFileDialogs : public FileDialogs {
  public:
    QString openFile(QWidget* parent, const FileDialogRequest& request) override {
        return run(parent, request, QFileDialog::AcceptOpen);
    }
    QString saveFile(QWidget* parent, const FileDialogRequest& request) override {
        return run(parent, request, QFileDialog::AcceptSave);
    }

  private:
    static QString run(QWidget* parent, const FileDialogRequest& request,
                       QFileDialog::AcceptMode mode) {
        // A dialog that names no folder starts beside the data files, not in the folder the
        // program happened to be started in.
        const QString folder = request.folder.isEmpty() ? lastFolder(kDataFiles) : request.folder;
        QFileDialog dialog(parent, request.title, folder, request.filter);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        // Most callers ask "... alredy exist." themselves: one question, not two.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        if (plainDialogs()) dialog.setOption(QFileDialog::DontUseNativeDialog);
        // A cancelled dialog, or one that returns no file, gives "", which the callers read as
        // cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first();
    }
};

// A function-local static, made on first use, so the Qt dialogs exist before any test installs its
// own.
std::unique_ptr<FileDialogs>& installed() {
    static std::unique_ptr<FileDialogs> dialogs = std::make_unique<QtFileDialogs>();
    return dialogs;
}

}  // namespace

FileDialogs& FileDialogs::current() {
    return *installed();
}

void FileDialogs::install(std::unique_ptr<FileDialogs> dialogs) {
    installed() = dialogs ? std::move(dialogs) : std::make_unique<QtFileDialogs>();
}

// qEnvironmentVariableIntValue gives 0 for a variable that is unset or not a number, so only the
// value 1 turns plain dialogs on.
bool plainDialogs() {
    return qEnvironmentVariableIntValue("VERDIMET_PLAIN_DIALOGS") == 1 ||
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

QString chooseFileToWrite(QWidget* parent, const FileDialogRequest& request) {
    const QString path = FileDialogs::current().saveFile(parent, request);
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path)) {
        // The question as users have always read it, misspelling included.
        const QString question = path + " \nalredy exist.\nDo you want to replace them ?";
        // No is the default button, so Enter does not replace the file. Any answer but Yes gives
        // "".
        if (MessageBox::show(parent, QMessageBox::Warning, question,
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
            return {};
    }
    return path;
}

// QFile::encodeName gives the bytes in the file system's encoding, not UTF-8.
std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString lastFolder(FileKind kind) {
    // A kind not used yet starts where the data files are: tables and tracks go with them.
    for (FileKind each : {kind, kDataFiles}) {
        const QString folder = QString::fromStdString(
            ko::settingsStore().readString(ko::kSettingsKey, each.section, each.name, ""));
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    }
    return QDir::homePath();
}

void rememberFolder(FileKind kind, const QString& chosenFile) {
    if (chosenFile.isEmpty()) return;
    // For example, "C:/data/field.dat" becomes "C:\data\" on Windows: the folder with a trailing
    // separator, in native form.
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosenFile).absolutePath() + '/');
    ko::settingsStore().writeString(ko::kSettingsKey, kind.section, kind.name,
                                    folder.toStdString());
}

QString openFileOfKind(QWidget* parent, FileDialogRequest request, FileKind kind) {
    if (request.folder.isEmpty()) request.folder = lastFolder(kind);
    const QString path = FileDialogs::current().openFile(parent, request);
    // rememberFolder ignores "", so a cancelled dialog leaves the stored folder as it was.
    rememberFolder(kind, path);
    return path;
}

QString chooseFileToWrite(QWidget* parent, FileDialogRequest request, FileKind kind) {
    if (request.folder.isEmpty()) request.folder = lastFolder(kind);
    const QString path = chooseFileToWrite(parent, request);
    rememberFolder(kind, path);
    return path;
}
