// `verdimet --demo`: a simulated instrument for trying the program without one. verdimet-sim
// runs as a child with a generated memory on a pseudo-terminal; the search tries its port first
// and never stores it as the "Port" setting. The simulator ends with the program: its standard
// input is a pipe from us, and it stops when that closes, also when the program is killed.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

class DemoInstrument : public QObject {
    Q_OBJECT
  public:
    explicit DemoInstrument(QObject* parent = nullptr);
    // Ends the simulator: its input is closed, and a simulator that does not stop is killed.
    ~DemoInstrument() override;

    // verdimet-sim beside the program, then in the build tree's sim folder, then on PATH; ""
    // when there is none.
    static QString findSimulator();
    // Starts the simulator; ready or failed follows.
    void start(const QString& simulator);
    qint64 processId() const { return process_.processId(); }

  signals:
    // The simulator serves on port.
    void ready(const QString& port);
    // One line: what failed and what to do.
    void failed(const QString& why);

  private:
    void readPort();
    void fail(const QString& why);

    QProcess process_;
    QTimer deadline_;
    QByteArray output_;
    bool reported_ = false;
};
