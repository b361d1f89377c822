// The main window: menus, tool buttons, status bar and one page per open document. It asks
// the document manager for new documents and the views for everything else; the instrument's
// side (its commands and the status bar texts) comes from the device manager.
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/menu_rules.h"

class QLabel;
class QProgressBar;
class QTabWidget;
class QToolButton;
class BackgroundArea;
class InstrumentCommands;
class TData;
class TDataForm;
class TfmAbout;
class TfmGeneral;
namespace verdimet {
class TDevice;
class TVmData;
}  // namespace verdimet

class TfmMain : public QMainWindow {
    Q_OBJECT
  public:
    TfmMain();
    ~TfmMain() override;

    // The modules the commands use, created after the window. The device manager may be null
    // (then the instrument is never there); otherwise the instrument commands are connected to
    // it. Updates menus, status and pages once.
    void setModules(verdimet::TDevice* device, TData* data, TfmGeneral* general, TfmAbout* about);

    // Document commands, each guarded: an error is shown and the program goes on.
    void load();
    void save();
    void exportData();
    // Every value as a CSV table for analysis tools, the transients beside it when asked.
    void exportTable();
    void closeDocument();
    void closeAll();
    void attachGpsFile();
    void showSettings();
    void showAbout();

    // Opens a record as a new page (a download, a file); "Add to opened" offers it to the
    // active view first. The page is named `caption`, or "Untitled - N" when it is empty.
    // False when the active view took it in but could not walk all of it (it has said so).
    bool takeRecord(verdimet::TVmData* record, const QString& caption);

    // What the menus depend on, read now; the rules of menu_rules.h decide.
    verdimet::TMenuState menuState() const;
    void updateMenus();
    void updatePages();
    // The instrument commands are connected by their own code; until then their items stay
    // disabled whatever the rules say.
    void setInstrumentCommandsConnected(bool connected);

    int pageCount() const;
    TDataForm* view(int page) const;
    TDataForm* activeView() const;
    QTabWidget* pages() const { return pages_; }
    QAction* action(const QString& objectName) const;
    // Panels 0 to 2 of the status bar, and the progress gauge over panel 3.
    QLabel* statusPanel(int panel) const;
    void setStatusText(int panel, const QString& text);
    QProgressBar* gauge() const { return gauge_; }

    // Where Attach GPS File looks; tests give their own folders.
    void setDriveRoots(std::function<std::vector<std::string>()> roots);
    // The instrument's commands and status bar; null without a device manager.
    InstrumentCommands* instrumentCommands() const { return instrument_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenus();
    void buildToolButtons(QWidget* panel);
    void buildStatusBar();
    QAction* addCommand(QMenu* menu, const char* objectName, const char* caption,
                        void (TfmMain::*command)());
    void addPage(std::unique_ptr<TDataForm> view);
    // Asks to save a modified document, saves it when asked to; false when the user cancelled.
    bool closePage(int page);
    bool saveBeforeClosing(TDataForm* view);
    void removePage(int page);
    void updateAll();

    verdimet::TDevice* device_ = nullptr;
    TData* data_ = nullptr;
    TfmGeneral* general_ = nullptr;
    TfmAbout* about_ = nullptr;
    bool instrumentCommands_ = false;
    InstrumentCommands* instrument_ = nullptr;  // a child of the window
    std::function<std::vector<std::string>()> driveRoots_;

    BackgroundArea* area_;
    QTabWidget* pages_;
    std::map<QString, QAction*> actions_;
    std::vector<QLabel*> panels_;
    QProgressBar* gauge_;
};
