// Calendar arithmetic on the instrument's packed time stamps, free of time zones.
#pragma once

#include <cstdint>

#include "data/timestamp.h"

namespace verdimet {

// Days since 1970-01-01 of a proleptic Gregorian date (any month or day count carries over).
int64_t daysFromCivil(int year, int month, int day);
// Seconds since 1970-01-01 00:00 of the stamp's fields, read as a calendar date and time.
int64_t stampSeconds(TPackedTime stamp);
// Fields of a seconds count as made by stampSeconds.
TTimeFields fieldsFromSeconds(int64_t seconds);
// Whether the fields form a real calendar date and time (second below 60).
bool isValidDateTime(const TTimeFields& fields);

}  // namespace verdimet
