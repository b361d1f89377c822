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

// A path as the core takes it: the file system's own bytes.
std::string localPath(const QString& path);
