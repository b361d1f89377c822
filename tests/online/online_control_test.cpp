// The Online Control command with the device manager on the simulated instrument, under a
// main window of its own: the window that suits the firmware, docked at the main window and
// following it, its controls enabled only while the instrument is ready, and gone with the
// instrument.
#include <QMainWindow>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "data/general_settings.h"
#include "device/device_manager.h"
#include "gui_support/widget_test_support.h"
#include "online/form_online.h"
#include "online/online11.h"
#include "online/online_control.h"
#include "online_fixture.h"

class OnlineControlTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<online_test::Services> services;
    std::unique_ptr<online_test::Sim> sim;
    verdimet::TGeneralSettings settings;
    std::unique_ptr<verdimet::TDevice> device;
    std::unique_ptr<QMainWindow> main;
    OnlineControl* control = nullptr;

    // The main window with the device manager, which has found the simulator.
    void findInstrument(const std::vector<std::string>& options) {
        sim = std::make_unique<online_test::Sim>(*services, options);
        ko::settingsStore().writeString(ko::kSettingsKey, "Config", "Port", sim->port());
        device->restartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!device->searchRunning(), 30000);
        QVERIFY(!device->instrumentName().empty());
    }
    OnlineControl& online() { return *control; }

  private slots:
    void init() {
        services = std::make_unique<online_test::Services>();
        device = std::make_unique<verdimet::TDevice>(settings);
        main = std::make_unique<QMainWindow>();
        // Room for the online window's largest tab twice over, so that it can be dragged above
        // the main window's middle.
        main->resize(800, 1100);
        control = new OnlineControl(main.get(), *device);
        // As the main window's state handler passes every change on.
        device->onStateChange = [this](int32_t) { control->stateChanged(); };
        main->show();
    }
    void cleanup() {
        device->onStateChange = nullptr;
        main.reset();
        device.reset();
        sim.reset();
        services.reset();
    }

    void theCommandTogglesTheWindowDockedAtTheMainWindow() {
        findInstrument({"--generate", "1"});
        online().toggle();
        TFormOnLine* form = online().controlWindow();
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 20000);
        QCOMPARE(form->pages()->count(), 4);
        // Along the bottom at the right edge, following the main window.
        auto docked = [&](verdimet::TDockPosition at) {
            const QRect m = main->frameGeometry(), f = form->frameGeometry();
            const bool edge =
                at == verdimet::dockTop ? f.top() == m.top() + 20 : f.bottom() == m.bottom();
            return form->dockPosition() == at && f.right() == m.right() && edge;
        };
        QVERIFY(docked(verdimet::dockBottom));
        main->resize(main->width() + 60, main->height() - 40);
        QTRY_VERIFY(docked(verdimet::dockBottom));

        // The user drags it above the main window's middle: it docks near the top, and back
        // below the middle, along the bottom again.
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
        form->move(form->x() - 100, main->geometry().top());
        QTRY_VERIFY(docked(verdimet::dockTop));
        form->move(form->x(), main->geometry().bottom() - form->height() / 2);
        QTRY_VERIFY(docked(verdimet::dockBottom));

        // Not ready: nothing can be changed; ready again: it can.
        QRadioButton* off = nullptr;
        for (QRadioButton* b : form->findChildren<QRadioButton*>())
            if (b->text() == "Off") off = b;
        QVERIFY(off);
        device->setState(verdimet::asBusy);
        QVERIFY(!off->isEnabled());
        device->setState(verdimet::asReady);
        QVERIFY(off->isEnabled());

        online().toggle();
        QVERIFY(!online().window());
    }

    void theWindowClosesWhenTheInstrumentGoesAway() {
        findInstrument({"--generate", "1"});
        online().toggle();
        QVERIFY(online().controlWindow());
        QTRY_VERIFY_WITH_TIMEOUT(online().controlWindow()->isVisible(), 20000);
        device->forgetInstrument();
        QVERIFY(!online().window());
        // Without an instrument the command opens nothing.
        online().toggle();
        QVERIFY(!online().window());
    }

    void firmware11GetsTheOjipDialog() {
        findInstrument({"--generate", "1", "--version", "1.1.1.4"});
        online().toggle();
        QVERIFY(online().ojipDialog());
        QVERIFY(online().ojipDialog()->isVisible());
        online().toggle();
        QVERIFY(!online().window());
    }

    void closingWhileTheListsAreReadResumesThePoll() {
        findInstrument({"--generate", "1"});
        online().toggle();
        QVERIFY(online().controlWindow() && online().controlWindow()->reading());
        online().toggle();
        QVERIFY(!online().window());
        // The poll runs again: it reads the instrument's identity anew.
        const int before = services->log().count("WH\n");
        QTRY_VERIFY_WITH_TIMEOUT(services->log().count("WH\n") > before, 20000);
    }
};

VERDIMET_REGISTER_TEST(OnlineControlTest)
#include "online_control_test.moc"
