// The Logbook window offscreen: its filter bar makes the filter the table shows and counts, its
// buttons flag, undo, export and open the selection, and everything a screen reader needs has a
// name.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "data/vmdata.h"
#include "foundation/settings.h"
#include "gui_support/logbooks.h"
#include "gui_support/widget_test_support.h"
#include "views/logbook/logbook_filter_bar.h"
#include "views/logbook/logbook_model.h"
#include "views/logbook/logbook_window.h"

using namespace verdimet;

namespace {

// Every row the logbook's own query gives for the filter in its default order; 100000 stands above
// the sample's row count.
std::vector<int64_t> queryIds(const QString& path, const TLogbookFilter& filter) {
    TLogbook logbook(path.toStdString(), false);
    TLogbookPage page;
    page.limit = 100000;
    std::vector<int64_t> ids;
    for (const TLogbookEntry& row : logbook.rows(filter, {}, page))
        ids.push_back(row.id);
    return ids;
}

// Fetches every page first, as a view scrolled to the end would; a read taking longer than 20
// seconds stops the loop, and the ids found so far are returned.
std::vector<int64_t> shownIds(LogbookModel& model) {
    while (model.canFetchMore({})) {
        model.fetchMore({});
        if (!QTest::qWaitFor([&] { return !model.reading(); }, 20000)) break;
    }
    std::vector<int64_t> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.entry(row).id);
    return ids;
}

// Settled means no read under way and a count computed, which the table and the count label both
// depend on; the wait is at most 20 seconds.
bool settled(const LogbookWindow& window) {
    return QTest::qWaitFor(
        [&] { return !window.model()->reading() && window.model()->count().has_value(); }, 20000);
}

QString countShown(const LogbookWindow& window) {
    return window.findChild<QLabel*>("lbCount")->text();
}

// Answers the flag dialog that the next command opens.
void answerFlagDialog(LogbookWindow& window, const QString& reason) {
    // The zero-time timer fires from the event loop the dialog runs in once the command has opened
    // it, so it must be armed before the action is triggered.
    QTimer::singleShot(0, &window, [&window, reason] {
        auto* dialog = window.findChild<QInputDialog*>("dlgFlagReason");
        if (!dialog) return;
        dialog->setTextValue(reason);
        dialog->accept();
    });
}

void selectRows(LogbookWindow& window, const std::vector<int>& rows) {
    // The old selection is cleared first, so only the given rows end up selected, each one as a
    // whole row.
    window.table()->clearSelection();
    for (int row : rows)
        window.table()->selectionModel()->select(
            window.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

class LogbookWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        path = gui_test::sampleLogbook(dir.path());
        QVERIFY(!path.isEmpty());
        // The message history starts empty for every test, so shownTexts holds only that test's
        // messages.
        MessageBox::clearHistory();
    }
    // Takes out any queued file dialogs a test installed, so the next test does not answer with
    // them.
    void cleanup() { FileDialogs::install(nullptr); }

    // The filter bar's lists offer what the logbook holds; what is chosen and typed is the
    // filter of the rows and of the count shown.
    void theFilterBarFiltersTheTable() {
        ko::TMemorySettings settings;
        LogbookWindow window(path, settings);
        QCOMPARE(window.windowTitle(), QString("Logbook"));
        window.show();
        QVERIFY(settled(window));
        // The count for the default filter, which hides flagged rows.
        const int64_t all = int64_t(queryIds(path, {}).size());
        QCOMPARE(countShown(window), LogbookModel::measurementCount(all));

        auto* instrument = window.findChild<QComboBox*>("cbInstrument");
        // The instrument list is filled after the window opens, so the test waits until Verdimet-2
        // appears at an index above 0.
        QTRY_VERIFY(instrument->findText("Verdimet-2") > 0);
        instrument->setCurrentIndex(instrument->findText("Verdimet-2"));
        auto* text = window.findChild<QLineEdit*>("edText");
        QTest::keyClicks(text, "LEAF 2");
        // Return ends the typing, so the filter bar takes the text in.
        QTest::keyClick(text, Qt::Key_Return);
        auto* flagged = window.findChild<QComboBox*>("cbFlagged");
        flagged->setCurrentIndex(flagged->findText("Shown"));

        TLogbookFilter expected;
        expected.instrument = "Verdimet-2";
        expected.text = "LEAF 2";
        expected.flagged = TFlaggedRows::shown;
        // The text enters the filter as typed, capitals included.
        QCOMPARE(window.filterBar()->filter().text, expected.text);
        QVERIFY(settled(window));
        const std::vector<int64_t> ids = queryIds(path, expected);
        // The combined filter must keep some rows but fewer than all, or the comparison below
        // would prove nothing.
        QVERIFY(!ids.empty() && int64_t(ids.size()) < all);
        QCOMPARE(shownIds(*window.model()), ids);
        // The label may change after the rows do, so it is waited for.
        QTRY_COMPARE(countShown(window), LogbookModel::measurementCount(int64_t(ids.size())));

        // Clear Filter goes back to the default filter, and the count follows it.
        window.findChild<QAbstractButton*>("btClearFilter")->click();
        QVERIFY(settled(window));
        QTRY_COMPARE(countShown(window), LogbookModel::measurementCount(all));
    }

    // Flag… asks for a reason, the row leaves the list of unflagged ones, Ctrl+Z brings it back
    // and Ctrl+Shift+Z flags it again; the logbook has each state at once.
    void flagIsUndoneFromTheKeyboard() {
        ko::TMemorySettings settings;
        LogbookWindow window(path, settings);
        window.show();
        window.activateWindow();
        // Keyboard shortcuts reach only the active window, so the test waits for it before any key
        // sequence is sent.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(settled(window));
        // Row 1's id is kept to see where that measurement is after each step.
        const int64_t id = window.model()->entry(1).id;
        auto stored = [&] {
            TLogbook logbook(path.toStdString(), false);
            return logbook.measurements({id}, false).at(0).entry;
        };
        // Flag… is enabled only while rows are selected.
        QVERIFY(!window.action("acFlag")->isEnabled());
        selectRows(window, {1});
        QVERIFY(window.action("acFlag")->isEnabled());
        // Armed before the trigger, as answerFlagDialog requires.
        answerFlagDialog(window, "wilted");
        window.action("acFlag")->trigger();
        QCOMPARE(stored().flagReason, std::string("wilted"));
        // The flagged row has left row 1, since the default filter hides flagged rows.
        QVERIFY(window.model()->entry(1).id != id);

        QVERIFY(window.action("acUndo")->isEnabled());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.table()->setFocus();
        // The standard Undo key unflags it in the file and puts it back at row 1.
        QTest::keySequence(window.table(), QKeySequence::Undo);
        QVERIFY(!stored().flagged);
        QCOMPARE(window.model()->entry(1).id, id);
        // Ctrl+Shift+Z redoes the flag, and the row leaves again.
        QTest::keySequence(window.table(), QKeySequence("Ctrl+Shift+Z"));
        QVERIFY(stored().flagged);
        QVERIFY(window.model()->entry(1).id != id);
    }

    // Export… writes the filtered rows as `verdimet-cli logbook export` does for the same filter.
    void exportWritesTheTableOfTheCommandLine() {
        ko::TMemorySettings settings;
        LogbookWindow window(path, settings);
        QVERIFY(settled(window));
        auto* text = window.findChild<QLineEdit*>("edText");
        QTest::keyClicks(text, "plot 1");
        // The text "plot 1" is the same value passed as --text to the command line below.
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(settled(window));
        const QString out = dir.filePath("window.csv");
        // The queued answer gives the save dialog this path, so no real dialog is shown.
        gui_test::installQueuedDialogs().answers = {out};
        window.action("acExport")->trigger();
        // The action is re-enabled only when the export has ended, which is waited for up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(window.action("acExport")->isEnabled(), 20000);
        // One message is shown at the end, and it names the written file.
        QCOMPARE(gui_test::shownTexts().size(), 1);
        QVERIFY2(gui_test::shownTexts()[0].contains(out), qPrintable(gui_test::shownTexts()[0]));

        const QString cliOut = dir.filePath("cli.csv");
        const gui_test::CliRun run = gui_test::runCli(
            {"logbook", "--logbook", path, "export", "-o", cliOut, "--text", "plot 1"});
        QCOMPARE(run.status, 0);
        QFile window_(out), cli(cliOut);
        QVERIFY(window_.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
        const QByteArray written = window_.readAll();
        // More than two newlines are required, so an export with hardly any rows cannot pass the
        // comparison.
        QVERIFY(written.count('\n') > 2);
        QCOMPARE(written, cli.readAll());
    }

    // Open as Document hands the selected measurements on as one record with a caption.
    void openAsDocumentGivesTheSelectionAsARecord() {
        ko::TMemorySettings settings;
        LogbookWindow window(path, settings);
        QVERIFY(settled(window));
        int values = -1;
        QString caption;
        // The lambda keeps the record's length, or -1 for a null record, and the caption the
        // window hands on.
        connect(&window, &LogbookWindow::openRecord, this,
                [&](TVmData* record, const QString& title) {
                    values = record ? record->length() : -1;
                    caption = title;
                });
        selectRows(window, {0, 2, 3});
        // Three selected rows give three ids.
        QCOMPARE(window.selectedIds().size(), size_t(3));
        window.action("acOpen")->trigger();
        QVERIFY(values > 0);
        // The caption counts the selected measurements: rows 0, 2 and 3 give 3.
        QCOMPARE(caption, QString("Logbook - 3 measurements"));
        // No message may be shown while the record is built and handed on.
        QVERIFY(gui_test::shownTexts().isEmpty());
    }

    // The parameter columns picked are kept in the settings and shown again next time.
    void parameterColumnsAreKept() {
        ko::TMemorySettings settings;
        {
            // The first window lives only in this block and is destroyed before the second one
            // opens on the same settings.
            LogbookWindow window(path, settings);
            QVERIFY(settled(window));
            auto* columns = window.findChild<QMenu*>("mnParameters");
            // The menu is filled from the logbook after the window opens, so the test waits for
            // its actions.
            QTRY_VERIFY(!columns->actions().isEmpty());
            for (QAction* item : columns->actions())
                if (item->text() == "Fv/Fm" || item->text() == "PI_ABS") item->setChecked(true);
            // Checking two parameters adds two columns after the fixed ones.
            QCOMPARE(window.model()->columnCount(), LogbookModel::firstParameterColumn + 2);
        }
        LogbookWindow again(path, settings);
        // The second window reads both parameters back from the settings, in this order.
        QCOMPARE(again.model()->parameters(), (std::vector<std::string>{"Fv/Fm", "PI_ABS"}));
    }

    // Every control a screen reader meets has a name.
    void controlsHaveAccessibleNames() {
        ko::TMemorySettings settings;
        LogbookWindow window(path, settings);
        QVERIFY(settled(window));
        QStringList unnamed;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            // Buttons, combo boxes, line edits and item views are the controls checked.
            const bool control =
                qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget);
            // Parts of Qt's own widgets (a list's popup, an edit's clear button, the tool bar's
            // extension) are named by their owners.
            QWidget* owner = widget->parentWidget();
            // Widgets of another top-level window are skipped as well.
            const bool inner =
                widget->window() != &window || widget->objectName().startsWith("qt_") ||
                qobject_cast<QComboBox*>(owner) || qobject_cast<QAbstractSpinBox*>(owner) ||
                qobject_cast<QAbstractItemView*>(owner) || qobject_cast<QLineEdit*>(owner);
            // A button with visible text is named by that text, so only buttons without text need
            // an accessible name.
            if (control && !inner && widget->accessibleName().isEmpty() &&
                !(qobject_cast<QAbstractButton*>(widget) &&
                  !qobject_cast<QAbstractButton*>(widget)->text().isEmpty()))
                unnamed << widget->metaObject()->className() + QString(" ") + widget->objectName();
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        // The table's name is also checked by its value.
        QCOMPARE(window.table()->accessibleName(), QString("Measurements"));
    }

    // A file that is no logbook: the window says why and stays empty; the file is untouched.
    void aFileThatIsNoLogbookIsShownAsAnError() {
        const QString file = dir.filePath("notes.sqlite");
        QFile write(file);
        QVERIFY(write.open(QIODevice::WriteOnly));
        // 4096 'x' bytes are no SQLite file, and the size is checked again at the end.
        write.write(QByteArray(4096, 'x'));
        write.close();
        ko::TMemorySettings settings;
        LogbookWindow window(file, settings);
        // A refused file leaves the window not open, with one message saying why.
        QVERIFY(!window.isOpen());
        QCOMPARE(gui_test::shownTexts().size(), 1);
        QVERIFY(gui_test::shownTexts()[0].contains("is no Verdimet logbook"));
        // The size is unchanged, so the window wrote nothing to the file.
        QCOMPARE(QFileInfo(file).size(), 4096);
    }

  private:
    // Shared by every test of this object; init makes the sample logbook in it.
    QTemporaryDir dir;
    QString path;
};

VERDIMET_REGISTER_TEST(LogbookWindowTest)
#include "logbook_window_test.moc"
