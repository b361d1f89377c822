// Pictures of the program's windows with documents open.
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/about_box.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/settings_dialog.h"
#include "data/general_settings.h"
#include "device/device_manager.h"
#include "foundation/settings.h"
#include "gui_support/documents.h"
#include "gui_support/screenshot.h"
#include "gui_support/widget_test_support.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "sim/sim_process.h"
#include "views/graphs/graph_frame.h"
#include "views/graphs/graph_page.h"
#include "views/record/record_grid.h"
#include "views/record/record_model.h"
#include "views/record/record_view.h"
#include "views/record/value_details_model.h"
#include "widgets/message_box.h"

class Screenshots : public QObject {
    Q_OBJECT
  private slots:
    void mainWindowWithALegacyDocument() {
        Program program;
        TfmMain& window = program.mainWindow();
        window.takeRecord(
            gui_test::legacyRecord({12.6f, 0.8123f, -1.0f, 25.2f, 0.7901f, -2.0f}).get(), "");
        QCOMPARE(window.pageCount(), 1);
        gui_test::saveScreenshot(window, "main-window-legacy-document");
    }

    void recordGridWithEveryKindOfValue() {
        Program program;
        // settingsInForce() is reached outside any Program, so the GPS switch turned on here is
        // turned off again at the end, leaving it off for the tests that follow.
        verdimet::settingsInForce().gpsVisible = true;
        TfmMain& window = program.mainWindow();
        window.takeRecord(gui_test::sampleRecord().get(), "");
        QCOMPARE(window.pageCount(), 1);
        // A fixed 1280 by 720 size keeps the saved pictures the same size from run to run.
        window.resize(1280, 720);
        gui_test::saveScreenshot(window, "record-view-grid");
        verdimet::settingsInForce().gpsVisible = false;
    }

    // The details panel beside the grid, listing every result of an OJIP measurement.
    void recordViewWithTheDetailsOfAnOjipValue() {
        Program program;
        TfmMain& window = program.mainWindow();
        window.takeRecord(gui_test::sampleRecord().get(), "");
        auto* view = qobject_cast<TVerdimetForm10a*>(window.activeView());
        QVERIFY(view);
        RecordModel& model = *view->model();
        // Looks along the row of lineId for the first column showing "OJIP" and makes the
        // lineValue cell of that column current, which fills the details panel; with no such
        // column nothing is selected and the check below fails.
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.index(model.rowOf(RecordModel::lineId), column).data() == "OJIP") {
                view->grid()->setCurrentIndex(
                    model.index(model.rowOf(RecordModel::lineValue), column));
                break;
            }
        QVERIFY(view->detailsModel()->rowCount() > 30);
        window.resize(1280, 720);
        gui_test::saveScreenshot(window, "record-view-details");
    }

    // Three leaves measured with OJIP on one page ("Single"), on the logarithmic time axis.
    void ojipGraphOfThreeLeaves() {
        Program program;
        // With singleGraph on, all measurements go on one graph page, which the checks on
        // graphPages() and seriesCount() below rely on.
        verdimet::settingsInForce().singleGraph = true;
        verdimet::sim::TProtocolLibrary protocols;
        protocols.load(verdimet::sim::findConfigFolder("") + "/protocols");
        const verdimet::TProtocol* ojip = protocols.find("OJIP");
        QVERIFY(ojip);
        // The generator's seed 7 makes the three generated leaves the same on every run.
        verdimet::sim::TImageGenerator generator(protocols.protocols(), 7);
        verdimet::sim::TBytes image;
        // Each pass appends one more OJIP protocol measurement to the same image, giving the three
        // series checked below.
        for (int leaf = 0; leaf < 3; ++leaf)
            generator.appendMeasurement(image, verdimet::sim::TMeasurementKind::protocol, ojip);
        TfmMain& window = program.mainWindow();
        window.takeRecord(verdimet::createRecordForFormat(14, image, nullptr).get(), "");
        auto* view = qobject_cast<TVerdimetForm10a*>(window.activeView());
        QVERIFY(view);
        QCOMPARE(view->graphPages().size(), size_t(1));
        // The graph page is made current so that it, and not the grid, is in the picture.
        view->pages()->setCurrentWidget(view->graphPages()[0]);
        TFrameGraf* frame = view->graphPages()[0]->frame();
        QVERIFY(frame);
        QCOMPARE(frame->seriesCount(), 3);
        QCOMPARE(frame->axisKind(), QString("logarithmic"));
        window.resize(1280, 720);
        gui_test::saveScreenshot(window, "ojip-graph-three-leaves");
        verdimet::settingsInForce().singleGraph = false;
    }

    // The demo instrument connected, and its memory downloaded into a document.
    void mainWindowWithTheDemoInstrument() {
        const QString folder = QFileInfo(VERDIMET_SIM_PATH).absolutePath();
        // Puts the folder of VERDIMET_SIM_PATH first on PATH, with the Unix ':' separator, so a
        // program looked up by name through PATH is found there first.
        qputenv("PATH", (folder + ':' + qEnvironmentVariable("PATH")).toLocal8Bit());
        Program program(true);
        // An empty port list offers no serial ports to the device channel.
        program.device().channel().setPortLister([] { return std::vector<std::string>{}; });
        TfmMain& window = program.mainWindow();
        window.show();
        // Status panel 2 ending in "Bytes used" is taken as the sign that the instrument has
        // answered; only then is Download triggered.
        QTRY_VERIFY_WITH_TIMEOUT(window.statusPanel(2)->text().endsWith("Bytes used"), 60000);
        window.action("meDownload")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window.pageCount(), 1, 120000);
        // Waiting for the device operation to end keeps the picture from catching the window while
        // the download is still finishing.
        QTRY_VERIFY_WITH_TIMEOUT(!program.device().operationRunning(), 60000);
        window.resize(1280, 720);
        gui_test::saveScreenshot(window, "main-window-demo-instrument");
    }

    // The window as it first opens: no document, and the three ways to begin.
    void firstStart() {
        Program program;
        gui_test::saveScreenshot(program.mainWindow(), "first-start");
    }

    // The about box: icon, version, copyright, licence, and where the log and settings are.
    void aboutBox() {
        Program program;
        TfmAbout about(&program.mainWindow());
        gui_test::saveScreenshot(about, "about-box");
    }

    // The Settings dialog: the time-out with its unit.
    void settingsDialog() {
        Program program;
        TfmMain& window = program.mainWindow();
        TfmGeneral dialog(verdimet::settingsInForce(), ko::settingsStore(), &window);
        gui_test::saveScreenshot(dialog, "settings-dialog");
    }

    // A download under way: the gauge, the percentage, the bytes and the time left, and Cancel
    // beside them; Cancel then keeps what came.
    void downloadUnderWay() {
        QTemporaryDir work;
        const std::string imageFile = (work.path() + "/image.bin").toStdString();
        // The simulator first writes an image file from --generate 30 and the fixed seed 3, and
        // the test stops unless that run succeeds.
        QVERIFY(testing_support::SimProcess::runToEnd(
            {"--generate", "30", "--seed", "3", "--write-image", imageFile}));
        // A second simulator serves that image at 9600 baud with --pace, so the transfer lasts
        // long enough for the wait below to see it part done.
        testing_support::SimProcess sim({"--image", imageFile, "--baud", "9600", "--pace"});
        Program program;
        program.device().channel().setPortLister([] { return std::vector<std::string>{}; });
        // The simulator's port is stored as Config/Port, so that meDeviceId connects the program
        // to it.
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", sim.port());
        TfmMain& window = program.mainWindow();
        window.show();
        window.action("meDeviceId")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.statusPanel(2)->text().endsWith("Bytes used"), 60000);
        window.action("meDownload")->trigger();
        auto* progress = window.findChild<QLabel*>("StatusProgress");
        // The picture is taken only once the progress label ends in " left" and the gauge has
        // reached at least 20, so both the time left and a partly filled gauge show.
        QTRY_VERIFY_WITH_TIMEOUT(
            progress->text().endsWith(" left") && window.gauge()->value() >= 20, 60000);
        gui_test::saveScreenshot(window, "download-under-way");
        // No is queued as the answer to the message box that Cancel brings up.
        MessageBox::setNextAnswers({QMessageBox::No});
        window.findChild<QPushButton*>("btCancelOperation")->click();
        // Waits for the operation to stop, so the Program is not destroyed while the download is
        // still running.
        QTRY_VERIFY_WITH_TIMEOUT(!program.device().operationRunning(), 60000);
    }
};

VERDIMET_REGISTER_TEST(Screenshots)
#include "screenshots.moc"
