// The main window with the whole start-up behind it: closing modified documents, loading,
// saving, the legacy view and its export, Attach GPS File, and numbers under a desktop
// language that writes a decimal comma.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <clocale>
#include <fstream>

#include "app/about_box.h"
#include "app/document_commands.h"
#include "app/main_window.h"
#include "app/program.h"
#include "data/general_settings.h"
#include "foundation/log.h"
#include "foundation/version.h"
#include "gui_support/documents.h"
#include "gui_support/program_fixture.h"
#include "gui_support/widget_test_support.h"
#include "views/experiments/experiments_window.h"
#include "views/record/legacy_export_dialog.h"
#include "views/record/legacy_model.h"
#include "views/record/legacy_view.h"

using gui_test::shownTexts;

namespace {

// Writes the bytes unchanged through a temporary stream that is closed, and so flushed, at the end
// of the statement; any existing file at the path is truncated.
void writeBytes(const QString& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Presses a button of the modal dialog that the next command opens.
void pressInNextDialog(const char* button) {
    // The zero-delay timer runs the lambda once the next command's modal dialog has entered its
    // own event loop; the button is found by object name, and a failing QVERIFY here returns from
    // the lambda, not from the test function.
    QTimer::singleShot(0, [button] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(button)->click();
    });
}

}  // namespace

// Each test slot runs against a program that init starts and cleanup ends, so every test expects
// its first document to be "Untitled - 1" and its message history to begin empty.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls init before every test function; startProgram fills program, window and
    // dialogs.
    void init() { gui_test::startProgram(program, window, dialogs); }
    void cleanup() { gui_test::endProgram(program); }

    void startsEmptyWithTheProgramsName() {
        // With no document open, the title is the program's name, which here is the test binary's
        // name.
        QCOMPARE(window->windowTitle(), QString("main_window_test"));
        QVERIFY(!window->pages()->isVisible());
        // Panel 0 of the status bar reports the device connection.
        QCOMPARE(window->statusPanel(0)->text(), QString("Device: Not Connected"));
        QVERIFY(window->action("meLoad")->isEnabled());
        QVERIFY(!window->action("meSave")->isEnabled());
        QVERIFY(!window->action("meCloseAll")->isEnabled());
        QCOMPARE(window->action("meDeviceId")->shortcut(), QKeySequence("Ctrl+I"));
        // The about box is built on its own, with no window behind it, and its version label must
        // match the build's version macro.
        TfmAbout about;
        QCOMPARE(about.findChild<QLabel*>("lbVersion")->text(), QString(VERDIMET_VERSION));
    }

    // A box of the settings counts at once, and the status bar follows it while the dialog is
    // still open; the data panel is hidden while no data option is on.
    void theStatusBarSaysWhileInvertedIsOn() {
        // Panel 3 is the data panel, hidden at start.
        QLabel* data = window->statusPanel(3);
        QVERIFY(data->isHidden());
        QStringList seen;
        // Queued before the trigger, so it runs inside the settings dialog's modal loop; each
        // setChecked must update the panel synchronously, because the reads right after it come
        // with no event processing in between.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto* inverted = dialog->findChild<QCheckBox*>("cbInverted");
            QVERIFY(!inverted->toolTip().isEmpty());
            inverted->setChecked(true);
            seen << data->text() << (data->isHidden() ? "hidden" : "shown");
            inverted->setChecked(false);
            seen << data->text() << (data->isHidden() ? "hidden" : "shown");
            // Cancel ends the modal loop, so trigger returns and the comparison below runs.
            dialog->findChild<QPushButton*>("btCancel")->click();
        });
        window->action("meSettings")->trigger();
        // Checking the box gives "Data: Inverted" with the panel shown; unchecking it empties the
        // text and hides the panel again.
        QCOMPARE(seen, (QStringList{"Data: Inverted", "shown", "", "hidden"}));
    }

    // Answers to "Save data ..." on Close. A cancelled save dialog keeps the document open.
    void closeAsksToSaveAModifiedDocument_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("savePath");  // "" cancels the save dialog
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        // Cancel keeps the page, No closes it unsaved, Yes with a cancelled save dialog keeps it,
        // and Yes with a path saves the file and then closes the page.
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << "" << false << false;
        QTest::newRow("no") << int(QMessageBox::No) << "" << true << false;
        QTest::newRow("yes, save dialog cancelled")
            << int(QMessageBox::Yes) << "" << false << false;
        QTest::newRow("yes, saved") << int(QMessageBox::Yes) << "saved.dat" << true << true;
    }
    void closeAsksToSaveAModifiedDocument() {
        QFETCH(int, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        // An empty path answers the save dialog as cancelled; QFile::exists on an empty path is
        // false, which matches saved being false.
        const QString path = savePath.isEmpty() ? QString() : dir.filePath(savePath);
        openModified();
        // The answer to the one question is queued before the command asks it; the save dialog's
        // answer is queued separately on dialogs.
        MessageBox::setNextAnswers({QMessageBox::StandardButton(answer)});
        dialogs->answers = {path};
        window->action("meClose")->trigger();
        // The question names the page by its caption, and the single modified document opened here
        // is the first untitled one.
        QCOMPARE(shownTexts(), QStringList{"Save data \"Untitled - 1\""});
        // No question of the program's own follows: the dialog asks before replacing a file.
        if (answer == QMessageBox::Yes) QVERIFY(dialogs->asked.back().confirmOverwrite);
        // If the page was not closed it remains as the only page.
        QCOMPARE(window->pageCount(), closed ? 0 : 1);
        QCOMPARE(QFile::exists(path), saved);
        // Save stays enabled only while a page is still open.
        QCOMPARE(window->action("meSave")->isEnabled(), !closed);
    }

    // From the last page to the first; Cancel, or a cancelled save dialog, stops with the
    // pages before it open and its own page active.
    void closeAllStopsWhereTheUserCancels_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("yes, save dialog cancelled") << int(QMessageBox::Yes);
    }
    void closeAllStopsWhereTheUserCancels() {
        QFETCH(int, answer);
        openModified();
        openModified();
        // The pages are Untitled - 1 (modified), Untitled - 2 (modified) and Untitled - 3
        // (unmodified).
        openUnmodified();
        // Working from the last page, Untitled - 3 closes without a question, the first answer
        // (No) closes Untitled - 2, and the second answer stops at Untitled - 1.
        MessageBox::setNextAnswers({QMessageBox::No, QMessageBox::StandardButton(answer)});
        window->action("meCloseAll")->trigger();
        QCOMPARE(shownTexts(),
                 (QStringList{"Save data \"Untitled - 2\"", "Save data \"Untitled - 1\""}));
        QCOMPARE(window->pageCount(), 1);
        // The page whose question stopped the loop is left active.
        QCOMPARE(window->activeView()->pageCaption(), QString("Untitled - 1"));
    }

    void exitWithNoToAllClosesWithoutAskingAgain() {
        openModified();
        openModified();
        // NoToAll answers the first question for every remaining document, so only one question is
        // shown for the two pages.
        MessageBox::setNextAnswers({QMessageBox::NoToAll});
        // close returns whether the window accepted the close.
        QVERIFY(window->close());
        QCOMPARE(shownTexts().size(), 1);
    }

    void exitRefusedByCancelOrACancelledSave_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QMessageBox::Cancel);
        QTest::newRow("yes, save dialog cancelled") << int(QMessageBox::Yes);
    }
    void exitRefusedByCancelOrACancelledSave() {
        QFETCH(int, answer);
        openModified();
        openModified();
        // Page 0 is made current first, so the last check shows that the refused exit moved the
        // current page to index 1.
        window->pages()->setCurrentIndex(0);
        MessageBox::setNextAnswers({QMessageBox::No, QMessageBox::StandardButton(answer)});
        // Even though one page was answered No, a refused exit closes neither page.
        QVERIFY(!window->close());
        QCOMPARE(shownTexts().size(), 2);
        QCOMPARE(window->pageCount(), 2);
        QCOMPARE(window->pages()->currentIndex(), 1);
    }

    // Three contents the loader must reject: nothing at all, the first line of a text export, and
    // an unknown class name followed by bytes.
    void loadingAFileThatHoldsNoRecord_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("Verdimet ASCII Export File\n");
        // The explicit length of 15 (12 name characters plus 3 bytes) keeps the embedded zero
        // byte, which the plain char* constructor would stop at.
        QTest::newRow("unknown class") << QByteArray("TNoSuchClass\0\1\2", 15);
    }
    void loadingAFileThatHoldsNoRecord() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.dat");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // The open dialog is answered with the broken file's path.
        dialogs->answers = {path};
        window->action("meLoad")->trigger();
        // Every case gives the same single message and opens no page.
        QCOMPARE(shownTexts(), QStringList{"File not contain valid data"});
        QCOMPARE(window->pageCount(), 0);
    }

    // The items 12.6, 0.8123 and -1: the grid rounds the Ft value, the export truncates it and
    // numbers positions from 0. Run under a comma-decimal language too (see CMakeLists.txt).
    void legacyViewShowsAndExportsItsItems() {
        QTemporaryDir dir;
        const QString path = dir.filePath("legacy.dat");
        // The record is saved to a file and loaded back through the menu, so the view shows what
        // the loader read.
        gui_test::saveRecord(*gui_test::legacyRecord({12.6f, 0.8123f, -1.0f}), path);
        dialogs->answers = {path};
        window->action("meLoad")->trigger();
        QCOMPARE(window->pageCount(), 1);
        auto* view = qobject_cast<TVerdimetForm*>(window->activeView());
        QVERIFY(view);
        // A loaded document takes its path as its caption and starts unmodified.
        QCOMPARE(view->caption(), path);
        QVERIFY(!view->isModified());

        LegacyModel* model = view->model();
        QStringList headers, ft, qy;
        // For each column the loop collects the header, the display text of the Ft line, and the
        // accessible text of the Qy line.
        for (int column = 0; column < model->columnCount(); ++column) {
            headers << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            ft << model->index(LegacyModel::ftLine, column).data().toString();
            qy << model->index(LegacyModel::qyLine, column).data(Qt::AccessibleTextRole).toString();
        }
        // Column headers count from 1 and are padded to three characters.
        QCOMPARE(headers, (QStringList{"  1", "  2", "  3"}));
        // Only the first column has an Ft value, shown rounded as 3 here and truncated to 2 in the
        // export; the third column's Ft cell reads Overflow.
        QCOMPARE(ft, (QStringList{"3", " ", "Overflow"}));
        // The third Qy cell reads blank through the accessible role, yet the export below still
        // writes -1.0000 for it.
        QCOMPARE(qy, (QStringList{" ", "0.8123", " "}));

        const QString exported = dir.filePath("legacy.txt");
        dialogs->answers = {exported};
        // The press on OK is queued before the trigger because the export dialog is modal, and
        // trigger does not return until that dialog closes.
        pressInNextDialog("btOk");
        window->action("meExport")->trigger();
        // The export lists one Ft item at position 0 and two Qy items at positions 1 and 2, each
        // Qy value with four decimals; the file name line holds the loaded path.
        QCOMPARE(gui_test::readAll(exported), QByteArray("Verdimet ASCII Export File\n"
                                                         "-----------------------------------\n"
                                                         "File Name: ") +
                                                  path.toUtf8() +
                                                  "\n"
                                                  "number FT items:\t1\n"
                                                  "number QY items:\t2\n"
                                                  "-----------------------------------\n"
                                                  "\t0\n"
                                                  "Ft\t2\n"
                                                  "\t1\t2\n"
                                                  "QY\t0.8123\t-1.0000\n");
        // Because this test also runs under a comma-decimal language, this checks that
        // printf-style formatting still writes a point.
        QCOMPARE(ko::formatText("%.4f", 0.5), std::string("0.5000"));
    }

    // The desktop language decides nothing about numbers: a German one still gets points.
    void numbersKeepTheirPointUnderAGermanLanguage() {
        // Runs only in the copy of the test started with LC_ALL set to German UTF-8; in every
        // other run it is skipped.
        if (qEnvironmentVariable("LC_ALL") != "de_DE.UTF-8")
            QSKIP("runs in main_window_test_de, under LC_ALL=de_DE.UTF-8");
        // The fixture's program is destroyed first, so the state checked below comes from this
        // test and not from the fixture's start-up.
        program.reset();
        // What the desktop's language gives a program that does nothing about it.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            QFAIL("the de_DE.UTF-8 locale is not installed (scripts/install-deps.sh makes it)");
        // Qt's default locale is set to German as well.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Before a program starts, both printf-style formatting and QLocale write a comma.
        QCOMPARE(ko::formatText("%.1f", 0.5), std::string("0,5"));
        QCOMPARE(QLocale().toString(0.5), QString("0,5"));
        // Constructing a Program resets both the C numeric locale and Qt's default locale, as the
        // three comparisons after it show.
        Program again;  // start-up sets the numbers right
        QCOMPARE(ko::formatText("%.4f", 0.8123), std::string("0.8123"));
        QCOMPARE(QString::number(0.5), QString("0.5"));
        QCOMPARE(QLocale().toString(0.5), QString("0.5"));
    }

    // Saving over a file asks first; No leaves the file and the page's caption alone.
    void saveOverAnExistingFileAsksFirst() {
        QTemporaryDir dir;
        const QString existing = dir.filePath("existing.dat");
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file's content is known, so the test can later see whether it was replaced.
        file.write("keep me");
        file.close();
        openModified();
        dialogs->answers = {existing};
        // No answers the program's overwrite question.
        MessageBox::setNextAnswers({QMessageBox::No});
        window->action("meSave")->trigger();
        QCOMPARE(shownTexts(),
                 QStringList{existing + " \nalredy exist.\nDo you want to replace them ?"});
        QVERIFY(!dialogs->asked.back().confirmOverwrite);  // one question, not two
        // After No, the file keeps its bytes and the page keeps both its caption and its modified
        // flag.
        QCOMPARE(gui_test::readAll(existing), QByteArray("keep me"));
        QCOMPARE(window->activeView()->pageCaption(), QString("Untitled - 1"));
        QVERIFY(window->activeView()->isModified());

        dialogs->answers = {existing};
        // The second attempt answers Yes.
        MessageBox::setNextAnswers({QMessageBox::Yes});
        window->action("meSave")->trigger();
        // pageCaption follows the saved path while caption keeps the untitled name.
        QCOMPARE(window->activeView()->pageCaption(), existing);
        QCOMPARE(window->activeView()->caption(), QString("Untitled - 1"));
        QVERIFY(!window->activeView()->isModified());
        // The saved file begins with the record's class name.
        QVERIFY(gui_test::readAll(existing).startsWith("TVerdimetRecord"));
    }

    // The roots come from the test: a logger file found there is read; the legacy view keeps
    // no positions. With no file anywhere, a file dialog is offered.
    void attachGpsFileLooksInTheDriveRoots() {
        QTemporaryDir empty, drive;
        // The window looks only in the roots this callback returns, and each root ends with a
        // slash.
        window->setDriveRoots([&] {
            return std::vector<std::string>{empty.path().toStdString() + "/",
                                            drive.path().toStdString() + "/"};
        });
        // Called directly with no page open, the command only reports that no page is active.
        window->documentCommands()->attachGpsFile();
        QCOMPARE(shownTexts(), QStringList{"Can not find ActivePage"});

        openUnmodified();
        // The history is cleared so the next comparison sees only this command's messages.
        MessageBox::clearHistory();
        window->action("meAttachGps")->trigger();
        // With no logger file in either root, the command offers a file dialog; with no queued
        // answer, that dialog is cancelled.
        QCOMPARE(dialogs->asked.size(), size_t(1));  // the file dialog, cancelled
        QCOMPARE(shownTexts(), QStringList{"Can not find file with GPS information"});

        // A logger file in the second root is found without any dialog, so the message now comes
        // from reading that file.
        writeBytes(drive.filePath("gpslog.dat"), gui_test::gpsLoggerFile());
        MessageBox::clearHistory();
        window->action("meAttachGps")->trigger();
        QCOMPARE(shownTexts(), QStringList{"Can not find GPS section"});
    }

    void documentNumbersAreNeverReused() {
        openUnmodified();
        openUnmodified();
        // meClose closes the active page, which is the last one opened, Untitled - 2.
        window->action("meClose")->trigger();
        openUnmodified();
        QStringList captions;
        for (int page = 0; page < window->pageCount(); ++page)
            captions << window->view(page)->caption();
        // The new document gets the number 3 rather than the freed 2.
        QCOMPARE(captions, (QStringList{"Untitled - 1", "Untitled - 3"}));
    }

    void experimentsOpenOnTheActiveDocument() {
        // Experiments are disabled while no document is open.
        QVERIFY(!window->action("meExperiments")->isEnabled());
        // An empty path opens the record as an untitled document.
        window->takeRecord(gui_test::sampleRecord().get(), "");
        QVERIFY(window->action("meExperiments")->isEnabled());
        window->action("meExperiments")->trigger();
        auto* experiments = window->findChild<ExperimentsWindow*>();
        QVERIFY(experiments);
        QVERIFY(experiments->isVisible());
        // The experiments window works in the background; the test waits up to 30 seconds until it
        // is idle and has a result.
        QVERIFY(
            QTest::qWaitFor([&] { return !experiments->busy() && experiments->result(); }, 30000));
        experiments->close();
    }

    // Edit > Copy reaches the document in front; View > Details Panel is the views' shared toggle.
    void editCopyAndTheDetailsToggle() {
        window->takeRecord(gui_test::sampleRecord().get(), "");
        auto* grid = window->activeView()->findChild<QTableView*>("Grid");
        QVERIFY(grid);
        grid->selectAll();
        // The clipboard is cleared so the check below sees only what Copy wrote.
        QApplication::clipboard()->clear();
        window->action("meCopy")->trigger();
        // The copied text starts with the grid's tab-separated header row.
        QVERIFY(QApplication::clipboard()->text().startsWith("Number\tTime\tKind\tTitle\t"));

        QAction* details = window->action("meDetailsPanel");
        QVERIFY(details && details->isCheckable());
        auto* panel = window->activeView()->findChild<QWidget*>("DetailsPanel");
        QVERIFY(panel);
        // The toggle is read, flipped, checked and flipped back, so the shared state ends as it
        // began.
        const bool shown = details->isChecked();
        details->trigger();
        QCOMPARE(details->isChecked(), !shown);
        // isVisibleTo checks the panel relative to its view, whatever the window's own visibility.
        QCOMPARE(panel->isVisibleTo(window->activeView()), !shown);
        details->trigger();
    }

  private:
    // The true argument gives a record that opens as modified; each call opens a new untitled
    // page.
    void openModified() { window->takeRecord(gui_test::legacyRecord({0.5f}, true).get(), ""); }
    void openUnmodified() { window->takeRecord(gui_test::legacyRecord({0.5f}).get(), ""); }

    std::unique_ptr<Program> program;
    // window and dialogs are raw pointers that startProgram fills at each init; program is the
    // only one held by unique_ptr.
    TfmMain* window = nullptr;
    gui_test::QueuedFileDialogs* dialogs = nullptr;
};

VERDIMET_REGISTER_TEST(MainWindowTest)
#include "main_window_test.moc"
