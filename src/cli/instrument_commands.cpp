// ports, identify, download, erase and firmware: the instrument found by the same search as the
// desktop program's "Device ID", and the commands run as the device manager runs them.
#include "cli/instrument_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "cli/instrument_session.h"
#include "data/document_rules.h"
#include "data/records.h"
#include "device/device_manager.h"
#include "device/operation_report.h"
#include "device/progress.h"
#include "device/verdimet.h"
#include "foundation/log.h"
#include "foundation/sha256.h"
#include "foundation/storable.h"
#include "logbook/logbook_files.h"

namespace verdimet::cli {

namespace {

// A percentage bar on stderr, redrawn in place, with the bytes and the time left.
class TProgressBar {
  public:
    explicit TProgressBar(const char* label) : label_(label) {}
    ~TProgressBar() { finish(); }

    void show(const TProgressStep& step) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        estimate_.add(seconds, step);
        const TProgressView view = estimate_.view();
        const std::string text = progressText(view);
        if (text == last_) return;
        const int width = 40, filled = view.percent * width / 100;
        // Padded over what the last line had: a text may get shorter.
        const int pad = std::max(0, int(last_.size()) - int(text.size()));
        std::fprintf(stderr, "\r%s [%s%s] %s%s", label_, std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(width - filled), ' ').c_str(), text.c_str(),
                     std::string(size_t(pad), ' ').c_str());
        std::fflush(stderr);
        last_ = text;
    }
    TProgress closure() {
        return [this](const TProgressStep& step) { show(step); };
    }
    // Ends the bar's line, once.
    void finish() {
        if (!last_.empty()) std::fputc('\n', stderr);
        last_.clear();
    }

  private:
    const char* label_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    TProgressEstimate estimate_;
    std::string last_;  // the text shown; "" before the first step and after the end
};

// How the reports name the command line's own commands.
const TReportWords kWords{"verdimet-cli erase", ""};

// A report as the command line tells it: a failed one is one line on stderr (its sentences one
// after the other) and the command's status 1; otherwise warnings on stderr, the rest on stdout.
void printReport(const TReport& report) {
    if (report.failed) {
        std::string line;
        for (const TReportLine& each : report.lines)
            if (each.severity != TSeverity::detail) line += (line.empty() ? "" : " ") + each.text;
        ko::raiseError("%s", line.c_str());
    }
    for (const TReportLine& line : report.lines) {
        if (line.severity == TSeverity::warning)
            std::fprintf(stderr, "verdimet-cli: warning: %s\n", line.text.c_str());
        else
            std::printf("%s\n", line.text.c_str());
    }
}

// The firmware file must be there and hold an image before anything is sent.
void checkFirmwareFile(const std::string& path) {
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    if (!regular || error)
        ko::raiseError("firmware -> cannot read the firmware file '%s'", path.c_str());
    if (size == 0 || size > uintmax_t(kMaxFirmwareBytes))
        ko::raiseError("firmware -> '%s' is no firmware image: it holds %ju bytes (1 to %d)",
                       path.c_str(), size, kMaxFirmwareBytes);
}

// Whether a download goes into the logbook: unless --no-logbook, as the setting
// "Logbook"/"AddDownloads" says (on unless stored off).
bool addsToLogbook(const DownloadOptions& options) {
    TGeneralSettings stored;
    stored.read(ko::settingsStore());
    return stored.isAddToLogbook() && !options.noLogbook;
}

// Adds what a download kept; its source is the archive's image of the memory, or the data file
// saved when the image could not be archived. Returns the line to print.
std::string addToLogbook(const DownloadOptions& options, const TDownloadRun& run,
                         ko::TRef<TVmData> kept, const std::string& instrument,
                         const TGeneralSettings& settings) {
    TLogbook logbook(options.logbook.empty() ? defaultLogbookPath() : options.logbook);
    TLogbookSource source;
    source.image = !run.archived.empty();
    source.path = source.image
                      ? run.archived
                      : std::filesystem::absolute(options.output).lexically_normal().string();
    source.sha256 = ko::hexText(ko::sha256File(source.path));
    source.instrument = instrument;
    const TAddSummary added = addRecord(logbook, std::move(kept), source, settings);
    return ko::formatText("logbook: %d new %s, %d already there (%s)", added.added,
                          added.added == 1 ? "measurement" : "measurements", added.present,
                          logbook.path().c_str());
}

}  // namespace

int runPorts() {
    TSerialDevice channel;
    std::vector<std::string> listed;
    for (const auto& path : channel.candidatePorts())
        if (std::find(listed.begin(), listed.end(), path) == listed.end()) listed.push_back(path);
    for (const auto& path : listed)
        std::printf("%s\n", path.c_str());
    return 0;
}

int runIdentify(const InstrumentOptions& options) {
    TInstrumentSession session(options.port);
    session.connect();
    TDevice& device = session.device();
    const ko::TRef<TVmDevice> instrument = device.instrument();
    std::printf("port: %s\n", device.portName().c_str());
    std::printf("identity: %s\n", device.instrumentName().c_str());
    std::printf("version: %s\n", device.instrumentVersion().c_str());
    std::printf("mode: %s\n", device.isBootMode() ? "boot loader" : "normal");
    std::printf("memory used: %d bytes\n", instrument->memoryUsed());
    std::printf("memory size: %d bytes\n", instrument->memorySize());
    return 0;
}

int runDownload(const DownloadOptions& options) {
    TGeneralSettings settings;  // what the options ask for, not what the desktop program keeps
    settings.memoryErase = options.erase;
    settings.onlyNew = options.newOnly;
    TInstrumentSession session(options.port, settings);
    session.connect();
    TDevice& device = session.device();
    refuseBootLoader(device, "download");
    if (const TResult check = device.instrument()->checkDownload(); !check.ok())
        ko::raiseError("download -> %s", check.text().c_str());

    TProgressBar bar("Download data");
    int measurements = 0;
    ko::TRef<TVmData> keptRecord;
    // Saved before anything may erase the instrument's memory.
    auto save = [&](TVmData& record) {
        bar.finish();
        const ko::TRef<TVmData> current = convertRecord(&record);
        keptRecord = current;
        try {
            ko::saveTo(*current, options.output);
        } catch (const ko::Exception& e) {
            ko::raiseError("cannot save '%s' (%s)", options.output.c_str(), e.what());
        }
        measurements = countMeasurements(*current);
    };
    const TDownloadRun run = device.runDownload(bar.closure(), save);
    bar.finish();
    const TReport report = downloadReport(run, kWords);
    if (!run.download.ok()) {
        // What came whole of a download that broke off is saved; the command fails all the same.
        if (run.partial.record) {
            save(*run.partial.record);
            std::printf("saved %d bytes (%d measurements that came whole) to %s\n",
                        run.partial.record->length(), measurements, options.output.c_str());
        }
        printReport(report);
    }
    if (!run.archived.empty())
        std::printf("the image as read is kept in %s\n", run.archived.c_str());
    if (run.newPart.outcome == TNewPart::nothingNew)
        std::printf("nothing saved to %s\n", options.output.c_str());
    else
        std::printf("saved %d bytes (%d measurements) to %s\n", run.download.record->length(),
                    measurements, options.output.c_str());
    // The logbook comes after the file and the archive: a logbook that fails loses nothing.
    bool logbookFailed = false;
    if (keptRecord && addsToLogbook(options)) {
        try {
            std::printf(
                "%s\n",
                addToLogbook(options, run, keptRecord, device.instrumentName(), settings).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr,
                         "verdimet-cli: the measurements are saved in %s but were not added to the "
                         "logbook (%s); add them with verdimet-cli logbook add %s\n",
                         options.output.c_str(), e.what(), options.output.c_str());
            logbookFailed = true;
        }
    }
    printReport(report);
    return logbookFailed ? 1 : 0;
}

int runErase(const InstrumentOptions& options) {
    TInstrumentSession session(options.port);
    session.connect();
    TDevice& device = session.device();
    refuseBootLoader(device, "erase");
    const int used = device.instrument()->memoryUsed();
    if (!device.instrument()->supports(cfErase)) {
        std::printf("the instrument's memory is empty: nothing to erase\n");
        return 0;
    }
    printReport(eraseReport(device.runErase(), used));
    return 0;
}

int runFirmware(const FirmwareOptions& options) {
    checkFirmwareFile(options.file);
    TInstrumentSession session(options.port);
    session.connect();
    TDevice& device = session.device();
    const int used = device.instrument()->memoryUsed();
    if (!device.isBootMode() && used > 0 && !options.discardData)
        ko::raiseError(
            "firmware -> the instrument holds %d bytes of measurements that the update may "
            "lose; download them first (verdimet-cli download -o FILE), or add --discard-data",
            used);

    TProgressBar bar("Uploading program");
    const TResult programmed = device.runFirmwareUpdate(bar.closure(), options.file);
    bar.finish();
    printReport(firmwareReport(programmed));
    // The update ends with a new search, as "Device ID" starts it.
    session.awaitSearch();
    if (device.instrumentName().empty()) {
        std::fprintf(stderr,
                     "verdimet-cli: the instrument has not answered since the update; look for it "
                     "with verdimet-cli identify\n");
        return 0;
    }
    std::printf("identity: %s\n", device.instrumentName().c_str());
    std::printf("version: %s\n", device.instrumentVersion().c_str());
    return 0;
}

}  // namespace verdimet::cli
