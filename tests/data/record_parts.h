// The parts of a record that tests fill in: an N-table entry and a GPS fix.
#pragma once

#include <string>

#include "data/gpsdata.h"
#include "data/ntable.h"

namespace testing_support {

// An entry with the curve K0 = 1, K1 = 5, K2 = 10, K3 = 2 (a reading of 10 gives 3.00).
inline verdimet::TNTable::DATA nEntry(int id, const std::string& resultName,
                                      const std::string& sourceName, const std::string& plant = "",
                                      const std::string& part = "") {
    verdimet::TNTable::DATA entry;
    entry.ID = uint8_t(id);
    entry.PlantName = plant;
    entry.PartName = part;
    entry.ResultName = resultName;
    entry.SourceName = sourceName;
    entry.Koef[0] = 1;
    entry.Koef[1] = 5;
    entry.Koef[2] = 10;
    entry.Koef[3] = 2;
    return entry;
}

// A fix at 48° 12.3456' N, 16° 22.0000' W.
inline verdimet::TGPSData::DATA fixAt(verdimet::TPackedTime time) {
    verdimet::TGPSData::DATA fix;
    fix.time = time;
    fix.latDegrees = 48;
    fix.latMinutes = 12.3456;
    fix.lonDegrees = 16;
    fix.lonMinutes = 22;
    fix.lonHemisphere = 'W';
    return fix;
}

}  // namespace testing_support
