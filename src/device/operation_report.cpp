/*
 * Turns the outcome of a download, erase or firmware update into report lines, each with a
 * severity. The lines are added in a fixed order, so the order stays the same from run to run.
 * downloadReport either reports only the failed download, or goes through the erase failure, the
 * archive error, the withheld erase, the new part and the successful erase in that order. failed
 * is set by any error and by the erase warnings, but not by an archive error alone.
 */
#include "device/operation_report.h"

#include <algorithm>

namespace verdimet {

TSeverity TReport::worst() const {
    // Starts from the lowest severity, so a report with no lines yields detail; std::max compares
    // the enum by declaration order, detail < info < warning < error.
    TSeverity worst = TSeverity::detail;
    for (const TReportLine& line : lines)
        worst = std::max(worst, line.severity);
    return worst;
}

std::string TReport::text(TSeverity least) const {
    std::string text;
    for (const TReportLine& line : lines) {
        // A newline goes only between kept lines, so there is never a leading or trailing one; if
        // no line reaches least, the result is empty.
        if (line.severity < least) continue;
        if (!text.empty()) text += '\n';
        text += line.text;
    }
    return text;
}

namespace {

void add(TReport& report, TSeverity severity, std::string text) {
    report.lines.push_back({severity, std::move(text)});
}

// Once the download itself failed, nothing about erasing or archiving is said; the report ends
// with these lines.
void reportFailedDownload(TReport& report, const TDownloadRun& run) {
    report.failed = true;
    add(report, TSeverity::error, "Download failed: " + run.download.text() + '.');
    if (run.download.failure == TFailure::notKept)
        add(report, TSeverity::info,
            "The measurements are still in the instrument; nothing was erased.");
    // A partial read takes precedence: the archive is then described as holding the bytes read,
    // otherwise as holding the memory as read.
    if (run.partial.bytesRead > 0) {
        add(report, TSeverity::info,
            "The download broke off after " + std::to_string(run.partial.bytesRead) + " of " +
                std::to_string(run.partial.bytesExpected) + " bytes; nothing was erased.");
        if (!run.archived.empty())
            add(report, TSeverity::info, "The bytes read are kept in " + run.archived + '.');
    } else if (!run.archived.empty()) {
        add(report, TSeverity::info, "The memory as read is kept in " + run.archived + '.');
    }
}

}  // namespace

TReport downloadReport(const TDownloadRun& run, const TReportWords& words) {
    TReport report;
    if (!run.download.ok()) {
        reportFailedDownload(report, run);
        return report;
    }
    // A memoryChanged erase failure is only a warning and suggests no erase command; any other
    // erase failure is an error that names words.erase.
    if (run.eraseTried && run.erase.failure == TFailure::memoryChanged) {
        report.failed = true;
        add(report, TSeverity::warning,
            "The measurements were downloaded, but " + run.erase.text() + '.');
    } else if (run.eraseTried && !run.erase.ok()) {
        report.failed = true;
        add(report, TSeverity::error,
            "The measurements were downloaded, but the instrument's memory was not erased: " +
                run.erase.text() + "; use " + words.erase + '.');
    }
    // An archive error alone does not set failed; only the withheld erase below does.
    if (!run.archiveError.empty()) {
        std::string text =
            "The downloaded memory could not be kept in the download archive: " + run.archiveError +
            '.';
        if (!words.whenNotArchived.empty()) text += ' ' + words.whenNotArchived;
        add(report, TSeverity::warning, text);
    }
    if (run.eraseWithheld) {
        report.failed = true;
        add(report, TSeverity::warning,
            "The instrument's memory was not erased, as the download is in no archive; use " +
                words.erase + " once the measurements are safe.");
    }
    if (run.onlyNew) add(report, TSeverity::info, newPartText(run.newPart) + '.');
    // A successful erase comes last and only as detail.
    if (run.eraseTried && run.erase.ok())
        add(report, TSeverity::detail, "The instrument's memory was erased.");
    return report;
}

TReport eraseReport(const TResult& result, int bytesErased) {
    TReport report;
    if (result.ok()) {
        add(report, TSeverity::detail,
            "The instrument's memory was erased (" + std::to_string(bytesErased) + " bytes).");
    } else {
        report.failed = true;
        add(report, TSeverity::error, "Erase Memory failed: " + result.text() + '.');
    }
    return report;
}

TReport firmwareReport(const TResult& result) {
    TReport report;
    if (result.ok()) {
        add(report, TSeverity::info, "Programming completed successfully.");
    } else {
        report.failed = true;
        add(report, TSeverity::error, "Programming failed.");
        add(report, TSeverity::error, result.text() + '.');
    }
    return report;
}

}  // namespace verdimet
