// The main window with the instrument: its commands against the simulated instrument on a
// pseudo-terminal, the window on the offscreen platform answering all the while.
#include <signal.h>
#include <unistd.h>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/main_window.h"
#include "app/program.h"
#include "data/general_settings.h"
#include "data/records.h"
#include "device/device_manager.h"
#include "foundation/settings.h"
#include "gui_support/widget_test_support.h"
#include "online/form_online.h"
#include "sim/sim_process.h"
#include "support/test_support.h"
#include "views/data_form.h"

using testing_support::SimProcess;

namespace {

constexpr int kWaitMs = 60000;  // an upper bound for any instrument command, never a pace

QByteArray fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace

class InstrumentWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        std::filesystem::remove_all(qEnvironmentVariable("XDG_DATA_HOME").toStdString());
        work = std::make_unique<QTemporaryDir>();
        program = std::make_unique<Program>();
        window = &program->mainWindow();
        window->show();
        dialogs = &gui_test::installQueuedDialogs();
        MessageBox::clearHistory();
        verdimet::settingsInForce().addToOpened = true;
        verdimet::settingsInForce().memoryErase = false;
        verdimet::TDevice& device = program->device();
        // Only the simulator: the machine's own ports are left alone.
        device.channel().setPortLister([] { return std::vector<std::string>{}; });
        verdimet::TLinkTiming& t = device.serial().timing();
        t.statusTests = 50;
        t.blockStallTests = 20;
        t.reopenPauseMs = 100;
        t.reopenTries = 30;
    }
    void cleanup() {
        MessageBox::setNextAnswers({});
        program.reset();
        sim.reset();
        FileDialogs::install(nullptr);
    }

    // Before Device ID nothing talks to a port: no instrument, and only the commands that need
    // none are enabled.
    void startsWithoutAnInstrument() {
        QCOMPARE(window->statusPanel(0)->text(), QString("Device: Not Connected"));
        QCOMPARE(window->statusPanel(1)->text(), QString());
        QCOMPARE(window->statusPanel(2)->text(), QString());
        QVERIFY(!window->gauge()->isVisible());
        QStringList enabled;
        for (const char* item : {"meLoad", "meSave", "meExport", "meClose", "meCloseAll", "meExit",
                                 "meDownload", "meEraseMemory", "meOnlineControl", "meAttachGps",
                                 "meDeviceId", "meUpdateFirmware", "meSettings", "meAbout"})
            if (window->action(item)->isEnabled()) enabled << item;
        QCOMPARE(enabled.join(' '), QString("meLoad meExit meDeviceId meSettings meAbout"));
    }

    void deviceIdShowsTheIdentityVersionAndMemory() {
        connectTo({});
        QCOMPARE(window->statusPanel(1)->text(), QString("Version: 1.4.1.4"));
        QCOMPARE(window->statusPanel(2)->text(),
                 QString("%1 of 524288 Bytes used").arg(image.size()));
        QVERIFY(!window->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());  // the search's busy cursor is gone, once
        for (const char* item : {"meLoad", "meDeviceId", "meOnlineControl"})
            QVERIFY2(window->action(item)->isEnabled(), item);
    }

    // Online Control opens the online window; it closes when the instrument goes away.
    void onlineControlFollowsTheInstrument() {
        connectTo({});
        window->action("meOnlineControl")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<TFormOnLine*>(), kWaitMs);
        window->action("meDeviceId")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window->findChild<TFormOnLine*>(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(2)->text().endsWith("Bytes used"), kWaitMs);
        window->action("meOnlineControl")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<TFormOnLine*>(), kWaitMs);
        window->action("meOnlineControl")->trigger();
        QVERIFY(!window->findChild<TFormOnLine*>());
    }

    // A port this user may not open: the status bar and the log name the group to join.
    void aPortWithoutPermissionNamesTheGroupToJoin() {
        if (geteuid() == 0) QSKIP("root may open any file");
        const QString port = work->path() + "/ttyLOCKED";
        std::ofstream(port.toStdString()) << "";
        std::filesystem::permissions(port.toStdString(), std::filesystem::perms::none);
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", port.toStdString());
        window->action("meDeviceId")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().searchRunning(), kWaitMs);
        const QString hint = window->statusPanel(2)->text();
        QVERIFY2(hint.contains(port) && hint.contains("Permission denied") &&
                     hint.contains("only members of the group"),
                 qPrintable(hint));
        QVERIFY(QString::fromStdString(testing_support::readFile("logfile.log")).contains(hint));
    }

  private:
    // Starts the simulator with a generated memory of `measurements` and lets Device ID find
    // it.
    void connectTo(std::vector<std::string> options, int measurements = 4) {
        const std::string imageFile = (work->path() + "/image.bin").toStdString();
        QVERIFY(SimProcess::runToEnd({"--generate", std::to_string(measurements), "--seed", "3",
                                      "--write-image", imageFile}));
        image = fileBytes(imageFile);
        transcript = (work->path() + "/transcript.txt").toStdString();
        options.insert(options.end(), {"--image", imageFile, "--transcript", transcript});
        sim = std::make_unique<SimProcess>(options);
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", sim->port());
        QVERIFY(window->action("meDeviceId")->isEnabled());
        window->action("meDeviceId")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(0)->text(), QString("Device: Verdimet-10452"),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(2)->text().endsWith("Bytes used"), kWaitMs);
    }
    bool sent(const std::string& command) const {
        return testing_support::readFile(transcript).find(command + "\n") != std::string::npos;
    }

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<Program> program;
    std::unique_ptr<SimProcess> sim;
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
    QByteArray image;
    std::string transcript;
};

VERDIMET_REGISTER_TEST(InstrumentWindowTest)
#include "instrument_window_test.moc"
