// The instrument sub-commands of verdimet-cli: the desktop program's instrument commands run
// through the same device manager, without a window and without questions. Each returns the
// process exit status; failures are raised as ko::Exception and reported by main as one line.
#pragma once

#include <string>

namespace verdimet::cli {

struct InstrumentOptions {
    std::string port;  // tried first by the search; "" for the default
};

struct DownloadOptions {
    std::string port;
    std::string output;
    bool erase = false;      // erase the instrument's memory once the record is saved
    bool newOnly = false;    // save only what an earlier download did not bring
    std::string logbook;     // the logbook what was kept goes into; "" for the default
    bool noLogbook = false;  // not into any, whatever the setting says
};

struct FirmwareOptions {
    std::string file;
    std::string port;
    bool discardData = false;  // program even though the memory holds measurements
};

// online: one on-line control action.
struct OnlineOptions {
    enum class Action { controls, protocols, set, clock, start };
    std::string port;
    Action action = Action::controls;
    bool json = false;         // controls, protocols: one JSON object instead of the table
    std::string code;          // set: the control's code as controls prints it
    std::string value;         // set: its new setting, a number
    std::string time = "now";  // clock: "now" or yymmddhhnnss
    std::string protocol;      // start: the protocol's id or name
};

int runPorts();
int runIdentify(const InstrumentOptions& options);
int runDownload(const DownloadOptions& options);
int runErase(const InstrumentOptions& options);
int runFirmware(const FirmwareOptions& options);
int runOnline(const OnlineOptions& options);

}  // namespace verdimet::cli
