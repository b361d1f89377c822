/*
 * Starts the simulator as a child process and turns its first line of standard output into either
 * a ready signal with the port or a failed signal with a reason. The constructor connects the
 * process and the one-shot deadline timer to readPort and fail. start arms the timer and launches
 * the process, and readPort gathers output until the first newline. reported_ is shared by
 * readPort and fail, so each object emits at most one of ready or failed: whichever comes first of
 * a start failure, an early end, the deadline or the port line.
 */
#include "app/demo_instrument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "foundation/log.h"

namespace {

// The simulator prints its port at once; a generous bound for a busy machine.
constexpr int kStartMs = 30000;
// The memory the demo instrument holds: measurements of every kind.
const QStringList kMemory = {"--generate", "40", "--seed", "1"};
// "port: PATH" is the first line the simulator prints; longer output is not that line.
constexpr int kMaxFirstLine = 4096;

}  // namespace

DemoInstrument::DemoInstrument(QObject* parent) : QObject(parent) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &DemoInstrument::readPort);
    // Only a failure to start is reported here; any other end of the process reaches fail through
    // finished or the deadline.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail("cannot start " + process_.program() + ": " + process_.errorString());
    });
    connect(&process_, &QProcess::finished, this, [this] {
        // Whatever the simulator wrote to standard error becomes the reason; after ready has been
        // sent, fail drops it, so a later end is silent.
        const QString said = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
        fail("the simulator ended at once" + (said.isEmpty() ? QString() : ": " + said));
    });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { fail("the simulator did not name its port"); });
}

DemoInstrument::~DemoInstrument() {
    deadline_.stop();
    // Disconnecting first keeps finished from calling fail, and so emitting failed, while the
    // object is being destroyed.
    disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();  // the simulator stops when its input closes
    // Three seconds for an orderly end after the input closes, then a kill and three more seconds
    // to reap the process.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString DemoInstrument::findSimulator() {
    const QString folder = QCoreApplication::applicationDirPath();
    // Beside the installed program; in the build tree it is built in the sim folder.
    for (const QString& candidate : {folder + "/verdimet-sim", folder + "/sim/verdimet-sim"}) {
        const QFileInfo file(candidate);
        // The first candidate that is an executable file wins, as an absolute path; findExecutable
        // gives an empty string when PATH has none either.
        if (file.isFile() && file.isExecutable()) return file.absoluteFilePath();
    }
    return QStandardPaths::findExecutable("verdimet-sim");
}

void DemoInstrument::start(const QString& simulator) {
    if (simulator.isEmpty()) {
        fail("verdimet-sim was found neither beside the program nor on PATH");
        return;
    }
    ko::logMessage("demo instrument: %s\n", simulator.toLocal8Bit().constData());
    deadline_.start(kStartMs);
    process_.start(simulator, kMemory);
}

void DemoInstrument::readPort() {
    // Output is kept across calls because the first line may arrive in pieces; after the report it
    // is still appended but no longer examined.
    output_ += process_.readAllStandardOutput();
    if (reported_) return;
    const qsizetype end = output_.indexOf('\n');
    if (end < 0) {
        // No newline within kMaxFirstLine bytes cannot be the port line, so this fails at once
        // instead of waiting for the deadline.
        if (output_.size() > kMaxFirstLine) fail("the simulator did not name its port");
        return;
    }
    const QByteArray line = output_.left(end);
    if (!line.startsWith("port: ")) {
        fail("the simulator printed \"" + QString::fromLocal8Bit(line) + "\", not its port");
        return;
    }
    reported_ = true;
    deadline_.stop();
    // Everything after the six characters of "port: " is the port, e.g. "port: /dev/pts/3" gives
    // "/dev/pts/3".
    const QString port = QString::fromLocal8Bit(line.mid(6));
    ko::logMessage("demo instrument: process %lld on %s\n", (long long)process_.processId(),
                   port.toLocal8Bit().constData());
    emit ready(port);
}

void DemoInstrument::fail(const QString& why) {
    // The first outcome wins: after ready or an earlier failure, any later failure is dropped.
    if (reported_) return;
    reported_ = true;
    deadline_.stop();
    ko::logMessage("demo instrument: %s\n", why.toLocal8Bit().constData());
    emit failed("The demo instrument is not available: " + why + '.');
}
