#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "widgets/command_guard.h"
#include "app/drive_roots.h"
#include "app/instrument_commands.h"
#include "device/device_manager.h"
#include "views/data_form.h"

// The client area: the background picture, seen while no document is open, under the pages.
class BackgroundArea : public QWidget {
  public:
    BackgroundArea() : picture_(QDir(pictureFolder()).filePath("Background.bmp")) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter painter(this);
        const QPixmap scaled =
            picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                           scaled);
    }

  private:
    QPixmap picture_;
};

TfmMain::TfmMain() {
    setObjectName("fmMain");
    setWindowTitle(programName());
    driveRoots_ = [] { return verdimet::localDriveRoots(); };

    auto* client = new QWidget;
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* panel = new QWidget;
    panel->setObjectName("Panel1");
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
    connect(pages_, &QTabWidget::currentChanged, this, [this] { updateMenus(); });

    buildMenus();
    buildToolButtons(panel);
    buildStatusBar();

    resize(800, 600 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    updateAll();
}

TfmMain::~TfmMain() {
    delete instrument_;  // before the widgets it updates
}

void TfmMain::setModules(verdimet::TDevice* device, TData* data, TfmGeneral* general,
                         TfmAbout* about) {
    delete instrument_;
    instrument_ = nullptr;
    device_ = device;
    data_ = data;
    general_ = general;
    about_ = about;
    if (device_) instrument_ = new InstrumentCommands(this, device_);
    updateAll();
}

QAction* TfmMain::addCommand(QMenu* menu, const char* objectName, const char* caption,
                             void (TfmMain::*command)()) {
    auto* action = menu->addAction(caption);
    action->setObjectName(objectName);
    if (command)
        connect(action, &QAction::triggered, this,
                [this, command] { runGuarded(this, [&] { (this->*command)(); }); });
    actions_[objectName] = action;
    return action;
}

void TfmMain::buildMenus() {
    QStyle* s = style();
    QMenu* file = menuBar()->addMenu("&File");
    addCommand(file, "meLoad", "Load", &TfmMain::load)
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    addCommand(file, "meSave", "Save", &TfmMain::save)
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    addCommand(file, "meExport", "Export", &TfmMain::exportData)
        ->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    addCommand(file, "meExportTable", "Export Table…", &TfmMain::exportTable)
        ->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    addCommand(file, "meClose", "Close", &TfmMain::closeDocument)
        ->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    addCommand(file, "meCloseAll", "Close All", &TfmMain::closeAll)
        ->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    file->addSeparator();
    QAction* exit = addCommand(file, "meExit", "Exit", nullptr);
    exit->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    // The instrument's commands are connected by the instrument's own code.
    QMenu* device = menuBar()->addMenu("&Device");
    addCommand(device, "meDownload", "Download", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    addCommand(device, "meEraseMemory", "Erase Memory", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    device->addSeparator();
    addCommand(device, "meOnlineControl", "Online Control", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    addCommand(device, "meAttachGps", "Attach GPS File", &TfmMain::attachGpsFile)
        ->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));

    QMenu* setup = menuBar()->addMenu("&Setup");
    QAction* deviceId = addCommand(setup, "meDeviceId", "Device ID", nullptr);
    deviceId->setShortcut(QKeySequence("Ctrl+I"));
    deviceId->setIcon(s->standardIcon(QStyle::SP_ComputerIcon));
    addCommand(setup, "meUpdateFirmware", "Update Firmware From File", nullptr)
        ->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    addCommand(setup, "meSettings", "Settings", &TfmMain::showSettings)
        ->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));

    QMenu* help = menuBar()->addMenu("&Help");
    addCommand(help, "meAbout", "About", &TfmMain::showAbout)
        ->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));

    for (auto& [name, action] : actions_)
        action->setToolTip(action->text());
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
        button->setDefaultAction(actions_.at(command));
        button->setAutoRaise(true);
        button->setFixedSize(36, 36);
        button->setIconSize(QSize(24, 24));
        // The hint is the command's caption; without visible text it is the button's name too.
        button->setAccessibleName(actions_.at(command)->text());
        layout->addWidget(button);
    }
    layout->addStretch();
}

void TfmMain::buildStatusBar() {
    const int widths[] = {300, 120, 200};
    const char* names[] = {"StatusDevice", "StatusVersion", "StatusState"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel;
        label->setObjectName(names[i]);
        label->setFixedWidth(widths[i]);
        statusBar()->addWidget(label);
        panels_.push_back(label);
    }
    // The state panel grows for a longer line, such as which group may open a port.
    panels_[2]->setMinimumWidth(widths[2]);
    panels_[2]->setMaximumWidth(QWIDGETSIZE_MAX);
    gauge_ = new QProgressBar;
    gauge_->setObjectName("Gauge");
    gauge_->setAccessibleName("Progress");
    gauge_->setFixedWidth(50);
    gauge_->setRange(0, 100);
    gauge_->setTextVisible(false);
    gauge_->hide();
    statusBar()->addWidget(gauge_);
    setStatusText(0, "Device: Not Connected");
    setStatusText(1, "Version: ");
    setStatusText(2, "");
}

QLabel* TfmMain::statusPanel(int panel) const {
    return panels_.at(size_t(panel));
}

void TfmMain::setStatusText(int panel, const QString& text) {
    QLabel* label = statusPanel(panel);
    label->setText(text);
    label->setAccessibleName(text);
    label->setToolTip(text);
}

QAction* TfmMain::action(const QString& objectName) const {
    auto it = actions_.find(objectName);
    return it == actions_.end() ? nullptr : it->second;
}

verdimet::TMenuState TfmMain::menuState() const {
    verdimet::TMenuState state;
    state.document = pages_->currentIndex() >= 0;
    state.pages = pages_->count();
    if (device_) {
        state.deviceState = device_->getState();
        state.operationRunning = device_->operationRunning();
        state.boot = device_->isBootMode();
        const ko::TRef<verdimet::TVmDevice> instrument = device_->instrument();
        state.canDownload = instrument->supports(verdimet::cfDownload);
        state.canFirmware = instrument->supports(verdimet::cfFirmware);
        state.canErase = instrument->supports(verdimet::cfErase);
        state.canOnline = instrument->supports(verdimet::cfOnline);
    }
    return state;
}

void TfmMain::updateMenus() {
    verdimet::TMenuEnables e = verdimet::menuEnables(menuState());
    if (!instrumentCommands_)
        e.download = e.eraseMemory = e.onlineControl = e.deviceId = e.updateFirmware = false;
    const std::pair<const char*, bool> rules[] = {{"meLoad", e.load},
                                                  {"meSave", e.save},
                                                  {"meExport", e.exportData},
                                                  {"meExportTable", e.exportData},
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
}

void TfmMain::updatePages() {
    pages_->setVisible(pages_->count() > 0);
}

void TfmMain::updateAll() {
    updateMenus();
    updatePages();
}

void TfmMain::setInstrumentCommandsConnected(bool connected) {
    instrumentCommands_ = connected;
    updateMenus();
}

void TfmMain::setDriveRoots(std::function<std::vector<std::string>()> roots) {
    driveRoots_ = std::move(roots);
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

void TfmMain::addPage(std::unique_ptr<TDataForm> view) {
    QString tab = view->pageCaption();
    const int page = pages_->addTab(view.get(), tab.replace('&', "&&"));
    pages_->setTabToolTip(page, view->pageCaption());
    view.release();  // the page control owns it now
    pages_->setCurrentIndex(page);
}

void TfmMain::removePage(int page) {
    QWidget* view = pages_->widget(page);
    pages_->removeTab(page);
    delete view;
}
