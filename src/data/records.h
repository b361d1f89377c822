// Records: a memory image with what the user and the instrument add to it, in every version
// that data files have been written in. Each version derives from the one before, and each
// names the class tag its data files carry (kStoredName): file format, kept whatever the C++
// classes are called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/gpsdata.h"
#include "data/ntable.h"
#include "data/value_kinds.h"
#include "data/vmdata.h"
#include "foundation/factory.h"

namespace verdimet {

// The oldest generation: its image is an array of floats, not tagged entries.
class TVerdimetRecord : public TVmData {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord";

    TVerdimetRecord() = default;
    explicit TVerdimetRecord(std::vector<uint8_t> image) : TVmData(std::move(image)) {}
    const char* storedClassName() const override { return kStoredName; }
};

class TVerdimetRecord10 : public TVerdimetRecord {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord10";

    using TVerdimetRecord::TVerdimetRecord;
    const char* storedClassName() const override { return kStoredName; }
};

// Adds a description per measurement and free notes.
class TVerdimetRecord10a : public TVerdimetRecord10 {
  public:
    // Read back as a TVerdimetRecord11.
    static constexpr const char* kStoredName = "TVerdimetRecord10a";

    TVerdimetRecord10a() = default;
    // One empty description per measurement of the image.
    explicit TVerdimetRecord10a(std::vector<uint8_t> image);
    const char* storedClassName() const override { return kStoredName; }

    void save(ko::TStream& stream) override;
    void load(ko::TStream& stream) override;
    // Image, then descriptions and notes; from 12 on the N-table, from 13 on the GPS log.
    bool append(ko::TBase* other) override;

    // Raises when the index lies outside the list.
    std::string description(int index) const;
    void setDescription(int index, const std::string& text);
    int descriptionCount() const { return int(descriptions_.size()); }
    const std::vector<std::string>& descriptions() const { return descriptions_; }

    std::string notes;

  protected:
    std::vector<std::string> descriptions_;
};

class TVerdimetRecord11 : public TVerdimetRecord10a {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord11";

    using TVerdimetRecord10a::TVerdimetRecord10a;
    const char* storedClassName() const override { return kStoredName; }
};

// Adds the instrument's N-table.
class TVerdimetRecord12 : public TVerdimetRecord11 {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord12";

    TVerdimetRecord12() = default;
    explicit TVerdimetRecord12(std::vector<uint8_t> image, const TNTable* table = nullptr);
    const char* storedClassName() const override { return kStoredName; }

    void save(ko::TStream& stream) override;
    void load(ko::TStream& stream) override;
    bool append(ko::TBase* other) override;

    TNTable nTable;
};

// Adds the GPS log.
class TVerdimetRecord13 : public TVerdimetRecord12 {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord13";

    TVerdimetRecord13() = default;
    explicit TVerdimetRecord13(std::vector<uint8_t> image) : TVerdimetRecord12(std::move(image)) {}
    const char* storedClassName() const override { return kStoredName; }

    void save(ko::TStream& stream) override;
    void load(ko::TStream& stream) override;
    bool append(ko::TBase* other) override;

    TGPSData gps;
};

// The current version: also keeps the ALAI reference readings, rebuilt from the image.
class TVerdimetRecord14 : public TVerdimetRecord13 {
  public:
    static constexpr const char* kStoredName = "TVerdimetRecord14";

    TVerdimetRecord14() = default;
    explicit TVerdimetRecord14(std::vector<uint8_t> image);
    const char* storedClassName() const override { return kStoredName; }

    void load(ko::TStream& stream) override;
    bool append(ko::TBase* other) override;

    const TRefList& references() const { return references_; }

  private:
    void rebuildReferences();

    TRefList references_;
    TPackedTime scratchTime_ = 0;
};

// An instrument's memory is a few megabytes: no memory image, downloaded or read from a file,
// is larger than this, and nothing larger is allocated for one.
inline constexpr int32_t kMaxMemoryBytes = 16 * 1024 * 1024;

// The memory-image formats that have a record class; an instrument of any other format has
// nothing to download.
inline constexpr int kOldestImageFormat = 10;
inline constexpr int kNewestImageFormat = 14;
inline constexpr bool hasRecordForFormat(int format) {
    return format >= kOldestImageFormat && format <= kNewestImageFormat;
}

// The number of measurements (time stamps) in an image. An image that cannot be walked to its
// end counts the measurements before the fault, so its record still holds everything.
int countMeasurements(TVmData& image);

// The class tags data files carry and the class each is read as: every record class's own,
// and the old names "TSolivet" (a sibling product's, read as TVerdimetRecord10) and
// "TVerdimetRecord10a" (read as TVerdimetRecord11).
struct TStoredRecordTag {
    const char* tag;
    ko::Creator create;
};
const std::vector<TStoredRecordTag>& storedRecordTags();
// Registers them with the class factory.
void registerRecordClasses();

// The record a download from an instrument of the image format gives, or null for a format
// that has none. The table goes into records that keep one.
ko::TRef<TVmData> createRecordForFormat(int format, std::vector<uint8_t> image,
                                        const TNTable* table);

}  // namespace verdimet
