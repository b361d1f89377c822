// export, convert, image and attach-gps: the desktop program's file commands without a window.
#include <cstdio>

#include "cli/commands.h"
#include "data/document.h"
#include "exchange/export_file.h"
#include "exchange/gps_attach.h"
#include "foundation/fstream.h"
#include "foundation/log.h"

namespace verdimet::cli {

namespace {

// Any value-export option raises before anything is written; a selected index of 0 or more counts
// as asking for a selection.
void exportLegacy(const TDocument& document, const ExportOptions& options) {
    if (options.sourceData || options.computedValues || options.description || options.gps ||
        options.selected >= 0)
        ko::raiseError(
            "export -> '%s' holds an oldest-generation record, whose export takes only --ft "
            "and --qy",
            options.file.c_str());
    TLegacyExportOptions boxes;  // neither box named: both, as the dialog first shows them
    // Naming one box turns the other off: --ft alone gives ft true and qy false.
    if (options.ft || options.qy) {
        boxes.ft = options.ft;
        boxes.qy = options.qy;
    }
    writeLegacyExportFile(options.output, document.caption, document.legacyItems, boxes);
}

void exportValues(const TDocument& document, const ExportOptions& options) {
    if (options.ft || options.qy)
        ko::raiseError(
            "export -> --ft and --qy apply to oldest-generation records only; '%s' "
            "holds a %s",
            options.file.c_str(), document.storedClass.c_str());
    uint8_t flags = 0;
    // A negative selected index means no selection, so the flag stays clear and the whole list is
    // exported.
    if (options.selected >= 0) flags |= wfSelectedOnly;
    if (options.sourceData) flags |= wfSourceData;
    if (options.computedValues) flags |= wfComputedValues;
    if (options.gps) flags |= wfGps;
    if (options.description) flags |= wfDescription;
    // None of the dialog's column boxes named: what it ticks on a fresh installation. (The GPS
    // column is no box: it follows the view's GPS line.)
    if (!(flags & (wfSourceData | wfComputedValues | wfDescription))) flags |= kFreshExportColumns;
    writeExportFile(options.output, document.caption, document.walk->values(), flags,
                    options.selected);
}

}  // namespace

int runExport(const ExportOptions& options) {
    const TDocument document = TDocumentOpener().openDataFile(options.file);
    // Only the legacy view kind takes the legacy export; every other kind goes to the value
    // export.
    if (document.kind == TViewKind::legacy)
        exportLegacy(document, options);
    else
        exportValues(document, options);
    return 0;
}

int runConvert(const ConvertOptions& options) {
    const TDocument document = TDocumentOpener().openDataFile(options.file);
    // The document's record is the converted current-version one, so an older file is written in
    // the current format.
    ko::saveTo(*document.record, options.output);
    return 0;
}

int runImage(const ImageOptions& options) {
    auto record = createRecordForFormat(options.format, readImageFile(options.image), nullptr);
    // A format for which no record can be made gives a null record and raises instead of saving.
    if (!record) ko::raiseError("image -> no record is made for image format %d", options.format);
    ko::saveTo(*record, options.output);
    return 0;
}

int runAttachGps(const AttachGpsOptions& options) {
    const TDocument document = TDocumentOpener().openDataFile(options.file);
    // A document without a walk holds an oldest-generation record. It is refused with the
    // no-GPS-section message before the log is read.
    if (!document.walk)
        ko::raiseError("%s: '%s' holds a %s, which keeps no GPS positions",
                       gpsAttachMessage(TGpsAttachFailure::noGpsSection), options.file.c_str(),
                       document.storedClass.c_str());
    TGpsAttachOptions attach;
    attach.offsetSeconds = options.offset;
    attach.gapSeconds = options.gap;
    attach.loggerAsTrack = options.interpolateLogger;
    const TGpsAttachResult result = attachGpsFile(*document.walk, options.gpsLog, attach);
    const std::vector<std::string> summary = result.summary(attach);
    // On failure the first summary line becomes the error and nothing is saved. On success the
    // file is written first, and only then is the summary printed.
    if (result.failure != TGpsAttachFailure::none) ko::raiseError("%s", summary.front().c_str());
    ko::saveTo(*document.record, options.output);
    for (const std::string& line : summary)
        std::printf("%s\n", line.c_str());
    return 0;
}

}  // namespace verdimet::cli
