// The record view over the core's walk: the grid's lines and texts (as the command line prints
// them), merging more data, descriptions and notes edited into the record, the export.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/document_manager.h"
#include "data/general_settings.h"
#include "data/image_builder.h"
#include "data/records.h"
#include "foundation/factory.h"
#include "foundation/storable.h"
#include "gui_support/documents.h"
#include "gui_support/record_views.h"
#include "gui_support/widget_test_support.h"
#include "views/record_grid.h"
#include "views/record_model.h"
#include "views/record_view.h"
#include "widgets/latin1_edit.h"

using namespace verdimet;
using gui_test::shownTexts;

namespace {

// What `verdimet-cli ARGS` printed; fails the test when it failed.
QByteArray runCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(VERDIMET_CLI, QStringList{"--log", "cli.log"} + arguments);
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) {
        qWarning() << "verdimet-cli" << arguments << cli.readAllStandardError();
        return {};
    }
    return cli.readAllStandardOutput();
}

// Types text that no key of QTest's ASCII table gives.
void typeText(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// A record whose image has a data block before any protocol: its walk fails at that block,
// after the Fo reading before it.
ko::TRef<TVmData> brokenRecord() {
    const std::vector<uint8_t> image = {1, 0, 0,  0, 0,   // time
                                        3, 0, 10, 0, 2,   // Fo 10, 2
                                        8, 0, 2,  1, 2};  // a data block with no protocol
    return ko::TRef<TVmData>::adopt(new TVerdimetRecord14(image));
}

}  // namespace

class RecordViewTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        ko::initFactory();
        registerRecordClasses();
        data = std::make_unique<TData>(findConfigFolder(""));
        QVERIFY(data->loadError().empty());
    }
    void init() {
        settingsInForce().read(ko::TMemorySettings());  // the defaults
        MessageBox::clearHistory();
        data->viewState().setParameterScroll(0);
    }

    void linesFollowGpsVisibleWhenTheViewIsMade_data() {
        QTest::addColumn<bool>("gps");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("without GPS")
            << false << QStringList{"Index", "Time", "ID", "Value", "Description"};
        QTest::newRow("with GPS") << true << QStringList{"Index", "Time",  "GPS",
                                                         "ID",    "Value", "Description"};
    }
    void linesFollowGpsVisibleWhenTheViewIsMade() {
        QFETCH(bool, gps);
        QFETCH(QStringList, titles);
        settingsInForce().gpsVisible = gps;
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        settingsInForce().gpsVisible = !gps;  // later changes leave the view alone
        RecordModel& model = *view.model();
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.headerData(row, Qt::Vertical, Qt::AccessibleTextRole).toString();
        QCOMPARE(shown, titles);
        if (gps)
            QCOMPARE(view.grid()->verticalHeader()->sectionSize(model.rowOf(RecordModel::lineGps)),
                     40);
        QCOMPARE(view.pages()->tabText(0), QString("Data"));
        QCOMPARE(view.pages()->tabText(1), QString("Notes"));
        QCOMPARE(view.pages()->tabPosition(), QTabWidget::South);
    }

    // Index, time, GPS and ID of every column, and each value cell's big figure, are what
    // `verdimet-cli decode --json` prints for the same image.
    void columnsShowWhatTheCommandLinePrints() {
        settingsInForce().gpsVisible = true;
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        RecordModel& model = *view.model();
        QAbstractItemModelTester tester(&model);
        const QJsonArray values =
            QJsonDocument::fromJson(
                runCli({"decode", "--json", "--image", VERDIMET_SOURCE_DIR "/samples/sample.img"}))
                .object()["values"]
                .toArray();
        QCOMPARE(model.columnCount(), int(values.size()));
        QVERIFY(values.size() > 40);
        auto cell = [&](int column, RecordModel::Line line) {
            return model.index(model.rowOf(line), column).data(Qt::AccessibleTextRole).toString();
        };
        for (int column = 0; column < model.columnCount(); ++column) {
            const QJsonObject expected = values[column].toObject();
            QCOMPARE(cell(column, RecordModel::lineIndex),
                     QString::number(expected["index"].toInt()));
            QCOMPARE(cell(column, RecordModel::lineTime), expected["time"].toString());
            QCOMPARE(cell(column, RecordModel::lineGps), expected["gps"].toString());
            QCOMPARE(cell(column, RecordModel::lineId), expected["title"].toString());
            const QString text = expected["text"].toString();
            if (!text.isEmpty())
                QCOMPARE(cell(column, RecordModel::lineValue).split('\n').first(), text);
        }
    }

    // A second record merged in: one column insert for the whole walk, numbered on.
    void addedDataIsNumberedOn() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        RecordModel& model = *view.model();
        QAbstractItemModelTester tester(&model);
        const int before = model.columnCount();
        QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
        QCOMPARE(view.addData(gui_test::sampleRecord().get()),
                 verdimet::TRecordWalk::TAddResult::taken);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.columnCount(), 2 * before);
        QCOMPARE(model.index(0, before).data().toString(), QString::number(before + 1));
        QCOMPARE(model.index(0, 2 * before - 1).data().toString(), QString::number(2 * before));
        QVERIFY(view.isModified());
        QVERIFY(shownTexts().isEmpty());
    }

    // A merge whose walk fails keeps the values before the fault and says so; the same record
    // as a new document is refused with the walk's own error.
    void dataThatCannotBeWalked() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        const int before = view.model()->columnCount();
        QCOMPARE(view.addData(brokenRecord().get()),
                 verdimet::TRecordWalk::TAddResult::takenWithError);
        // Said after the call has returned, never from inside it (it may run in a request).
        QVERIFY(shownTexts().isEmpty());
        QTRY_COMPARE(shownTexts(), QStringList{"Data from device is wrong"});
        QCOMPARE(view.model()->columnCount(), before + 1);
        QCOMPARE(
            view.model()->index(view.model()->rowOf(RecordModel::lineId), before).data().toString(),
            QString("Fo"));

        QString error;
        try {
            gui_test::openRecordView(*data, brokenRecord().get());
        } catch (const std::exception& e) {
            error = e.what();
        }
        QCOMPARE(error, QString("TVerdimetForm10::onData  -> unexpected id ID_DATA"));
    }

    // An edited description reaches the value, the record (and so the saved file) and marks
    // the record modified, so that closing it asks to save.
    void descriptionEditsReachTheRecord() {
        ko::TRef<TVmData> record = gui_test::sampleRecord();
        record->setModified(false);
        auto opened = gui_test::openRecordView(*data, record.get());
        TVerdimetForm10a& view = *opened;
        RecordModel& model = *view.model();
        const QModelIndex third = model.index(model.rowOf(RecordModel::lineDescription), 2);
        QVERIFY(model.flags(third) & Qt::ItemIsEditable);
        QVERIFY(
            !(model.flags(model.index(model.rowOf(RecordModel::lineId), 2)) & Qt::ItemIsEditable));
        QVERIFY(model.setData(third, QString("leaf 3, sunny \xB0").replace("\xB0", QChar(0xB0)),
                              Qt::EditRole));
        auto& stored = static_cast<TVerdimetRecord10a&>(*view.getRecord());
        QCOMPARE(stored.description(2), std::string("leaf 3, sunny \xB0"));
        QCOMPARE(third.data().toString(), QString("leaf 3, sunny ") + QChar(0xB0));
        QVERIFY(view.isModified());
        // Text Latin-1 cannot hold is refused, not stored as "?".
        QVERIFY(!model.setData(third, QString("CO") + QChar(0x2082), Qt::EditRole));
        QCOMPARE(stored.description(2), std::string("leaf 3, sunny \xB0"));
    }

    // Two readings under one time stamp are one measurement of the record, with one
    // description: the second reading's is refused rather than shown and never saved.
    void aDescriptionTheRecordHasNoPlaceForIsRefused() {
        testing_support::ImageBuilder image;
        image.time(10, 0).par(1).par(2);
        ko::TRef<TVmData> record = createRecordForFormat(14, image.bytes, nullptr);
        auto opened = gui_test::openRecordView(*data, record.get());
        RecordModel& model = *opened->model();
        const QModelIndex second = model.index(model.rowOf(RecordModel::lineDescription), 1);
        QVERIFY(!model.setData(second, QString("lost"), Qt::EditRole));
        QCOMPARE(second.data().toString(), QString());
    }

    // In place: the grid's editor refuses a character Latin-1 cannot hold as it is typed.
    void theDescriptionEditorRefusesWhatLatin1CannotHold() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        RecordModel& model = *view.model();
        const QModelIndex cell = model.index(model.rowOf(RecordModel::lineDescription), 0);
        view.grid()->setCurrentIndex(cell);
        view.grid()->edit(cell);
        auto* editor = view.grid()->findChild<QLineEdit*>("DescriptionEditor");
        QVERIFY(editor);
        QTest::keyClicks(editor, "pea");
        typeText(editor, QString(QChar(0x20AC)));  // the euro sign: not in Latin-1
        QTest::keyClicks(editor, "1");
        QCOMPARE(editor->text(), QString("pea1"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on a later turn of the event loop.
        QTRY_COMPARE(QString::fromStdString(
                         static_cast<TVerdimetRecord10a&>(*view.getRecord()).description(0)),
                     QString("pea1"));
    }

    void notesAreStoredWithCrLfOnEveryChange() {
        ko::TRef<TVmData> record = gui_test::sampleRecord();
        record->setModified(false);
        static_cast<TVerdimetRecord10a&>(*record).notes = "first\r\nsecond";
        auto opened = gui_test::openRecordView(*data, record.get());
        TVerdimetForm10a& view = *opened;
        QCOMPARE(view.notes()->toPlainText(), QString("first\nsecond"));
        QVERIFY(!view.isModified());
        view.show();
        view.pages()->setCurrentIndex(1);
        view.notes()->moveCursor(QTextCursor::End);
        view.notes()->setFocus();
        QTest::keyClick(view.notes(), Qt::Key_Return);
        QTest::keyClicks(view.notes(), "third");
        typeText(view.notes(), QString(QChar(0x2013)));  // an en dash: not in Latin-1
        QCOMPARE(static_cast<TVerdimetRecord10a&>(*record).notes,
                 std::string("first\r\nsecond\r\nthird"));
        QVERIFY(view.isModified());
    }

    // "Selected Only" takes the value of the current column; every file is byte for byte what
    // `verdimet-cli export` writes with the same boxes.
    void exportWritesWhatTheCommandLineWrites_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("selected");  // the current grid column; 0 for none
        QTest::newRow("source data") << int(wfSourceData) << QStringList{"--source-data"} << 0;
        QTest::newRow("every column")
            << int(wfSourceData | wfComputedValues | wfGps | wfDescription)
            << QStringList{"--source-data", "--computed-values", "--gps", "--description"} << 0;
        QTest::newRow("selected: the BWI reading")
            << int(wfSelectedOnly | wfSourceData) << QStringList{"--source-data"} << -1;
        QTest::newRow("selected: an OJIP measurement")
            << int(wfSelectedOnly | wfSourceData) << QStringList{"--source-data"} << 3;
    }
    void exportWritesWhatTheCommandLineWrites() {
        QFETCH(int, flags);
        QFETCH(QStringList, options);
        QFETCH(int, selected);
        QTemporaryDir dir;
        const QString file = dir.filePath("leaves.dat");
        ko::saveTo(*gui_test::sampleRecord(), file.toStdString());
        ko::TRef<TVmData> record = loadDataFile(file.toStdString());
        auto opened = gui_test::openRecordView(*data, record.get());
        TVerdimetForm10a& view = *opened;
        view.setCaption(file);
        if (selected < 0) {  // the column of the BWI reading
            for (int column = 0; column < view.model()->columnCount(); ++column)
                if (view.model()->index(view.model()->rowOf(RecordModel::lineId), column).data() ==
                    "BWI")
                    selected = column + 1;
            view.model()->setData(
                view.model()->index(view.model()->rowOf(RecordModel::lineDescription),
                                    selected - 1),
                "sunny", Qt::EditRole);
            ko::saveTo(*view.getRecord(), file.toStdString());
        }
        if (selected > 0) view.grid()->setCurrentIndex(view.model()->index(0, selected - 1));
        QCOMPARE(view.currentGridColumn(), selected);
        const QString mine = dir.filePath("gui.txt"), theirs = dir.filePath("cli.txt");
        view.writeExport(mine, uint8_t(flags));
        if (flags & wfSelectedOnly) options << "--selected" << QString::number(selected);
        runCli(QStringList{"export", file, "-o", theirs} + options);
        QVERIFY(gui_test::readAll(mine).startsWith("Verdimet ASCII Export File\n"));
        QCOMPARE(gui_test::readAll(mine), gui_test::readAll(theirs));
        const int rows = gui_test::readAll(mine).count('\n') - 6;
        QCOMPARE(rows, selected == 3 ? 0 : 1);  // column 3 holds an OJIP measurement
    }

    // Single off: a page per measured value, none built before it is shown. Their tabs come
    // after the view is made, from the event loop, and every one shows; merged data's too.
    void graphPagesFollowTheValues() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        PageTabs& tabs = gui_test::pageControl(view);
        int measurements = 0;
        for (const auto& value : view.walk().values())
            measurements += dynamic_cast<TMeasureValue*>(value.get()) != nullptr;
        QCOMPARE(int(view.graphPages().size()), measurements);
        QCOMPARE(tabs.waitingPages(), measurements);
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 2 + measurements, 60000);
        QVERIFY(tabs.tabText(2).startsWith("Graph:"));
        QCOMPARE(visibleTabs(tabs), 2 + measurements);

        QCOMPARE(view.addData(gui_test::sampleRecord().get()),
                 verdimet::TRecordWalk::TAddResult::taken);
        QCOMPARE(tabs.waitingPages(), measurements);
        QTRY_COMPARE_WITH_TIMEOUT(tabs.count(), 2 + 2 * measurements, 60000);
        QCOMPARE(visibleTabs(tabs), 2 + 2 * measurements);
    }

  private:
    // Tabs are inserted hidden and shown a chunk at a time: every one must show in the end.
    static int visibleTabs(const QTabWidget& tabs) {
        int visible = 0;
        for (int page = 0; page < tabs.count(); ++page)
            visible += tabs.isTabVisible(page);
        return visible;
    }

    std::unique_ptr<TData> data;
};

VERDIMET_REGISTER_TEST(RecordViewTest)
#include "record_view_test.moc"
