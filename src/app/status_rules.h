// What the status bar shows of the instrument, the mouse cursor and the progress gauge, from a
// snapshot of the device manager. Kept apart from the window so the rules are tested without
// widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/serial.h"

namespace verdimet {

struct TStatusState {
    int32_t deviceState = 2;    // TAppState; Ready
    std::string name;           // the instrument's identity; "" without an instrument
    std::string version;        // its version reply
    std::string port;           // the port being searched
    bool boot = false;          // it runs its boot loader
    int32_t memoryUsed = 0;     // bytes of measurements it holds
    int32_t memorySize = 0;     // bytes its memory holds in all
    std::string operation;      // a command running while the state stays Ready ("" for none)
    std::string portHint;       // why a port could not be opened, with the fix ("" for none)
    bool searchFailed = false;  // the last search ended without an instrument
    bool inverted = false;      // the "Inverted" option is on: transients are read upside down
};

enum class TCursorRule { unchanged, normal, busy };
enum class TGaugeRule { unchanged, hidden, shown };

struct TStatusView {
    std::string device;   // panel 0
    std::string version;  // panel 1
    std::string state;    // panel 2
    std::string data;     // panel 3: the data options that change what is read ("" for none)
    TCursorRule cursor = TCursorRule::unchanged;
    TGaugeRule gauge = TGaugeRule::unchanged;
    bool cancellable = false;  // the operation under the gauge can be cancelled half-way
};

TStatusView statusView(const TStatusState& state);

// The first port of a search that this user may not open (permission denied), as a line that
// names the group to join; "" when there is none.
std::string permissionHint(const std::vector<TPortError>& failures);

}  // namespace verdimet
