#include "app/status_bar.h"

#include <QLabel>
#include <QProgressBar>

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    const int widths[] = {300, 120, 200};
    const char* names[] = {"StatusDevice", "StatusVersion", "StatusState"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel;
        label->setObjectName(names[i]);
        label->setFixedWidth(widths[i]);
        addWidget(label);
        panels_.push_back(label);
    }
    // The state panel grows for a longer line, such as which group may open a port.
    panels_[state]->setMinimumWidth(widths[state]);
    panels_[state]->setMaximumWidth(QWIDGETSIZE_MAX);
    gauge_ = new QProgressBar;
    gauge_->setObjectName("Gauge");
    gauge_->setAccessibleName("Progress");
    gauge_->setFixedWidth(50);
    gauge_->setRange(0, 100);
    gauge_->setTextVisible(false);
    gauge_->hide();
    addWidget(gauge_);
    setText(device, "Device: Not Connected");
    setText(version, "Version: ");
    setText(state, "");
}

QLabel* MainStatusBar::panel(int panel) const {
    return panels_.at(size_t(panel));
}

void MainStatusBar::setText(int panel, const QString& text) {
    QLabel* label = this->panel(panel);
    label->setText(text);
    label->setAccessibleName(text);
    label->setToolTip(text);
}
