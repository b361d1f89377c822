// The "Online" window against the simulated instrument: the lists read on a worker while the
// window stays live, the tabs in the order their first item came, and each user action sent as
// the instrument receives it, while what the program sets itself sends nothing.
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <thread>

#include "device/serial.h"
#include "gui_support/widget_test_support.h"
#include "online/clock_group.h"
#include "online/form_online.h"
#include "online/online_tabs.h"
#include "online_fixture.h"

namespace {

QStringList tabCaptions(const TFormOnLine& form) {
    QStringList captions;
    for (int i = 0; i < form.pages()->count(); ++i)
        captions << form.pages()->tabText(i);
    return captions;
}

QRadioButton* radio(QWidget& form, const char* group, const QString& label) {
    auto* box = form.findChild<QWidget*>(group);
    if (!box) return nullptr;
    for (QRadioButton* button : box->findChildren<QRadioButton*>())
        if (button->text() == label) return button;
    return nullptr;
}

template <class Widget>
Widget* inBox(QWidget& form, const char* box, const char* name) {
    auto* parent = form.findChild<QWidget*>(box);
    return parent ? parent->findChild<Widget*>(name) : nullptr;
}

}  // namespace

class OnlineWindowTest : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<online_test::Services> services;
    std::unique_ptr<online_test::Sim> sim;
    std::unique_ptr<verdimet::TSerial> port;
    std::unique_ptr<TFormOnLine> form;

    // The window on the simulator started with the options, its lists read.
    void openOn(const std::vector<std::string>& options) {
        sim = std::make_unique<online_test::Sim>(*services, options);
        port = std::make_unique<verdimet::TSerial>();
        QVERIFY(port->open(sim->port(), verdimet::kMode9600));
        form = std::make_unique<TFormOnLine>(nullptr, port.get());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        QSignalSpy read(form.get(), &TFormOnLine::controlsRead);
        form->updateControls();
        // Reading runs on a worker: the call came back before the lists did.
        QVERIFY(form->reading());
        QVERIFY(!form->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(read.count() == 1, 20000);
        QVERIFY(form->isVisible());
        QVERIFY(!form->reading());
    }

    // What the instrument took, once the window's commands have gone out (from its worker).
    QStringList sent() {
        if (!QTest::qWaitFor([&] { return form->commandsPending() == 0; }, 10000))
            return {"<commands still pending>"};
        return sim->commands(*port);
    }

  private slots:
    void init() { services = std::make_unique<online_test::Services>(); }
    void cleanup() {
        form.reset();
        if (port) port->close();
        port.reset();
        sim.reset();
        services.reset();
    }

    void tabsComeInTheOrderOfTheirFirstItemAndTheProtocolsTabIsActive() {
        openOn({"--generate", "1"});
        QCOMPARE(tabCaptions(*form), QStringList({"Switches", "Values", "Time", "Protocols"}));
        QCOMPARE(form->pages()->currentWidget()->objectName(), QString("tsProtocols"));
        QVERIFY(form->listEndLabel()->isHidden());
        // Building the controls sent nothing but the two requests.
        QCOMPARE(sim->commands(*port), QStringList({"DI", "GP"}));

        // A range of 20 steps or fewer gets a spin control, a wider one a slider.
        QVERIFY(inBox<QWidget>(*form, "gbGN", "udValue"));
        QVERIFY(!inBox<QSlider>(*form, "gbGN", "tbValue"));
        QVERIFY(inBox<QSlider>(*form, "gbAL", "tbValue"));
        QCOMPARE(inBox<QLabel>(*form, "gbAL", "lbRange")->text(), QString("0 - 100 [%]"));
        QCOMPARE(inBox<QLabel>(*form, "gbGN", "lbRange")->text(), QString("1 - 8"));
        QVERIFY(radio(*form, "rgSN", "On")->isChecked());
        QVERIFY(radio(*form, "rgBL", "Off")->isChecked());

        // Nothing is cut off: a range with its unit, the synchronise box's caption, and every
        // tab's caption on the narrow page of switches.
        auto readable = [](QWidget* w) {
            return w && w->width() >= w->sizeHint().width() &&
                   w->geometry().right() < w->parentWidget()->width();
        };
        QVERIFY(readable(inBox<QLabel>(*form, "gbPL", "lbRange")));
        QVERIFY(readable(inBox<QWidget>(*form, "gbClock", "cbSynchronize")));
        form->pages()->setCurrentIndex(0);
        QTabBar* bar = form->pages()->tabBar();
        QTRY_VERIFY(bar->tabRect(bar->count() - 1).right() < bar->width());
    }

    // The window has the largest tab's size whichever tab is chosen.
    void theWindowKeepsItsSizeFromTabToTab() {
        openOn({"--generate", "1"});
        const QSize size = form->size();
        for (int i = 0; i < form->pages()->count(); ++i) {
            form->pages()->setCurrentIndex(i);
            QCOMPARE(form->size(), size);
            auto* tab = qobject_cast<TBaseTab*>(form->pages()->widget(i));
            QVERIFY(tab->box().width <= form->pages()->currentWidget()->width());
            QVERIFY(tab->box().height <= form->pages()->currentWidget()->height());
        }
    }

    void eachUserActionSendsItsFrame() {
        openOn({"--generate", "1"});
        sim->commands(*port);
        struct Case {
            const char* what;
            std::function<void()> act;
            QStringList sent;
        };
        const std::vector<Case> cases = {
            {"a switch clicked", [&] { radio(*form, "rgSN", "Off")->click(); }, {"DSSN0"}},
            {"a choice of twelve labels clicked at its last",
             [&] { radio(*form, "rgLS", "Other")->click(); },
             {"DSLS11"}},
            {"the slider moved to its top",
             [&] {
                 inBox<QSlider>(*form, "gbAL", "tbValue")->triggerAction(QSlider::SliderToMinimum);
             },
             {"DSAL100"}},
            {"the spin control clicked up",
             [&] { inBox<QToolButton>(*form, "gbGN", "btUp")->click(); },
             {"DSGN4"}},
            {"digits typed among letters and Enter",
             [&] {
                 QLineEdit* edit = inBox<QLineEdit>(*form, "gbPL", "edValue");
                 edit->setFocus();
                 edit->selectAll();
                 QTest::keyClicks(edit, "1x5y00");
                 QCOMPARE(edit->text(), QString("1500"));
                 QTest::keyClick(edit, Qt::Key_Return);
             },
             {"DSPL1500"}},
            {"a number beyond the range typed",
             [&] {
                 QLineEdit* edit = inBox<QLineEdit>(*form, "gbPL", "edValue");
                 edit->selectAll();
                 QTest::keyClicks(edit, "99999999999999999999");
                 QTest::keyClick(edit, Qt::Key_Return);
                 QCOMPARE(edit->text(), QString("2000"));
             },
             {"DSPL2000"}},
            {"a protocol button clicked",
             [&] { form->findChild<QPushButton*>("btProtocol1")->click(); },
             {"RP\\x01"}},
        };
        for (const Case& c : cases) {
            c.act();
            QCOMPARE(sent(), c.sent);
        }
        // Each frame as it went out, its zero byte included: a switch's is six bytes.
        const QString log = services->log();
        QVERIFY2(log.contains("\nDSSN0\\x00\n"), qPrintable(log));
        QVERIFY(log.contains("\nRP\\x01\\x00\n"));
        // The edit box moved the slider without sending it again.
        QCOMPARE(inBox<QSlider>(*form, "gbPL", "tbValue")->value(), 200 + 2000 - 2000);
        QCOMPARE(inBox<QLineEdit>(*form, "gbAL", "edValue")->text(), QString("100"));
    }

    void theClockRunsOnWithoutSendingAndSynchronizingSendsTheComputersTime() {
        openOn({"--generate", "1"});
        sim->commands(*port);
        auto* clock = form->findChild<TClockGroup*>("gbClock");
        QVERIFY(clock);
        QVERIFY(!clock->timeEdit()->isEnabled());
        const QDateTime before = clock->shown();
        QTRY_VERIFY_WITH_TIMEOUT(clock->shown() > before, 10000);
        QCOMPARE(sim->commands(*port), QStringList());

        clock->synchronize()->click();
        const QStringList synchronized = sent();
        QCOMPARE(synchronized.size(), 1);
        QVERIFY2(QRegularExpression("^DSTM\\d{12}$").match(synchronized[0]).hasMatch(),
                 qPrintable(synchronized[0]));
        QVERIFY(services->log().contains(synchronized[0] + "\\x00\n"));  // 17 bytes
        QVERIFY(!clock->dateEdit()->isEnabled());

        // "Edit" clears the box and lets the user set the date, which sends it with the time.
        clock->editButton()->click();
        QVERIFY(!clock->synchronize()->isChecked());
        QVERIFY(clock->dateEdit()->isEnabled());
        QCOMPARE(sim->commands(*port), QStringList());
        clock->timeEdit()->setTime(QTime(9, 3, 0));
        clock->dateEdit()->setDate(QDate(2031, 5, 7));
        const QStringList edited = sent();
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.back(), QString("DSTM310507090300"));
    }

    void enablingFollowsTheInstrumentAndCreatesTheMissingTabs() {
        openOn({"--generate", "1", "--fault", "di:2"});
        QCOMPARE(tabCaptions(*form), QStringList({"Switches", "Protocols"}));
        form->enableControls(false);
        QCOMPARE(tabCaptions(*form), QStringList({"Switches", "Protocols", "Values", "Time"}));
        QVERIFY(!radio(*form, "rgSN", "Off")->isEnabled());
        radio(*form, "rgSN", "Off")->click();
        form->enableControls(true);
        QVERIFY(radio(*form, "rgSN", "Off")->isEnabled());
        QCOMPARE(sent(), QStringList({"DI", "GP"}));
    }

    void aListCutShortGivesTheControlsSoFarInALiveWindow() {
        struct Case {
            const char* fault;
            QStringList tabs;
            int protocolButtons;  // -1: the whole list
            const char* said;
        };
        for (const Case& c : {
                 Case{"di:3",
                      {"Switches", "Values", "Protocols"},
                      -1,
                      "The list of controls broke off: the instrument stopped sending after 3 "
                      "items."},
                 Case{"gp:2",
                      {"Switches", "Values", "Time", "Protocols"},
                      2,
                      "The list of protocols broke off: the instrument stopped sending after 2 "
                      "items."},
                 Case{"silent",
                      {},
                      0,
                      "The list of controls broke off: the instrument did not answer."},
             }) {
            qInfo() << c.fault;
            openOn({"--generate", "1", "--fault", c.fault});
            QCOMPARE(tabCaptions(*form), c.tabs);
            const int buttons =
                int(form->findChildren<QPushButton*>(QRegularExpression("^btProtocol")).size());
            if (c.protocolButtons < 0)
                QVERIFY(buttons > 2);
            else
                QCOMPARE(buttons, c.protocolButtons);
            QVERIFY(form->listEndLabel()->isVisible());
            QVERIFY2(form->listEndLabel()->text().contains(c.said),
                     qPrintable(form->listEndLabel()->text()));
            if (QRadioButton* off = radio(*form, "rgSN", "Off")) {
                sim->commands(*port);
                off->click();
                QCOMPARE(sent(), QStringList({"DSSN0"}));
            }
            cleanup();
            init();
        }
    }

    // The window never waits for the port: while another thread holds it (the poll waiting for
    // an instrument that fell silent) the user's actions come back at once and the event loop
    // keeps turning; a slider dragged over its range meanwhile sends its last setting, not one
    // frame for every step.
    void theWindowNeverWaitsForThePort() {
        openOn({"--generate", "1"});
        sim->commands(*port);
        online_test::PortHolder poll(*port);

        radio(*form, "rgSN", "Off")->click();
        QSlider* slider = inBox<QSlider>(*form, "gbAL", "tbValue");
        for (int position = slider->minimum(); position <= slider->maximum(); ++position)
            slider->setValue(position);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        QTRY_VERIFY(ticks >= 3);
        QVERIFY(!poll.released());  // all of it while the port was held
        QVERIFY(form->commandsPending() >= 2);

        poll.letGo();
        const QStringList frames = sent();
        QVERIFY2(frames.size() <= 3, qPrintable(frames.join(' ')));
        QCOMPARE(frames.first(), QString("DSSN0"));
        QCOMPARE(frames.last(), QString("DSAL0"));  // the last position gives the smallest value
    }

    // Escape closes the window as it closes a dialog (and, closed, it goes).
    void escapeClosesTheWindow() {
        openOn({"--generate", "1"});
        TFormOnLine* window = form.release();
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        QPointer<TFormOnLine> alive(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window->pages()->currentWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!alive);
    }

    void closingTheWindowWhileItReadsStopsTheReading() {
        sim = std::make_unique<online_test::Sim>(*services,
                                                 std::vector<std::string>{"--fault", "silent"});
        port = std::make_unique<verdimet::TSerial>();
        QVERIFY(port->open(sim->port(), verdimet::kMode9600));
        form = std::make_unique<TFormOnLine>(nullptr, port.get());
        form->updateControls();
        QVERIFY(form->reading());
        form.reset();  // returns once the worker has stopped: the port is free again
        verdimet::TPortLock lock(*port);
    }
};

VERDIMET_REGISTER_TEST(OnlineWindowTest)
#include "online_window_test.moc"
