/*
 * Reads GPS logger files into a list of fixes kept ordered by time, merges such lists, matches
 * measurement times to the nearest fix, and stores the list inside a record. readLogFile
 * recognises the file variant from a 16-byte id block, decodes each 16-byte record into a
 * local-time fix, and hands all of them to insertAll at the end. Every insertion path places fixes
 * through insertPosition, so nearest and match can rely on fixes_ being sorted. insertAll works on
 * TFixBlocks, a chunked copy of the log indexed by position like the vector, so the same halving
 * search serves both. load, by contrast, takes the fixes in their stored order.
 */
#include "data/gpsdata.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/calendar.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

// A record holds the time word at byte 0, the longitude at byte 4 and the latitude at byte 8;
// bytes 12 to 15 are not read.
constexpr int kRecordSize = 16;
// A time word of all ones ends the records even when the stream has more bytes.
constexpr uint32_t kEndOfLog = 0xFFFFFFFF;

enum class Variant { none, A, B };

// Bit layout of a logger time word.
struct TimeWordLayout {
    int yearShift, yearBits, monthShift, dayShift, hourShift, minuteShift;
    int secondBits, secondFactor;
};
// Variant A has a 7-bit year and a 4-bit second field counted in steps of 4, so its seconds run 0,
// 4, ..., 60. Variant B has a 6-bit year and a 6-bit second field taken as is.
constexpr TimeWordLayout kVariantA{24, 7, 20, 15, 10, 4, 4, 4};
constexpr TimeWordLayout kVariantB{26, 6, 22, 17, 12, 6, 6, 1};

TTimeFields decodeTimeWord(uint32_t word, const TimeWordLayout& l) {
    // The shift binds before the mask. Month is 4 bits, day 5, hour 5 and minute 6 in both
    // layouts, each at its own shift.
    auto field = [word](int shift, int bits) { return int(word >> shift & ((1u << bits) - 1)); };
    return {2000 + field(l.yearShift, l.yearBits),
            field(l.monthShift, 4),
            field(l.dayShift, 5),
            field(l.hourShift, 5),
            field(l.minuteShift, 6),
            field(0, l.secondBits) * l.secondFactor};
}

// Degrees, minutes and hemisphere of a coordinate word in file byte order.
void decodeCoordinate(const uint8_t b[4], char setHemisphere, char clearHemisphere, int& degrees,
                      double& minutes, char& hemisphere) {
    degrees = b[0];
    // The low 7 bits of byte 1 are whole minutes, and bytes 2 and 3 give four decimal places. For
    // example, bytes 0x8C, 34, 56 give 12 + 3456/10000 = 12.3456 minutes, and the set top bit
    // picks setHemisphere.
    minutes = (b[1] & 0x7F) + (b[2] * 100 + b[3]) / 10000.0;
    hemisphere = (b[1] & 0x80) ? setHemisphere : clearHemisphere;
}

uint32_t littleEndian(const uint8_t b[4]) {
    // Built from the byte order explicitly, so the result does not depend on the host's byte
    // order.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

int localUtcOffsetHours() {
    std::time_t now = std::time(nullptr);
    struct tm local {
    }, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    auto seconds = [](const struct tm& t) {
        // Both broken-down forms of the same instant are turned into plain seconds, so their
        // difference is the offset, including any daylight saving.
        return daysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) * 86400 + t.tm_hour * 3600 +
               t.tm_min * 60 + t.tm_sec;
    };
    // Integer division truncates toward zero, so an offset of +5:30 gives 5 and -3:30 gives -3.
    return int((seconds(local) - seconds(utc)) / 3600);
}

bool TGPSData::readLogFile(ko::TStream& stream) {
    // One offset, taken at the moment of reading, is applied to every fix whatever its date.
    return readLogFile(stream, localUtcOffsetHours());
}

bool TGPSData::readLogFile(ko::TStream& stream, int utcOffsetHours) {
    // The extra zero byte lets strnlen stop within 16 bytes, and the id ends at its first zero
    // byte.
    char block[kRecordSize + 1] = {};
    stream.read(block, kRecordSize);
    const std::string id(block, strnlen(block, kRecordSize));
    ko::logMessage("file id is \"%s\"\n", id.c_str());

    Variant variant = Variant::none;
    if (id == "EverMore") {
        variant = Variant::A;
    } else if (id == "EverMoreV1.01") {
        variant = Variant::B;
    } else {
        // A file without an id block is accepted only if its first 16 bytes decode, as a variant A
        // record, to a year from 2009 to 2099.
        const int year =
            decodeTimeWord(littleEndian(reinterpret_cast<uint8_t*>(block)), kVariantA).year;
        if (year < 2009 || year > 2099) return false;
        variant = Variant::A;
        // Rewinds so that the block just tested is read again as the first record.
        stream.seek(0, ko::TStream::fromStart);
    }
    const TimeWordLayout& layout = variant == Variant::B ? kVariantB : kVariantA;

    // The fixes go in together once the reading ends: a file written newest first would
    // otherwise move the whole log for every fix.
    std::vector<DATA> read;
    bool valid = true;
    // index serves only the log output and counts from 1.
    for (int index = 1; !stream.eof(); ++index) {
        // The record is zero-filled so bytes a short read leaves unset hold zero.
        uint8_t record[kRecordSize] = {};
        stream.read(record, kRecordSize);
        const uint32_t word = littleEndian(record);
        // The end marker stops reading with valid still true.
        if (word == kEndOfLog) break;

        TTimeFields utc = decodeTimeWord(word, layout);
        ko::logMessage("index:%d  rok:%d  mes:%d  den:%d  hod:%d  min:%d  sec:%d\n", index,
                       utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
        ko::logMessage("%8x\n", word);
        if (!isValidDateTime(utc)) {
            valid = false;
            break;
        }

        // The UTC fields are moved to local time through plain seconds, so the date rolls over
        // correctly. For example, 2010-03-31 23:30 UTC with offset 2 becomes 2010-04-01 01:30.
        const int64_t local = daysFromCivil(utc.year, utc.month, utc.day) * 86400 +
                              utc.hour * 3600 + utc.minute * 60 + utc.second +
                              int64_t(utcOffsetHours) * 3600;
        TTimeFields t = fieldsFromSeconds(local);
        if (variant == Variant::B)
            ko::logMessage("after: rok:%d  mes:%d  den:%d  hod:%d  min:%d  sec:%d\n", t.year,
                           t.month, t.day, t.hour, t.minute, t.second);

        DATA fix;
        fix.time = packTime(t);
        // The file stores the longitude first. A set top bit in its minutes byte means west, and
        // in the latitude's it means south.
        decodeCoordinate(record + 4, 'W', 'E', fix.lonDegrees, fix.lonMinutes, fix.lonHemisphere);
        decodeCoordinate(record + 8, 'S', 'N', fix.latDegrees, fix.latMinutes, fix.latHemisphere);
        read.push_back(fix);
    }
    // The fixes read before an invalid date are still inserted, and only the return value reports
    // the failure.
    insertAll(read);
    return valid;
}

namespace {

// The halving search for the fix nearest in time, over any list of fixes indexed by position.
template <class Fixes>
size_t nearestIn(const Fixes& fixes, int64_t t) {
    // The list must hold at least one fix, or size() - 1 wraps around; the callers check for that
    // first. The list must also be sorted ascending.
    size_t lo = 0, hi = fixes.size() - 1;
    for (;;) {
        if (lo == hi) return lo;
        if (hi == lo + 1)
            return (t - stampSeconds(fixes[lo].time)) > (stampSeconds(fixes[hi].time) - t) ? hi
                                                                                           : lo;
        // While hi > lo + 1, mid lies strictly between them, so the range shrinks on every pass
        // and the loop ends.
        const size_t mid = (lo + hi) / 2;
        const int64_t m = stampSeconds(fixes[mid].time);
        if (t == m) return mid;
        if (t < m)
            hi = mid;
        else
            lo = mid;
    }
}

// Where a fix of time t goes: at the end when the last fix is earlier, else right after the
// nearest fix when that is earlier, right before it when not. Fixes of equal times therefore
// stand in the order this search gives them, which decides the fix a time is matched to.
template <class Fixes>
size_t insertPosition(const Fixes& fixes, int64_t t) {
    // A fix later than the last one is appended without searching. An equal time goes through the
    // search instead.
    if (fixes.size() == 0 || stampSeconds(fixes[fixes.size() - 1].time) < t) return fixes.size();
    const size_t near = nearestIn(fixes, t);
    // With fixes at 10, 20 and 30: t = 20 hits index 1 and goes before the existing 20, while t =
    // 25 finds index 1 (the tie favours lo) and goes to 2.
    return stampSeconds(fixes[near].time) < t ? near + 1 : near;
}

// The log while many fixes go into it: blocks of a few hundred fixes, so that an insertion
// moves one block instead of the whole log (a logger file read newest first puts every fix
// at the front), indexed by position for the search as the log itself is.
class TFixBlocks {
  public:
    using DATA = TGPSData::DATA;
    static constexpr size_t kBlock = 256;

    // The fixes are copied into blocks of kBlock, with only the last block possibly shorter. An
    // empty log gives no blocks.
    explicit TFixBlocks(const std::vector<DATA>& fixes) : size_(fixes.size()) {
        for (size_t i = 0; i < fixes.size(); i += kBlock)
            blocks_.emplace_back(fixes.begin() + std::ptrdiff_t(i),
                                 fixes.begin() + std::ptrdiff_t(std::min(i + kBlock, size_)));
        countFrom(0);
    }

    size_t size() const { return size_; }
    const DATA& operator[](size_t i) const {
        const size_t b = blockOf(i);
        return blocks_[b][i - starts_[b]];
    }

    void insert(size_t at, const DATA& fix) {
        if (blocks_.empty()) {
            // A first, empty block gives an insertion into an empty log somewhere to go, with
            // starts_ set to {0}.
            blocks_.emplace_back();
            countFrom(0);
        }
        // The position one past the end appends to the last block.
        const size_t b = at == size_ ? blocks_.size() - 1 : blockOf(at);
        std::vector<DATA>& block = blocks_[b];
        block.insert(block.begin() + std::ptrdiff_t(at - starts_[b]), fix);
        ++size_;
        // A block that reaches 512 fixes keeps its first 256 and moves the rest into a new block
        // right after it. countFrom(b) then recounts that block's start and every later one.
        if (block.size() >= 2 * kBlock) {
            std::vector<DATA> back(block.begin() + kBlock, block.end());
            block.resize(kBlock);
            blocks_.insert(blocks_.begin() + std::ptrdiff_t(b) + 1, std::move(back));
        }
        countFrom(b);
    }

    std::vector<DATA> joined() const {
        std::vector<DATA> fixes;
        fixes.reserve(size_);
        for (const std::vector<DATA>& block : blocks_)
            fixes.insert(fixes.end(), block.begin(), block.end());
        return fixes;
    }

  private:
    size_t blockOf(size_t i) const {
        // Finds the last block whose start is at most i, which relies on starts_ being ascending.
        return size_t(std::upper_bound(starts_.begin(), starts_.end(), i) - starts_.begin()) - 1;
    }
    // Positions of the first fix of each block from block b on.
    void countFrom(size_t b) {
        // Resized first, because a split may have added a block.
        starts_.resize(blocks_.size());
        for (size_t j = b; j < blocks_.size(); ++j)
            starts_[j] = j == 0 ? 0 : starts_[j - 1] + blocks_[j - 1].size();
    }

    std::vector<std::vector<DATA>> blocks_;
    std::vector<size_t> starts_;
    // The total fix count, kept so size() and a position at the end need no walk over the blocks.
    size_t size_;
};

}  // namespace

size_t TGPSData::nearestIndex(int64_t t) const {
    return nearestIn(fixes_, t);
}

void TGPSData::insert(const DATA& fix) {
    const size_t at = insertPosition(fixes_, stampSeconds(fix.time));
    // Each single insertion moves every later fix of the vector.
    fixes_.insert(fixes_.begin() + std::ptrdiff_t(at), fix);
}

void TGPSData::insertAll(const std::vector<DATA>& fixes) {
    // For zero or one fix, building and joining the blocks would copy the whole log for nothing.
    if (fixes.size() <= 1) {
        for (const DATA& fix : fixes)
            insert(fix);
        return;
    }
    TFixBlocks blocks(fixes_);
    for (const DATA& fix : fixes)
        blocks.insert(insertPosition(blocks, stampSeconds(fix.time)), fix);
    fixes_ = blocks.joined();
}

void TGPSData::merge(const TGPSData& other) {
    if (&other == this) {
        // A copy is needed, because insert changes fixes_ while the loop would still be reading
        // it. Merging a log into itself doubles every fix.
        const std::vector<DATA> copy = fixes_;
        insertAll(copy);
        return;
    }
    insertAll(other.fixes_);
}

const TGPSData::DATA& TGPSData::nearest(TPackedTime time) const {
    return fixes_[nearestIndex(stampSeconds(time))];
}

std::optional<TGPSData::DATA> TGPSData::match(TPackedTime time) const {
    if (fixes_.empty()) return std::nullopt;
    const DATA& fix = nearest(time);
    // A difference of 59 seconds matches, but 60 does not.
    if (std::llabs(stampSeconds(fix.time) - stampSeconds(time)) >= 60) return std::nullopt;
    return fix;
}

std::string TGPSData::positionText(TPackedTime time) const {
    auto fix = match(time);
    return fix ? verdimet::positionText(*fix) : std::string();
}

std::string positionText(const TGPSData::DATA& fix) {
    // The latitude is written first, although the logger file stores the longitude first.
    return ko::formatText("%d\xB0 %.4f' %c\n%d\xB0 %.4f' %c", fix.latDegrees, fix.latMinutes,
                          fix.latHemisphere, fix.lonDegrees, fix.lonMinutes, fix.lonHemisphere);
}

void TGPSData::assign(ko::TBase* source) {
    if (!source) {  // nothing to copy: an empty log
        fixes_.clear();
        return;
    }
    const TGPSData& other = ko::assignSource<TGPSData>(source, "TGPSData");
    // Assigning the object to itself leaves the log as it is, instead of clearing it first.
    if (&other == this) return;
    fixes_.clear();
    merge(other);
}

void TGPSData::save(ko::TStream& stream) {
    stream.writeInt(int32_t(fixes_.size()));
    // The field order here must match load's, field for field.
    for (const DATA& fix : fixes_) {
        stream.writeUInt(fix.time);
        stream.writeInt(fix.latDegrees);
        stream.writeDouble(fix.latMinutes);
        stream.writeChar(fix.latHemisphere);
        stream.writeInt(fix.lonDegrees);
        stream.writeDouble(fix.lonMinutes);
        stream.writeChar(fix.lonHemisphere);
    }
}

void TGPSData::load(ko::TStream& stream) {
    constexpr int kStoredFixSize = 30;
    const int32_t count = stream.readLength("TGPSData::load", kStoredFixSize);
    // The fixes are taken in stored order without sorting, so nearest and match rely on the saved
    // log having been ordered.
    fixes_.clear();
    fixes_.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        DATA fix;
        fix.time = stream.readUInt();
        fix.latDegrees = stream.readInt();
        fix.latMinutes = stream.readDouble();
        fix.latHemisphere = stream.readChar();
        fix.lonDegrees = stream.readInt();
        fix.lonMinutes = stream.readDouble();
        fix.lonHemisphere = stream.readChar();
        fixes_.push_back(fix);
    }
}

}  // namespace verdimet
