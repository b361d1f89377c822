// The QApplication of the program: an error that escapes a handler is shown in the standard
// error box instead of ending the program.
#pragma once

#include <QApplication>

class VerdimetApplication : public QApplication {
    Q_OBJECT
  public:
    VerdimetApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
