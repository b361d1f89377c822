/*
 * Shows a start panel of three command-link buttons stacked between stretches. Two mirror QActions
 * through actionButton: a click triggers the action and the button's enabled state tracks the
 * action's. The third only emits demoRequested, and its enabled state is set from outside through
 * setDemoAvailable.
 */
#include "app/start_panel.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QLabel>
#include <QVBoxLayout>

StartPanel::StartPanel(QAction* deviceId, QAction* load, QWidget* parent) : QWidget(parent) {
    setObjectName("StartPanel");
    setAccessibleName("Getting started");
    auto* layout = new QVBoxLayout(this);
    // Stretch 1 above and 2 below place the buttons a third of the way down the free space.
    layout->addStretch(1);
    auto* heading = new QLabel("No document is open. To begin:");
    heading->setObjectName("lbStartHeading");
    QFont bigger = heading->font();
    // The heading is 1.3 times the default size, e.g. 9 pt becomes 11.7 pt.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
    bigger.setBold(true);
    heading->setFont(bigger);
    layout->addWidget(heading);
    layout->addWidget(actionButton(deviceId, "Find the instrument",
                                   "Connect it by USB, switch it on and press Device ID (Ctrl+I).",
                                   "btStartDeviceId"));
    layout->addWidget(actionButton(load, "Load a data file",
                                   "Open measurements saved earlier (.dat), as File > Load "
                                   "(Ctrl+O) does; or drop the file on this window.",
                                   "btStartLoad"));
    demo_ = new QCommandLinkButton("Try the demo instrument",
                                   "No instrument at hand? Start a simulated one, as "
                                   "\"verdimet --demo\" does, and search for it.");
    demo_->setObjectName("btStartDemo");
    demo_->setAccessibleName(demo_->text());
    demo_->setAccessibleDescription(demo_->description());
    connect(demo_, &QCommandLinkButton::clicked, this, &StartPanel::demoRequested);
    layout->addWidget(demo_);
    layout->addStretch(2);
    // Caps the panel at 560 pixels wide so the buttons do not stretch across a wide window.
    setMaximumWidth(560);
}

QCommandLinkButton* StartPanel::actionButton(QAction* action, const QString& caption,
                                             const QString& description, const char* objectName) {
    auto* button = new QCommandLinkButton(caption, description);
    button->setObjectName(objectName);
    button->setAccessibleName(caption);
    button->setAccessibleDescription(description);
    // Copied now because enabledChanged reports only later changes.
    button->setEnabled(action->isEnabled());
    connect(button, &QCommandLinkButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    return button;
}

void StartPanel::setDemoAvailable(bool available) {
    demo_->setEnabled(available);
}
