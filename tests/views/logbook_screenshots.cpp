// A picture of the Logbook window on the sample logbook, with two parameter columns.
#include <QTableView>
#include <QTemporaryDir>

#include "foundation/settings.h"
#include "gui_support/logbooks.h"
#include "gui_support/screenshot.h"
#include "gui_support/widget_test_support.h"
#include "views/logbook/logbook_model.h"
#include "views/logbook/logbook_window.h"

class LogbookScreenshots : public QObject {
    Q_OBJECT
  private slots:
    void logbookWindowWithParameterColumns() {
        QTemporaryDir dir;
        const QString path = gui_test::sampleLogbook(dir.path());
        QVERIFY(!path.isEmpty());
        ko::TMemorySettings settings;
        // The two parameter names, separated by a tab, go under the Logbook section's Columns
        // setting, so the window opens with both columns.
        settings.writeString(ko::kSettingsKey, "Logbook", "Columns", "Fv/Fm\tPI_ABS");
        LogbookWindow window(path, settings);
        QVERIFY(window.isOpen());
        // Waits up to 20 seconds for the rows and the count, so the picture shows neither a
        // half-read table nor the counting text.
        QTRY_VERIFY_WITH_TIMEOUT(!window.model()->reading() && window.model()->count().has_value(),
                                 20000);
        window.table()->selectRow(2);
        window.resize(1280, 600);
        gui_test::saveScreenshot(window, "logbook-window");
    }
};

VERDIMET_REGISTER_TEST(LogbookScreenshots)
#include "logbook_screenshots.moc"
