// Opening a data file, a raw memory image or a downloaded record as a document, as the desktop
// program's document manager opens one: the record read or made, older versions converted, the
// document named, and the record view's walk run (or the legacy view's items read). The desktop
// program and the command line both open documents through here.
//
//     TDocumentOpener opener;  // one per program: it numbers the "Untitled - N" documents
//     TDocument document = opener.openDataFile("field.dat");
//     for (const auto& value : document.walk->values()) ...
//
// An image that cannot be decoded ends the walk with TImageError; before the error goes on, the
// opener writes the stored form of that image to its error-data path, so that nothing measured
// is lost. The same holds for a record merged later with document.walk->addData().
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/document_rules.h"
#include "data/general_settings.h"
#include "data/legacy.h"
#include "data/record_walk.h"
#include "foundation/log.h"
#include "foundation/stored_data_error.h"

namespace verdimet {

// What a user is told when a data file cannot be read or holds no record.
inline constexpr const char* kInvalidDataFile = "File not contain valid data";
// Where the bytes of an image that cannot be decoded are kept: beside the log.
inline constexpr const char* kErrorDataFile = "error-data.bin";

struct TDocument {
    std::string storedClass;   // the class of the record as read or downloaded
    ko::TRef<TVmData> record;  // the record shown: a new current-version record when older
    TViewKind kind = TViewKind::none;
    std::string caption;  // the document's name: the file's full path, or "Untitled - N"
    std::unique_ptr<TRecordWalk> walk;     // the record view's values (kind record)
    std::vector<TLegacyItem> legacyItems;  // the legacy view's items (kind legacy)
};

// Called with a document's walk after it is made and before it runs: a record view installs its
// hooks (onWalkEnd, onGraph) here, so that it sees the walk as it happens.
using TWalkSetup = std::function<void(TRecordWalk& walk)>;

class TDocumentOpener {
  public:
    // Walks use the settings; errorDataPath names the file an undecodable image is kept in
    // ("" keeps nothing).
    explicit TDocumentOpener(const TGeneralSettings& settings = settingsInForce(),
                             std::string errorDataPath = ko::fileBesideLog(kErrorDataFile));

    // A data file, named after its full path. Raises "File not contain valid data: 'PATH'
    // (why)" for a file that cannot be read or holds anything but a record with a view.
    TDocument openDataFile(const std::string& path);
    // A raw memory image file taken as a download from an instrument of the image format,
    // named "Untitled - N". Raises for a file that cannot be read or is larger than an
    // instrument's memory, and for a format that has no record.
    TDocument openImageFile(const std::string& path, int format = kNewestImageFormat);
    // A record (a download, or one read by the caller), converted and walked. An empty caption
    // names it "Untitled - N". Raises "File not contain valid data: a CLASS has no view" for a
    // record no view shows; errors of the walk propagate.
    TDocument openRecord(ko::TRef<TVmData> record, const std::string& caption = "",
                         const TWalkSetup& setup = {});

    const std::string& errorDataPath() const { return errorDataPath_; }
    TDocumentCounter& counter() { return counter_; }

  private:
    const TGeneralSettings& settings_;
    const std::string errorDataPath_;
    TDocumentCounter counter_;
};

// Reads the one record a data file holds. Raises "File not contain valid data: 'PATH' (why)"
// for a file that cannot be read or holds anything else; the reason is in a user's words, with
// bytes of the file escaped and cut short, and the log keeps the technical line.
ko::TRef<TVmData> loadDataFile(const std::string& path);
// What is wrong with a data file, as a user reads it ("the record says 12500 bytes of
// measurements, the file holds 5978 bytes").
std::string storedDataReason(const ko::TStoredDataError& error);

// Writes the stored form of an image that cannot be decoded (its length, then its bytes) to
// the file. Raises when the file cannot be written.
void keepUndecodableImage(TVmData& image, const std::string& path);

// The bytes of a raw memory image file. Raises for a file that cannot be read or is larger than
// an instrument's memory can be (kMaxMemoryBytes).
std::vector<uint8_t> readImageFile(const std::string& path);

}  // namespace verdimet
