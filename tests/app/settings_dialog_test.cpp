// The Settings dialog: defaults, the time-out edit's rules, Ok stores, Cancel stores nothing but
// the boxes still count for this run.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/settings_dialog.h"
#include "gui_support/widget_test_support.h"
#include "widgets/int_edit.h"

using verdimet::TGeneralSettings;

class SettingsDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // An empty store gives the defaults: of all the boxes only "Add to opened" is ticked, the
    // speed-up box is disabled and the time-out shows 1.
    void withNothingStoredOnlyAddToOpenedIsOn() {
        ko::TMemorySettings store;
        TGeneralSettings settings;
        settings.read(store);
        TfmGeneral dialog(settings, store);
        QStringList ticked;
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->isChecked()) ticked << box->text();
        QCOMPARE(ticked, QStringList{"Add to opened"});
        QVERIFY(!dialog.findChild<QCheckBox*>("cbSpeedUp")->isEnabled());
        QCOMPARE(dialog.findChild<IntEdit*>("IntEditTimeout")->text(), QString("1"));
    }

    // Every option says what it does, and the time-out its unit.
    void everyOptionHasAToolTip() {
        ko::TMemorySettings store;
        TGeneralSettings settings;
        TfmGeneral dialog(settings, store);
        // Each box's tool tip must be longer than 20 characters; a failing box is named by its
        // objectName.
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            QVERIFY2(box->toolTip().size() > 20, qPrintable(box->objectName()));
        auto* timeOut = dialog.findChild<IntEdit*>("IntEditTimeout");
        QVERIFY(timeOut->toolTip().contains("seconds (1 to 20)"));
        QCOMPARE(dialog.findChild<QLabel*>("lbTimeoutUnit")->text(), QString("seconds"));
    }

    // What is typed into the time-out, and what Ok stores.
    void timeOutEditRules_data() {
        // Each row types into the time-out edit, which first held 5, and checks the text shown
        // before Ok and the number Ok stores.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");  // after the keys, before Ok
        QTest::addColumn<int>("stored");
        QTest::newRow("in range") << "7"
                                  << "7" << 7;
        // 35 is above the range and is stored as the upper limit, 20.
        QTest::newRow("above the range") << "35"
                                         << "35" << 20;
        QTest::newRow("below the range") << "0"
                                         << "0" << 1;
        // A sign is accepted in the text, and -3, like 0, is stored as the lower limit, 1.
        QTest::newRow("signed") << "-3"
                                << "-3" << 1;
        // The edit drops the letter as it is typed, so "1x2" shows as "12" and 12 is stored.
        QTest::newRow("letters are dropped") << "1x2"
                                             << "12" << 12;
        QTest::newRow("no number keeps the value it had") << "-"
                                                          << "-" << 5;
        QTest::newRow("decimal point: no whole number") << "2.5"
                                                        << "2.5" << 5;
    }
    void timeOutEditRules() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        ko::TMemorySettings store;
        TGeneralSettings settings;
        // 5 is the value the dialog starts with, and the one Ok keeps when the text has no whole
        // number, as in the "-" and "2.5" rows.
        settings.setTimeOut(5);
        TfmGeneral dialog(settings, store);
        dialog.show();
        auto* edit = dialog.findChild<IntEdit*>("IntEditTimeout");
        edit->setFocus();
        // Key clicks go to the focused widget, and focus arrives through the event loop after
        // show(), so this waits for it.
        QTRY_VERIFY(edit->hasFocus());
        // The old text is selected and deleted first, so the typed keys replace the 5 instead of
        // adding to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        dialog.findChild<QPushButton*>("btOk")->click();
        // The stored value and the one in force must both match the row, and the edit is reset to
        // that number, so "35" turns into "20".
        QCOMPARE(store.readInteger(ko::kSettingsKey, "Config", "TimeOut", 0), stored);
        QCOMPARE(settings.timeOut(), stored);
        QCOMPARE(edit->text(), QString::number(stored));
    }

    void okStoresEveryOptionCancelStoresNone() {
        ko::TMemorySettings store;
        TGeneralSettings settings;
        settings.read(store);
        TfmGeneral dialog(settings, store);
        dialog.findChild<QCheckBox*>("cbAddToOpened")->setChecked(false);
        dialog.findChild<QCheckBox*>("cbVisibleGPS")->setChecked(true);
        dialog.findChild<QPushButton*>("btCancel")->click();
        // Nothing stored, yet the options in force are what the boxes show.
        QVERIFY(!store.value(ko::kGeneralSettingsKey, "Data", "AddToOpened"));
        QVERIFY(!dialog.isAddToOpened());
        QVERIFY(dialog.isGpsVisible());
        // A fresh settings object read from the store stands for the next run; it still has "Add
        // to opened" on because Cancel wrote nothing.
        TGeneralSettings nextRun;
        nextRun.read(store);
        QVERIFY(nextRun.isAddToOpened());

        // The same dialog is used again after Cancel, so the boxes changed before Cancel keep
        // their state and Ok stores them too.
        dialog.findChild<QCheckBox*>("cbSingleGraf")->setChecked(true);
        QCheckBox* onlyNew = dialog.findChild<QCheckBox*>("cbOnlyNew");
        QCOMPARE(onlyNew->text(), QString("Only new measurements"));
        QCOMPARE(qobject_cast<QGroupBox*>(onlyNew->parentWidget())->title(),
                 QString("After Download"));
        onlyNew->setChecked(true);
        dialog.findChild<QPushButton*>("btOk")->click();
        QVERIFY(store.readBool(ko::kGeneralSettingsKey, "AfterDownload", "OnlyNew", false));
        nextRun.read(store);
        QVERIFY(!nextRun.isAddToOpened());
        QVERIFY(nextRun.isGpsVisible());
        QVERIFY(nextRun.isSingleGraph());
        QVERIFY(!nextRun.isMemoryErase());
        // The single-graph option is stored under Graph/Single as the text "true".
        QCOMPARE(store.readString(ko::kGeneralSettingsKey, "Graph", "Single", ""),
                 std::string("true"));
    }
};

VERDIMET_REGISTER_TEST(SettingsDialogTest)
#include "settings_dialog_test.moc"
