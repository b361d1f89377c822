// The tab-separated text export of a record view: a fixed header, then one row per exported
// value. Only BWI readings write rows; the flags (WriteFlags) choose the columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/anyvalue.h"
#include "data/legacy.h"
#include "foundation/stream.h"

namespace verdimet {

using TValueList = std::vector<std::unique_ptr<TAnyValue>>;

// The columns the export dialog ticks on a fresh installation: "Source Data" alone. (The
// legacy dialog ticks both of its boxes: TLegacyExportOptions{}.)
constexpr uint8_t kFreshExportColumns = wfSourceData;

// "Time\t", then the titles of the columns the flags ask for, then "Description\n".
std::string exportColumnLine(uint8_t flags);

// The header under the caption (the document's name), then the rows: with wfSelectedOnly only
// the value of grid column `selectedColumn` (value k - 1 in column k) when it is a BWI reading,
// otherwise every BWI reading in list order.
void writeExport(ko::TStream& stream, const std::string& caption, const TValueList& values,
                 uint8_t flags, int selectedColumn = 0);

// Writes the export to a file, replacing it. Nothing is opened until the whole text is ready;
// raises "TFStream::open -> Cannot open file '%s'" when the file cannot be created and
// "writeExportFile -> Cannot write file '%s'" when it could not be written in full.
void writeExportFile(const std::string& path, const std::string& caption, const TValueList& values,
                     uint8_t flags, int selectedColumn = 0);

// The legacy export to a file; raises "Can not create export file" when it cannot be created
// and "writeLegacyExportFile -> Cannot write file '%s'" when it could not be written in full.
void writeLegacyExportFile(const std::string& path, const std::string& caption,
                           const std::vector<TLegacyItem>& items,
                           const TLegacyExportOptions& options);

}  // namespace verdimet
