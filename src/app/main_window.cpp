/*
 * Builds the main window: a fixed tool strip, a tabbed document area over a background picture
 * with a start panel, the menus and the status bar. Each action is registered by addCommand in
 * actions_ under its object name. The tool buttons, the instrument wiring, the enable rules and
 * the shortcuts all find actions by that name. Document commands go to DocumentCommands, and the
 * instrument commands are wired only after setModules supplies a device. After anything that
 * changes the documents or the device state, stateChanged rebuilds the recent menu, reapplies the
 * enable rules from menuState, swaps the start panel and the pages, and refreshes the title.
 */
#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/document_commands.h"
#include "app/document_manager.h"
#include "app/instrument_commands.h"
#include "app/logbook_commands.h"
#include "app/program_icon.h"
#include "app/recent_menu.h"
#include "app/settings_dialog.h"
#include "app/start_panel.h"
#include "app/status_bar.h"
#include "data/general_settings.h"
#include "device/device_manager.h"
#include "exchange/gps_track.h"
#include "foundation/settings.h"
#include "views/record/data_form.h"
#include "views/record/view_state.h"
#include "widgets/command_guard.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

// The client area: the background picture, seen while no document is open, under the pages.
class BackgroundArea : public QWidget {
  public:
    // A missing or unreadable picture leaves the pixmap null, and paintEvent then draws nothing.
    BackgroundArea() : picture_(QDir(pictureFolder()).filePath("Background.bmp")) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        // Scaled to fit inside while keeping its shape, then centred: an 800×600 area and a
        // 400×400 picture give 600×600, drawn at x 100, y 0.
        const QPixmap scaled =
            picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled);
    }

  private:
    QPixmap picture_;
};

QString withoutMnemonic(const QString& caption) {
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A trailing "&" is kept as it is. Example: "E&xit" gives "Exit", and "Save && Close"
        // gives "Save & Close".
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;  // "&&" is one "&"
        plain += caption[i];
    }
    return plain;
}

// documents_ has to exist before buildMenus runs, since many menu commands capture it.
TfmMain::TfmMain() : documents_(new DocumentCommands(*this, this)) {
    setObjectName("fmMain");
    setAccessibleName(programName());
    setWindowTitle(programName());
    setWindowIcon(programIcon());
    setAcceptDrops(true);  // a data file opens, a GPX or NMEA track is attached

    auto* client = new QWidget;
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget;
    panel->setObjectName("Panel1");
    // 49 pixels hold the 36-pixel tool buttons with the 6-pixel margins on either side.
    panel->setFixedWidth(49);
    layout->addWidget(panel);
    area_ = new BackgroundArea;
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl");
    pages_->setAccessibleName("Documents");
    pages_->setDocumentMode(true);
    areaLayout->addWidget(pages_);
    layout->addWidget(area_);
    setCentralWidget(client);
    // Switching tabs changes which document the enable rules and the title look at.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        updateMenus();
        updateTitle();
    });

    status_ = new MainStatusBar;
    setStatusBar(status_);
    // Menus come before the tool buttons and the start panel, which look the actions up by name,
    // so the actions must already be registered.
    buildMenus();
    buildToolButtons(panel);
    start_ = new StartPanel(actions_.at("meDeviceId"), actions_.at("meLoad"));
    // The demo choice stays hidden until setDemoStarter supplies a starter.
    start_->setDemoAvailable(false);
    connect(start_, &StartPanel::demoRequested, this, [this] {
        if (demoStarter_) runGuarded(this, [&] { demoStarter_(); });
    });
    areaLayout->addWidget(start_, 0, Qt::AlignCenter);
    logbook_ = new LogbookCommands(*this, *status_, this);

    // The client area gets about 800×600 on top of the menu and status bar heights. The window is
    // then centred on the primary screen, and a saved place, if any, overrides both.
    resize(800, 600 + menuBar()->sizeHint().height() + status_->sizeHint().height());
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    restoreWindowPlace();
    // Applies the rules before any device is set: with no instrument_, the instrument items stay
    // disabled.
    stateChanged();
}

TfmMain::~TfmMain() {
    // Deleted here, ahead of the child widgets that QWidget's destructor removes, because
    // InstrumentCommands' destructor still works on the status bar and the cursor.
    delete instrument_;  // before the widgets it updates
}

void TfmMain::setModules(verdimet::TDevice* device, TData* data, TfmGeneral* general,
                         TfmAbout* about) {
    // A second setModules replaces the instrument commands; deleting the old object also ends the
    // connections that have it as receiver or context.
    delete instrument_;
    instrument_ = nullptr;
    device_ = device;
    data_ = data;
    documents_->setDialogs(general, about);
    if (device_) {
        instrument_ = new InstrumentCommands(*this, *status_, device_);
        connectInstrumentCommands();
        // Every kept download goes to the logbook, which checks its own setting before adding it.
        connect(instrument_, &InstrumentCommands::downloadKept, logbook_,
                &LogbookCommands::addDownload);
        // A box of the settings counts at once; the status bar says which data options are on.
        if (general)
            connect(general, &TfmGeneral::optionChanged, instrument_,
                    &InstrumentCommands::updateStatus);
    }
    // The details panel's toggle follows the views' shared state, which comes with the documents.
    if (data_ && !actions_.count("meDetailsPanel")) {
        // Made only once: a later setModules finds the name already taken and keeps the first
        // action.
        QAction* details = data_->viewState().makeDetailsAction(this);
        viewMenu_->addAction(details);
        actions_["meDetailsPanel"] = details;
    }
    stateChanged();
}

QAction* TfmMain::addCommand(QMenu* menu, const char* objectName, const char* caption,
                             std::function<void()> command) {
    auto* action = menu->addAction(caption);
    action->setObjectName(objectName);
    // A null command leaves the action unconnected; Exit and the instrument items are wired
    // elsewhere.
    if (command)
        connect(action, &QAction::triggered, this, [this, command] {
            // The inner lambda captures by reference, which holds because runGuarded runs it
            // before the slot returns.
            runGuarded(this, [&] { command(); });
            updateTitle();  // a command may have changed the document (GPS positions attached)
        });
    // Registered by object name, which every later lookup uses.
    actions_[objectName] = action;
    return action;
}

// The instrument's items are wired when there is an instrument to command; until then they
// stay disabled whatever the rules say.
void TfmMain::connectInstrumentCommands() {
    InstrumentCommands* commands = instrument_;
    // Member pointers let one loop connect all five items. The connection context is commands, so
    // these slots go away with the InstrumentCommands object.
    const std::pair<const char*, void (InstrumentCommands::*)()> items[] = {
        {"meDownload", &InstrumentCommands::download},
        {"meEraseMemory", &InstrumentCommands::eraseMemory},
        {"meOnlineControl", &InstrumentCommands::onlineControl},
        {"meDeviceId", &InstrumentCommands::deviceId},
        {"meUpdateFirmware", &InstrumentCommands::updateFirmware}};
    for (auto [name, command] : items)
        connect(actions_.at(name), &QAction::triggered, commands,
                [this, commands, command] { runGuarded(this, [&] { (commands->*command)(); }); });
}

void TfmMain::buildMenus() {
    QStyle* s = style();
    DocumentCommands* d = documents_;
    QMenu* file = menuBar()->addMenu("&File");
    addCommand(file, "meLoad", "&Load", [d] {
        d->load();
    })->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    // The recent menu opens a chosen file through the document commands and reports through the
    // status bar.
    recent_ = new RecentFilesMenu([d](const QString& path) { d->open(path); },
                                  [this](const QString& line) { status_->showNote(line); }, this);
    file->addMenu(recent_);
    addCommand(file, "meSave", "&Save", [d] {
        d->save();
    })->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    addCommand(file, "meExport", "&Export", [d] {
        d->exportData();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    addCommand(file, "meExportTable", "Export &Table…", [d] {
        d->exportTable();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    addCommand(file, "meReport", "Re&port…", [d] {
        d->writeReport();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    addCommand(file, "meAddToLogbook", "Add to Lo&gbook…", [this] {
        logbook_->addFiles();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    addCommand(file, "meClose", "&Close", [this] {
        closeDocument();
    })->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    addCommand(file, "meCloseAll", "Close &All", [this] {
        closeAll();
    })->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    file->addSeparator();
    // Exit has no command of its own: it closes the window, so closeEvent's checks apply to it.
    QAction* exit = addCommand(file, "meExit", "E&xit", nullptr);
    exit->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu("&Edit");
    addCommand(edit, "meCopy", "&Copy", [this] {
        if (TDataForm* view = activeView()) view->copySelection();
    })->setShortcut(QKeySequence::Copy);

    // Kept so that setModules can append the details panel toggle later.
    QMenu* view = viewMenu_ = menuBar()->addMenu("&View");
    QAction* logbook =
        addCommand(view, "meLogbook", "&Logbook", [this] { logbook_->showLogbook(); });
    logbook->setShortcut(QKeySequence("Ctrl+L"));
    logbook->setIcon(s->standardIcon(QStyle::SP_FileDialogInfoView));
    addCommand(view, "meExperiments", "&Experiments…", [d] {
        d->showExperiments();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));

    // The instrument's items are connected once there is a device manager.
    QMenu* device = menuBar()->addMenu("&Device");
    // Added without a command: connectInstrumentCommands wires these once a device exists.
    addCommand(device, "meDownload", "&Download", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    addCommand(device, "meEraseMemory", "&Erase Memory", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    device->addSeparator();
    addCommand(device, "meOnlineControl", "&Online Control", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    addCommand(device, "meAttachGps", "Attach &GPS File", [d] {
        d->attachGpsFile();
    })->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));

    QMenu* setup = menuBar()->addMenu("&Setup");
    QAction* deviceId = addCommand(setup, "meDeviceId", "Device &ID", nullptr);
    deviceId->setShortcut(QKeySequence("Ctrl+I"));
    deviceId->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    addCommand(setup, "meUpdateFirmware", "&Update Firmware From File", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    addCommand(setup, "meSettings", "&Settings", [d] {
        d->showSettings();
    })->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));

    QMenu* help = menuBar()->addMenu("&Help");
    addCommand(help, "meAbout", "&About", [d] {
        d->showAbout();
    })->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));

    // The usual keys of a desktop program; Device ID keeps its Ctrl+I.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"meLoad", QKeySequence("Ctrl+O")},   {"meSave", QKeySequence("Ctrl+S")},
        {"meClose", QKeySequence("Ctrl+W")},  {"meExit", QKeySequence("Ctrl+Q")},
        {"meExport", QKeySequence("Ctrl+E")}, {"meAbout", QKeySequence(Qt::Key_F1)}};
    // Applied after every menu is built, so each name is found.
    for (const auto& [name, key] : keys)
        actions_.at(name)->setShortcut(key);

    // Every registered action gets its plain caption as its tooltip.
    for (auto& [name, action] : actions_)
        action->setToolTip(withoutMnemonic(action->text()));
}

void TfmMain::buildToolButtons(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 6, 6, 6);
    const std::pair<const char*, const char*> buttons[] = {{"btDownload", "meDownload"},
                                                           {"btOpen", "meLoad"},
                                                           {"btSave", "meSave"},
                                                           {"btExport", "meExport"}};
    for (auto [name, command] : buttons) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        // The button shares the action, so its icon, enabled state and trigger follow the menu
        // item.
        button->setDefaultAction(actions_.at(command));
        button->setAutoRaise(true);
        button->setFixedSize(36, 36);
        button->setIconSize(QSize(24, 24));
        // The hint is the command's caption; without visible text it is the button's name too.
        button->setAccessibleName(withoutMnemonic(actions_.at(command)->text()));
        layout->addWidget(button);
    }
    layout->addStretch();
}

QLabel* TfmMain::statusPanel(int panel) const {
    return status_->panel(panel);
}

QProgressBar* TfmMain::gauge() const {
    return status_->gauge();
}

QAction* TfmMain::action(const QString& objectName) const {
    // Unlike the at() lookups elsewhere, an unknown name gives null here.
    auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

verdimet::TMenuState TfmMain::menuState() const {
    verdimet::TMenuState state;
    // currentIndex is -1 while there are no pages.
    state.document = pages_->currentIndex() >= 0;
    state.pages = pages_->count();
    if (device_) {
        state.deviceState = device_->getState();
        state.operationRunning = device_->operationRunning();
        state.boot = device_->isBootMode();
        const ko::TRef<verdimet::TVmDevice> instrument = device_->instrument();
        // Each capability is asked of the instrument the device manager holds now.
        state.canDownload = instrument->supports(verdimet::cfDownload);
        state.canFirmware = instrument->supports(verdimet::cfFirmware);
        state.canErase = instrument->supports(verdimet::cfErase);
        state.canOnline = instrument->supports(verdimet::cfOnline);
    }
    return state;
}

void TfmMain::updateMenus() {
    verdimet::TMenuEnables e = verdimet::menuEnables(menuState());
    // Without InstrumentCommands the instrument items are forced off, whatever menuEnables allows.
    if (!instrument_)
        e.download = e.eraseMemory = e.onlineControl = e.deviceId = e.updateFirmware = false;
    // Several items share one rule: Export Table, Experiments, Copy and Report are enabled exactly
    // when Export is.
    const std::pair<const char*, bool> rules[] = {{"meLoad", e.load},
                                                  {"meSave", e.save},
                                                  {"meExport", e.exportData},
                                                  {"meExportTable", e.exportData},
                                                  {"meExperiments", e.exportData},
                                                  {"meCopy", e.exportData},
                                                  {"meReport", e.exportData},
                                                  {"meClose", e.close},
                                                  {"meCloseAll", e.closeAll},
                                                  {"meExit", e.exit},
                                                  {"meDownload", e.download},
                                                  {"meEraseMemory", e.eraseMemory},
                                                  {"meOnlineControl", e.onlineControl},
                                                  {"meAttachGps", e.attachGps},
                                                  {"meDeviceId", e.deviceId},
                                                  {"meUpdateFirmware", e.updateFirmware},
                                                  {"meSettings", e.settings},
                                                  {"meAbout", e.about}};
    for (auto [name, enabled] : rules)
        actions_.at(name)->setEnabled(enabled);
    // The recent menu also needs at least one file to be enabled.
    recent_->menuAction()->setEnabled(e.load && recent_->hasFiles());
}

void TfmMain::stateChanged() {
    recent_->rebuild();
    updateMenus();
    // Pages and start panel never show together: with no page, the start panel shows over the
    // background picture.
    pages_->setVisible(pages_->count() > 0);
    start_->setVisible(pages_->count() == 0);
    updateTitle();
}

QString TfmMain::titleFor(const TDataForm* view) {
    if (!view) return programName();
    const QString name = QFileInfo(view->pageCaption()).fileName();
    // Example: a page captioned "/data/run1.dat" with unsaved edits gives "run1.dat* — " followed
    // by the program's name.
    return QString("%1%2 — %3").arg(name, view->isModified() ? "*" : "", programName());
}

void TfmMain::updateTitle() {
    const QString title = titleFor(activeView());
    // Set only when it differs, so the many calls after commands and edits change nothing when the
    // title is the same.
    if (title != windowTitle()) setWindowTitle(title);
}

void TfmMain::setDemoStarter(std::function<void()> start) {
    demoStarter_ = std::move(start);
    // An empty function hides the demo choice again.
    start_->setDemoAvailable(bool(demoStarter_));
}

void TfmMain::demoStarted() {
    start_->setDemoAvailable(false);
}

namespace {

// The window's place is kept as Qt gives it, in the settings' text.
const char* const kWindowSection = "Window";

}  // namespace

void TfmMain::restoreWindowPlace() {
    ko::TSettingsStore& store = ko::settingsStore();
    // Kept as Base64 text. A missing key reads as empty, and empty data is never passed to
    // restoreGeometry or restoreState.
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(
        store.readString(ko::kSettingsKey, kWindowSection, "Geometry", "")));
    const QByteArray state = QByteArray::fromBase64(
        QByteArray::fromStdString(store.readString(ko::kSettingsKey, kWindowSection, "State", "")));
    // A place that no longer fits any screen is left to Qt, which moves it back on.
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    if (!state.isEmpty()) restoreState(state);
}

void TfmMain::saveWindowPlace() {
    ko::TSettingsStore& store = ko::settingsStore();
    store.writeString(ko::kSettingsKey, kWindowSection, "Geometry",
                      saveGeometry().toBase64().toStdString());
    store.writeString(ko::kSettingsKey, kWindowSection, "State",
                      saveState().toBase64().toStdString());
}

// Files dropped on the window: a GPX track or an NMEA log goes to the document in front, any
// other file is loaded as a data file.
void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is taken only when it brings local files and the device state is asReady; otherwise
    // the window shows no drop.
    if (!droppedFiles(event->mimeData()).isEmpty() && menuState().deviceState == verdimet::asReady)
        event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
    const QStringList files = droppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    // Once the drop has ended: the file manager that dragged the files is not kept waiting
    // while a question or a message is open.
    QTimer::singleShot(0, this, [this, files] { openDropped(files); });
}

void TfmMain::openDropped(const QStringList& files) {
    for (const QString& file : files) {
        // Decided per file from its path by gpsFileKind: GPX and NMEA tracks are attached, and
        // anything else is opened.
        const verdimet::TGpsFileKind kind = verdimet::gpsFileKind(localPath(file));
        const bool track =
            kind == verdimet::TGpsFileKind::gpx || kind == verdimet::TGpsFileKind::nmea;
        // Each file is guarded on its own, so the files after one that fails are still tried.
        runGuarded(this, [&] {
            if (track)
                documents_->attachGpsFile(file);
            else
                documents_->open(file);
        });
    }
    stateChanged();
}

QStringList TfmMain::droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
    return files;
}

void TfmMain::setDriveRoots(std::function<std::vector<std::string>()> roots) {
    documents_->setDriveRoots(std::move(roots));
}

int TfmMain::pageCount() const {
    return pages_->count();
}

TDataForm* TfmMain::view(int page) const {
    return qobject_cast<TDataForm*>(pages_->widget(page));
}

TDataForm* TfmMain::activeView() const {
    return view(pages_->currentIndex());
}

bool TfmMain::takeRecord(verdimet::TVmData* record, const QString& caption) {
    using TAddResult = verdimet::TRecordWalk::TAddResult;
    TDataForm* active = activeView();
    // A record joins the document in front only when the setting allows it and the view accepts.
    // Otherwise it opens as a new page. takenWithError still counts as taken, so no page is
    // opened, but the call returns false.
    const TAddResult added = verdimet::settingsInForce().isAddToOpened() && active
                                 ? active->addData(record)
                                 : TAddResult::declined;
    if (added == TAddResult::declined && data_) {
        if (std::unique_ptr<TDataForm> view = data_->openDocument(record, caption))
            addPage(std::move(view));
    }
    // active is the view that was in front before any new page; it is redrawn either way.
    if (active) active->update();
    stateChanged();
    return added != TAddResult::takenWithError;
}

void TfmMain::activeCaptionChanged() {
    const int page = pages_->currentIndex();
    if (page < 0) return;
    const QString caption = view(page)->pageCaption();
    // Doubled so that a "&" in a caption shows on the tab instead of marking a mnemonic; the
    // tooltip keeps the caption as it is.
    pages_->setTabText(page, QString(caption).replace('&', "&&"));
    pages_->setTabToolTip(page, caption);
    recent_->rebuild();  // saved under this name: the newest of the recent files
    updateTitle();
}

void TfmMain::addPage(std::unique_ptr<TDataForm> view) {
    QString tab = view->pageCaption();
    // An edit changes the unsaved mark in the title.
    connect(view.get(), &TDataForm::modifiedChanged, this, &TfmMain::updateTitle);
    const int page = pages_->addTab(view.get(), tab.replace('&', "&&"));
    pages_->setTabToolTip(page, view->pageCaption());
    // Released only after addTab has reparented the view, so an exception before that point still
    // deletes it.
    view.release();  // the page control owns it now
    pages_->setCurrentIndex(page);
}

void TfmMain::removePage(int page) {
    QWidget* view = pages_->widget(page);
    // removeTab leaves the widget alive, so it is deleted here.
    pages_->removeTab(page);
    delete view;
}

bool TfmMain::closePage(int page) {
    // The document commands decide, with their questions and saves, whether the page may go; false
    // leaves it open.
    if (!documents_->mayClose(view(page))) return false;
    removePage(page);
    return true;
}

void TfmMain::closeDocument() {
    const int page = pages_->currentIndex();
    // With no page nothing closes, but the state is still refreshed.
    if (page >= 0) closePage(page);
    stateChanged();
}

void TfmMain::closeAll() {
    // Every close may raise (a failed save): the pages closed before stay closed.
    struct Update {
        TfmMain* window;
        // The destructor runs on a normal return and while unwinding, so the menus and the title
        // catch up either way.
        ~Update() { window->stateChanged(); }
    } update{this};
    // From the last page down, so removing a page does not shift the ones still to visit. The
    // first page that refuses is brought to the front, and it and the pages before it stay open.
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
    bool asked = false;
    // -1 means every document may close; otherwise it is the index of the page that stays.
    int staysOpen = -1;
    runGuarded(this, [&] {
        std::vector<TDataForm*> views;
        for (int page = 0; page < pages_->count(); ++page)
            views.push_back(view(page));
        staysOpen = documents_->mayCloseAll(views);
        asked = true;
    });
    // asked stays false when the guarded call did not finish, and that also keeps the window open.
    if (!asked || staysOpen >= 0) {
        // A failed save, a cancelled question or dialog: the documents stay open.
        if (staysOpen >= 0) pages_->setCurrentIndex(staysOpen);
        event->ignore();
        return;
    }
    // The place is saved only when the close goes ahead.
    saveWindowPlace();
    event->accept();
}
