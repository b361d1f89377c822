// Runs the UI-thread requests of worker threads from Qt's event loop: the wake-up hook posts
// one event to the pump, and each event runs one queued request. A request that comes while a
// modal dialog is open runs inside that dialog's loop, so requests only update widgets.
#pragma once

#include <QObject>

class RequestPump : public QObject {
    Q_OBJECT
  public:
    // Lives on the GUI thread, which must be the thread that started the UI-thread service.
    explicit RequestPump(QObject* parent = nullptr);
    // Removes the wake-up hook; events still queued for the pump are dropped.
    ~RequestPump() override;

    // Installs the wake-up hook that posts to this pump.
    void install();

  protected:
    bool event(QEvent* event) override;

  private:
    static const int kWakeUp;
};
