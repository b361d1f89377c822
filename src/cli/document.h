// Data files and memory images opened as the desktop program opens a document: older records
// converted, the view's walk run, the legacy items read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/document_rules.h"
#include "data/legacy.h"
#include "data/record_walk.h"

namespace verdimet::cli {

// What a user is told when a data file cannot be read, as the desktop program tells it.
constexpr const char* kInvalidDataFile = "File not contain valid data";

struct TDocument {
    std::string storedClass;   // the class of the record as read or downloaded
    ko::TRef<TVmData> record;  // the record shown: a new current-version record when older
    TViewKind kind = TViewKind::none;
    std::string caption;  // the document's name: the file's full path, or "Untitled - N"
    std::unique_ptr<TRecordWalk> walk;     // the record view's values
    std::vector<TLegacyItem> legacyItems;  // the legacy view's items
};

// Reads the one record a data file holds. Raises "File not contain valid data: 'PATH' (why)"
// for a file that cannot be read or holds anything else.
ko::TRef<TVmData> loadDataFile(const std::string& path);

// The bytes of a raw memory image file. Raises for a file that cannot be read or is larger than
// an instrument's memory can be.
std::vector<uint8_t> readImageFile(const std::string& path);

// Opens a data file as a document named after its full path.
TDocument openDataFile(const std::string& path);
// Opens a record as a document (converting it and walking it); errors of the walk propagate.
// An empty caption names it "Untitled - N" as a download is named.
TDocument openRecord(ko::TRef<TVmData> record, const std::string& caption);

}  // namespace verdimet::cli
