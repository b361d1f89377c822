/*
 * Converts between calendar fields and seconds since 1970-01-01 using whole-number arithmetic and
 * no time zone. It also checks whether fields form a real date and time.
 */
#include "data/calendar.h"

namespace verdimet {

int64_t daysFromCivil(int year, int month, int day) {
    // Shift the year so that it starts in March: leap days fall at its end.
    int64_t y = int64_t(year) - (month <= 2);
    // Floored division into 400-year eras of 146097 days, so that negative years count correctly
    // as well.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 moves the origin of the count to 1970-01-01. Tracing 1970-01-01 gives era 4 and day
    // of era 135080, so 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

int64_t stampSeconds(TPackedTime stamp) {
    TTimeFields f = unpackTime(stamp);
    return daysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

TTimeFields fieldsFromSeconds(int64_t seconds) {
    // Division is floored for negative seconds. For example, -1 gives day -1 and rest 86399, which
    // is 1969-12-31 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t rest = seconds - days * 86400;
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2));
    return {year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

bool isValidDateTime(const TTimeFields& f) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    // Gregorian leap rule: 2000 is a leap year, but 1900 is not.
    const bool leap = (f.year % 4 == 0 && f.year % 100 != 0) || f.year % 400 == 0;
    const int days = kDays[f.month - 1] + (f.month == 2 && leap);
    return f.day <= days && f.hour >= 0 && f.hour < 24 && f.minute >= 0 && f.minute < 60 &&
           f.second >= 0 && f.second < 60;
}

}  // namespace verdimet
