// What the on-line windows' tests share: the program's services as the desktop program starts
// them (log, UI-thread service with its wake-up pump, threads, settings), and a simulated
// instrument on a pseudo-terminal that writes down every command it takes.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/request_pump.h"
#include "device/replies.h"
#include "device/serial.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/synchronize.h"
#include "foundation/thread.h"
#include "sim/sim_process.h"

namespace online_test {

// Started in a test's init() and ended in its cleanup(): the log "logfile.log" in a folder of
// its own, which is the current folder meanwhile.
class Services {
  public:
    Services() {
        QDir::setCurrent(dir_.path());
        ko::logDetach();
        ko::logOpen("logfile.log");
        ko::installSettingsStore(nullptr);
        verdimet::setReplyTimeOut(1);
        ko::initSynchronize();
        pump_.install();
        ko::initThreads();
    }
    ~Services() {
        ko::doneThreads();
        ko::doneSynchronize();
        ko::installSettingsStore(nullptr);
        ko::logDetach();
    }

    QString log() const { return readAll("logfile.log"); }
    QString path(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    static QString readAll(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLatin1(file.readAll());
    }

  private:
    QTemporaryDir dir_;
    RequestPump pump_;
};

// The simulator with a transcript of the commands it takes.
class Sim {
  public:
    Sim(const Services& services, std::vector<std::string> options)
        : transcript_(services.path("transcript.txt")) {
        options.insert(options.end(), {"--transcript", transcript_.toStdString()});
        process_ = std::make_unique<testing_support::SimProcess>(options);
    }

    const std::string& port() const { return process_->port(); }

    // The commands the instrument took since the last call. A "WH" sent on the line behind
    // them (and left out) makes sure it has taken everything sent before.
    QStringList commands(verdimet::TSerial& line) {
        {
            verdimet::TPortLock lock(line);
            if (line.write("WH", 2) == 2) verdimet::readText(line, ko::kNoHandle);
        }
        QStringList lines = Services::readAll(transcript_).split('\n', Qt::SkipEmptyParts);
        const bool synced = !lines.isEmpty() && lines.back() == "WH";
        if (synced) lines.pop_back();
        const QStringList fresh = lines.mid(qsizetype(seen_));
        seen_ = size_t(lines.size()) + (synced ? 1 : 0);
        return fresh;
    }

  private:
    QString transcript_;
    std::unique_ptr<testing_support::SimProcess> process_;
    size_t seen_ = 0;
};

// Holds the port's lock on a thread of its own, as the poll does while it waits for an
// instrument that has fallen silent, until let go or destroyed; at most 15 s, so that a window
// that waits for the port fails its test instead of hanging it.
class PortHolder {
  public:
    explicit PortHolder(verdimet::TSerial& port)
        : thread_([this, &port] {
              verdimet::TPortLock hold(port);
              holding_.set();
              ko::waitForAny({letGo_.handle()}, 15000);
              released_ = true;
          }) {
        ko::waitForAny({holding_.handle()}, 10000);
    }
    ~PortHolder() { letGo(); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    void letGo() {
        letGo_.set();
        if (thread_.joinable()) thread_.join();
    }
    // Whether the lock was given up (by letGo, or after the 15 s).
    bool released() const { return released_; }

  private:
    ko::TEvent holding_, letGo_;
    std::atomic<bool> released_{false};
    std::thread thread_;
};

}  // namespace online_test
