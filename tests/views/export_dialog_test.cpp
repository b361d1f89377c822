// The record view's export dialog: its boxes as flags, its settings read at opening and stored
// only by an Ok that chose a file.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "data/anyvalue.h"
#include "gui_support/widget_test_support.h"
#include "views/record/export_dialog.h"
#include "views/record/legacy_export_dialog.h"

using namespace verdimet;

class ExportDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // After each test, FileDialogs is set to no installed provider, so that queued answers do not
    // carry over into the next test.
    void cleanup() { FileDialogs::install(nullptr); }

    // Each row gives the object names of the boxes to tick, whether the view has GPS, and the
    // expected flags. GPS adds wfGps even though it has no box.
    void boxesGiveTheFlags_data() {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<bool>("gps");
        QTest::addColumn<int>("flags");
        QTest::newRow("as stored by default")
            << QStringList{"cbSourceData"} << false << int(wfSourceData);
        QTest::newRow("a view with GPS")
            << QStringList{"cbSourceData"} << true << int(wfSourceData | wfGps);
        QTest::newRow("every box")
            << QStringList{"cbSelectOnly", "cbSourceData", "cbComputedValues", "cbDescription"}
            << false << int(wfSelectedOnly | wfSourceData | wfComputedValues | wfDescription);
        QTest::newRow("none") << QStringList{} << false << 0;
    }
    // Every check box is set from the list, so any box not named is unticked whatever its default.
    void boxesGiveTheFlags() {
        QFETCH(QStringList, ticked);
        QFETCH(bool, gps);
        QFETCH(int, flags);
        ko::TMemorySettings store;
        TfmExport10 dialog(store);
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            box->setChecked(ticked.contains(box->objectName()));
        // flags() joins the ticked boxes with the gps argument it is given.
        QCOMPARE(int(dialog.flags(gps)), flags);
    }

    // Each export says what its file holds, and where everything else goes.
    void bothExportsSayWhatTheyHold() {
        ko::TMemorySettings store;
        TfmExport10 values(store);
        TfmExport legacy;
        // Each dialog is paired with a phrase that its lbExportHolds label must contain.
        const std::pair<QDialog*, QString> dialogs[] = {{&values, "one row for each BWI"},
                                                        {&legacy, "one line of readings"}};
        for (const auto& [dialog, holds] : dialogs) {
            const QString text = dialog->findChild<QLabel*>("lbExportHolds")->text();
            QVERIFY2(text.contains(holds), qPrintable(text));
            QVERIFY2(text.contains("File > Export Table"), qPrintable(text));
            // Every check box in either dialog needs a tool tip; a failure names the box.
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
                QVERIFY2(!box->toolTip().isEmpty(), qPrintable(box->objectName()));
        }
    }

    // Ok with a file stores the boxes and "What" = 10; a cancelled file dialog, a refused
    // overwrite or Cancel store nothing. "Description" is never stored.
    void settingsAreStoredOnlyByOk_data() {
        QTest::addColumn<QString>("file");  // "" cancels the file dialog
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("overwrite");  // the answer to the overwrite question
        QTest::addColumn<bool>("stored");
        QTest::newRow("new file") << "out.txt" << false << int(QMessageBox::NoButton) << true;
        QTest::newRow("file dialog cancelled")
            << "" << false << int(QMessageBox::NoButton) << false;
        QTest::newRow("overwrite refused") << "out.txt" << true << int(QMessageBox::No) << false;
        QTest::newRow("overwrite accepted") << "out.txt" << true << int(QMessageBox::Yes) << true;
    }
    void settingsAreStoredOnlyByOk() {
        QFETCH(QString, file);
        QFETCH(bool, exists);
        QFETCH(int, overwrite);
        QFETCH(bool, stored);
        QTemporaryDir dir;
        // An empty path makes the queued file dialog return nothing, as a cancelled dialog would.
        const QString path = file.isEmpty() ? QString() : dir.filePath(file);
        // Creating the file beforehand makes Ok ask whether to overwrite it.
        if (exists) {
            QFile existing(path);
            QVERIFY(existing.open(QIODevice::WriteOnly));
        }
        gui_test::installQueuedDialogs().answers = {path};
        // An answer is queued only for the rows that expect the overwrite question.
        if (overwrite != QMessageBox::NoButton)
            MessageBox::setNextAnswers({QMessageBox::StandardButton(overwrite)});
        ko::TMemorySettings store;
        // A stored SelectOnly must tick its box when the dialog opens, because the constructor
        // reads the settings.
        store.writeBool(ko::kSettingsKey, "Export10", "SelectOnly", true);
        TfmExport10 dialog(store);
        QVERIFY(dialog.findChild<QCheckBox*>("cbSelectOnly")->isChecked());
        // A box changed after opening is stored only when Ok leads to a file.
        dialog.findChild<QCheckBox*>("cbComputedValues")->setChecked(true);
        dialog.findChild<QPushButton*>("btOk")->click();
        QCOMPARE(dialog.result(), stored ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // When nothing was stored, the read falls back to its default of 0.
        QCOMPARE(store.readInteger(ko::kSettingsKey, "Export10", "What", 0), stored ? 10 : 0);
        QCOMPARE(store.readBool(ko::kSettingsKey, "Export10", "ComputedValues", false), stored);
        // Description is absent from the store in every row, whether or not the rest was stored.
        QVERIFY(!store.value(ko::kSettingsKey, "Export10", "Description"));
        if (stored) QCOMPARE(dialog.fileName(), path);
    }
};

VERDIMET_REGISTER_TEST(ExportDialogTest)
#include "export_dialog_test.moc"
