// The measurements of an opened document (a data file or a memory image, walked as the record
// view walks it) as the experiment tools take them: a protocol measurement's visible results
// and its transient with the levels of its rise, a single-shot value's figures under the names
// of the table export, each value with its number, time, kind and description.
//
//     TDocumentOpener opener;
//     TMeasurementSet set;
//     addDocumentMeasurements(set, opener.openDataFile(path), path);
#pragma once

#include <string>

#include "analysis/measurements.h"
#include "data/document.h"
#include "data/measure_value.h"

namespace verdimet {

// Adds every value of the document (walked record or oldest-generation items) to the set;
// `source` names the document in each measurement.
void addDocumentMeasurements(TMeasurementSet& set, const TDocument& document,
                             const std::string& source);

// Adds every value of a record walk (an open record view's) to the set.
void addWalkMeasurements(TMeasurementSet& set, const TRecordWalk& walk, const std::string& source);

// The levels of the rise among a protocol measurement's results (hidden ones too), by the
// names the JIP-test formulas give them.
TRiseLevels riseLevels(const TMeasureValue& value);

}  // namespace verdimet
