#include "data/geo_point.h"

#include <cmath>

namespace verdimet {

namespace {

double signedDegrees(int degrees, double minutes, bool negative) {
    const double value = degrees + minutes / 60;
    return negative ? -value : value;
}

// Minutes are kept to the four decimals the position text shows (under 0.2 m), so that a
// point a hair below a whole degree never shows as 60.0000 minutes.
void split(double value, int& degrees, double& minutes) {
    const double totalMinutes = std::round(std::fabs(value) * 60 * 10000) / 10000;
    degrees = int(totalMinutes / 60);
    minutes = totalMinutes - degrees * 60.0;
}

}  // namespace

TGeoPoint geoPoint(const TGPSData::DATA& fix) {
    return {signedDegrees(fix.latDegrees, fix.latMinutes, fix.latHemisphere == 'S'),
            signedDegrees(fix.lonDegrees, fix.lonMinutes, fix.lonHemisphere == 'W')};
}

void setPosition(TGPSData::DATA& fix, const TGeoPoint& point) {
    split(point.latitude, fix.latDegrees, fix.latMinutes);
    fix.latHemisphere = point.latitude < 0 ? 'S' : 'N';
    split(point.longitude, fix.lonDegrees, fix.lonMinutes);
    fix.lonHemisphere = point.longitude < 0 ? 'W' : 'E';
}

}  // namespace verdimet
