// The instrument's memory image: a stream of tagged entries, and its parser.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/protocol.h"
#include "data/timestamp.h"
#include "foundation/log.h"
#include "foundation/storable.h"

namespace verdimet {

// The parser's sink: every callback is optional; an unbound one still has its entry skipped.
// Pointers handed to a callback are valid only while it runs.
class TVmDataEvent : public virtual ko::TBase {
  public:
    std::function<void()> onStart;
    std::function<void(const TPackedTime*)> onTime;
    std::function<void(int a, int b)> onFo;
    std::function<void(int a, int b)> onFt;
    std::function<void(int a, int b, int c, int d)> onQY;
    std::function<void(const TProtocol*)> onProtocol;
    std::function<void(uint8_t tag, const uint8_t* bytes, int count)> onData;
    std::function<void(int a, int b)> onPRI;
    std::function<void(int a, int b)> onNDVI;
    std::function<void(int a, int b, int c, int d)> onMURPI;
    std::function<void(uint8_t tag, int a, int b, int c)> onOD;
    std::function<void(uint8_t kind, float value)> onN;
    std::function<void(uint8_t tag, float value)> onFloat;
    std::function<void(int value)> onPAR;
    std::function<void(uint8_t tag, int value)> onALAI;
    std::function<void(uint8_t code, int a, int b, int c)> onBWI;
    std::function<void()> onEnd;
    // The entry being reported: where its tag byte lies in the image and where the entry ends.
    // The parser sets both before each callback of an entry.
    int entryStart = 0;
    int entryEnd = 0;
};

// Entry tags of the memory image.
enum VmTag : uint8_t {
    ID_TIME = 1,
    ID_QY = 2,
    ID_FO = 3,
    ID_FT = 4,
    ID_PROTOCOL = 7,
    ID_DATA = 8,
    ID_FO32 = 10,
    ID_FT32 = 11,
    ID_QY32 = 12,
    ID_DATA13 = 13,
    ID_PRI = 16,
    ID_NDVI = 17,
    ID_N = 18,
    ID_MURPI = 19,
    ID_FLOAT_INT = 20,
    ID_ALAI_21 = 21,
    ID_ALAI_22 = 22,
    ID_BWI = 23,
    ID_OD_32 = 32,
    ID_OD_33 = 33,
    ID_FLOAT_48 = 48,
    ID_FLOAT_49 = 49,
    ID_PAR = 64,
    ID_DATA_130 = 130,
    ID_DATA_132 = 132,
    ID_DATA_139 = 139,
    ID_DATA_140 = 140,
};

// An image that cannot be decoded: an invalid tag, or an entry that runs past the end. The
// parser keeps nothing itself; whoever opens the image as a document decides where its bytes go
// ("error-data.bin", TDocumentOpener).
class TImageError : public ko::Exception {
  public:
    TImageError(const std::string& message, int tag, int offset)
        : ko::Exception(message), tag(tag), offset(offset) {}
    int tag;     // the entry's tag byte
    int offset;  // where the entry starts in the image
};

class TVmData : public ko::TStorable {
  public:
    static constexpr const char* kStoredName = "TVmData";

    TVmData() = default;
    explicit TVmData(std::vector<uint8_t> image) : data_(std::move(image)) {}
    TVmData(const uint8_t* bytes, int length) : data_(bytes, bytes + (length > 0 ? length : 0)) {}

    const char* storedClassName() const override { return kStoredName; }
    // 32-bit little-endian length, then the image bytes.
    void save(ko::TStream& stream) override;
    // Raises when the stored length exceeds the bytes the stream holds.
    void load(ko::TStream& stream) override;
    // Appends another image behind this one; false (nothing changed) when other is no TVmData.
    virtual bool append(ko::TBase* other);
    // Walks the image from its first byte to its last and raises one event per entry. An
    // invalid tag or an entry running past the end raises TImageError (and logs it); errors of
    // the callbacks pass through unchanged.
    void parse(TVmDataEvent& sink);

    const uint8_t* data() const { return data_.data(); }
    int length() const { return int(data_.size()); }
    const std::vector<uint8_t>& bytes() const { return data_; }
    void setImage(std::vector<uint8_t> image) { data_ = std::move(image); }

    bool modified() const { return modified_; }
    void setModified(bool value) { modified_ = value; }

  private:
    std::vector<uint8_t> data_;
    bool modified_ = false;
};

// Size of an entry's payload after its tag byte, for fixed-size tags; 0 for the variable ones
// (7, 8, 13) and -1 for invalid tags.
int fixedPayloadSize(uint8_t tag);

// For an image cut off anywhere (a download that broke off): the length of its first part that
// holds only whole measurements, which is where the last measurement the entries reach begins
// (its time stamp): that one may lack entries that were still to come. The part parses to its
// end; 0 when no measurement came whole.
size_t wholeMeasurementsLength(const std::vector<uint8_t>& image);

}  // namespace verdimet
