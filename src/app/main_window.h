// The main window: menus, tool buttons, status bar and one page per open document, or, while
// none is open, the panel that says how to begin. It holds the pages and wires the menus to the
// commands: the document commands and, with a device manager, the instrument commands, which
// reach the window only through its CommandHost side. Files dropped on it are opened or
// attached; its title names the document in front; its place is kept in the settings.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/command_host.h"
#include "app/menu_rules.h"

class QLabel;
class QMimeData;
class QProgressBar;
class QTabWidget;
class BackgroundArea;
class DocumentCommands;
class InstrumentCommands;
class LogbookCommands;
class MainStatusBar;
class RecentFilesMenu;
class StartPanel;
class TData;
class TDataForm;
class TfmAbout;
class TfmGeneral;
namespace verdimet {
class TDevice;
class TVmData;
}  // namespace verdimet

class TfmMain : public QMainWindow, public CommandHost {
    Q_OBJECT
  public:
    TfmMain();
    ~TfmMain() override;

    // The modules the commands use, created after the window. The device manager may be null
    // (then the instrument is never there); otherwise the instrument commands are connected to
    // it. Updates menus, status and pages once.
    void setModules(verdimet::TDevice* device, TData* data, TfmGeneral* general, TfmAbout* about);

    void closeDocument();
    void closeAll();

    // CommandHost: the page is named `caption`, or "Untitled - N" when it is empty.
    QWidget* hostWindow() override { return this; }
    TDataForm* activeView() const override;
    bool takeRecord(verdimet::TVmData* record, const QString& caption) override;
    void activeCaptionChanged() override;
    void stateChanged() override;

    // What the menus depend on, read now; the rules of menu_rules.h decide.
    verdimet::TMenuState menuState() const;

    int pageCount() const;
    TDataForm* view(int page) const;
    QTabWidget* pages() const { return pages_; }
    QAction* action(const QString& objectName) const;
    // Panels 0 to 2 of the status bar, and the progress gauge after them.
    QLabel* statusPanel(int panel) const;
    QProgressBar* gauge() const;

    // The title for this document in front (null: none): "field1.dat* — verdimet", the mark
    // while it holds unsaved changes; the program's name alone without a document.
    static QString titleFor(const TDataForm* view);
    void updateTitle();
    // What the start panel's demo button runs (start-up gives it; none: the button is off),
    // and word that a demo instrument runs now.
    void setDemoStarter(std::function<void()> start);
    void demoStarted();
    StartPanel* startPanel() const { return start_; }
    RecentFilesMenu* recentFiles() const { return recent_; }

    // Where Attach GPS File looks; tests give their own folders.
    void setDriveRoots(std::function<std::vector<std::string>()> roots);
    DocumentCommands* documentCommands() const { return documents_; }
    LogbookCommands* logbookCommands() const { return logbook_; }
    // The instrument's commands and status bar; null without a device manager.
    InstrumentCommands* instrumentCommands() const { return instrument_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildMenus();
    void buildToolButtons(QWidget* panel);
    QAction* addCommand(QMenu* menu, const char* objectName, const char* caption,
                        std::function<void()> command);
    void connectInstrumentCommands();
    void addPage(std::unique_ptr<TDataForm> view);
    // Asks to save a modified document, saves it when asked to; false when the user cancelled.
    bool closePage(int page);
    void removePage(int page);
    void updateMenus();
    // The window's size, place and state, kept in the settings when it closes.
    void restoreWindowPlace();
    void saveWindowPlace();
    static QStringList droppedFiles(const QMimeData* data);
    // Loads the data files and attaches the tracks, in the order dropped.
    void openDropped(const QStringList& files);

    verdimet::TDevice* device_ = nullptr;
    TData* data_ = nullptr;
    QMenu* viewMenu_ = nullptr;  // takes the details panel's toggle once the views' state is known
    DocumentCommands* documents_;               // a child of the window
    InstrumentCommands* instrument_ = nullptr;  // a child of the window
    LogbookCommands* logbook_ = nullptr;        // a child of the window

    BackgroundArea* area_;
    QTabWidget* pages_;
    std::map<QString, QAction*> actions_;
    MainStatusBar* status_;
    RecentFilesMenu* recent_ = nullptr;
    StartPanel* start_ = nullptr;
    std::function<void()> demoStarter_;
};

// A menu caption as the user reads it: "E&xit" is "Exit", "&&" one "&".
QString withoutMnemonic(const QString& caption);
