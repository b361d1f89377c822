#include "app/program.h"

#include <QApplication>
#include <QLocale>
#include <clocale>

#include "app/about_box.h"
#include "app/demo_instrument.h"
#include "app/document_manager.h"
#include "app/instrument_commands.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/qt_settings_store.h"
#include "app/request_pump.h"
#include "app/settings_dialog.h"
#include "data/general_settings.h"
#include "data/records.h"
#include "device/device_manager.h"
#include "foundation/factory.h"
#include "foundation/log.h"
#include "foundation/synchronize.h"
#include "foundation/thread.h"
#include "numerix/library.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_box.h"

void useFullStopForNumbers() {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

Program::Program(bool demo, const std::string& logFile) {
    useFullStopForNumbers();
    ko::logOpen(logFile.empty() ? ko::defaultLogFile().c_str() : logFile.c_str());
    ko::numerixSelfTest();
    ko::initSynchronize();
    pump_ = std::make_unique<RequestPump>();
    pump_->install();
    factory_ = ko::initFactory();
    ko::initThreads();
    verdimet::registerRecordClasses();
    ko::installSettingsStore(std::make_unique<QtSettingsStore>());
    verdimet::settingsInForce().read(ko::settingsStore());

    // Every window and dialog carries the program's icon.
    QApplication::setWindowIcon(programIcon());
    main_ = std::make_unique<TfmMain>();
    // The start panel offers the demo instrument when there is a simulator to start.
    if (!DemoInstrument::findSimulator().isEmpty())
        main_->setDemoStarter([this] {
            if (!demo_) startDemo();
        });
    device_ = std::make_unique<verdimet::TDevice>(verdimet::settingsInForce());
    data_ = std::make_unique<TData>(verdimet::findConfigFolder(""));
    // A catalogue that cannot be read in full is reported; what was read stays loaded.
    if (!data_->loadError().empty())
        MessageBox::error(main_.get(), QString::fromLocal8Bit(data_->loadError().c_str()));
    about_ = std::make_unique<TfmAbout>();
    general_ = std::make_unique<TfmGeneral>(verdimet::settingsInForce(), ko::settingsStore());
    main_->setModules(device_.get(), data_.get(), general_.get(), about_.get());
    if (demo) startDemo();
}

void Program::startDemo() {
    main_->demoStarted();
    demo_ = std::make_unique<DemoInstrument>();
    QObject::connect(demo_.get(), &DemoInstrument::ready, main_.get(), [this](const QString& port) {
        device_->channel().setTrialPort(localPath(port));
        main_->instrumentCommands()->deviceId();
    });
    QObject::connect(demo_.get(), &DemoInstrument::failed, main_.get(),
                     [this](const QString& why) { MessageBox::error(main_.get(), why); });
    demo_->start(DemoInstrument::findSimulator());
}

Program::~Program() {
    // The online window and the state callback first: nothing may call into the window now.
    if (device_) {
        device_->onStateChange = nullptr;
        // The window refuses to close while a command runs; should it end all the same, the
        // command ends before the window it reports to.
        device_->finishOperation();
    }
    // The views with their records, then the dialogs and the device manager.
    main_.reset();
    general_.reset();
    about_.reset();
    device_.reset();
    demo_.reset();  // the simulated instrument, once nothing talks to it
    // The formula library, which measured values no longer use.
    data_.reset();
    ko::doneThreads();
    if (factory_) ko::doneFactory();
    ko::doneSynchronize();
    pump_.reset();  // removes the wake-up hook
    ko::installSettingsStore(nullptr);
    ko::logClose();
}
