// The record view over the core's walk: the grid's lines and texts (as the command line prints
// them), merging more data, descriptions and notes edited into the record, the export.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

#include "app/document_manager.h"
#include "data/general_settings.h"
#include "data/image_builder.h"
#include "data/records.h"
#include "exchange/value_table.h"
#include "foundation/factory.h"
#include "foundation/settings.h"
#include "foundation/storable.h"
#include "gui_support/documents.h"
#include "gui_support/record_views.h"
#include "gui_support/widget_test_support.h"
#include "views/graphs/graph_page.h"
#include "views/record/record_grid.h"
#include "views/record/record_model.h"
#include "views/record/record_view.h"
#include "views/record/value_details_model.h"
#include "views/record/view_state.h"
#include "widgets/latin1.h"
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

// The model column of the first value whose grid title is `title`; -1 when there is none.
int columnTitled(RecordModel& model, const QString& title) {
    for (int column = 0; column < model.columnCount(); ++column)
        if (model.index(model.rowOf(RecordModel::lineId), column).data().toString() == title)
            return column;
    return -1;
}

// Tab-separated or comma-separated lines (no quoted fields) as one map per row, by the header.
QList<QMap<QString, QString>> rowsOf(const QString& text, QChar separator) {
    QStringList lines = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    QList<QMap<QString, QString>> rows;
    if (lines.isEmpty()) return rows;
    const QStringList header = lines.takeFirst().split(separator);
    for (const QString& line : lines) {
        const QStringList fields = line.split(separator);
        QMap<QString, QString> row;
        for (int i = 0; i < header.size(); ++i)
            row[header[i]] = fields.value(i);
        rows << row;
    }
    return rows;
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

    // In place: the grid's editor takes what the file's code page holds (the euro sign is byte
    // 80 of Windows Latin-1) and refuses, with the hint, a character it cannot hold.
    void theDescriptionEditorTakesWhatTheCodePageHolds() {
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
        typeText(editor, QString(QChar(0x20AC)));  // the euro sign
        typeText(editor, QString(QChar(0x2082)));  // a subscript two: in no code page byte
        QTRY_COMPARE(QToolTip::text(), QString(kLatin1Hint));
        QTest::keyClicks(editor, "1");
        QCOMPARE(editor->text(), QString("pea") + QChar(0x20AC) + "1");
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits on a later turn of the event loop.
        QTRY_COMPARE(static_cast<TVerdimetRecord10a&>(*view.getRecord()).description(0),
                     std::string("pea\x80"
                                 "1"));
    }

    // Descriptions and notes with the code page's own characters (euro sign, dashes, curly
    // quotes) are stored as its bytes and read back the same after a save and a load.
    void codePageTextSurvivesSaveAndLoad() {
        const QString text = QString::fromUtf8("\u20AC 3 \u2013 \u201Cleaf\u201D \u00B0");
        const std::string bytes = "\x80 3 \x96 \x93leaf\x94 \xB0";
        QTemporaryDir dir;
        const QString file = dir.filePath("leaves.dat");
        {
            auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
            RecordModel& model = *opened->model();
            QVERIFY(model.setData(model.index(model.rowOf(RecordModel::lineDescription), 1), text,
                                  Qt::EditRole));
            opened->notes()->setPlainText(text + "\n" + text);
            QCOMPARE(static_cast<TVerdimetRecord10a&>(*opened->getRecord()).notes,
                     bytes + "\r\n" + bytes);
            opened->saveToFile(file);
        }
        ko::TRef<TVmData> loaded = loadDataFile(file.toStdString());
        QCOMPARE(static_cast<TVerdimetRecord10a&>(*loaded).description(1), bytes);
        auto reopened = gui_test::openRecordView(*data, loaded.get());
        RecordModel& model = *reopened->model();
        QCOMPARE(model.index(model.rowOf(RecordModel::lineDescription), 1).data().toString(), text);
        QCOMPARE(reopened->notes()->toPlainText(), text + "\n" + text);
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
        typeText(view.notes(), QString(QChar(0x2013)));  // an en dash: byte 96 of the code page
        typeText(view.notes(), QString(QChar(0x03B1)));  // an alpha: in none of its bytes
        QCOMPARE(static_cast<TVerdimetRecord10a&>(*record).notes,
                 std::string("first\r\nsecond\r\nthird\x96"));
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

    // Arrow keys move between values, Enter opens the current value's graph, Tab and Shift+Tab
    // leave the grid and come back, Ctrl+PgDn, Ctrl+PgUp and Ctrl+Tab turn the view's pages.
    void theKeyboardReachesEveryValueAndPage() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        view.resize(900, 500);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        RecordModel& model = *view.model();
        RecordGrid& grid = *view.grid();
        const int ojip = columnTitled(model, "OJIP");
        QVERIFY(ojip > 0);
        const int valueRow = model.rowOf(RecordModel::lineValue);
        grid.setFocus();
        grid.setCurrentIndex(model.index(valueRow, ojip - 1));
        QTest::keyClick(&grid, Qt::Key_Right);
        QCOMPARE(grid.currentIndex(), model.index(valueRow, ojip));
        QCOMPARE(view.detailsModel()->value(), model.valueAt(ojip));
        QTest::keyClick(&grid, Qt::Key_Left);
        QCOMPARE(grid.currentIndex(), model.index(valueRow, ojip - 1));
        QTest::keyClick(&grid, Qt::Key_Right);

        QTest::keyClick(&grid, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.details());
        QTest::keyClick(view.details(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), &grid);
        QCOMPARE(grid.currentIndex(), model.index(valueRow, ojip));  // the cell stayed

        QTest::keyClick(&grid, Qt::Key_Return);
        auto* page =
            static_cast<GraphPage*>(static_cast<TMeasureValue*>(model.valueAt(ojip))->page);
        QCOMPARE(view.pages()->currentWidget(), static_cast<QWidget*>(page));

        view.pages()->setCurrentIndex(0);
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(view.pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view.notes()));
        QTest::keyClick(view.notes(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(view.pages()->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(view.pages()->currentIndex(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view.pages()->currentIndex(), 1);
        // Before the first page comes the last, whose tab may still have been waiting.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(view.pages()->currentIndex(), view.pages()->count() - 1);
        QCOMPARE(view.pages()->count(), 2 + int(view.graphPages().size()));
    }

    // The selected values go to the clipboard as the table export writes them, tab-separated
    // under a header row: from Edit > Copy (copySelection), the copy key in the grid and the
    // grid's context menu; the details panel's selected rows likewise.
    void copiedValuesAreTheTablesRows() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        view.resize(900, 500);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        RecordModel& model = *view.model();
        RecordGrid& grid = *view.grid();
        const int ojip = columnTitled(model, "OJIP"), fo = columnTitled(model, "Fo");
        QVERIFY(ojip >= 0 && fo >= 0);
        QApplication::clipboard()->clear();
        view.copySelection();  // nothing selected, no current value: nothing copied
        QCOMPARE(QApplication::clipboard()->text(), QString());

        const int valueRow = model.rowOf(RecordModel::lineValue);
        grid.selectionModel()->select(model.index(valueRow, ojip), QItemSelectionModel::Select);
        grid.selectionModel()->select(model.index(0, fo), QItemSelectionModel::Select);
        view.copySelection();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.startsWith("Number\tTime\tKind\tTitle\t"));
        QTemporaryDir dir;
        const QString table = dir.filePath("table.csv");
        view.exportTable(TTableRequest{table.toStdString(), TTableFormat::csv, "", false});
        const auto exported = rowsOf(QString::fromUtf8(gui_test::readAll(table)), ',');
        const auto rows = rowsOf(copied, '\t');
        QCOMPARE(rows.size(), 2);
        const int first = std::min(ojip, fo), second = std::max(ojip, fo);
        QCOMPARE(rows[0]["Number"], QString::number(first + 1));
        QCOMPARE(rows[1]["Number"], QString::number(second + 1));
        for (const auto& row : rows) {
            const auto& full = exported[row["Number"].toInt() - 1];
            for (auto field = row.begin(); field != row.end(); ++field)
                if (!field.value().isEmpty()) QCOMPARE(field.value(), full[field.key()]);
        }
        QCOMPARE(rows[ojip < fo ? 0 : 1]["Kind"], QString("OJIP"));
        QVERIFY(!rows[ojip < fo ? 0 : 1]["Fv/Fm"].isEmpty());

        // The copy key of the grid, and the menu's Copy, copy the same.
        QApplication::clipboard()->clear();
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), copied);
        QApplication::clipboard()->clear();
        std::unique_ptr<QMenu> menu(grid.makeContextMenu(ojip));
        menu->findChild<QAction*>("meCopyValues")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), copied);

        // The details panel: the current value's rows that are selected.
        grid.setCurrentIndex(model.index(valueRow, ojip));
        QTableView& details = *view.details();
        details.setFocus();
        details.selectionModel()->select(view.detailsModel()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        details.selectionModel()->select(view.detailsModel()->index(0, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::keyClick(&details, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 4);  // the header, two rows, the end of the last
        QCOMPARE(lines[0], QString("Name\tValue"));
        QCOMPARE(lines[1], view.detailsModel()->index(0, 0).data().toString() + '\t' +
                               view.detailsModel()->index(0, 1).data().toString());
    }

    // The context menu: Open Graph only for a value with a graph, Edit Description opens the
    // description's editor.
    void theGridsContextMenu() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        view.resize(900, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        RecordModel& model = *view.model();
        const int ojip = columnTitled(model, "OJIP"), fo = columnTitled(model, "Fo");
        std::unique_ptr<QMenu> foMenu(view.grid()->makeContextMenu(fo));
        QVERIFY(!foMenu->findChild<QAction*>("meOpenGraph")->isEnabled());
        std::unique_ptr<QMenu> menu(view.grid()->makeContextMenu(ojip));
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << action->text();
        QCOMPARE(captions, (QStringList{"&Copy", "Open &Graph", "&Edit Description"}));
        menu->findChild<QAction*>("meOpenGraph")->trigger();
        QCOMPARE(view.pages()->currentWidget(),
                 static_cast<QWidget*>(static_cast<GraphPage*>(
                     static_cast<TMeasureValue*>(model.valueAt(ojip))->page)));
        view.pages()->setCurrentIndex(0);
        menu->findChild<QAction*>("meEditDescription")->trigger();
        QCOMPARE(view.grid()->currentIndex(),
                 model.index(model.rowOf(RecordModel::lineDescription), ojip));
        QVERIFY(view.grid()->findChild<QLineEdit*>("DescriptionEditor"));
    }

    // The details panel lists every visible result of a measurement as `verdimet-cli decode
    // --json` gives them (to the accuracy the formulas set), where the cell shows only the first
    // lines; a reading's big figure carries its unit. The value cell's tool tip has every line.
    void theDetailsPanelListsTheWholeValue() {
        auto opened = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        TVerdimetForm10a& view = *opened;
        RecordModel& model = *view.model();
        ValueDetailsModel& details = *view.detailsModel();
        QAbstractItemModelTester tester(&details);
        QCOMPARE(details.rowCount(), 0);
        const QJsonArray values =
            QJsonDocument::fromJson(
                runCli({"decode", "--json", "--image", VERDIMET_SOURCE_DIR "/samples/sample.img"}))
                .object()["values"]
                .toArray();
        const int ojip = columnTitled(model, "OJIP");
        const int valueRow = model.rowOf(RecordModel::lineValue);
        view.grid()->setCurrentIndex(model.index(valueRow, ojip));
        QCOMPARE(details.value(), model.valueAt(ojip));
        QCOMPARE(details.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Name"));
        QCOMPARE(details.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Value"));
        int row = 0;
        for (const QJsonValue result : values[ojip].toObject()["results"].toArray()) {
            const QJsonObject r = result.toObject();
            if (!r["visible"].toBool()) continue;
            QCOMPARE(details.index(row, 0).data().toString(), r["name"].toString());
            const QString expected =
                r["value"].isNull() ? details.index(row, 1).data().toString()
                                    : QString::number(r["value"].toDouble(), 'f',
                                                      std::clamp(r["accuracy"].toInt(), 0, 15));
            QCOMPARE(details.index(row, 1).data(Qt::AccessibleTextRole).toString(), expected);
            ++row;
        }
        QCOMPARE(details.rowCount(), row);
        QVERIFY(row > 30);  // far more than the cell shows
        const QString tip = model.index(valueRow, ojip).data(Qt::ToolTipRole).toString();
        QCOMPARE(tip, model.index(valueRow, ojip).data().toString());
        QVERIFY(tip.contains("\nPI_ABS "));
        QCOMPARE(model.index(0, ojip).data(Qt::ToolTipRole), QVariant());

        const int temperature = columnTitled(model, QString("Temperature [") + QChar(0xB0) + "C]");
        QVERIFY(temperature >= 0);
        view.grid()->setCurrentIndex(model.index(valueRow, temperature));
        QCOMPARE(details.rowCount(), 1);
        QCOMPARE(details.index(0, 0).data().toString(), QString("Temperature"));
        QCOMPARE(details.index(0, 1).data().toString(),
                 values[temperature].toObject()["text"].toString() + " " + QChar(0xB0) + "C");
    }

    // The View menu's toggle shows and hides the panel of every view at once and the settings
    // keep it; on a first start it is shown.
    void theDetailsPanelIsShownAsTheSettingsSay() {
        ViewState fresh;
        QVERIFY(fresh.detailsShown());
        ViewState& state = data->viewState();
        auto first = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        auto second = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        std::unique_ptr<QAction> toggle(state.makeDetailsAction(nullptr));
        QCOMPARE(toggle->text(), QString("&Details Panel"));
        QCOMPARE(toggle->shortcut(), QKeySequence(Qt::Key_F9));
        QVERIFY(toggle->isCheckable() && toggle->isChecked());
        QVERIFY(!first->details()->parentWidget()->isHidden());
        toggle->trigger();
        QVERIFY(first->details()->parentWidget()->isHidden());
        QVERIFY(second->details()->parentWidget()->isHidden());
        QVERIFY(!ko::settingsStore().readBool(ko::kSettingsKey, "Desktop", "DetailsPanel", true));
        QVERIFY(!ViewState().detailsShown());  // the next start
        auto third = gui_test::openRecordView(*data, gui_test::sampleRecord().get());
        QVERIFY(third->details()->parentWidget()->isHidden());
        state.setDetailsShown(true);
        QVERIFY(toggle->isChecked());
        QVERIFY(!third->details()->parentWidget()->isHidden());
        QVERIFY(ko::settingsStore().readBool(ko::kSettingsKey, "Desktop", "DetailsPanel", false));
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
