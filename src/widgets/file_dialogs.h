// The file dialogs of the program, replaceable by tests. The dialogs are Qt's own, not the
// desktop's, under the offscreen platform or with VERDIMET_PLAIN_DIALOGS=1. They ask about
// overwriting only when told to: where the program asks its own question, once is enough.
#pragma once

#include <QString>
#include <memory>
#include <string>

class QWidget;

struct FileDialogRequest {
    QString title;
    QString folder;         // the initial folder ("" for the current one)
    QString filter;         // "Verdimet Data  (*.dat)"
    QString defaultSuffix;  // added when the name typed has none ("dat")
    // The save dialog asks before a file is replaced: for a save that asks no question of its
    // own (saving a document being closed).
    bool confirmOverwrite = false;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // The chosen path, or "" when the dialog was cancelled.
    virtual QString openFile(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const FileDialogRequest& request) = 0;

    // The dialogs in use; tests install their own (null brings Qt's back).
    static FileDialogs& current();
    static void install(std::unique_ptr<FileDialogs> dialogs);
};

// True when dialogs must not be the desktop's native ones.
bool plainDialogs();

// A file to write: runs the save dialog and, when the file chosen exists, asks
// "... alredy exist. Do you want to replace them ?". "" when cancelled or not to be replaced.
QString chooseFileToWrite(QWidget* parent, const FileDialogRequest& request);

// A kind of file whose dialogs open in the folder last used for it: a value of the settings
// under the program's key, holding the folder with a trailing separator.
struct FileKind {
    const char* section;
    const char* name;
};
inline constexpr FileKind kDataFiles{"Config", "DataPath"};      // data files (.dat)
inline constexpr FileKind kFirmwareFiles{"Config", "BxnPath"};   // firmware files (.bxn)
inline constexpr FileKind kGpsFiles{"Folders", "Gps"};           // logger files, GPX, NMEA
inline constexpr FileKind kTableFiles{"Folders", "Table"};       // Export Table's files
inline constexpr FileKind kExportFiles{"Folders", "Export"};     // text exports
inline constexpr FileKind kLogbookFiles{"Folders", "Logbook"};   // files added to the logbook
inline constexpr FileKind kReportFiles{"Folders", "Report"};     // PDF reports
inline constexpr FileKind kPictureFiles{"Folders", "Pictures"};  // charts saved as PNG or SVG

// The folder last used for the kind, else the data files' folder, else the home folder (a
// folder that is gone counts as none); never the working folder the program was started in.
QString lastFolder(FileKind kind);
// Remembers the folder of a chosen file for its kind ("" changes nothing).
void rememberFolder(FileKind kind, const QString& chosenFile);
// The open dialog, and chooseFileToWrite, in the kind's last folder (unless the request names
// one); the folder of the file chosen becomes the kind's.
QString openFileOfKind(QWidget* parent, FileDialogRequest request, FileKind kind);
QString chooseFileToWrite(QWidget* parent, FileDialogRequest request, FileKind kind);

// A path as the core takes it: the file system's own bytes.
std::string localPath(const QString& path);
