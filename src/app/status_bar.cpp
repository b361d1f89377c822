/*
 * Builds a status bar of four fixed-width labels indexed by the Panel enum, then a hidden gauge,
 * progress text and Cancel button, and a permanent note at the right. setText keeps each panel's
 * text, accessible name and tool tip equal and hides the data panel while it is empty.
 * showProgress shows or hides the three progress widgets together and sets whether Cancel works
 * and why.
 */
#include "app/status_bar.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    // Both arrays follow the Panel order, so index i is panel i; StatusState, for example, is 200
    // wide.
    const int widths[] = {300, 120, 200, 110};
    const char* names[] = {"StatusDevice", "StatusVersion", "StatusState", "StatusData"};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel;
        label->setObjectName(names[i]);
        label->setFixedWidth(widths[i]);
        addWidget(label);
        panels_.push_back(label);
    }
    // The state panel grows for a longer line, such as which group may open a port.
    panels_[state]->setMinimumWidth(widths[state]);
    // setFixedWidth set both bounds; lifting the maximum lets the state panel grow past 200 while
    // never shrinking below it.
    panels_[state]->setMaximumWidth(QWIDGETSIZE_MAX);
    gauge_ = new QProgressBar;
    gauge_->setObjectName("Gauge");
    gauge_->setAccessibleName("Progress");
    gauge_->setFixedWidth(50);
    gauge_->setRange(0, 100);
    gauge_->setTextVisible(false);
    gauge_->hide();
    addWidget(gauge_);
    note_ = new QLabel;
    note_->setObjectName("StatusNote");
    // A permanent widget sits at the right and is not hidden by temporary messages.
    addPermanentWidget(note_);
    progressText_ = new QLabel;
    progressText_->setObjectName("StatusProgress");
    progressText_->hide();
    addWidget(progressText_);
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("btCancelOperation");
    cancel_->setAccessibleName("Cancel");
    cancel_->hide();
    addWidget(cancel_);
    setText(device, "Device: Not Connected");
    setText(version, "Version: ");
    setText(state, "");
    // An empty text hides the data panel, so it starts hidden.
    setText(data, "");
}

QLabel* MainStatusBar::panel(int panel) const {
    // at() throws std::out_of_range for a panel outside 0 to 3.
    return panels_.at(size_t(panel));
}

void MainStatusBar::setText(int panel, const QString& text) {
    QLabel* label = this->panel(panel);
    label->setText(text);
    label->setAccessibleName(text);
    label->setToolTip(text);
    if (panel == data) label->setVisible(!text.isEmpty());
}

void MainStatusBar::showProgress(bool shown, bool cancellable) {
    for (QWidget* widget : {(QWidget*)gauge_, (QWidget*)progressText_, (QWidget*)cancel_})
        widget->setVisible(shown);
    cancel_->setEnabled(cancellable);
    // Why a firmware update offers no Cancel: a half-written program would not start.
    const QString why = cancellable ? QString("Stop the download; what came is kept")
                                    : QString(
                                          "A firmware update cannot be stopped half-way: "
                                          "the instrument would be left without a program");
    cancel_->setToolTip(why);
    cancel_->setAccessibleDescription(why);
}

void MainStatusBar::setProgress(int percent, const QString& text) {
    gauge_->setValue(percent);
    progressText_->setText(text);
    progressText_->setAccessibleName(text);
}

void MainStatusBar::showNote(const QString& text) {
    note_->setText(text);
    note_->setAccessibleName(text);
    note_->setToolTip(text);
}

QString MainStatusBar::note() const {
    return note_->text();
}
