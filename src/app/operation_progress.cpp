/*
 * Carries a worker's progress to the status bar. start resets the estimate and clock and returns a
 * callback that emits stepped, which is queued so that show runs on the window's thread.
 */
#include "app/operation_progress.h"

#include "app/status_bar.h"

OperationProgress::OperationProgress(MainStatusBar& status, QObject* parent)
    : QObject(parent), status_(status) {
    connect(this, &OperationProgress::stepped, this, &OperationProgress::show,
            Qt::QueuedConnection);
}

verdimet::TProgress OperationProgress::start() {
    estimate_ = {};
    clock_.start();
    status_.setProgress(0, QString());
    return [this](const verdimet::TProgressStep& step) { emit stepped(step.done, step.total); };
}

void OperationProgress::show(qint64 done, qint64 total) {
    // Pairing each step with the seconds since start lets the estimate project the time left.
    estimate_.add(double(clock_.nsecsElapsed()) / 1e9, {done, total});
    const verdimet::TProgressView view = estimate_.view();
    status_.setProgress(view.percent, QString::fromStdString(verdimet::progressText(view)));
}
