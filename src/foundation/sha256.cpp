/*
 * Computes SHA-256 digests incrementally: update gathers bytes into 64-byte blocks for compress,
 * and finish pads the message, appends its bit length and reads out the eight state words.
 * compress goes through one shared function pointer. That pointer picks the SHA-extension rounds
 * on x86-64 processors that have them and the portable rounds otherwise, and useSha256Extensions
 * can switch it. sha256 and sha256File hash a buffer or a file in one call, and hexText spells a
 * digest in lowercase hex.
 */
#include "foundation/sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "foundation/log.h"

namespace ko {

namespace {

constexpr std::array<uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<uint32_t, 8> kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31, because a shift by 32 is undefined in C++. Every call here passes
// such a value.
inline uint32_t rotr(uint32_t x, int n) {
    return x >> n | x << (32 - n);
}

}  // namespace

TSha256::TSha256() : state_(kInitial) {}

namespace {

inline uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One round, written for the eight working variables in their places of the round: the next
// round takes them shifted by one, so that none is moved.
inline void round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f,
                  uint32_t g, uint32_t& h, uint32_t constantPlusWord) {
    // t1 adds h, the rotated terms of e, e's choice between f and g, and the round constant plus
    // schedule word. d += t1 becomes the next e, and h becomes the next a.
    const uint32_t t1 =
        h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + constantPlusWord;
    d += t1;
    h = t1 + (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
}

// The rounds in plain C++.
void compressPortable(std::array<uint32_t, 8>& state, const uint8_t* block) {
    // The message schedule in 16 words, each replaced by the one 16 rounds on.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = bigEndian32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Each pass does eight rounds, rotating the names by one place per round, so after eight calls
    // every variable is back in its own place.
    for (int i = 0; i < 64; i += 8) {
        if (i >= 16)
            for (int j = i; j < i + 8; ++j) {
                // w[j & 15] still holds the word from 16 rounds back, so adding the other three
                // terms turns it into word j.
                const uint32_t x = w[(j - 15) & 15], y = w[(j - 2) & 15];
                w[j & 15] += (rotr(x, 7) ^ rotr(x, 18) ^ x >> 3) + w[(j - 7) & 15] +
                             (rotr(y, 17) ^ rotr(y, 19) ^ y >> 10);
            }
        round(a, b, c, d, e, f, g, h, kRound[size_t(i)] + w[i & 15]);
        round(h, a, b, c, d, e, f, g, kRound[size_t(i + 1)] + w[(i + 1) & 15]);
        round(g, h, a, b, c, d, e, f, kRound[size_t(i + 2)] + w[(i + 2) & 15]);
        round(f, g, h, a, b, c, d, e, kRound[size_t(i + 3)] + w[(i + 3) & 15]);
        round(e, f, g, h, a, b, c, d, kRound[size_t(i + 4)] + w[(i + 4) & 15]);
        round(d, e, f, g, h, a, b, c, kRound[size_t(i + 5)] + w[(i + 5) & 15]);
        round(c, d, e, f, g, h, a, b, kRound[size_t(i + 6)] + w[(i + 6) & 15]);
        round(b, c, d, e, f, g, h, a, kRound[size_t(i + 7)] + w[(i + 7) & 15]);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#if defined(__x86_64__)
// The rounds with the processor's SHA extensions, four rounds an instruction pair: the way Intel
// describes them ("Intel SHA Extensions", 2013). The state is kept as ABEF and CDGH.
__attribute__((target("sha,sse4.1"))) void compressWithShaExtensions(std::array<uint32_t, 8>& state,
                                                                     const uint8_t* block) {
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    // The state is stored as a to h in order. These shuffles gather a, b, e, f into one register
    // and c, d, g, h into the other, in the lane order that sha256rnds2 takes.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    const __m128i abefBefore = abef, cdghBefore = cdgh;

    // w[i] holds schedule words 4i to 4i+3, so the array keeps all 64 words, unlike the ring of 16
    // in the portable rounds.
    __m128i w[16];  // the schedule, four words each
    for (int i = 0; i < 16; ++i) {
        if (i < 4) {
            w[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byteOrder);
        } else {
            // msg1 and msg2 compute the next four words. The alignr supplies the word seven back
            // for each of them: words 4i-7 to 4i-4.
            const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(w[i - 4], w[i - 3]),
                                              _mm_alignr_epi8(w[i - 1], w[i - 2], 4));
            w[i] = _mm_sha256msg2_epu32(sum, w[i - 1]);
        }
        __m128i words = _mm_add_epi32(
            w[i], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[size_t(4 * i)])));
        // Each sha256rnds2 does two rounds with the two low words. The shuffle moves the upper two
        // words down for the next pair, so one pass covers four rounds and the 16 passes cover all
        // 64.
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
        words = _mm_shuffle_epi32(words, 0x0E);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);

    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), hgfe);
}

bool hasShaExtensions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // _mm_shuffle_epi8 and _mm_alignr_epi8 need SSSE3 and _mm_blend_epi16 needs SSE4.1, so both
    // are checked besides SHA.
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const bool sha = (ebx >> 29 & 1) != 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const bool sse41 = (ecx >> 19 & 1) != 0, ssse3 = (ecx >> 9 & 1) != 0;
    return sha && sse41 && ssse3;
}
#endif

using TCompress = void (*)(std::array<uint32_t, 8>&, const uint8_t*);

TCompress& compressFunction() {
#if defined(__x86_64__)
    // Chosen once, on the first call. Every TSha256 object shares this pointer.
    static TCompress function = hasShaExtensions() ? compressWithShaExtensions : compressPortable;
#else
    static TCompress function = compressPortable;
#endif
    return function;
}

}  // namespace

bool useSha256Extensions(bool use) {
#if defined(__x86_64__)
    const bool available = hasShaExtensions();
#else
    const bool available = false;
#endif
    // Asking for the extensions on a processor without them selects the portable rounds. The
    // return value tells which rounds are now in use.
    compressFunction() = use && available ? compressWithShaExtensions : compressPortable;
    return use && available;
}

void TSha256::compress(const uint8_t* block) {
    compressFunction()(state_, block);
}

void TSha256::update(const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    totalLength_ += length;
    // A partial block left by an earlier call is topped up first. If the new bytes do not complete
    // it, they simply wait there.
    if (pendingLength_ > 0) {
        const size_t n = std::min(length, pending_.size() - pendingLength_);
        std::memcpy(pending_.data() + pendingLength_, p, n);
        pendingLength_ += n;
        p += n;
        length -= n;
        if (pendingLength_ < pending_.size()) return;
        compress(pending_.data());
        pendingLength_ = 0;
    }
    // Whole blocks are compressed straight from the caller's bytes without copying. Only the tail
    // under 64 bytes is kept.
    for (; length >= 64; p += 64, length -= 64)
        compress(p);
    if (length > 0) std::memcpy(pending_.data(), p, length);
    pendingLength_ = length;
}

TSha256Digest TSha256::finish() {
    // Taken before the padding, because the update calls below add to totalLength_.
    const uint64_t bits = totalLength_ * 8;
    // The padding: a one bit, zeros up to 8 bytes short of a block, the length in bits.
    static const uint8_t kPadding[64] = {0x80};
    // Example: after 3 bytes, 53 bytes of padding and the 8-byte length fill one block. After 60
    // bytes, 60 bytes of padding complete that block and reach byte 56 of the next.
    update(kPadding, (pendingLength_ < 56 ? 56 : 120) - pendingLength_);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (56 - 8 * i));
    update(length, 8);
    TSha256Digest digest;
    // Each state word goes out most significant byte first. The object is then reset to its
    // initial state, ready for a new message.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[size_t(4 * i + j)] = uint8_t(state_[size_t(i)] >> (24 - 8 * j));
    *this = TSha256();
    return digest;
}

TSha256Digest sha256(const void* bytes, size_t length) {
    TSha256 hash;
    hash.update(bytes, length);
    return hash.finish();
}

TSha256Digest sha256File(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) raiseError("Cannot read file '%s' (%s)", path.c_str(), std::strerror(errno));
    TSha256 hash;
    std::array<uint8_t, 64 * 1024> piece;
    size_t n;
    // fread returns 0 both at the end of the file and on an error; ferror below tells the two
    // apart.
    while ((n = std::fread(piece.data(), 1, piece.size(), file.get())) > 0)
        hash.update(piece.data(), n);
    if (std::ferror(file.get())) raiseError("Cannot read file '%s'", path.c_str());
    return hash.finish();
}

std::string hexText(const TSha256Digest& digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    // The high half of each byte comes first, so 32 bytes give 64 lowercase characters.
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace ko
