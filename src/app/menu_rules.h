// Which commands of the main window are enabled, from a snapshot of the instrument's state and
// the open documents. Kept apart from the window so the rules are tested without widgets.
#pragma once

#include <cstdint>

namespace verdimet {

struct TMenuState {
    int32_t deviceState = 2;  // TAppState; Ready
    bool boot = false;        // the instrument runs its boot loader
    // The instrument's capabilities (none without an instrument).
    bool canDownload = false, canFirmware = false, canErase = false, canOnline = false;
    // An instrument command runs on its worker (an erase leaves the state Ready meanwhile).
    bool operationRunning = false;
    bool document = false;  // a page is selected
    int pages = 0;
};

struct TMenuEnables {
    bool load = false, save = false, exportData = false, close = false, closeAll = false;
    bool exit = true, about = true;
    bool download = false, eraseMemory = false, onlineControl = false, attachGps = false;
    bool deviceId = false, settings = false, updateFirmware = false;
};

TMenuEnables menuEnables(const TMenuState& state);

}  // namespace verdimet
