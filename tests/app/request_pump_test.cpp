// The request pump: requests of worker threads run on the GUI thread from Qt's event loop, one
// per wake-up event, in the order they were queued.
#include <QTest>
#include <atomic>
#include <thread>

#include "app/request_pump.h"
#include "foundation/log.h"
#include "foundation/synchronize.h"
#include "gui_support/gui_test_main.h"

namespace {
// Counts the wake-up events the pump receives.
class CountingPump : public RequestPump {
  public:
    int events = 0;

  protected:
    bool event(QEvent* e) override {
        if (e->type() > QEvent::User) ++events;
        return RequestPump::event(e);
    }
};
}  // namespace

class RequestPumpTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        ko::logDetach();
        ko::initSynchronize();
    }
    void cleanup() {
        ko::doneSynchronize();
        ko::setWakeUpHook(nullptr);
    }

    void aWaitingWorkerIsServedByTheEventLoop() {
        RequestPump pump;
        pump.install();
        std::atomic<bool> ranOnGuiThread{false}, done{false};
        std::thread worker([&] {
            ko::synchronize(
                nullptr, [&](ko::TBase*) { ranOnGuiThread = ko::isUiThread(); }, true);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 60000);
        worker.join();
        QVERIFY(ranOnGuiThread.load());
    }

    void requestsRunInOrderOnePerEvent() {
        CountingPump pump;
        pump.install();
        std::vector<int> order;
        std::thread worker([&] {
            for (int i = 1; i <= 3; ++i)
                ko::synchronize(
                    nullptr, [&order, i](ko::TBase*) { order.push_back(i); }, false);
        });
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), size_t(3), 60000);
        QCOMPARE(order, (std::vector<int>{1, 2, 3}));
        // Three wake-ups were posted, and every request ran from an event of its own.
        QVERIFY(pump.events >= 3);
    }
};

VERDIMET_REGISTER_TEST(RequestPumpTest)
#include "request_pump_test.moc"
