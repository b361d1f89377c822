// The command channel: finds the instrument on the machine's serial ports, keeps polling it
// while it is connected, and hands every change of the connection to the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/serial.h"
#include "device/vmdevice.h"
#include "foundation/base.h"
#include "foundation/sync.h"
#include "foundation/thread.h"

namespace verdimet {

// Connection states, as handed to onState.
enum TDeviceState : int32_t {
    dsConnected = 1,     // an instrument was identified; its object is current; polling runs
    dsDisconnected = 2,  // no instrument; a generic object is current
    dsSearching = 3,     // a port is about to be tried with a mode
    dsIdle = 4,          // the search found nothing, or the polled instrument answered normally
    dsBusy = 5,          // the polled instrument reports that it is measuring
};

// What the channel knows of its connection, taken at one moment: the search and poll threads
// change it while any thread may look.
struct TConnection {
    ko::TRef<TVmDevice> device;  // the current instrument object
    std::string ident;           // the identity reply of the found instrument
    std::string version;         // its version reply
    std::string port;            // the port being tried or in use
    std::string mode;            // the line settings being tried or in use
    int baud = 0;                // the rate of the mode
};

// What a search that found no instrument says: "No instrument answered on A, B." with the
// ports tried, then a line for each port that could not be opened, saying why (one this user
// may not open names the group to join).
std::string searchFailureText(const std::vector<std::string>& tried,
                              const std::vector<TPortError>& failures);

// The port tried first when the settings name none.
inline const char* const kDefaultPort = "/dev/ttyUSB0";

class TSerialDevice : public virtual ko::TBase {
  public:
    // Makes the instrument object for a known kind from its identity and version replies.
    using TFactory = std::function<TVmDevice*(TSerial* port, const std::string& ident,
                                              const std::string& version)>;
    using TPortLister = std::function<std::vector<std::string>()>;

    // Reads "TimeOut" from the settings (below 1 becomes 1, and is written back); the current
    // object is a generic one with no port.
    TSerialDevice();
    // Stops both threads.
    ~TSerialDevice() override;
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    // Called on the UI thread with every state.
    std::function<void(int32_t state)> onState;

    void setSerial(TSerial* port) { port_ = port; }
    // Drops the connection and any running search, then searches anew on its own thread.
    void startSearch();

    // Keeps the poll from running while it lives; the poll of a connected instrument runs
    // again when the last pause is gone. Pauses count, so two owners (a command and the online
    // window) never resume the poll under each other. Made and dropped on the UI thread, and
    // never kept beyond the channel's life.
    class TPollPause {
      public:
        TPollPause() = default;
        explicit TPollPause(TSerialDevice* channel);
        TPollPause(TPollPause&& other) noexcept
            : channel_(std::exchange(other.channel_, nullptr)) {}
        TPollPause& operator=(TPollPause&& other) noexcept;
        ~TPollPause() { release(); }
        // Gives the pause back now.
        void release();
        bool active() const { return channel_ != nullptr; }

      private:
        TSerialDevice* channel_ = nullptr;
    };
    // Ends the poll until the pause is gone; call before talking to the instrument.
    [[nodiscard]] TPollPause pausePolling() { return TPollPause(this); }
    int pauses() const { return pauses_; }
    // The instrument is to be polled: the poll starts now, or when the last pause is gone. A
    // poll that runs goes on as it is.
    void startPolling();
    // Ends the poll for good (until startPolling).
    void stopPolling();
    // Whether the poll thread runs its loop.
    bool polling() const { return polling_.load(); }
    // Stops polling and makes a generic object current (dsDisconnected).
    void disconnect();
    // Makes the object current (taking over the caller's reference), reports the state, and
    // starts polling for dsConnected.
    void setDevice(int32_t state, TVmDevice* device);

    // "WH" and "VE" under the port lock, each reply waited for until the stop event.
    std::string identify();
    std::string getVersion();

    // Everything at once, under one lock. Its device stays valid while the snapshot lives.
    TConnection snapshot() const;
    // The current instrument object, held for as long as the caller keeps the reference (the
    // next state change makes another one current).
    ko::TRef<TVmDevice> device() const { return snapshot().device; }
    int32_t state() const { return state_.load(); }
    bool found() const { return found_.load(); }

    // Every known kind maps to one factory; this replaces it (the default makes a generic
    // object that only remembers the replies).
    void setDeviceFactory(TFactory factory);
    const std::map<std::string, TFactory>& deviceKinds() const { return deviceKinds_; }
    // Where the ports after the "Port" setting come from (default: enumeratePorts).
    void setPortLister(TPortLister lister) { portLister_ = std::move(lister); }
    // A port tried before all others and never written to the "Port" setting (a simulated
    // instrument that lives only as long as the program); "" for none.
    void setTrialPort(std::string path);
    // The ports a search tries, in order: the trial port, the "Port" setting twice, then the
    // listed ports.
    std::vector<std::string> candidatePorts() const;
    // Why ports of the running or last search could not be opened, one entry per port, in the
    // order tried (a port this user may not open names the group that may).
    std::vector<TPortError> openFailures() const;
    // The ports the running or last search tried, each once, in the order tried.
    std::vector<std::string> triedPorts() const;

  private:
    void searchBody(ko::TThread& thread);
    // Tries one port with one mode; true when a known instrument answered.
    bool tryPort(const std::string& path, const std::string& mode);
    void pollBody(ko::TThread& thread);
    // Starts the poll thread unless it runs; ends it.
    void runPoll();
    void endPoll();
    // Runs handleState on the UI thread and waits for it.
    void handOver(int32_t state);
    // Makes the object of a found instrument on the search thread: its first queries ("MS",
    // "ML", "CT") are exchanged there, and the UI thread only makes it current.
    void connectFound(const std::string& ident, const std::string& version);
    void handleState(int32_t state);
    std::string ask(const char* command, const char* before, const char* after);
    TVmDevice* makeDevice(const std::string& ident, const std::string& version) const;

    TSerial* port_ = nullptr;
    std::atomic<bool> found_{false};
    std::unique_ptr<ko::TThread> searchThread_;
    std::unique_ptr<ko::TThread> pollThread_;
    std::atomic<bool> polling_{false};  // the poll thread is in its loop
    bool pollWanted_ = false;           // an instrument is connected (UI thread)
    int pauses_ = 0;                    // pauses alive (UI thread)
    std::atomic<int32_t> state_{0};
    ko::TEvent stop_;
    std::map<std::string, TFactory> deviceKinds_;
    std::string identifyCommand_ = "WH";
    TPortLister portLister_;

    mutable std::mutex mutex_;  // guards what follows: written by the threads, read anywhere
    TConnection connection_;
    ko::TRef<TVmDevice> foundDevice_;  // made by the search, made current by dsConnected
    std::vector<TPortError> openFailures_;
    std::vector<std::string> triedPorts_;
    std::string trialPort_;
};

}  // namespace verdimet
