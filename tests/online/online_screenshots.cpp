// Pictures of the "Online" window filled from the simulated instrument, one for each tab, and
// of the OJIP dialog of firmware 1.1.
#include <QTabWidget>
#include <memory>

#include "app/main_window.h"
#include "app/program.h"
#include "device/serial.h"
#include "gui_support/screenshot.h"
#include "gui_support/widget_test_support.h"
#include "online/form_online.h"
#include "online/online11.h"
#include "sim/sim_process.h"

class OnlineScreenshots : public QObject {
    Q_OBJECT
  private slots:
    // Starts a simulator with generated contents and opens a port on it, then builds the window
    // over the shown main window; updateControls reads the lists on a worker and shows the window
    // only once they are read, hence the wait for visibility of up to 20 s.
    void onlineWindowFilledFromTheInstrument() {
        Program program;
        testing_support::SimProcess sim({"--generate", "1"});
        verdimet::TSerial port;
        QVERIFY(port.open(sim.port(), verdimet::kMode9600));
        TfmMain& window = program.mainWindow();
        window.show();
        auto form = std::make_unique<TFormOnLine>(&window, &port);
        // Closing must not delete the window, so the unique_ptr stays its only owner.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->updateControls();
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 20000);
        const char* names[] = {"switches", "values", "time", "protocols"};
        // Checking the count first keeps each index within the four names, which follow the tabs'
        // order.
        QCOMPARE(form->pages()->count(), 4);
        for (int page = 0; page < 4; ++page) {
            form->pages()->setCurrentIndex(page);
            gui_test::saveScreenshot(*form, QString("online-window-") + names[page]);
        }
    }

    void ojipDialogOfFirmware11() {
        Program program;
        // Built on the program's own device manager with no simulator.
        TfmOnline11 dialog(&program.mainWindow(), program.device());
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.show();
        gui_test::saveScreenshot(dialog, "online-ojip-dialog");
    }
};

VERDIMET_REGISTER_TEST(OnlineScreenshots)
#include "online_screenshots.moc"
