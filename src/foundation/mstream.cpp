/*
 * Keeps the bytes in one malloc'd block whose capacity only grows, with size marking the bytes
 * written and position where the next read or write starts. Writes and seeks past the end call
 * grow, which zero-fills every new byte. The ownsBuffer flag decides whether the block is freed or
 * reallocated. A borrowed block is copied on its first growth and owned from then on, and clear
 * puts the flags back to their defaults.
 */
#include "foundation/mstream.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace ko {

TMStream::TMStream(int n) {
    if (n > 0) {
        buffer_ = static_cast<uint8_t*>(std::calloc(size_t(n), 1));
        if (!buffer_) throw std::bad_alloc();
        capacity_ = size_ = n;
    }
}

TMStream::TMStream(uint8_t* buffer, int n, int flags)
    : capacity_(n), size_(n), buffer_(buffer), flags_(flags) {}

TMStream::~TMStream() {
    clear();
}

void TMStream::clear() {
    if (flags_ & ownsBuffer) std::free(buffer_);
    buffer_ = nullptr;
    capacity_ = size_ = position_ = 0;
    flags_ = defaultFlags;
}

void TMStream::grow(int needed, int extra) {
    if (needed <= capacity_) return;
    // Example: at capacity 0, a write of 10 bytes makes wanted 0 + 10 + 65535 = 65545, so the
    // small writes after it need no new block.
    int64_t wanted = int64_t(capacity_) + extra + 65535;
    if (wanted > INT_MAX) raiseError("TMStream::write -> stream larger than %d bytes", INT_MAX);
    uint8_t* bigger;
    if (flags_ & ownsBuffer) {
        bigger = static_cast<uint8_t*>(std::realloc(buffer_, size_t(wanted)));
    } else {
        // A borrowed buffer is copied, never reallocated.
        bigger = static_cast<uint8_t*>(std::malloc(size_t(wanted)));
        if (bigger && capacity_ > 0) std::memcpy(bigger, buffer_, size_t(capacity_));
    }
    if (!bigger) throw std::bad_alloc();
    // Zeroing from the old capacity covers the uninitialised tail that both realloc and malloc
    // leave, so bytes that a seek skips over read as zero.
    std::memset(bigger + capacity_, 0, size_t(wanted - capacity_));
    buffer_ = bigger;
    capacity_ = int(wanted);
    flags_ |= ownsBuffer;  // a reallocated block is ours to free
}

int TMStream::write(const void* bytes, int count) {
    if (count <= 0) return 0;
    if (int64_t(position_) + count > INT_MAX)
        raiseError("TMStream::write -> stream larger than %d bytes", INT_MAX);
    grow(position_ + count, count);
    std::memcpy(buffer_ + position_, bytes, size_t(count));
    position_ += count;
    if (position_ > size_) size_ = position_;
    return count;
}

int TMStream::read(void* buffer, int count) {
    // After setSize has cut the size below the position, the count turns negative and read returns
    // 0.
    if (count > size_ - position_) count = size_ - position_;
    if (count <= 0) return 0;
    std::memcpy(buffer, buffer_ + position_, size_t(count));
    position_ += count;
    return count;
}

int TMStream::seek(int offset, int origin) {
    // fromEnd counts back from the end: size 100 with offset 10 gives 90, and a result below 0
    // stops at 0.
    int64_t target = origin == fromCurrent ? int64_t(position_) + offset
                     : origin == fromEnd   ? int64_t(size_) - offset
                                           : int64_t(offset);
    if (target < 0) target = 0;
    if (target > INT_MAX) raiseError("TMStream::seek -> position beyond %d bytes", INT_MAX);
    if (target > size_) {
        grow(int(target), int(target) - capacity_);
        size_ = int(target);
    }
    position_ = int(target);
    return position_;
}

void TMStream::setSize(int n) {
    if (n < capacity_ && n >= 0) size_ = n;
}

}  // namespace ko
