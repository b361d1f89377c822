/*
 * Derives every command's enable from one state snapshot; all commands but Exit and About need the
 * instrument Ready with no operation running.
 */
#include "app/menu_rules.h"

#include "device/device_manager.h"

namespace verdimet {

TMenuEnables menuEnables(const TMenuState& s) {
    const bool ready = s.deviceState == asReady && !s.operationRunning;
    // In the boot loader, download, erase and online control stay off, while firmware update does
    // not.
    const bool instrument = ready && !s.boot;
    TMenuEnables e;
    e.load = ready;
    e.save = e.exportData = e.close = e.attachGps = ready && s.document;
    e.closeAll = ready && s.pages > 0;
    e.download = instrument && s.canDownload;
    e.eraseMemory = instrument && s.canErase;
    e.onlineControl = instrument && s.canOnline;
    e.deviceId = e.settings = ready;
    e.updateFirmware = ready && s.canFirmware;
    return e;
}

}  // namespace verdimet
