// A byte stream on a growable memory buffer.
#pragma once

#include <cstdint>

#include "foundation/stream.h"

namespace ko {

class TMStream : public TStream {
  public:
    enum { ownsBuffer = 2, defaultFlags = 3 };

    // n zero bytes; size and capacity n.
    explicit TMStream(int n = 0);
    // Adopts a buffer from malloc of n bytes; with the ownsBuffer flag the stream frees it.
    TMStream(uint8_t* buffer, int n, int flags);
    TMStream(const TMStream&) = delete;
    TMStream& operator=(const TMStream&) = delete;
    ~TMStream() override;

    int write(const void* bytes, int count) override;
    int read(void* buffer, int count) override;
    int seek(int offset, int origin) override;
    int size() override { return size_; }
    int position() override { return position_; }
    bool eof() override { return position_ == size_; }

    uint8_t* data() { return buffer_; }
    const uint8_t* data() const { return buffer_; }
    int capacity() const { return capacity_; }
    // Sets the size when n is below the capacity.
    void setSize(int n);
    void clear();

  private:
    // Makes room for `needed` bytes, growing by the extra amount plus 64 KiB; new bytes are 0.
    void grow(int needed, int extra);

    int capacity_ = 0;
    int size_ = 0;
    int position_ = 0;
    uint8_t* buffer_ = nullptr;
    int flags_ = defaultFlags;
};

}  // namespace ko
