// What a user reads when an instrument command has ended: the outcome of a download, an erase or
// a firmware update turned into lines, each with its weight. The desktop program shows them in
// one message box, the command line prints them, so that both say the same.
//
//     const TReport report = downloadReport(run, kCommandLineWords);
//     for (const TReportLine& line : report.lines) ...   // the gravest first
//     if (report.failed) ...                             // what was asked was not all done
#pragma once

#include <string>
#include <vector>

#include "device/device_manager.h"

namespace verdimet {

enum class TSeverity {
    detail,   // worth printing, not worth a message box ("The instrument's memory was erased.")
    info,     // worth telling ("12 measurements were downloaded before ...")
    warning,  // something asked for was not done, nothing is lost
    error,    // the command failed
};

struct TReportLine {
    TSeverity severity;
    std::string text;
};

struct TReport {
    std::vector<TReportLine> lines;
    // The command did not do all it was asked to (the download, the erase after it, the
    // update): the command line ends with status 1.
    bool failed = false;

    TSeverity worst() const;
    // The lines of at least that weight, one a line.
    std::string text(TSeverity least = TSeverity::detail) const;
};

// How a report names what the user can do next, in the words of the program that shows it.
struct TReportWords {
    std::string erase;  // the erase command: "Erase Memory", "verdimet-cli erase"
    // What to do when the download could not be archived ("Save the document now."), or "".
    std::string whenNotArchived;
};

TReport downloadReport(const TDownloadRun& run, const TReportWords& words);
TReport eraseReport(const TResult& result, int bytesErased);
// A failed update's first line is "Programming failed."; its reason follows as a line of its
// own.
TReport firmwareReport(const TResult& result);

}  // namespace verdimet
