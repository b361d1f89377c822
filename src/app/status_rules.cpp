#include "app/status_rules.h"

#include <cerrno>
#include <cstdio>

#include "device/device_manager.h"

namespace verdimet {

TStatusView statusView(const TStatusState& s) {
    TStatusView v;
    const bool instrument = !s.name.empty();
    v.device = "Device: " + (instrument ? s.name : std::string("Not Connected"));
    v.version = instrument ? "Version: " + s.version : std::string();
    // Said whatever the instrument does: the option changes every transient opened meanwhile.
    if (s.inverted) v.data = "Data: Inverted";
    switch (s.deviceState) {
        case asSearching:
            v.cursor = TCursorRule::busy;
            v.state = "Searching on " + s.port;
            break;
        case asReady:
            if (!s.operation.empty()) {
                // Erasing: the state stays Ready, but the instrument is busy with us.
                v.cursor = TCursorRule::busy;
                v.gauge = TGaugeRule::hidden;
                v.state = s.operation;
                break;
            }
            v.cursor = TCursorRule::normal;
            v.gauge = TGaugeRule::hidden;
            if (instrument) {
                char text[64];
                std::snprintf(text, sizeof text, "%d of %d Bytes used", s.memoryUsed, s.memorySize);
                v.state = s.boot ? "Boot Mode" : text;
            } else if (!s.portHint.empty()) {
                v.state = s.portHint;
            } else if (s.searchFailed) {
                v.state = "No instrument found; press Device ID to search again";
            }
            break;
        case asDownloading:
            v.cursor = TCursorRule::busy;
            v.gauge = TGaugeRule::shown;
            v.state = "Download data";
            v.cancellable = true;  // what came is kept; the instrument is left as it was
            break;
        case asProgramming:
            v.cursor = TCursorRule::busy;
            v.gauge = TGaugeRule::shown;
            v.state = "Uploading program";
            break;
        case asBusy:
            v.state = "Busy";
            break;
        default:  // the OJIP dialog's pause, and any state without a name
            break;
    }
    return v;
}

std::string permissionHint(const std::vector<TPortError>& failures) {
    for (const TPortError& failure : failures)
        if (failure.error == EACCES || failure.error == EPERM) return failure.text();
    return "";
}

}  // namespace verdimet
