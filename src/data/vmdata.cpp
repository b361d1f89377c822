/*
 * Decodes the instrument's memory image, a byte stream of entries that are each a tag byte and a
 * payload. A payload's size is fixed per tag, or, for tags 7, 8 and 13, read from a big-endian
 * 16-bit length after a header. A size table built at compile time drives payloadAt, which parse
 * and wholeMeasurementsLength share to step from entry to entry and to check each payload against
 * the image end before reading it. parse sets the entry's bounds on the TVmDataEvent, then calls
 * the callback its tag selects. save and load keep the image as a length followed by its bytes.
 */
#include "data/vmdata.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/log.h"
#include "foundation/stored_data_error.h"

namespace verdimet {

namespace {

// Big-endian and unsigned: bytes 0x01 0x02 give 258, so the result lies in 0..65535.
inline int be16(const uint8_t* p) {
    return p[0] << 8 | p[1];
}
// Assembled unsigned, then converted to int, so a first byte of 0x80 or more yields a negative
// value.
inline int be32(const uint8_t* p) {
    return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}
// The floats of tags 18, 48 and 49 are little-endian IEEE singles, unlike everything else.
inline float le32f(const uint8_t* p) {
    // The bits are assembled by shifts and copied with memcpy, so the result does not depend on
    // the host's byte order or on aliasing a float through an integer.
    uint32_t bits =
        uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Every tag starts at -1 (invalid). Each sum matches how parse reads the payload: tag 23 gets 13,
// one code byte plus three 32-bit ints at offsets 1, 5 and 9.
constexpr std::array<int8_t, 256> makePayloadSizes() {
    std::array<int8_t, 256> size{};
    for (auto& s : size)
        s = -1;
    constexpr int fixed[][2] = {{1, 4},   {2, 8},  {3, 4},   {4, 4},   {10, 8},  {11, 8},
                                {12, 16}, {16, 4}, {17, 4},  {18, 5},  {19, 8},  {20, 4},
                                {21, 4},  {22, 4}, {23, 13}, {32, 12}, {33, 12}, {48, 4},
                                {49, 4},  {64, 2}, {130, 8}, {132, 4}, {139, 8}, {140, 16}};
    for (const auto& entry : fixed)
        size[entry[0]] = int8_t(entry[1]);
    // Set after the table, so these three always read 0, the mark of a length-prefixed payload.
    size[ID_PROTOCOL] = size[ID_DATA] = size[ID_DATA13] = 0;
    return size;
}
constexpr std::array<int8_t, 256> kPayloadSize = makePayloadSizes();

constexpr int kProtocolNameLength = 10;

}  // namespace

// The tag is a uint8_t, so the index always falls within the 256 entries.
int fixedPayloadSize(uint8_t tag) {
    return kPayloadSize[tag];
}

void TVmData::save(ko::TStream& stream) {
    stream.writeInt(length());
    stream.write(data_.data(), length());
}

void TVmData::load(ko::TStream& stream) {
    int32_t length = stream.readLength("TVmData::load");
    // The image is read into a local buffer and moved in only once complete, so a short read
    // raises and leaves the previous image in place.
    std::vector<uint8_t> image(static_cast<size_t>(length));
    if (stream.read(image.data(), length) != length)
        ko::raiseStoredDataError(
            {ko::formatText("TVmData::load -> image of %d bytes ends early", length),
             ko::TStoredFault::endsEarly, "TVmData::load"});
    data_ = std::move(image);
}

bool TVmData::append(ko::TBase* other) {
    auto* image = dynamic_cast<TVmData*>(other);
    if (!image) return false;
    modified_ = true;
    // Inserting a vector's own range into itself is invalid when the insert reallocates, hence the
    // copy.
    const std::vector<uint8_t> added = image->data_;  // a copy: an image may append itself
    data_.insert(data_.end(), added.begin(), added.end());
    return true;
}

namespace {

// Both are negative, so callers can tell them from any payload size (0 or more) by testing size <
// 0.
constexpr int kUnknownTag = -1;
constexpr int kTruncated = -2;

// The size of the payload after the tag of the entry at `entry`, kUnknownTag, or kTruncated
// when it runs past `end`. Every payload is checked against the end before a byte of it is
// read.
int payloadAt(const uint8_t* image, int entry, int end) {
    // Precondition: entry < end. The returned size excludes the tag byte.
    const uint8_t tag = image[entry];
    const int fixed = kPayloadSize[tag];
    if (fixed < 0) return kUnknownTag;
    const int pos = entry + 1;
    int size = fixed;
    if (fixed == 0) {
        // Worked example: a protocol entry whose length field reads 20 has a 10-byte name, a
        // 2-byte length and 20 bytes of content, so its payload size is 12 + 20 = 32.
        const int header = tag == ID_PROTOCOL ? kProtocolNameLength + 2 : 2;
        // The header is checked before its length field is read.
        if (end - pos < header) return kTruncated;
        size = header + be16(image + pos + header - 2);
    }
    return end - pos < size ? kTruncated : size;
}

// Logged and thrown as raiseError does, as the error of an undecodable image.
[[noreturn]] void raiseImageError(const char* format, int tag, int offset) {
    // Both formats receive the tag and the offset, and the unknown-ID message shows only the tag.
    // The text is logged before it is thrown.
    const std::string text = ko::formatText(format, tag, offset);
    ko::logMessage("%s\n", text.c_str());
    throw TImageError(text, tag, offset);
}

}  // namespace

void TVmData::parse(TVmDataEvent& sink) {
    ko::logMessage("TVmData::parse()\n");
    if (sink.onStart) sink.onStart();

    const uint8_t* const image = data_.data();
    const int end = length();
    int pos = 0;
    while (pos < end) {
        const int entry = pos;
        // The tag is consumed here, so p below points at the payload.
        const uint8_t tag = image[pos++];
        const int size = payloadAt(image, entry, end);
        if (size == kUnknownTag)
            raiseImageError("TVmData::parseData() -> unknown ID %d", tag, entry);
        if (size == kTruncated)
            raiseImageError("TVmData::parseData() -> truncated ID %d at offset %d", tag, entry);
        const uint8_t* p = image + pos;
        pos += size;
        sink.entryStart = entry;
        // entryEnd is entry + 1 + size, the tag of the next entry.
        sink.entryEnd = pos;

        switch (tag) {
            case ID_TIME:
                if (sink.onTime) {
                    // The stamp is a local, which is why the pointer is only valid during the
                    // callback.
                    TPackedTime stamp = packTime(uint16_t(be16(p)), uint16_t(be16(p + 2)));
                    sink.onTime(&stamp);
                }
                break;
            case ID_QY:
                if (sink.onQY) sink.onQY(be16(p), be16(p + 2), be16(p + 4), be16(p + 6));
                break;
            case ID_FO:
                if (sink.onFo) sink.onFo(be16(p), be16(p + 2));
                break;
            case ID_FT:
                if (sink.onFt) sink.onFt(be16(p), be16(p + 2));
                break;
            case ID_PROTOCOL:
                if (sink.onProtocol) {
                    // The name is exactly 10 bytes, padding included. TProtocol receives only the
                    // content after the name and its 2-byte length.
                    std::string name(reinterpret_cast<const char*>(p), kProtocolNameLength);
                    TProtocol protocol(name, p + kProtocolNameLength + 2,
                                       size - kProtocolNameLength - 2);
                    sink.onProtocol(&protocol);
                }
                break;
            case ID_DATA:
            case ID_DATA13:
                // The 2-byte length prefix is skipped, so the callback sees only the content.
                if (sink.onData) sink.onData(tag, p + 2, size - 2);
                break;
            case ID_FO32:
                if (sink.onFo) sink.onFo(be32(p), be32(p + 4));
                break;
            case ID_FT32:
                if (sink.onFt) sink.onFt(be32(p), be32(p + 4));
                break;
            case ID_QY32:
                if (sink.onQY) sink.onQY(be32(p), be32(p + 4), be32(p + 8), be32(p + 12));
                break;
            case ID_PRI:
                if (sink.onPRI) sink.onPRI(be16(p), be16(p + 2));
                break;
            case ID_NDVI:
                if (sink.onNDVI) sink.onNDVI(be16(p), be16(p + 2));
                break;
            case ID_N:
                if (sink.onN) sink.onN(p[0], le32f(p + 1));
                break;
            case ID_MURPI:
                if (sink.onMURPI) sink.onMURPI(be16(p), be16(p + 2), be16(p + 4), be16(p + 6));
                break;
            case ID_FLOAT_INT:
                // The 32-bit integer payload is handed on converted to float.
                if (sink.onFloat) sink.onFloat(tag, float(be32(p)));
                break;
            case ID_ALAI_21:
            case ID_ALAI_22:
                if (sink.onALAI) sink.onALAI(tag, be32(p));
                break;
            case ID_BWI:
                if (sink.onBWI) sink.onBWI(p[0], be32(p + 1), be32(p + 5), be32(p + 9));
                break;
            case ID_OD_32:
            case ID_OD_33:
                if (sink.onOD) sink.onOD(tag, be32(p), be32(p + 4), be32(p + 8));
                break;
            case ID_FLOAT_48:
            case ID_FLOAT_49:
                if (sink.onFloat) sink.onFloat(tag, le32f(p));
                break;
            case ID_PAR:
                if (sink.onPAR) sink.onPAR(be16(p));
                break;
            default:  // 130, 132, 139, 140: fixed-size data entries
                if (sink.onData) sink.onData(tag, p, size);
                break;
        }
    }
    // Reached only when every entry decoded: a raised error skips onEnd.
    if (sink.onEnd) sink.onEnd();
}

// Worked example: time entries at 0 and 40 and an image cut at 55 give 40. Walking stops at the
// first unknown or truncated entry, and the result is the offset of the last time stamp met before
// it.
size_t wholeMeasurementsLength(const std::vector<uint8_t>& image) {
    // Clamped so that int offsets cannot overflow on an image larger than INT32_MAX.
    const int end = int(std::min<size_t>(image.size(), size_t(INT32_MAX)));
    int lastTime = 0;
    for (int pos = 0; pos < end;) {
        const int size = payloadAt(image.data(), pos, end);
        if (size < 0) break;
        if (image[size_t(pos)] == ID_TIME) lastTime = pos;
        pos += 1 + size;
    }
    return size_t(lastTime);
}

}  // namespace verdimet
