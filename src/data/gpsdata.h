// GPS fixes from a GPS logger, attached to a record and matched to measurement times.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/timestamp.h"
#include "foundation/storable.h"

namespace verdimet {

class TGPSData : public ko::TStorable, public ko::TPersist {
  public:
    struct DATA {
        TPackedTime time = 0;  // local time of the fix
        int latDegrees = 0;
        double latMinutes = 0;
        char latHemisphere = 'N';
        int lonDegrees = 0;
        double lonMinutes = 0;
        char lonHemisphere = 'E';
    };

    // Reads a GPS logger file ("EverMore" blocks of variant A or B, or blockless variant A).
    // False when it is not a logger file or holds a date that cannot be; the fixes read until
    // then stay in this object. Times are moved from UTC to the computer's local time in whole
    // hours.
    bool readLogFile(ko::TStream& stream);
    bool readLogFile(ko::TStream& stream, int utcOffsetHours);

    // Adds a fix keeping the log ordered by time.
    void insert(const DATA& fix);
    // Inserts the fixes one after the other, as insert does (fixes of equal times end up in
    // the same order), but moving at most a few hundred fixes for each, whatever their order.
    void insertAll(const std::vector<DATA>& fixes);
    void merge(const TGPSData& other);
    bool isEmpty() const { return fixes_.empty(); }
    // The fix nearest in time; the log must not be empty.
    const DATA& nearest(TPackedTime time) const;
    // The position text of the fix within a minute of the time, or "" when there is none.
    std::string positionText(TPackedTime time) const;
    // The fix within a minute of the time, if any.
    std::optional<DATA> match(TPackedTime time) const;

    // Empties the log, then merges a TGPSData source (null: stays empty).
    void assign(ko::TBase* source) override;
    // Stored inside a record, never with a class name of its own; named all the same.
    const char* storedClassName() const override { return "TGPSData"; }
    // Count, then 30 bytes per fix.
    void save(ko::TStream& stream) override;
    void load(ko::TStream& stream) override;

    const std::vector<DATA>& fixes() const { return fixes_; }

  private:
    size_t nearestIndex(int64_t seconds) const;

    std::vector<DATA> fixes_;
};

// "%d°%.4f' %c" for the latitude, a line feed, then the same for the longitude; the degree
// sign is byte B0 hex as the exports have always written it.
std::string positionText(const TGPSData::DATA& fix);

// The computer's current whole-hour difference between local time and UTC.
int localUtcOffsetHours();

}  // namespace verdimet
