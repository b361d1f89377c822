// File > Export Table… and Attach GPS File with a GPX track, through the main window.
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "app/logbook_commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "data/general_settings.h"
#include "foundation/settings.h"
#include "gui_support/documents.h"
#include "gui_support/program_fixture.h"
#include "gui_support/widget_test_support.h"
#include "views/logbook/logbook_model.h"
#include "views/logbook/logbook_window.h"
#include "views/record/data_form.h"

using gui_test::shownTexts;

namespace {

QStringList lines(const QString& path) {
    return QString::fromUtf8(gui_test::readAll(path)).split("\r\n", Qt::SkipEmptyParts);
}

// The GPX times are UTC and the instrument's local: the test runs in UTC.
class UtcZone {
  public:
    UtcZone() : saved_(std::getenv("TZ") ? std::getenv("TZ") : "") {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        tzset();
    }

  private:
    std::string saved_;
};

}  // namespace

class TableAndGpsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { gui_test::startProgram(program, window, dialogs); }
    void cleanup() { gui_test::endProgram(program); }

    // A row per value under one header; the transients go beside it only when the user says
    // yes, and an old record (no transients) is not asked about them.
    void exportTableWritesTheTableAndOnRequestTheTransients() {
        QTemporaryDir dir;
        window->takeRecord(gui_test::sampleRecord().get(), "");
        const QString table = dir.filePath("field.csv");
        const QString transients = dir.filePath("field-transients.csv");

        dialogs->answers = {table};
        MessageBox::setNextAnswers({QMessageBox::No});
        window->action("meExportTable")->trigger();
        QCOMPARE(shownTexts().size(), 2);
        QVERIFY(shownTexts()[0].startsWith("Write the measured transients too"));
        QVERIFY(!QFile::exists(transients));
        const QStringList rows = lines(table);
        QCOMPARE(rows.size(), 1 + 48);
        QVERIFY(rows[0].startsWith("Number,Time,Kind,Title,"));
        QVERIFY(rows[0].endsWith(",Latitude,Longitude,Description"));

        MessageBox::clearHistory();
        dialogs->answers = {table};
        MessageBox::setNextAnswers({QMessageBox::Yes, QMessageBox::Yes});  // replace, transients
        window->action("meExportTable")->trigger();
        QVERIFY(shownTexts().last().contains("transients"));
        QCOMPARE(lines(transients).first(), QString("Number,Time [us],Signal"));
        QVERIFY(lines(transients).size() > 100);

        verdimet::settingsInForce().addToOpened = false;  // a page of its own
        window->takeRecord(gui_test::legacyRecord({0.5f, 0.25f}).get(), "");
        MessageBox::clearHistory();
        const QString legacy = dir.filePath("old.csv");
        dialogs->answers = {legacy};
        window->action("meExportTable")->trigger();
        QCOMPARE(shownTexts().size(), 1);  // only what was written
        QCOMPARE(lines(legacy).size(), 3);
    }

    // The file name's extension chooses the format: a workbook keeps the transients in a sheet
    // of its own, a map says how many values it left out for want of a position.
    void exportTableWritesAWorkbookAndAMap() {
        QTemporaryDir dir;
        window->takeRecord(gui_test::sampleRecord().get(), "");
        const QString workbook = dir.filePath("field.xlsx");
        dialogs->answers = {workbook};
        MessageBox::setNextAnswers({QMessageBox::Yes});
        window->action("meExportTable")->trigger();
        QCOMPARE(shownTexts().size(), 2);
        QCOMPARE(shownTexts()[0], QString("Write the measured transients too, in the workbook's "
                                          "sheet \"Transients\"?"));
        QVERIFY(shownTexts()[1].contains("transients"));
        QCOMPARE(gui_test::readAll(workbook).left(2), QByteArray("PK"));
        QVERIFY(!QFile::exists(dir.filePath("field-transients.csv")));

        MessageBox::clearHistory();
        const QString map = dir.filePath("field.geojson");
        dialogs->answers = {map};
        MessageBox::setNextAnswers({QMessageBox::No});
        window->action("meExportTable")->trigger();
        QVERIFY(gui_test::readAll(map).contains("\"FeatureCollection\""));
        QVERIFY2(shownTexts().last().contains(
                     QRegularExpression("\\d+ values have no position and are not on the map")),
                 qPrintable(shownTexts().last()));
    }

    // File > Add to Logbook adds on a worker, says in the status bar what it did, adds a file
    // once, and names a file it cannot add with the reason.
    void addToLogbookSaysWhatItAdded() {
        QTemporaryDir dir;
        auto note = [&] { return window->findChild<QLabel*>("StatusNote")->text(); };
        // The status bar says "adding" until the worker is done.
        auto addFile = [&](const QString& path) {
            dialogs->answers = {path};
            window->action("meAddToLogbook")->trigger();
        };
        const QString sample = VERDIMET_SOURCE_DIR "/samples/sample.img";
        // View > Logbook shows the window; it reads the logbook anew after the add.
        window->action("meLogbook")->trigger();
        LogbookWindow* logbook = window->logbookCommands()->logbookWindow();
        QVERIFY(logbook && logbook->isVisible());
        QTRY_COMPARE(logbook->model()->count(), std::optional<int64_t>(0));
        addFile(sample);
        QTRY_VERIFY(!note().endsWith("…"));
        QTRY_VERIFY(logbook->model()->count().value_or(0) > 0);
        window->action("meLogbook")->trigger();  // the same window, brought to the front
        QCOMPARE(window->logbookCommands()->logbookWindow(), logbook);
        // Its selection opens as a document of the main window.
        QTRY_VERIFY(logbook->model()->rowCount() > 0);
        logbook->table()->selectRow(0);
        logbook->action("acOpen")->trigger();
        QCOMPARE(window->pageCount(), 1);
        QVERIFY2(QRegularExpression("^Logbook: sample.img: \\d+ new measurements, 0 already in "
                                    "the logbook$")
                     .match(note())
                     .hasMatch(),
                 qPrintable(note()));
        addFile(sample);
        QTRY_VERIFY(!note().endsWith("…"));
        QVERIFY2(note().endsWith(" already in the logbook (the file was added before)"),
                 qPrintable(note()));
        QCOMPARE(shownTexts(), QStringList());

        const QString broken = dir.filePath("broken.img");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("\xEE\xEE") == 2);
        file.close();
        addFile(broken);
        QTRY_COMPARE(note(), QString("Logbook: broken.img was not added"));
        QTRY_COMPARE(shownTexts().size(), 1);
        QVERIFY2(shownTexts()[0].startsWith("Could not add to the logbook: '" + broken +
                                            "' cannot be added"),
                 qPrintable(shownTexts()[0]));
    }

    // A GPX track asks for the clock offset and the gap (remembered) and tells how many
    // values it placed; Cancel attaches nothing.
    void attachGpxAsksForTheOffsetAndSaysWhatItPlaced_data() {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("said");
        // The first value was measured at 08:38:15 on 14 May 2024, between the two points.
        QTest::newRow("clock right") << 0
                                     << "GPS information added: 1 of 48 values have a position\n"
                                        "47 values have none: 47 after it ends";
        QTest::newRow("clock a minute fast")
            << -60
            << "GPS information added: 0 of 48 values have a position\n"
               "48 values have none: 1 before the track begins and 47 after it ends";
    }
    void attachGpxAsksForTheOffsetAndSaysWhatItPlaced() {
        QFETCH(int, offset);
        QFETCH(QString, said);
        UtcZone utc;
        QTemporaryDir drive, dir;
        window->setDriveRoots([&] { return std::vector<std::string>{drive.path().toStdString()}; });
        const QString gpx = dir.filePath("walk.gpx");
        std::ofstream(gpx.toStdString())
            << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
               "<trkpt lat=\"48.1\" lon=\"16.1\"><time>2024-05-14T08:38:00Z</time></trkpt>"
               "<trkpt lat=\"48.2\" lon=\"16.2\"><time>2024-05-14T08:39:00Z</time></trkpt>"
               "</trkseg></trk></gpx>";
        window->takeRecord(gui_test::sampleRecord().get(), "");

        dialogs->answers = {gpx};
        answerGpsTrack(offset, "btCancel");
        window->action("meAttachGps")->trigger();
        QVERIFY(shownTexts().isEmpty());
        QVERIFY(!window->activeView()->isModified());

        dialogs->answers = {gpx};
        answerGpsTrack(offset, "btOk");
        window->action("meAttachGps")->trigger();
        QCOMPARE(shownTexts(), QStringList{said});
        QCOMPARE(ko::settingsStore().readInteger(ko::kSettingsKey, "GPS", "Offset", 1), offset);
        // The title's unsaved mark follows at once (no value placed: nothing changed).
        QCOMPARE(window->windowTitle().startsWith("Untitled - 1* "),
                 window->activeView()->isModified());
        QCOMPARE(window->activeView()->isModified(), offset == 0);
    }

    // A GPX track dropped on the window goes to the document in front, asked about as the
    // command asks.
    void aDroppedGpxTrackIsAttached() {
        UtcZone utc;
        QTemporaryDir dir;
        const QString gpx = dir.filePath("walk.gpx");
        std::ofstream(gpx.toStdString())
            << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
               "<trkpt lat=\"48.1\" lon=\"16.1\"><time>2024-05-14T08:38:00Z</time></trkpt>"
               "<trkpt lat=\"48.2\" lon=\"16.2\"><time>2024-05-14T08:39:00Z</time></trkpt>"
               "</trkseg></trk></gpx>";
        window->takeRecord(gui_test::sampleRecord().get(), "");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(gpx)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        answerGpsTrack(0, "btOk");  // once the drop has ended, the window asks
        QTRY_COMPARE(shownTexts(), QStringList{"GPS information added: 1 of 48 values have a "
                                               "position\n47 values have none: 47 after it ends"});
        QCOMPARE(window->pageCount(), 1);  // attached, not opened
        QVERIFY(window->activeView()->isModified());
        QVERIFY2(window->windowTitle().startsWith("Untitled - 1* "),
                 qPrintable(window->windowTitle()));
    }

  private:
    // Sets the offset in "GPS Track" when it opens and presses the button.
    void answerGpsTrack(int offset, const char* button) {
        QTimer::singleShot(0, [offset, button] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QString("fmGpsOptions"));
            dialog->findChild<QSpinBox*>("edOffset")->setValue(offset);
            dialog->findChild<QPushButton*>(button)->click();
        });
    }

    std::unique_ptr<Program> program;
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
};

VERDIMET_REGISTER_TEST(TableAndGpsTest)
#include "table_and_gps_test.moc"
