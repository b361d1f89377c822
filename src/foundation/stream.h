// Byte streams with one fixed encoding for everything the program stores itself: integers and
// floats little-endian, strings ended by one zero byte.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/base.h"
#include "foundation/log.h"

namespace ko {

class TStream : public virtual TBase {
  public:
    enum Origin { fromStart = 0, fromCurrent = 1, fromEnd = 2 };

    virtual int write(const void* bytes, int count) = 0;
    // Reads up to count bytes; fewer at the end of the stream.
    virtual int read(void* buffer, int count) = 0;
    virtual int seek(int offset, int origin) = 0;
    virtual int size() = 0;
    virtual int position() = 0;
    virtual bool eof() = 0;

    // Bytes between the position and the end.
    int remaining();

    void writeChar(char value) { write(&value, 1); }
    void writeByte(uint8_t value) { write(&value, 1); }
    void writeInt(int32_t value) { writeUInt(static_cast<uint32_t>(value)); }
    void writeUInt(uint32_t value);
    void writeFloat(float value);
    void writeDouble(double value);
    void writeString(const std::string& value);
    void print(const char* format, ...) KO_PRINTF(2, 3);

    // Typed reads do not check what the stream gave: past the end the missing bytes read as 0.
    char readChar();
    uint8_t readByte();
    int32_t readInt() { return static_cast<int32_t>(readUInt()); }
    uint32_t readUInt();
    float readFloat();
    double readDouble();
    // Bytes up to the next zero byte (not included), or to the end of the stream.
    std::string readString();
    // The same, but false when no zero byte comes within maxLength bytes (text then holds
    // what was read).
    bool readString(std::string& text, size_t maxLength);

    // A stored count or length, checked against the bytes left before anyone allocates for
    // it: a corrupted file must not make the program allocate what it does not hold. Raises
    // "<who> -> stored length %d exceeds the %d bytes left" (each item taking itemSize bytes),
    // and "<who> -> stored length missing" when fewer than its own 4 bytes are left: a file cut
    // just before a count would otherwise read as one holding none.
    int32_t readLength(const char* who, int itemSize = 1);
    // A stored string that must be whole: raises "<who> -> stored text ends without its zero
    // byte" when the stream ends first, where readString would give the cut text.
    std::string readStoredString(const char* who);
};

}  // namespace ko
