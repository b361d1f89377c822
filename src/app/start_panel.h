// What the main window shows while no document is open: the three ways to begin, each a button
// that does it. Connect the instrument and search for it (Device ID), load a data file, or try
// the simulated instrument that "verdimet --demo" starts.
#pragma once

#include <QWidget>

class QAction;
class QCommandLinkButton;

class StartPanel : public QWidget {
    Q_OBJECT
  public:
    // The first two buttons trigger the actions and follow their enabled state.
    StartPanel(QAction* deviceId, QAction* load, QWidget* parent = nullptr);

    // Whether the demo button can start one (the program has a simulator to start).
    void setDemoAvailable(bool available);

  signals:
    void demoRequested();

  private:
    QCommandLinkButton* actionButton(QAction* action, const QString& caption,
                                     const QString& description, const char* objectName);

    QCommandLinkButton* demo_;
};
