// What an instrument command of verdimet-cli runs in: the UI-thread service and the threads
// module, the device manager, and the command's own thread serving the UI-thread calls of the
// search and poll threads as the desktop program's event loop does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device_manager.h"
#include "foundation/sync.h"

namespace verdimet::cli {

class TInstrumentSession {
  public:
    // port is tried first by the search, before the "Port" setting (which it does not change);
    // the settings, which must outlive the session, decide what a download does after it has
    // read the memory.
    explicit TInstrumentSession(const std::string& port,
                                const TGeneralSettings& settings = settingsInForce());
    ~TInstrumentSession();
    TInstrumentSession(const TInstrumentSession&) = delete;
    TInstrumentSession& operator=(const TInstrumentSession&) = delete;

    TDevice& device() { return *device_; }

    // Searches as "Device ID" does and waits for the outcome; raises when nothing answered.
    void connect();
    // Serves UI-thread calls until the running search has ended.
    void awaitSearch();
    // Serves UI-thread calls until done() holds; false when the time ran out first.
    bool pumpUntil(const std::function<bool()>& done, int limitMs);

  private:
    void reportAttempt();

    ko::TEvent wake_;
    std::unique_ptr<TDevice> device_;
    std::vector<std::string> tried_;
};

// Raises, naming the command, when the instrument runs its boot loader.
void refuseBootLoader(TDevice& device, const char* command);

}  // namespace verdimet::cli
