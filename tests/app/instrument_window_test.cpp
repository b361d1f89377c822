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
#include <QPushButton>
#include <QRegularExpression>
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
#include "foundation/log.h"
#include "foundation/settings.h"
#include "gui_support/program_fixture.h"
#include "gui_support/widget_test_support.h"
#include "logbook/logbook.h"
#include "online/form_online.h"
#include "sim/sim_process.h"
#include "support/test_support.h"
#include "views/record/data_form.h"

using testing_support::SimProcess;

namespace {

constexpr int kWaitMs = 60000;  // an upper bound for any instrument command, never a pace

QByteArray fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

QStringList archivedImages() {
    QStringList files;
    const std::filesystem::path folder =
        qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/verdimet/downloads";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        files << QString::fromStdString(entry.path().string());
    files.sort();
    return files;
}

}  // namespace

class InstrumentWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        std::filesystem::remove_all(qEnvironmentVariable("XDG_DATA_HOME").toStdString());
        work = std::make_unique<QTemporaryDir>();
        gui_test::startProgram(program, window, dialogs);
        verdimet::settingsInForce().memoryErase = false;
        verdimet::settingsInForce().onlyNew = false;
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
        gui_test::endProgram(program);
        sim.reset();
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
        for (const char* item : {"meLoad", "meDeviceId", "meOnlineControl", "meDownload",
                                 "meEraseMemory", "meUpdateFirmware"})
            QVERIFY2(window->action(item)->isEnabled(), item);
    }

    // The image is archived as it came, and the document shows the simulator's measurements.
    void downloadOpensADocumentAndKeepsTheImage() {
        connectTo({});
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->pageCount(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        QVERIFY(window->pages()->tabText(0).startsWith("Untitled - "));
        TDataForm* view = window->view(0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(view->getRecord()->data()),
                            view->getRecord()->length()),
                 image);
        QCOMPARE(verdimet::countMeasurements(*view->getRecord()), 4);
        const QStringList kept = archivedImages();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(fileBytes(kept[0].toStdString()), image);
        QCOMPARE(gui_test::shownTexts(), QStringList());
        QCOMPARE(window->statusPanel(2)->text(),
                 QString("%1 of 524288 Bytes used").arg(image.size()));
        QVERIFY(!window->gauge()->isVisible());
        QCOMPARE(window->gauge()->value(), 100);
        QVERIFY(!QApplication::overrideCursor());
        // The kept image goes into the logbook meanwhile, the status bar saying so.
        const QString added =
            "Logbook: " + QFileInfo(kept[0]).fileName() + ": 4 new measurements, 0 already";
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QLabel*>("StatusNote")->text().startsWith(added),
                                 kWaitMs);
        QCOMPARE(verdimet::TLogbook(verdimet::defaultLogbookPath()).count({}), 4);
    }

    // The window answers while a block stalls, refuses to close under the instrument, and the
    // state comes back to Ready.
    void aStalledDownloadLeavesTheWindowAnswering() {
        connectTo({"--fault", "stall:2"}, 20);
        program->device().serial().timing().blockStallTests = 100;  // a few seconds per try
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(2)->text(), QString("Download data"),
                                  kWaitMs);
        QVERIFY(window->gauge()->isVisible());
        QVERIFY(QApplication::overrideCursor());
        QVERIFY(!window->action("meDownload")->isEnabled());
        // Timers still fire on the window's thread while the worker waits for the block.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, kWaitMs);
        MessageBox::setNextAnswers({QMessageBox::No});
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(gui_test::shownTexts().join("").contains("still at work (Download data)"));

        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        QCOMPARE(program->device().getState(), int(verdimet::asReady));
        QVERIFY(window->statusPanel(2)->text().endsWith("Bytes used"));
        QVERIFY(!window->gauge()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(window->action("meDownload")->isEnabled());
    }

    // Erase asks first, naming what will be lost; No keeps everything.
    void eraseAsksThenEmptiesTheMemory() {
        connectTo({});
        MessageBox::setNextAnswers({QMessageBox::No});
        window->action("meEraseMemory")->trigger();
        const QString question = QString(
                                     "Erase the instrument's memory?\nThe %1 bytes of "
                                     "measurements it holds will be lost; download them "
                                     "first if they are not saved.")
                                     .arg(image.size());
        QCOMPARE(gui_test::shownTexts(), QStringList{question});
        QVERIFY(!program->device().operationRunning());
        QVERIFY(!sent("ME"));

        MessageBox::setNextAnswers({QMessageBox::Yes});
        window->action("meEraseMemory")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(2)->text(), QString("0 of 524288 Bytes used"),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        QVERIFY(sent("ME"));
        QCOMPARE(gui_test::shownTexts().size(), 2);
        QVERIFY(!window->action("meDownload")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    // A download that fails says so and points to the log.
    void aFailedDownloadSaysSoAndPointsToTheLog() {
        connectTo({"--fault", "checksum:1"});
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, kWaitMs);
        const MessageBox::Shown shown = MessageBox::history().back();
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QVERIFY2(shown.text.startsWith("Download failed: a memory block could not be read"),
                 qPrintable(shown.text));
        // The log's real place, not a name the user has to look for.
        QVERIFY2(shown.detail.contains(QString::fromStdString(ko::logFile())),
                 qPrintable(shown.detail));
        QCOMPARE(window->pageCount(), 0);
        QVERIFY(archivedImages().isEmpty());
        QVERIFY(!sent("ME"));
    }

    // A measurement taken on the instrument while the download was made a document is not
    // erased unread: the erase is withheld, and the message says why.
    void aMeasurementTakenMeanwhileIsNotErased() {
        connectTo({"--baud", "9600", "--pace"}, 12);
        verdimet::settingsInForce().memoryErase = true;
        window->action("meDownload")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(sent("MR0:256"), kWaitMs);
        QVERIFY(sim->command("grow 1").rfind("memory: ", 0) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, kWaitMs);
        const MessageBox::Shown shown = MessageBox::history().back();
        QCOMPARE(shown.icon, QMessageBox::Warning);
        QVERIFY2(shown.text.startsWith("The measurements were downloaded, but the instrument's "
                                       "memory changed since the download began, so it was not "
                                       "erased (it holds "),
                 qPrintable(shown.text));
        QVERIFY(shown.text.contains("download again to take the new measurements"));
        QCOMPARE(window->pageCount(), 1);
        QVERIFY(!sent("ME"));
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        QVERIFY(window->statusPanel(2)->text() !=
                QString("%1 of 524288 Bytes used").arg(image.size()));
        verdimet::settingsInForce().memoryErase = false;
    }

    // "Add to opened": a download whose walk fails in the open document is not taken whole,
    // so it erases nothing, as a new document that cannot be made erases nothing.
    void aDownloadTheOpenDocumentCannotWalkErasesNothing() {
        connectTo({});
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->pageCount(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        // A data block before any protocol: the walk cannot place it.
        connectToImage(
            QByteArray::fromHex("0100010002"
                                "080002aabb"));
        verdimet::settingsInForce().addToOpened = true;
        verdimet::settingsInForce().memoryErase = true;
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 2, kWaitMs);
        QCOMPARE(gui_test::shownTexts()[0], QString("Data from device is wrong"));
        const QString said = gui_test::shownTexts()[1];
        QVERIFY2(said.startsWith("Download failed: the downloaded measurements could not be "
                                 "taken: Data from device is wrong.\nThe measurements are still "
                                 "in the instrument; nothing was erased."),
                 qPrintable(said));
        QCOMPARE(window->pageCount(), 1);
        QVERIFY(!sent("ME"));
        verdimet::settingsInForce().addToOpened = false;
        verdimet::settingsInForce().memoryErase = false;
    }

    // A download that breaks off keeps what came and offers the measurements that came whole.
    void aBrokenDownloadOffersWhatCameWhole() {
        connectTo({"--baud", "9600", "--pace"}, 30);
        verdimet::settingsInForce().memoryErase = true;
        MessageBox::setNextAnswers({QMessageBox::Yes});
        window->action("meDownload")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window->gauge()->value() >= 30, kWaitMs);
        sim.reset();  // the instrument is switched off
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, kWaitMs);
        const MessageBox::Shown shown = MessageBox::history().back();
        QVERIFY2(shown.text.startsWith("Download failed: the serial port stopped working"),
                 qPrintable(shown.text));
        QVERIFY(shown.text.contains(QString("The download broke off after ")));
        QVERIFY(
            shown.text.contains(QString(" of %1 bytes; nothing was erased.").arg(image.size())));
        const QStringList kept = archivedImages();
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].endsWith("_partial.img"));
        QVERIFY(shown.text.contains("The bytes read are kept in " + kept[0]));
        QVERIFY(shown.text.contains(
            QRegularExpression("Open the \\d+ measurements that came whole\\?$")));
        // Yes: they open as a new document.
        QTRY_COMPARE_WITH_TIMEOUT(window->pageCount(), 1, kWaitMs);
        const verdimet::TVmData* record = window->view(0)->getRecord();
        const QByteArray read = fileBytes(kept[0].toStdString());
        QVERIFY(record->length() > 0 && record->length() <= read.size());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record->data()), record->length()),
                 read.left(record->length()));
        QVERIFY(!sent("ME"));
        verdimet::settingsInForce().memoryErase = false;
    }

    // Cancel beside the gauge stops a download half-way: the bytes read are kept as a partial
    // image, the report says it was cancelled, and the instrument is still there to answer.
    void cancelStopsADownloadAndKeepsWhatCame() {
        connectTo({"--baud", "9600", "--pace"}, 30);
        MessageBox::setNextAnswers({QMessageBox::No});
        window->action("meDownload")->trigger();
        auto* cancel = window->findChild<QPushButton*>("btCancelOperation");
        QTRY_VERIFY_WITH_TIMEOUT(window->gauge()->value() >= 30, kWaitMs);
        QVERIFY(cancel->isVisible() && cancel->isEnabled());
        const QString progress = window->findChild<QLabel*>("StatusProgress")->text();
        QVERIFY2(progress.contains(QRegularExpression(
                     QString("^\\d+%, \\d+ of %1 bytes, .* left$").arg(image.size()))),
                 qPrintable(progress));
        cancel->click();
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, kWaitMs);
        const QString text = MessageBox::history().back().text;
        QVERIFY2(text.startsWith("Download failed: cancelled."), qPrintable(text));
        const QStringList kept = archivedImages();
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].endsWith("_partial.img"));
        const QByteArray read = fileBytes(kept[0].toStdString());
        QVERIFY(read.size() > 0 && read.size() < image.size());
        QCOMPARE(read, image.left(read.size()));
        QVERIFY(text.contains(
            QString("broke off after %1 of %2 bytes").arg(read.size()).arg(image.size())));
        QTRY_VERIFY_WITH_TIMEOUT(!program->device().operationRunning(), kWaitMs);
        QVERIFY(!cancel->isVisible());
        QCOMPARE(window->pageCount(), 0);  // No: the measurements that came whole stay closed
        QVERIFY(!sent("ME"));
        // The poll runs again and finds the instrument as it was.
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(2)->text(),
                                  QString("%1 of 524288 Bytes used").arg(image.size()), kWaitMs);
    }

    // With "Only new measurements" the user is told what was downloaded before; a download
    // that brings nothing new opens no document.
    void onlyNewMeasurementsSaysWhatWasDownloadedBefore() {
        connectTo({});
        verdimet::settingsInForce().onlyNew = true;
        verdimet::settingsInForce().addToLogbook = false;
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 1, kWaitMs);
        QCOMPARE(gui_test::shownTexts().back(),
                 QString("No earlier download is the start of this one: every measurement is "
                         "new."));
        QCOMPARE(window->pageCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window->action("meDownload")->isEnabled(), kWaitMs);
        window->action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(gui_test::shownTexts().size(), 2, kWaitMs);
        // The earlier download it names is one of the two kept.
        const QString said = gui_test::shownTexts().back();
        QVERIFY2(said.startsWith("Nothing new: all 4 measurements were downloaded before ("),
                 qPrintable(said));
        const QStringList kept = archivedImages();
        QCOMPARE(kept.size(), 2);
        QVERIFY(said.contains(QFileInfo(kept[0]).fileName()) !=
                said.contains(QFileInfo(kept[1]).fileName()));
        QCOMPARE(window->pageCount(), 1);
        // With the logbook's setting off, nothing went into it.
        QVERIFY(!QFileInfo::exists(QString::fromStdString(verdimet::defaultLogbookPath())));
        QCOMPARE(window->findChild<QLabel*>("StatusNote")->text(), QString());
        verdimet::settingsInForce().onlyNew = false;
        verdimet::settingsInForce().addToLogbook = true;
    }

    void firmwareReachesTheInstrument() {
        const std::string out = (work->path() + "/programmed.bin").toStdString();
        connectTo({"--firmware-out", out});
        const QString file = work->path() + "/VM000001.bxn";
        QByteArray firmware;
        for (int i = 0; i < 700; ++i)
            firmware.append(char(i * 13 + 5));
        {
            std::ofstream(file.toStdString(), std::ios::binary)
                .write(firmware.constData(), firmware.size());
        }
        dialogs->answers = {file};
        MessageBox::setNextAnswers({QMessageBox::Ok, QMessageBox::Ok});
        window->action("meUpdateFirmware")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            gui_test::shownTexts().contains("Programming completed successfully."), kWaitMs);
        const QStringList asked = gui_test::shownTexts();
        QVERIFY(asked[0].startsWith("Incorect use of this function"));
        QCOMPARE(asked[1], QString("All data will be lost\n\nThe instrument holds %1 bytes of "
                                   "measurements. Download them first: the update may erase "
                                   "them.")
                               .arg(image.size()));
        QCOMPARE(dialogs->asked.back().filter, QString("binary file (VM??????.bxn)"));
        QCOMPARE(QString::fromStdString(
                     ko::settingsStore().readString(ko::kSettingsKey, "Config", "BxnPath", "")),
                 work->path() + '/');
        QCOMPARE(fileBytes(out).left(firmware.size()), firmware);
        // The update ends with a new search, which finds the instrument again.
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(0)->text(), QString("Device: Verdimet-10452"),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(2)->text().endsWith("Bytes used"), kWaitMs);
        QVERIFY(!window->gauge()->isVisible());
    }

    // Cancelling the file dialog or the last question sends nothing to the instrument.
    void firmwareQuestionsCanBeDeclined() {
        connectTo({});
        dialogs->answers = {""};
        MessageBox::setNextAnswers({QMessageBox::Ok});
        window->action("meUpdateFirmware")->trigger();
        QVERIFY(!program->device().operationRunning());
        const QString file = work->path() + "/VM000002.bxn";
        std::ofstream(file.toStdString()) << "firmware";
        dialogs->answers = {file};
        MessageBox::setNextAnswers({QMessageBox::Ok, QMessageBox::Cancel});
        window->action("meUpdateFirmware")->trigger();
        QVERIFY(!program->device().operationRunning());
        QTRY_COMPARE_WITH_TIMEOUT(window->statusPanel(0)->text(), QString("Device: Verdimet-10452"),
                                  kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(2)->text().endsWith("Bytes used"), kWaitMs);
        QVERIFY(!sent("RB") && !sent("PE"));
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
        QVERIFY(QString::fromStdString(testing_support::readFile(ko::logFile())).contains(hint));
        // The message names the ports tried and the group to join.
        QTRY_VERIFY_WITH_TIMEOUT(!gui_test::shownTexts().isEmpty(), kWaitMs);
        const QString message = gui_test::shownTexts().last();
        QVERIFY2(message.startsWith("No instrument answered on " + port) && message.contains(hint),
                 qPrintable(message));
    }

    // verdimet --demo: the simulator's port is tried first, is never stored as "Port", and the
    // simulator ends with the program.
    void theDemoInstrumentLivesAsLongAsTheProgram() {
        // The user's own instrument, written while the program's settings store is installed.
        const std::string own = (work->path() + "/ttyOwnInstrument").toStdString();
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", own);
        program.reset();
        findSimulatorOnPath();
        program = std::make_unique<Program>(true);
        window = &program->mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(0)->text().startsWith("Device: Verdimet-"),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->statusPanel(2)->text().endsWith("Bytes used"), kWaitMs);
        QCOMPARE(ko::settingsStore().readString(ko::kSettingsKey, "Config", "Port", ""), own);
        const qint64 simulator = demoProcess(QString::fromStdString(ko::logFile()));
        QVERIFY(simulator > 0);
        program.reset();
        QVERIFY(!running(simulator));
    }

    // Killed, the program cannot end the simulator itself: the pipe to its input closes.
    void theDemoInstrumentEndsWhenTheProgramIsKilled() {
        QProcess verdimet;
        verdimet.setWorkingDirectory(work->path());
        verdimet.start(VERDIMET_PROGRAM, {"--demo", "--log", work->path() + "/logfile.log"});
        QVERIFY(verdimet.waitForStarted(kWaitMs));
        qint64 simulator = 0;
        QTRY_VERIFY_WITH_TIMEOUT((simulator = demoProcess(work->path() + "/logfile.log")) > 0,
                                 kWaitMs);
        QVERIFY(running(simulator));
        ::kill(pid_t(verdimet.processId()), SIGKILL);
        QVERIFY(verdimet.waitForFinished(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!running(simulator), kWaitMs);
    }

  private:
    static void findSimulatorOnPath() {
        const QString folder = QFileInfo(VERDIMET_SIM_PATH).absolutePath();
        if (!qEnvironmentVariable("PATH").startsWith(folder + ':'))
            qputenv("PATH", (folder + ':' + qEnvironmentVariable("PATH")).toLocal8Bit());
    }
    // The simulator's process id from the program's log; 0 before it is there.
    static qint64 demoProcess(const QString& log) {
        const QString text = QString::fromStdString(testing_support::readFile(log.toStdString()));
        const qsizetype at = text.indexOf("demo instrument: process ");
        if (at < 0) return 0;
        return text.mid(at + 25).section(' ', 0, 0).toLongLong();
    }
    // Whether the process still runs (a zombie waiting for its new parent has ended).
    static bool running(qint64 pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
    }

    // Starts the simulator with a generated memory of `measurements` and lets Device ID find
    // it.
    void connectTo(std::vector<std::string> options, int measurements = 4) {
        const std::string imageFile = (work->path() + "/image.bin").toStdString();
        QVERIFY(SimProcess::runToEnd({"--generate", std::to_string(measurements), "--seed", "3",
                                      "--write-image", imageFile}));
        startSimulator(std::move(options));
    }
    // The same with a memory of these bytes.
    void connectToImage(const QByteArray& bytes) {
        std::ofstream((work->path() + "/image.bin").toStdString(), std::ios::binary)
            .write(bytes.constData(), bytes.size());
        startSimulator({});
    }
    void startSimulator(std::vector<std::string> options) {
        const std::string imageFile = (work->path() + "/image.bin").toStdString();
        image = fileBytes(imageFile);
        sim.reset();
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
