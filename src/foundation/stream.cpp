/*
 * Builds TStream's fixed encoding on its abstract read, write, size and position: integers are
 * written least significant byte first, floats and doubles as their raw bits through those
 * integers, and strings up to a zero byte. The plain readers give zeros or cut text at the end of
 * the stream. readLength and readStoredString instead raise a logged TStoredDataError, so stored
 * data that is short or damaged is reported rather than read as zeros.
 */
#include "foundation/stream.h"

#include <cstdarg>
#include <cstring>

#include "foundation/stored_data_error.h"

namespace ko {

int TStream::remaining() {
    int left = size() - position();
    // A position past the size gives 0, not a negative count.
    return left > 0 ? left : 0;
}

void TStream::writeUInt(uint32_t value) {
    // 0x01020304 is written as the bytes 04 03 02 01.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                        uint8_t(value >> 24)};
    write(bytes, 4);
}

void TStream::writeFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    writeUInt(bits);
}

void TStream::writeDouble(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // The low word goes first, so all 8 bytes come out little-endian.
    writeUInt(uint32_t(bits));
    writeUInt(uint32_t(bits >> 32));
}

void TStream::writeString(const std::string& value) {
    // Strings end at their first zero byte: what follows one could not be read back.
    write(value.c_str(), int(std::strlen(value.c_str())) + 1);
}

void TStream::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first call only measures the text. It uses a copy because a va_list cannot be read
    // twice. An empty result or a format error writes nothing.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::string text(n, '\0');
        // n + 1 leaves room for the terminator, which fits in the std::string's own buffer but is
        // not written.
        std::vsnprintf(text.data(), n + 1, format, args);
        write(text.data(), n);
    }
    va_end(args);
}

char TStream::readChar() {
    char value = 0;
    read(&value, 1);
    return value;
}

uint8_t TStream::readByte() {
    uint8_t value = 0;
    read(&value, 1);
    return value;
}

uint32_t TStream::readUInt() {
    uint8_t bytes[4] = {0, 0, 0, 0};
    read(bytes, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

float TStream::readFloat() {
    uint32_t bits = readUInt();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

double TStream::readDouble() {
    uint64_t low = readUInt();
    uint64_t high = readUInt();
    uint64_t bits = low | high << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

std::string TStream::readString() {
    std::string value;
    char c;
    while (read(&c, 1) == 1 && c != '\0')
        value.push_back(c);
    return value;
}

bool TStream::readString(std::string& text, size_t maxLength) {
    text.clear();
    char c;
    while (text.size() < maxLength) {
        if (read(&c, 1) != 1) return true;  // the end of the stream ends the string
        if (c == '\0') return true;
        text.push_back(c);
    }
    // The stream has then moved maxLength bytes past where it started.
    return false;
}

std::string TStream::readStoredString(const char* who) {
    std::string value;
    char c;
    for (;;) {
        if (read(&c, 1) != 1)
            raiseStoredDataError({formatText("%s -> stored text ends without its zero byte", who),
                                  TStoredFault::endsEarly, who});
        if (c == '\0') return value;
        value.push_back(c);
    }
}

int32_t TStream::readLength(const char* who, int itemSize) {
    if (remaining() < 4)
        raiseStoredDataError(
            {formatText("%s -> stored length missing", who), TStoredFault::lengthMissing, who});
    int32_t length = readInt();
    int left = remaining();
    // The product is taken in 64 bits: 1e9 items of 8 bytes would overflow int. An itemSize of 0
    // or less checks only the sign.
    if (length < 0 || (itemSize > 0 && int64_t(length) * itemSize > left)) {
        TStoredDataError error(
            formatText("%s -> stored length %d exceeds the %d bytes left", who, length, left),
            TStoredFault::lengthBeyondEnd, who);
        error.stored = length;
        error.left = left;
        raiseStoredDataError(error);
    }
    return length;
}

}  // namespace ko
