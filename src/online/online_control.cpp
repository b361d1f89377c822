/*
 * Holds at most one on-line window for the main window, in a QPointer that reads null as soon as
 * that window is deleted by any path, such as the OJIP dialog deleting itself on close.
 * controlWindow and ojipDialog tell the two kinds apart with qobject_cast, so each returns null
 * for the other kind. The event filter on the main window docks the control window again, and
 * stateChanged closes the window or enables its controls.
 */
#include "online/online_control.h"

#include <QEvent>
#include <QWidget>

#include "device/device_manager.h"
#include "online/form_online.h"
#include "online/online11.h"

OnlineControl::OnlineControl(QWidget* mainWindow, verdimet::TDevice& device)
    : QObject(mainWindow), main_(mainWindow), device_(device) {
    main_->installEventFilter(this);
}

OnlineControl::~OnlineControl() {
    // Disconnecting first keeps the window's destroyed signal from reaching this object's lambdas
    // while it is being torn down; the pause then goes with listsPause_ itself.
    if (window_) {
        window_->disconnect(this);
        delete window_.data();
    }
}

TFormOnLine* OnlineControl::controlWindow() const {
    return qobject_cast<TFormOnLine*>(window_.data());
}

TfmOnline11* OnlineControl::ojipDialog() const {
    return qobject_cast<TfmOnline11*>(window_.data());
}

void OnlineControl::toggle() {
    // A null window_ also covers a dialog the user closed, so the next toggle opens a new one.
    if (window_)
        closeWindow();
    else
        open();
}

void OnlineControl::open() {
    switch (device_.onlineWindowKind()) {
        case verdimet::TOnlineWindowKind::none:
            return;
        case verdimet::TOnlineWindowKind::ojipDialog: {
            auto* dialog = new TfmOnline11(main_, device_);
            window_ = dialog;
            dialog->show();
            return;
        }
        case verdimet::TOnlineWindowKind::controlWindow: {
            // The lists are read with the port to themselves; the poll runs again after.
            listsPause_ = device_.pausePolling();
            auto* form = new TFormOnLine(main_, &device_.serial());
            window_ = form;
            // Whichever comes first gives the poll back: the lists arriving, or the window being
            // deleted while it still reads.
            connect(form, &TFormOnLine::controlsRead, this, [this] { listsPause_.release(); });
            connect(form, &QObject::destroyed, this, [this] { listsPause_.release(); });
            form->updateControls();
            return;
        }
    }
}

void OnlineControl::closeWindow() {
    // At once, not later: a reading that still runs stops now, before its port is used by
    // anything else.
    delete window_.data();
}

void OnlineControl::stateChanged() {
    if (!window_) return;
    // The instrument went away (or was forgotten for a new search).
    if (device_.onlineWindowKind() == verdimet::TOnlineWindowKind::none) {
        closeWindow();
        return;
    }
    if (TFormOnLine* form = controlWindow())
        form->enableControls(device_.getState() == verdimet::asReady && !device_.isBootMode());
}

bool OnlineControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_) {
        // A move is followed only while the main window is the active window; a resize is always
        // followed.
        const bool moved = event->type() == QEvent::Move && main_->isActiveWindow();
        if (moved || event->type() == QEvent::Resize)
            if (TFormOnLine* form = controlWindow()) form->place();
    }
    return QObject::eventFilter(watched, event);
}
