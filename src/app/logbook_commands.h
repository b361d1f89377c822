// The main window's side of the logbook: every download kept is added (unless the setting
// "Logbook"/"AddDownloads" is off), and File > Add to Logbook adds data files and memory images.
// The adds run on a worker, the window answering meanwhile; the status bar says what each did,
// and a file that could not be added is named in a message with the reason. View > Logbook shows
// the Logbook window, whose selection opens as a document of the main window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>

class CommandHost;
class LogbookWindow;
class MainStatusBar;
namespace verdimet {
class TLogbookAdder;
struct TLogbookFile;
}  // namespace verdimet

class LogbookCommands : public QObject {
    Q_OBJECT
  public:
    LogbookCommands(CommandHost& host, MainStatusBar& status, QObject* parent = nullptr);
    // Waits for the adds posted: each is short, and leaves the logbook whole.
    ~LogbookCommands() override;

    // File > Add to Logbook: the files the user picks.
    void addFiles();
    // A download's image as the download archive keeps it, when the setting says so.
    void addDownload(const QString& archivedImage);
    // View > Logbook: the one Logbook window, brought to the front; it reads the logbook anew
    // after every add.
    void showLogbook();
    LogbookWindow* logbookWindow() const;

    // The logbook the adds go to ($XDG_DATA_HOME/verdimet/logbook.sqlite).
    QString logbookPath() const;
    // Adds posted and not yet done.
    int pending() const;

  signals:
    // An add has ended: the status bar's line, on the window's thread.
    void addEnded(const QString& line);

  private:
    void post(const verdimet::TLogbookFile& file);

    CommandHost& host_;
    MainStatusBar& status_;
    std::unique_ptr<verdimet::TLogbookAdder> adder_;  // made with the first add
    QPointer<LogbookWindow> window_;                  // deleted when closed
};
