/*
 * Turns a path into a file description and then into logbook rows. logbookFile reads the download
 * archive's file names. addFile hashes the file, returns early for a known source, and otherwise
 * loads an image or a data file. addRecord opens and walks the record as a document and hands the
 * walk to TLogbook::add. Failures in reading or walking are raised again with the file's path,
 * while SQLite errors from addFile pass through unchanged.
 */
#include "logbook/logbook_files.h"

#include <filesystem>
#include <regex>

#include "data/document.h"
#include "data/formula_list.h"
#include "foundation/mstream.h"
#include "foundation/sha256.h"

namespace verdimet {

namespace fs = std::filesystem;

TLogbookFile logbookFile(const std::string& path, bool image, const std::string& instrument) {
    TLogbookFile file{path, image, kNewestImageFormat, instrument};
    // As TDownloadArchive::keep names its files, "-2" and on for a name taken.
    static const std::regex kArchived(
        R"(\d{4}-\d{2}-\d{2}_\d{6}_(.+)_format(\d{1,3})(-\d+)?\.img)");
    std::smatch parts;
    const std::string name = fs::path(path).filename().string();
    if (std::regex_match(name, parts, kArchived)) {
        file.image = true;
        file.format = std::stoi(parts[2]);
        if (instrument.empty()) file.instrument = parts[1];
    }
    return file;
}

TAddSummary addRecord(TLogbook& logbook, ko::TRef<TVmData> record, TLogbookSource source,
                      const TGeneralSettings& settings, const TLogbook::TAddProgress& progress) {
    // Nothing is kept in error-data.bin: the file is there.
    TDocumentOpener opener(settings, "");
    TDocument document;
    try {
        document = opener.openRecord(std::move(record), source.path);
        // A document with no walk cannot be added. Raising inside the try gives this case the same
        // "cannot be added" message as a failure to open.
        if (!document.walk)
            ko::raiseError("it holds an oldest-generation record, whose items have no time");
    } catch (const std::exception& e) {
        ko::raiseError("'%s' cannot be added: %s", source.path.c_str(), e.what());
    }
    // Only a TVerdimetRecord12 carries an N-table. It is saved to a stream and copied as bytes;
    // otherwise source.nTable stays empty.
    if (auto* withTable = dynamic_cast<TVerdimetRecord12*>(document.record.get()))
        if (!withTable->nTable.empty()) {
            ko::TMStream stored;
            withTable->nTable.save(stored);
            source.nTable.assign(stored.data(), stored.data() + stored.size());
        }
    source.configuration = TFormulaList::instance()->fingerprint();
    return logbook.add(*document.walk, source, progress);
}

TAddSummary addFile(TLogbook& logbook, const TLogbookFile& file, const TGeneralSettings& settings) {
    TLogbookSource source;
    std::error_code error;
    const fs::path absolute = fs::absolute(file.path, error);
    // When the path cannot be made absolute, the path as given is recorded.
    source.path = error ? file.path : absolute.lexically_normal().string();
    source.image = file.image;
    source.instrument = file.instrument;
    ko::TRef<TVmData> record;
    try {
        source.sha256 = ko::hexText(ko::sha256File(file.path));
        // A known source returns without loading the record: 0 added, present set to the value
        // count stored for it, sourceKnown true and 0 left out.
        if (const auto values = logbook.knownSource(source.sha256, source.instrument))
            return {0, *values, true, 0};
        if (file.image) {
            record = createRecordForFormat(file.format, readImageFile(file.path), nullptr);
            if (!record)
                ko::raiseError("no instrument has image format %d (only %d to %d)", file.format,
                               kOldestImageFormat, kNewestImageFormat);
        } else {
            record = loadDataFile(file.path);
        }
    } catch (const TSqlError&) {
        throw;
    } catch (const std::exception& e) {
        ko::raiseError("'%s' cannot be added: %s", source.path.c_str(), e.what());
    }
    return addRecord(logbook, std::move(record), std::move(source), settings);
}

// For example, 1 added, 40 present, not known and 0 left out give "1 new measurement, 40 already
// in the logbook". The present count is never made plural or singular.
std::string addSummaryText(const TAddSummary& added) {
    auto plural = [](int n, const char* one, const char* many) {
        return std::to_string(n) + ' ' + (n == 1 ? one : many);
    };
    std::string line = plural(added.added, "new measurement", "new measurements") + ", " +
                       std::to_string(added.present) + " already in the logbook";
    if (added.sourceKnown) line += " (the file was added before)";
    if (added.leftOut > 0)
        line += "; " + plural(added.leftOut, "value", "values") +
                " left out, as their data or formulas failed (see the log)";
    return line;
}

}  // namespace verdimet
