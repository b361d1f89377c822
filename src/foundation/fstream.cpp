/*
 * Implements TStream on a C stdio file. open closes any earlier file and forces binary mode. The
 * byte operations return 0 when no file is open, and close reports whether a stream error occurred
 * or fclose failed.
 */
#include "foundation/fstream.h"

#include <string>

namespace ko {

TFStream::~TFStream() {
    close();
}

void TFStream::open(const char* path, const char* mode) {
    close();
    std::string binaryMode = mode;
    // Adding 'b' keeps a mode such as "w" from opening in text mode, while a mode already holding
    // 'b' stays as given.
    if (binaryMode.find('b') == std::string::npos) binaryMode += 'b';
    file_ = std::fopen(path, binaryMode.c_str());
    if (!file_) raiseError("TFStream::open -> Cannot open file '%s'", path);
}

bool TFStream::close() {
    if (!file_) return true;
    bool ok = !std::ferror(file_);
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    return ok;
}

bool TFStream::failed() const {
    return file_ && std::ferror(file_);
}

int TFStream::write(const void* bytes, int count) {
    if (!file_ || count <= 0) return 0;
    return int(std::fwrite(bytes, 1, size_t(count), file_));
}

int TFStream::read(void* buffer, int count) {
    if (!file_ || count <= 0) return 0;
    return int(std::fread(buffer, 1, size_t(count), file_));
}

int TFStream::seek(int offset, int origin) {
    if (!file_) return 0;
    int whence = origin == fromCurrent ? SEEK_CUR : origin == fromEnd ? SEEK_END : SEEK_SET;
    std::fseek(file_, offset, whence);
    return position();
}

int TFStream::size() {
    if (!file_) return 0;
    // The current position is saved and restored after finding the end, so size leaves the stream
    // where it was.
    long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long end = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return int(end);
}

int TFStream::position() {
    return file_ ? int(std::ftell(file_)) : 0;
}

bool TFStream::eof() {
    if (!file_) return true;
    // Peeks one byte: at the end fgetc sets the end flag, and otherwise the stream steps back so
    // the position is unchanged.
    if (std::fgetc(file_) != EOF) std::fseek(file_, -1, SEEK_CUR);
    return std::feof(file_) != 0;
}

}  // namespace ko
