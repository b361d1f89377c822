/*
 * Sets up the UI-thread service and the threads module, owns the device manager, and serves on the
 * command's own thread the calls that the search and poll threads hand to the UI thread. The
 * wake-up hook sets an event, and pumpUntil waits on it and then runs every queued request.
 * connect restarts the search and waits for it through awaitSearch. It turns an empty instrument
 * name into an error naming the ports tried, which reportAttempt gathers each time the device
 * enters the searching state. refuseBootLoader is a free check that commands call on a connected
 * device.
 */
#include "cli/instrument_session.h"

#include <chrono>
#include <cstdio>

#include "cli/terminal_text.h"
#include "device/replies.h"
#include "foundation/log.h"
#include "foundation/synchronize.h"
#include "foundation/thread.h"

namespace verdimet::cli {

TInstrumentSession::TInstrumentSession(const std::string& port, const TGeneralSettings& settings) {
    ko::initSynchronize();
    ko::initThreads();
    // A call of the hook only sets wake_, so pumpUntil's wait ends at once instead of after its
    // 100 ms.
    ko::setWakeUpHook([this] { wake_.set(); });
    device_ = std::make_unique<TDevice>(settings);
    // Tried first, as a parameter of this run: not the user's "Port" setting.
    if (!port.empty()) device_->channel().setTrialPort(port);
    // Each entry into the searching state prints the port and baud now tried and records the port
    // for connect's error.
    device_->onStateChange = [this](int32_t state) {
        if (state == asSearching) reportAttempt();
    };
}

TInstrumentSession::~TInstrumentSession() {
    device_.reset();  // ends the search and the poll
    ko::doneThreads();
    ko::doneSynchronize();
    ko::setWakeUpHook(nullptr);
}

void TInstrumentSession::connect() {
    device_->restartSearch();
    awaitSearch();
    // An empty instrument name once the search has ended means no port answered.
    if (device_->instrumentName().empty()) {
        std::string tried, unopened;
        for (const auto& port : tried_)
            tried += (tried.empty() ? "" : ", ") + port;
        // Ports that could not even be opened say why: a permission names its group.
        for (const TPortError& failure : device_->channel().openFailures())
            unopened += "; " + failure.text();
        ko::raiseError(
            "no instrument answered (tried %s); connect it, switch it on, or name its port "
            "with --port%s",
            tried.empty() ? "no port" : tried.c_str(), unopened.c_str());
    }
}

void TInstrumentSession::awaitSearch() {
    // Every attempt ends after the reply time-out; a search that outlives them all is stuck.
    const int attempts = int(device_->channel().candidatePorts().size()) * 2;
    const int limitMs = attempts * (replyTimeOut() * 1000 + 3000) + 10000;
    if (!pumpUntil([this] { return !device_->searchRunning(); }, limitMs))
        ko::raiseError("the search for the instrument did not end; %s", seeTheLog().c_str());
}

bool TInstrumentSession::pumpUntil(const std::function<bool()>& done, int limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // done() is checked before each wait, so a condition that already holds returns true without
    // waiting.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        ko::waitForAny({wake_.handle()}, 100);
        // Resetting before draining keeps a wake-up set during the drain, so the next wait returns
        // at once.
        wake_.reset();
        // Runs queued requests until executeRequest reports that none was left.
        while (ko::executeRequest()) {
        }
    }
    return true;
}

void TInstrumentSession::reportAttempt() {
    const TConnection attempt = device_->channel().snapshot();
    const std::string& port = attempt.port;
    std::fprintf(stderr, "searching on %s at %d baud\n", port.c_str(), attempt.baud);
    // Tries of one port at several baud rates record it once; it is recorded again only if another
    // port came in between.
    if (tried_.empty() || tried_.back() != port) tried_.push_back(port);
}

void refuseBootLoader(TDevice& device, const char* command) {
    if (device.isBootMode())
        ko::raiseError(
            "%s -> the instrument on %s runs its boot loader; program its firmware first "
            "(verdimet-cli firmware FILE)",
            command, device.portName().c_str());
}

}  // namespace verdimet::cli
