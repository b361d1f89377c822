// The progress of a download or a firmware update in the status bar: the gauge, and beside it
// the percentage, the bytes of the total and the time left, estimated from the steps the worker
// reports (device/progress.h).
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include "device/progress.h"

class MainStatusBar;

class OperationProgress : public QObject {
    Q_OBJECT
  public:
    OperationProgress(MainStatusBar& status, QObject* parent);

    // For the worker of a new operation: the gauge starts at 0, with a new estimate.
    verdimet::TProgress start();

  signals:
    // Emitted on the worker; shown on the window's thread.
    void stepped(qint64 done, qint64 total);

  private:
    void show(qint64 done, qint64 total);

    MainStatusBar& status_;
    QElapsedTimer clock_;
    verdimet::TProgressEstimate estimate_;
};
