#include "device/device_manager.h"

#include <exception>

#include "data/records.h"
#include "device/verdimet.h"
#include "foundation/log.h"
#include "foundation/synchronize.h"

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
        } catch (...) {
            ko::logMessage("TDevice -> an error of unknown kind\n");
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

  private:
    F step_;
};

// Runs step on the UI thread (at once when this is the UI thread) and waits for it. An error it
// raises is raised here, on the calling thread; so is a step that did not run because the UI
// thread no longer serves requests.
void onUiThread(const std::function<void()>& step) {
    bool ran = false;
    std::exception_ptr error;
    ko::synchronize(
        nullptr,
        [&](ko::TBase*) {
            ran = true;
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
        },
        true);
    if (error) std::rethrow_exception(error);
    if (!ran) ko::raiseError("TDevice -> the UI thread no longer serves requests");
}

// Where a command's outcome says that it failed.
TResult& outcomeOf(TResult& result) {
    return result;
}
TResult& outcomeOf(TDownloadRun& run) {
    return run.download;
}

}  // namespace

TDevice::TDevice(const TGeneralSettings& settings, std::string archiveFolder)
    : settings_(settings), archive_(std::move(archiveFolder)) {
    channel_.setSerial(&serial_);
    channel_.setDeviceFactory(
        [](TSerial* port, const std::string& ident, const std::string& version) {
            return new TVerdimet(port, ident, version);
        });
    channel_.onState = [this](int32_t state) { handleChannelState(state); };
}

TDevice::~TDevice() {
    *alive_ = false;
    onStateChange = nullptr;  // whoever listened is going away too
    ending_ = true;
    cancel();
    worker_.reset();  // waits for the command, serving its UI-thread steps meanwhile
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

void TDevice::restartSearch() {
    {
        restarting_ = true;
        TFinally done([this] { restarting_ = false; });
        // A report the poll had on its way is served while the poll ends in here: it must not
        // end the new search (dsIdle) before its first attempt.
        channel_.startSearch();
    }
    // From here on every report is the new search's; its first comes through the event loop.
    state_ = asSearching;
    searchRunning_ = true;
}

void TDevice::forgetInstrument() {
    channel_.disconnect();
}

TDownloadRun TDevice::download(const TProgress& progress, const TKeepRecord& keep) {
    forgetCancel();
    return takeDownload(progress, keep);
}

void TDevice::forgetCancel() {
    std::lock_guard<std::mutex> guard(cancelMutex_);
    cancelPending_ = false;
}

TDownloadRun TDevice::takeDownload(const TProgress& progress, const TKeepRecord& keep) {
    // Held for the whole operation, whatever the channel does meanwhile.
    const ko::TRef<TVmDevice> device = instrument();
    TDownloadRun run;
    {
        std::lock_guard<std::mutex> guard(cancelMutex_);
        device->clearCancel();
        if (cancelPending_) device->cancel();
        downloading_ = device;
    }
    {
        TFinally downloaded([this] {
            std::lock_guard<std::mutex> guard(cancelMutex_);
            downloading_.reset();
            cancelPending_ = false;
        });
        run.download = device->download(progress);
    }
    if (!run.download.ok()) {
        keepPartial(*device, run);
        return run;
    }
    const int32_t downloaded = run.download.record->length();
    archiveDownload(*device, run);
    // A program that ends takes nothing into a window that is going away, and so erases nothing.
    if (ending_) {
        run.download.failure = TFailure::cancelled;
        return run;
    }
    if (keep && run.newPart.outcome != TNewPart::nothingNew) {
        std::string error;
        try {
            onUiThread([&] { keep(*run.download.record); });
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "an error of unknown kind";
        }
        if (!error.empty()) {
            ko::logMessage("TDevice::download -> the record was not taken: %s\n", error.c_str());
            run.download.failure = TFailure::notKept;
            run.download.detail = error;
            return run;
        }
    }
    // Only now that the record is in the user's hands, and its image in the archive, may the
    // instrument forget it.
    if (settings_.isMemoryErase() && device->supports(cfErase) && !ending_) {
        run.eraseWithheld = run.archived.empty();
        if (run.eraseWithheld) {
            ko::logMessage("TDevice::download -> not erased: the image is in no archive\n");
            return run;
        }
        run.eraseTried = true;
        run.erase = device->eraseAfterDownload(downloaded);
    }
    return run;
}

void TDevice::keepPartial(TVmDevice& device, TDownloadRun& run) {
    std::vector<uint8_t>& read = run.download.partialImage;
    if (read.empty()) return;
    run.partial.bytesRead = read.size();
    run.partial.bytesExpected = size_t(run.download.expectedBytes);
    try {
        run.archived = archive_.keepPartial(read, device.ident(), imageFormat(device.version()));
        ko::logMessage("the %zu bytes read are kept in %s\n", read.size(), run.archived.c_str());
    } catch (const std::exception& e) {
        run.archiveError = e.what();
        ko::logMessage("TDevice::download -> the bytes read were not archived: %s\n", e.what());
    }
    const size_t whole = wholeMeasurementsLength(read);
    if (whole > 0) {
        run.partial.record =
            recordFor(device, std::vector<uint8_t>(read.begin(), read.begin() + ptrdiff_t(whole)));
        if (run.partial.record) {
            run.partial.measurements = countMeasurements(*run.partial.record);
            run.partial.record->setModified(true);
        }
    }
    read.clear();
}

ko::TRef<TVmData> TDevice::recordFor(TVmDevice& device, std::vector<uint8_t> image) {
    return createRecordForFormat(imageFormat(device.version()), std::move(image), &device.nTable());
}

void TDevice::archiveDownload(TVmDevice& device, TDownloadRun& run) {
    TVmData& record = *run.download.record;
    const int format = imageFormat(device.version());
    try {
        run.archived = archive_.keep(record.bytes(), device.ident(), format);
        ko::logMessage("download kept in %s\n", run.archived.c_str());
    } catch (const std::exception& e) {
        run.archiveError = e.what();
        ko::logMessage("TDevice::download -> the image was not archived: %s\n", e.what());
    }
    if (!settings_.isOnlyNew()) return;
    run.onlyNew = true;
    try {
        run.newPart = newMeasurements(record.bytes(), archive_, run.archived);
    } catch (const std::exception& e) {
        // The archive cannot be read: everything counts as new.
        ko::logMessage("TDevice::download -> earlier downloads not compared: %s\n", e.what());
        return;
    }
    ko::logMessage("%s\n", newPartText(run.newPart).c_str());
    if (run.newPart.outcome == TNewPart::newOnly) {
        auto* withTable = dynamic_cast<TVerdimetRecord12*>(&record);
        run.download.record = createRecordForFormat(format, std::move(run.newPart.image),
                                                    withTable ? &withTable->nTable : nullptr);
        run.download.record->setModified(true);
    }
    run.newPart.image.clear();
}

void TDevice::finishOperation() {
    *alive_ = false;  // a done still queued stays silent
    alive_ = std::make_shared<bool>(true);
    ending_ = true;
    cancel();
    worker_.reset();
    ending_ = false;
    operationRunning_ = false;
}

void TDevice::cancel() {
    std::lock_guard<std::mutex> guard(cancelMutex_);
    cancelPending_ = true;
    if (downloading_) downloading_->cancel();
}

TResult TDevice::programFirmware(const TProgress& progress, const std::string& path) {
    return instrument()->programFirmwareFile(progress, path);
}

TResult TDevice::erase() {
    const ko::TRef<TVmDevice> device = instrument();
    if (device->isBoot()) return TResult::failed(TFailure::bootLoader);
    return device->eraseMemory();
}

TDownloadRun TDevice::runDownload(const TProgress& progress, const TKeepRecord& keep) {
    forgetCancel();
    return downloadCommand(progress, keep);
}

TDownloadRun TDevice::downloadCommand(const TProgress& progress, const TKeepRecord& keep) {
    TPollPause pause;
    onUiThread([&] {
        pause = pausePolling();
        setState(asDownloading);
    });
    TFinally after([&] {
        onUiThread([&] {
            setState(asReady);
            pause.release();
        });
    });
    if (progress) progress(TProgressStep{});
    return takeDownload(progress, keep);
}

TResult TDevice::runErase() {
    TPollPause pause;
    onUiThread([&] { pause = pausePolling(); });
    TFinally after([&] { onUiThread([&] { pause.release(); }); });
    if (ending_) return TResult::failed(TFailure::cancelled);
    return erase();
}

TResult TDevice::runFirmwareUpdate(const TProgress& progress, const std::string& path) {
    TPollPause pause;
    onUiThread([&] {
        pause = pausePolling();
        setState(asProgramming);
    });
    TFinally after([&] {
        onUiThread([&] {
            forgetInstrument();
            setState(asReady);
            restartSearch();
            pause.release();
        });
    });
    return programFirmware(progress, path);
}

template <class Result>
bool TDevice::startCommand(std::function<Result()> command,
                           std::function<void(const Result&)> done) {
    if (operationRunning_) return false;
    worker_.reset();  // the last command's worker: its done has run, it has ended or is ending
    auto worker = std::make_unique<ko::TThread>();
    worker->body = [this, command = std::move(command), done = std::move(done),
                    alive = alive_](ko::TThread&) {
        Result result;
        // Whatever the command raises, its done runs: the window waits for it to close.
        try {
            result = command();
        } catch (const std::exception& e) {
            outcomeOf(result) = TResult::failed(TFailure::unexpected, e.what());
        } catch (...) {
            ko::logMessage("TDevice -> a command raised an error of unknown kind\n");
            outcomeOf(result) = TResult::failed(TFailure::unexpected, "an error of unknown kind");
        }
        // Not waited for: the worker ends at once. A device manager destroyed meanwhile tells
        // the request through alive not to run.
        ko::synchronize(
            nullptr,
            [this, done, result, alive](ko::TBase*) {
                if (!*alive) return;
                operationRunning_ = false;
                if (done) done(result);
            },
            false);
    };
    operationRunning_ = true;
    if (worker->resume() < 0) {
        operationRunning_ = false;
        return false;
    }
    worker_ = std::move(worker);
    return true;
}

bool TDevice::startDownload(TProgress progress, TKeepRecord keep,
                            std::function<void(const TDownloadRun&)> done) {
    if (operationRunning_) return false;
    forgetCancel();  // a cancel from now on is this download's
    return startCommand<TDownloadRun>(
        [this, progress = std::move(progress), keep = std::move(keep)] {
            return downloadCommand(progress, keep);
        },
        std::move(done));
}

bool TDevice::startErase(std::function<void(const TResult&)> done) {
    return startCommand<TResult>([this] { return runErase(); }, std::move(done));
}

bool TDevice::startFirmwareUpdate(TProgress progress, std::string path,
                                  std::function<void(const TResult&)> done) {
    return startCommand<TResult>(
        [this, progress = std::move(progress), path = std::move(path)] {
            return runFirmwareUpdate(progress, path);
        },
        std::move(done));
}

}  // namespace verdimet
