/*
 * Builds memory images for the simulated instrument: each measurement is a time entry followed by
 * one or more tagged readings, written with the image_writer helpers. The generator keeps a
 * simulated clock, a seeded random source that draws the readings, and the last reference reading
 * that later readings scale from. generate() goes once through every protocol and every single
 * kind before drawing kinds at random. Protocol runs go through runProtocol on a freshly drawn
 * leaf model. appendProtocolRun takes the caller's stamp and leaves the clock alone.
 */
#include "sim/image_generator.h"

#include <cmath>

#include "data/calendar.h"
#include "foundation/log.h"
#include "sim/leaf_model.h"
#include "sim/protocol_run.h"

namespace verdimet::sim {

namespace {

// Index 0 is chain. The random branch of generate() draws only from index 1 on, so chain comes up
// there only through its own 5% branch.
constexpr TMeasurementKind kSingleKinds[] = {
    TMeasurementKind::chain,
    TMeasurementKind::fo,
    TMeasurementKind::ft,
    TMeasurementKind::qy,
    TMeasurementKind::alaiReference,
    TMeasurementKind::alai,
    TMeasurementKind::bwi,
    TMeasurementKind::pri,
    TMeasurementKind::ndvi,
    TMeasurementKind::murpi,
    TMeasurementKind::nitrogen,
    TMeasurementKind::gfp,
    TMeasurementKind::od680,
    TMeasurementKind::od720,
    TMeasurementKind::temperature,
    TMeasurementKind::voltage,
    TMeasurementKind::par,
};

bool isFastRise(const TProtocol& protocol) {
    // rfind with position 0 can match only at the start, so this is a prefix test on the display
    // name.
    return protocol.displayName().rfind("OJIP", 0) == 0;
}

// Tag byte 1, then the packed stamp as two big-endian halves, low half first: 0x12345678 becomes
// 01 56 78 12 34.
void putTime(TBytes& image, TPackedTime stamp) {
    putByte(image, 1);
    putBE16(image, int(stamp & 0xFFFF));
    putBE16(image, int(stamp >> 16));
}

// A flash reading and its background, in 16 or 32 bits.
void putFlashPair(TBytes& image, uint8_t narrowTag, uint8_t wideTag, bool wide, int flash,
                  int background) {
    // The tag tells the reader the width. Both values then follow at that width, flash first.
    putByte(image, wide ? wideTag : narrowTag);
    for (int v : {flash, background})
        wide ? putBE32(image, v) : putBE16(image, v);
}

}  // namespace

// The clock starts at a fixed morning plus up to four hours drawn from the seed, so images from
// different seeds begin at different times.
TImageGenerator::TImageGenerator(std::vector<TProtocol> protocols, uint64_t seed)
    : protocols_(std::move(protocols)), random_(seed) {
    // A spring morning of 2024, a different hour for each seed.
    seconds_ =
        stampSeconds(packTime(TTimeFields{2024, 5, 14, 7, 0, 0})) + random_.between(0, 4 * 3600);
}

// Reads the clock without moving it. appendMeasurement takes this stamp first and only then calls
// advanceClock, so the first measurement carries the constructor's time.
TPackedTime TImageGenerator::nextStamp() const {
    TTimeFields fields = fieldsFromSeconds(seconds_);
    return packTime(fields);
}

void TImageGenerator::advanceClock() {
    // Subtracting seconds_ % 86400 and adding 86400 reaches the next whole day. With a remainder
    // of 30000 that adds 56400 seconds, then 7 hours and up to one more hour. Otherwise the step
    // is 1 to 12 minutes plus up to 59 seconds.
    if (random_.chance(0.04))  // the next field day, early in the morning
        seconds_ += 86400 - seconds_ % 86400 + 7 * 3600 + random_.between(0, 3600);
    else
        seconds_ += 60 * random_.between(1, 12) + random_.between(0, 59);
}

const TProtocol& TImageGenerator::randomProtocol() {
    // protocols_ must not be empty. appendMeasurement and generate check this before any path that
    // gets here.
    return protocols_[size_t(random_.between(0, int(protocols_.size()) - 1))];
}

// Tries up to 20 random draws for a protocol whose fast-rise test matches. It returns null when
// none matches, and callers then fall back to another protocol.
const TProtocol* TImageGenerator::chainPartner(bool fastRise) {
    for (int tries = 0; tries < 20; ++tries) {
        const TProtocol& p = randomProtocol();
        if (isFastRise(p) == fastRise) return &p;
    }
    return nullptr;
}

void TImageGenerator::appendRun(TBytes& image, const TProtocol& protocol, TLeafModel& leaf) {
    const auto readings = runProtocol(protocol, leaf, random_);
    // Half the runs use the twelve-bit layout, a quarter the 32-bit layout and a quarter the
    // shared twelve-bit layout.
    const double pick = random_.uniform();
    const TDataLayout layout = pick < 0.5    ? TDataLayout::twelveBit
                               : pick < 0.75 ? TDataLayout::thirtyTwoBit
                                             : TDataLayout::twelveBitShared;
    appendProtocolEntries(image, protocol, readings, layout);
}

void TImageGenerator::appendProtocolRun(TBytes& image, const TProtocol& protocol,
                                        TPackedTime stamp) {
    // Writes the given stamp without advancing this generator's clock, so instrument-driven runs
    // never shift the stamps of later generated measurements.
    putTime(image, stamp);
    TLeafModel leaf(TLeafTraits::random(random_), random_);
    appendRun(image, protocol, leaf);
}

void TImageGenerator::appendMeasurement(TBytes& image, TMeasurementKind kind,
                                        const TProtocol* protocol) {
    using K = TMeasurementKind;
    // Protocol and chain kinds need at least one protocol, so an empty list raises an error
    // instead of indexing an empty vector.
    if ((kind == K::protocol || kind == K::chain) && protocols_.empty())
        ko::raiseError("TImageGenerator -> no protocol programs to run");
    // An ALAI reading scales from the reference, so a missing reference is first written as its
    // own measurement with its own stamp.
    if (kind == K::alai && alaiReference_ == 0) appendMeasurement(image, K::alaiReference);

    putTime(image, nextStamp());
    advanceClock();
    TRandom& r = random_;
    // Drawn for every kind, although only fo, ft and qy use it. Moving this draw would change
    // every later value made from the same seed.
    const bool wide = r.chance(0.4);
    switch (kind) {
        case K::protocol:
        case K::chain: {
            TLeafModel leaf(TLeafTraits::random(r), r);
            // A chain runs a fast rise first, then quenching or a light curve on the same leaf.
            const TProtocol* first = protocol           ? protocol
                                     : kind == K::chain ? chainPartner(true)
                                                        : nullptr;
            // Covers the chain kind when no fast-rise protocol was found, and the protocol kind
            // when no protocol was given.
            if (!first) first = &randomProtocol();
            appendRun(image, *first, leaf);
            if (kind == K::chain) {
                const TProtocol* second = chainPartner(!isFastRise(*first));
                // Both runs share the same leaf object, so the second continues from the state the
                // first left. Without an opposite partner, the first protocol runs again.
                appendRun(image, second ? *second : *first, leaf);
            }
            if (r.chance(0.3)) {  // the light and leaf temperature at the measurement
                putByte(image, 64), putBE16(image, r.between(0, 1800));
                putByte(image, 48), putFloatLE(image, float(r.uniform(15, 34)));
            }
            break;
        }
        case K::fo:
        case K::ft: {
            const int background = r.between(20, 60);
            TLeafModel leaf(TLeafTraits::random(r), r);
            if (kind == K::ft) leaf.setLight(r.uniform(0.1, 0.5), 1), leaf.advanceTo(60000000);
            // The flash value written is this rounded noisy level plus the drawn background, and
            // the background follows it as its own value.
            const int level = int(std::lround(leaf.withNoise(leaf.steadyLevel())));
            putFlashPair(image, kind == K::fo ? 3 : 4, kind == K::fo ? 10 : 11, wide,
                         level + background, background);
            break;
        }
        case K::qy: {
            const TLeafTraits leaf = TLeafTraits::random(r);
            const int bg1 = r.between(20, 60), bg2 = r.between(20, 60);
            const int fo = int(std::lround(leaf.fo)), fm = int(std::lround(leaf.fm()));
            putByte(image, wide ? 12 : 2);
            // Order: fo with background, that background, fm with a second background, that
            // background.
            for (int v : {fo + bg1, bg1, fm + bg2, bg2})
                wide ? putBE32(image, v) : putBE16(image, v);
            break;
        }
        case K::pri: {
            const int a = r.between(1200, 2600);
            const double pri = r.uniform(-0.08, 0.06);
            putByte(image, 16), putBE16(image, a);
            // b = a(1 − pri)/(1 + pri) makes (a − b)/(a + b) equal pri. For a = 2000 and pri =
            // 0.05, b = 1809.5, which rounds to 1810, and the ratio is about 0.050.
            putBE16(image, int(std::lround(a * (1 - pri) / (1 + pri))));
            break;
        }
        case K::ndvi:
            putByte(image, 17), putBE16(image, r.between(250, 600));
            putBE16(image, r.between(1800, 3200));
            break;
        case K::murpi:
            putByte(image, 19);
            putBE16(image, r.between(800, 1500)), putBE16(image, r.between(250, 600));
            putBE16(image, r.between(300, 700)), putBE16(image, r.between(1800, 3200));
            break;
        case K::nitrogen:  // the kind is an N-table entry of the instrument (1 to 3)
            putByte(image, 18), putByte(image, r.between(1, 3));
            putFloatLE(image, float(r.uniform(0.3, 2.5)));
            break;
        case K::gfp:
            putByte(image, 20), putBE32(image, r.between(100, 5000));
            break;
        case K::alaiReference:
            // Kept for later ALAI readings, which are 5% to 80% of it. Its range starts at 1500,
            // so after the first reference it is never 0 again.
            alaiReference_ = r.between(1500, 2500);
            putByte(image, 22), putBE32(image, alaiReference_);
            break;
        case K::alai:
            putByte(image, 21), putBE32(image, int(alaiReference_ * r.uniform(0.05, 0.8)));
            break;
        case K::bwi: {
            const int fo = r.between(350, 600);
            const double yield = r.uniform(0.6, 0.85);
            // Code 3 for 5% of readings, otherwise 1 when the yield exceeds 0.74, else 2.
            const int code = r.chance(0.05) ? 3 : yield > 0.74 ? 1 : 2;
            putByte(image, 23), putByte(image, code);
            putBE32(image, int(std::lround((0.85 - yield) * 400)));
            // Writing fo/(1 − yield) as the third value makes (fm − fo)/fm equal the yield. For fo
            // = 500 and yield 0.8, fm = 2500, and the earlier value is (0.85 − 0.8)·400 = 20.
            putBE32(image, fo), putBE32(image, int(std::lround(fo / (1 - yield))));
            break;
        }
        case K::od680:
        case K::od720: {
            const int background = r.between(20, 60), level = r.between(800, 1200);
            putByte(image, kind == K::od680 ? 32 : 33);
            // The reading is the background plus 2% to 60% of the level, followed by the
            // background and the level themselves.
            putBE32(image, background + int(level * r.uniform(0.02, 0.6)));
            putBE32(image, background), putBE32(image, level);
            break;
        }
        case K::temperature:
            putByte(image, 48), putFloatLE(image, float(r.uniform(15, 34)));
            break;
        case K::voltage:
            putByte(image, 49), putFloatLE(image, float(r.uniform(3.5, 4.2)));
            break;
        case K::par:
            putByte(image, 64), putBE16(image, r.between(0, 2000));
            break;
    }
}

TBytes TImageGenerator::generate(int count) {
    TBytes image;
    int made = 0;
    for (const auto& protocol : protocols_)
        if (made < count) appendMeasurement(image, TMeasurementKind::protocol, &protocol), ++made;
    for (TMeasurementKind kind : kSingleKinds)
        if (made < count && !(kind == TMeasurementKind::chain && protocols_.empty()))
            appendMeasurement(image, kind), ++made;
    for (; made < count; ++made) {
        const int pick = random_.between(0, 99);
        // Picks 0–39 give a protocol run and 40–44 a chain. The rest, and every pick when there
        // are no protocols, give a single kind.
        if (pick < 40 && !protocols_.empty())
            appendMeasurement(image, TMeasurementKind::protocol);
        else if (pick < 45 && !protocols_.empty())
            appendMeasurement(image, TMeasurementKind::chain);
        else
            appendMeasurement(image, kSingleKinds[1 + random_.between(0, 15)]);
    }
    return image;
}

TBytes generateImage(const std::vector<TProtocol>& protocols, int count, uint64_t seed) {
    // A fresh generator each call, so the clock and the reference reading start anew from the
    // seed.
    return TImageGenerator(protocols, seed).generate(count);
}

}  // namespace verdimet::sim
