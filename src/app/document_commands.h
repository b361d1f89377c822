// The main window's document commands: Load, Save, Export, Export Table, Attach GPS File,
// Settings and About, and the question whether to save a modified document before it closes.
// They reach the window only through its CommandHost.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class CommandHost;
class TDataForm;
class TfmAbout;
class TfmGeneral;

class DocumentCommands : public QObject {
    Q_OBJECT
  public:
    explicit DocumentCommands(CommandHost& host, QObject* parent = nullptr);
    // The dialogs may be null (tests without them): Settings and About then show nothing.
    void setDialogs(TfmGeneral* general, TfmAbout* about);

    void load();
    // Opens a data file as Load does once the file is chosen, and lists it under Open Recent;
    // false when it holds no record (the user has been told).
    bool open(const QString& path);
    void save();
    void exportData();
    // Every value as a CSV table for analysis tools, the transients beside it when asked.
    void exportTable();
    void attachGpsFile();
    // Attaches this file (a logger's, GPX or NMEA) to the active document, asking for a
    // track's offset and gap as the command does.
    void attachGpsFile(const QString& path);
    void showSettings();
    void showAbout();

    // Asks whether to save a modified document and saves it when told to. False when the user
    // cancelled (the question or the save dialog): the document stays open. A failed save
    // raises, and the document stays open too.
    bool mayClose(TDataForm* view);
    // The same for every document as the program ends, with "No to All". The index of the
    // document that stays open, or -1 when the program may end.
    int mayCloseAll(const std::vector<TDataForm*>& views);

    // Where Attach GPS File looks for a logger's drive; tests give their own folders.
    void setDriveRoots(std::function<std::vector<std::string>()> roots);

  private:
    bool saveBeforeClosing(TDataForm* view);

    CommandHost& host_;
    TfmGeneral* general_ = nullptr;
    TfmAbout* about_ = nullptr;
    std::function<std::vector<std::string>()> driveRoots_;
};
