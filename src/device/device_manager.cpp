#include "device/device_manager.h"

#include "device/verdimet.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

// Runs a closing step even when the operation before it raised.
template <typename F>
class TFinally {
  public:
    explicit TFinally(F step) : step_(std::move(step)) {}
    ~TFinally() {
        try {
            step_();
        } catch (const std::exception& e) {
            ko::logMessage("TDevice -> %s\n", e.what());
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

  private:
    F step_;
};

}  // namespace

TDevice::TDevice(const TGeneralSettings& settings) : settings_(settings) {
    channel_.setSerial(&serial_);
    channel_.setDeviceFactory(
        [](TSerial* port, const std::string& ident, const std::string& version) {
            return new TVerdimet(port, ident, version);
        });
    channel_.onState = [this](int32_t state) { handleChannelState(state); };
}

TDevice::~TDevice() {
    channel_.onState = nullptr;
}

void TDevice::setState(int32_t state) {
    state_ = state;
    if (onStateChange) onStateChange(state);
}

void TDevice::handleChannelState(int32_t state) {
    switch (state) {
        case dsConnected:
        case dsIdle:
            searchRunning_ = false;
            setState(asReady);
            break;
        case dsDisconnected:
            if (!restarting_) setState(asReady);
            break;
        case dsSearching:
            setState(asSearching);
            break;
        case dsBusy:
            if (instrument()->isBusy()) setState(asBusy);
            break;
        default:
            break;
    }
}

void TDevice::pausePolling() {
    channel_.stopPolling();
}

void TDevice::resumePolling() {
    channel_.startPolling();
}

void TDevice::restartSearch() {
    state_ = asSearching;
    searchRunning_ = true;
    restarting_ = true;
    TFinally done([this] { restarting_ = false; });
    channel_.startSearch();
}

void TDevice::forgetInstrument() {
    channel_.disconnect();
}

TDownloadResult TDevice::download(const TProgress& progress, const TKeepRecord& keep) {
    // Held for the whole operation, whatever the channel does meanwhile.
    const auto device = ko::TRef<TVmDevice>::retain(instrument());
    TDownloadResult result;
    result.record = device->download(progress);
    if (!result.record) return result;
    if (keep) keep(*result.record);
    // Only now that the record is in the user's hands may the instrument forget it.
    if (settings_.isMemoryErase() && device->supports(cfErase)) {
        result.eraseTried = true;
        result.erased = device->eraseMemory();
    }
    return result;
}

bool TDevice::programFirmware(const TProgress& progress, const std::string& path) {
    const auto device = ko::TRef<TVmDevice>::retain(instrument());
    return device->programFirmwareFile(progress, path);
}

bool TDevice::erase() {
    const auto device = ko::TRef<TVmDevice>::retain(instrument());
    return device->eraseMemory();
}

TDownloadResult TDevice::runDownload(const TProgress& progress, const TKeepRecord& keep) {
    pausePolling();
    TFinally after([this] {
        setState(asReady);
        resumePolling();
    });
    setState(asDownloading);
    if (progress) progress(0);
    return download(progress, keep);
}

bool TDevice::runErase() {
    pausePolling();
    TFinally after([this] { resumePolling(); });
    return erase();
}

bool TDevice::runFirmwareUpdate(const TProgress& progress, const std::string& path) {
    pausePolling();
    TFinally after([this] {
        forgetInstrument();
        setState(asReady);
        restartSearch();
    });
    setState(asProgramming);
    return programFirmware(progress, path);
}

}  // namespace verdimet
