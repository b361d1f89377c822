// Positions as signed decimal degrees (north and east positive), the form GPX, NMEA and analysis
// tools use, beside the degrees, minutes and hemisphere letter the record's GPS log stores.
#pragma once

#include "data/gpsdata.h"

namespace verdimet {

struct TGeoPoint {
    double latitude = 0;   // -90 to 90
    double longitude = 0;  // -180 to 180
};

TGeoPoint geoPoint(const TGPSData::DATA& fix);
// Sets the fix's degrees, minutes and hemispheres to the point.
void setPosition(TGPSData::DATA& fix, const TGeoPoint& point);

}  // namespace verdimet
