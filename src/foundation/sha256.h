// SHA-256 (FIPS 180-4) of bytes and of files: the fingerprints the logbook keeps of the files
// it was given and of the measurements in them.
//
//     ko::TSha256 hash;
//     hash.update(bytes.data(), bytes.size());
//     const std::string hex = ko::hexText(hash.finish());  // 64 lower-case hex digits
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ko {

using TSha256Digest = std::array<uint8_t, 32>;

class TSha256 {
  public:
    TSha256();
    void update(const void* bytes, size_t length);
    // The digest of everything given; the object starts afresh afterwards.
    TSha256Digest finish();

  private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_;
    size_t pendingLength_ = 0;
    uint64_t totalLength_ = 0;
};

TSha256Digest sha256(const void* bytes, size_t length);
// Whether the processor's SHA extensions compute the rounds (they do where there are some); the
// plain rounds when use is false. Returns whether they are used now. For tests of both ways.
bool useSha256Extensions(bool use);
// The digest of a file's bytes, read in pieces. Raises when the file cannot be read.
TSha256Digest sha256File(const std::string& path);
// Lower-case hexadecimal, two digits a byte.
std::string hexText(const TSha256Digest& digest);

}  // namespace ko
