// Files into the logbook: a data file, a raw memory image, or an image of the download archive,
// whose name tells the instrument and its image format. Each is opened and walked as the
// desktop program opens a document; the values it gives are added.
#pragma once

#include <string>

#include "data/general_settings.h"
#include "data/records.h"
#include "logbook/logbook.h"

namespace verdimet {

struct TLogbookFile {
    std::string path;
    bool image = false;  // a raw memory image, not a data file
    int format = kNewestImageFormat;
    std::string instrument;  // the identity; "" when not known
};

// A file as it is named: an image of the download archive by its name
// ("2024-05-14_083815_Verdimet-10452_format14.img" is Verdimet-10452's, format 14); any other
// file is an image of format 14 when image is true, else a data file. An instrument given
// replaces the one the name tells.
TLogbookFile logbookFile(const std::string& path, bool image = false,
                         const std::string& instrument = "");

// Adds the values of a record as a document shows them (walked with the settings, its formulas
// computed), with the record's N-table and the formulas' fingerprint; source names the file it
// came from. For a download: the record kept, with the archive's image as its source.
TAddSummary addRecord(TLogbook& logbook, ko::TRef<TVmData> record, TLogbookSource source,
                      const TGeneralSettings& settings = settingsInForce(),
                      const TLogbook::TAddProgress& progress = {});

// Adds the values of the file. A file added before (the same bytes of the same instrument) is
// not walked again: all its values count as there already. Raises, naming the file, for a file
// that cannot be read or holds no values with a time (an oldest-generation record).
TAddSummary addFile(TLogbook& logbook, const TLogbookFile& file,
                    const TGeneralSettings& settings = settingsInForce());

// What an add did, in a line: "3 new measurements, 40 already in the logbook", with whether the
// file was added before and how many values were left out.
std::string addSummaryText(const TAddSummary& added);

}  // namespace verdimet
