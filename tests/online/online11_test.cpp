// The OJIP dialog of firmware 1.1 against the simulated instrument: each button starts its
// protocol with "RP" and the protocol's digit, and the device manager holds state 5 until the
// pause ends, with the dialog live meanwhile.
#include <QPushButton>
#include <QTest>
#include <memory>

#include "data/general_settings.h"
#include "device/device_manager.h"
#include "gui_support/widget_test_support.h"
#include "online/online11.h"
#include "online_fixture.h"

using verdimet::asBusy;
using verdimet::asOnlinePause;
using verdimet::asReady;

class Online11Test : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<online_test::Services> services;
    std::unique_ptr<online_test::Sim> sim;
    verdimet::TGeneralSettings settings;
    std::unique_ptr<verdimet::TDevice> device;
    std::vector<int32_t> states;

  private slots:
    void init() {
        services = std::make_unique<online_test::Services>();
        sim = std::make_unique<online_test::Sim>(
            *services, std::vector<std::string>{"--generate", "1", "--version", "1.1.1.4"});
        device = std::make_unique<verdimet::TDevice>(settings);
        QVERIFY(device->serial().open(sim->port(), verdimet::kMode9600));
        states.clear();
        device->onStateChange = [this](int32_t state) { states.push_back(state); };
    }
    void cleanup() {
        device.reset();
        sim.reset();
        services.reset();
    }

    void eachButtonStartsItsProtocolThenHoldsState5UntilReady() {
        TfmOnline11 dialog(nullptr, *device);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Online Control"));
        const char* names[] = {"btOJIP", "btOJIPR", "btOJIPB"};
        for (const char* name : names) {
            auto* button = dialog.findChild<QPushButton*>(name);
            QVERIFY(button);
            button->click();
            QCOMPARE(device->getState(), asOnlinePause);
            // Live, but taking no second start until the pause is over.
            QVERIFY(dialog.pausing());
            QVERIFY(!button->isEnabled());
            QTRY_COMPARE_WITH_TIMEOUT(device->getState(), asReady, 20000);
            QVERIFY(button->isEnabled());
        }
        QCOMPARE(states, std::vector<int32_t>({asOnlinePause, asReady, asOnlinePause, asReady,
                                               asOnlinePause, asReady}));
        QCOMPARE(sim->commands(device->serial()), QStringList({"RP0", "RP1", "RP2"}));
        QVERIFY(services->log().contains("\nRP0\\x00\n"));  // four bytes
    }

    void thePauseEndsWithTheDialogAndKeepsAStateReportedMeanwhile() {
        auto dialog = std::make_unique<TfmOnline11>(nullptr, *device);
        dialog->findChild<QPushButton*>("btOJIP")->click();
        QCOMPARE(device->getState(), asOnlinePause);
        dialog.reset();  // closed during the pause: the menus do not wait for a timer gone
        QCOMPARE(device->getState(), asReady);

        dialog = std::make_unique<TfmOnline11>(nullptr, *device);
        dialog->findChild<QPushButton*>("btOJIPR")->click();
        device->setState(asBusy);  // the instrument measures: the channel says so
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->pausing(), 20000);
        QCOMPARE(device->getState(), asBusy);
    }

    void aClosedPortSendsNothingButStillPauses() {
        device->serial().close();
        TfmOnline11 dialog(nullptr, *device);
        dialog.findChild<QPushButton*>("btOJIPB")->click();
        QCOMPARE(device->getState(), asOnlinePause);
        QTRY_VERIFY(services->log().contains("RP2\\x00 not sent: the port is not open"));
        QTRY_COMPARE_WITH_TIMEOUT(device->getState(), asReady, 20000);
    }

    // The start goes out from a worker: while the poll holds the port, the click comes back at
    // once and the pause begins; the frame follows when the port is free.
    void aStartNeverWaitsForThePort() {
        TfmOnline11 dialog(nullptr, *device);
        online_test::PortHolder poll(device->serial());
        dialog.findChild<QPushButton*>("btOJIPR")->click();
        QVERIFY(!poll.released());
        QCOMPARE(device->getState(), asOnlinePause);
        poll.letGo();
        QTRY_VERIFY(
            online_test::Services::readAll(services->path("transcript.txt")).contains("RP1"));
        QCOMPARE(sim->commands(device->serial()), QStringList({"RP1"}));
    }
};

VERDIMET_REGISTER_TEST(Online11Test)
#include "online11_test.moc"
