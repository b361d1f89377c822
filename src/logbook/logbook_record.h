// Logged measurements as a record that a record view opens as it opens a download. The logbook
// keeps each value's raw bytes (its entries in the instrument's memory image) for this: the
// record is made of them, each behind its time stamp, and the record walk decodes it and
// computes its formulas as for any download, so the view, its graphs and its exports need
// nothing of their own. The logbook's descriptions and positions and the N-tables of the sources
// come along; an ALAI measurement brings the reference readings of its source, which its
// reference is interpolated from (they show as values too, as in the source).
//
//     TDocument document = opener.openRecord(logbookRecord(logbook, selected), "Logbook");
#pragma once

#include <vector>

#include "data/vmdata.h"
#include "logbook/logbook.h"

namespace verdimet {

// A current-version record of the measurements, in the order of the ids. Results are computed
// anew with the formulas in force, which may differ from those the values were added with.
ko::TRef<TVmData> logbookRecord(TLogbook& logbook, const std::vector<int64_t>& ids);

}  // namespace verdimet
