/*
 * Runs a protocol program on a TLeafModel and stores the result as image entries. walkProgram
 * steps through the parsed commands with a microsecond clock, and runProtocol and protocolDuration
 * share it so both count time the same way. Light commands update the red and blue levels held by
 * the leaf; measuring commands yield TCommandReadings. appendProtocolEntries then writes the
 * program as a tag-7 entry, followed by the readings in the chosen TDataLayout.
 */
#include "sim/protocol_run.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "data/protocol_timing.h"
#include "foundation/log.h"

namespace verdimet::sim {

namespace {

// The largest payload a two-byte big-endian length can describe.
constexpr int kMaxEntryLength = 65535;

// Walks the program with the instrument's clock; the visitor sees each command with the time
// at which it starts. Returns the time after the last command.
int64_t walkProgram(
    const TProtocol& protocol,
    const std::function<void(const TProtocolParser&, int code, int64_t time)>& visit) {
    TProtocolParser parser(&protocol);
    // The visitor is called before time advances, so it sees each command's start time. Only codes
    // 12, 9, 17, 10, 18, 13 and 16 take time. For example, a series with p3 = 1000 and p4 = 99
    // adds 100000 plus kAfterSeriesUs.
    int64_t time = 1;
    // The loop ends when next returns a negative code.
    for (int code = parser.next(); code >= 0; code = parser.next()) {
        if (visit) visit(parser, code, time);
        switch (code) {
            case 12:
                time += parser.p1;
                break;
            case 9:
            case 17:
                time += kFtStepUs;
                break;
            case 10:
            case 18:
                time += kQyStepUs;
                break;
            case 13:
            case 16:
                time += int64_t(parser.p3) * (parser.p4 + 1) + kAfterSeriesUs;
                break;
            default:
                break;
        }
    }
    return time;
}

// Rounds, then clamps to 0 through limit. With limit 4095, -3.2 gives 0 and 5000.6 gives 4095.
int detectorCount(double value, int limit) {
    return int(std::clamp(std::lround(value), 0l, long(limit)));
}

}  // namespace

std::vector<TCommandReadings> runProtocol(const TProtocol& protocol, TLeafModel& leaf,
                                          TRandom& random) {
    std::vector<TCommandReadings> readings;
    // red and blue persist across commands, so a command that sets only one colour keeps the
    // other's last value.
    int red = 0, blue = 0;
    auto setLight = [&](int64_t time) { leaf.setLight(TLeafModel::lightOf(red, blue), time); };
    walkProgram(protocol, [&](const TProtocolParser& p, int code, int64_t time) {
        TCommandReadings r;
        r.code = code;
        // The background is drawn for every command, light commands included, so each command
        // advances the random sequence.
        const int background = random.between(20, 60);
        switch (code) {
            case 3:
                // Light commands change the leaf's light at their start time and return without
                // adding a reading.
                red = p.p1, setLight(time);
                return;
            case 4:
                blue = p.p2, setLight(time);
                return;
            case 5:
            case 19:
                red = p.p1, blue = p.p2, setLight(time);
                return;
            case 6:
                red = blue = 0, setLight(time);
                return;
            case 9:
            case 17:
                leaf.advanceTo(time);
                // FT readings hold two values: the flash level with the background added, and the
                // background alone.
                r.values = {detectorCount(leaf.withNoise(leaf.steadyLevel()) + background, 4095),
                            background};
                break;
            case 10:
            case 18: {
                leaf.advanceTo(time);
                // The level is read before the pulse, then again after kQyPulseUs. Both are
                // clamped to 4000 before the background of 20 to 60 is added, so stored values can
                // exceed 4000.
                const int before = detectorCount(leaf.withNoise(leaf.steadyLevel()), 4000);
                leaf.advanceTo(time + kQyPulseUs);
                const int peak = detectorCount(leaf.withNoise(leaf.pulseMaximum()), 4000);
                r.values = {before + background, background, peak + background, background};
                break;
            }
            case 13:
            case 16: {
                r.series = true;
                // The low four bits of p2 become the gain that putReadings places in each sample's
                // top four bits.
                r.gain = p.p2 & 0x0F;
                r.background = background;
                r.light = std::max(red, blue);
                const int64_t period = p.p3;
                r.values.reserve(size_t(p.p4));
                // Samples fall at time + p3·i for i = 1 to p4, so the first comes one period after
                // the command starts. A p4 of 0 or less gives an empty series.
                for (int i = 1; i <= p.p4; ++i)
                    r.values.push_back(detectorCount(leaf.fluorescence(time + period * i), 4095));
                break;
            }
            default:
                return;
        }
        readings.push_back(std::move(r));
    });
    return readings;
}

int64_t protocolDuration(const TProtocol& protocol) {
    return walkProgram(protocol, nullptr);
}

namespace {

int valueSize(TDataLayout layout) {
    return layout == TDataLayout::thirtyTwoBit ? 4 : 2;
}

// Bytes a command's readings take in a tag-8 or tag-13 entry.
int readingsSize(const TCommandReadings& r, TDataLayout layout) {
    int size = int(r.values.size()) * valueSize(layout);
    if (r.series && layout != TDataLayout::thirtyTwoBit) size += kSeriesTrailerBytes;
    return size;
}

void putReadings(TBytes& out, const TCommandReadings& r, TDataLayout layout) {
    for (int32_t v : r.values) {
        if (layout == TDataLayout::thirtyTwoBit)
            putBE32(out, v);
        else  // 12-bit readings; series samples carry the gain in the top four bits
            putBE16(out, (v & 0x0FFF) | (r.series ? r.gain << 12 : 0));
    }
    if (r.series && layout != TDataLayout::thirtyTwoBit) {
        putBE16(out, r.background);
        putBE16(out, r.light);
    }
}

// Writes the tag byte, a two-byte big-endian length and the payload. The caller keeps the payload
// within kMaxEntryLength.
void putDataEntry(TBytes& image, uint8_t tag, const TBytes& payload) {
    putByte(image, tag);
    putBE16(image, int(payload.size()));
    image.insert(image.end(), payload.begin(), payload.end());
}

}  // namespace

void appendProtocolEntries(TBytes& image, const TProtocol& protocol,
                           const std::vector<TCommandReadings>& readings, TDataLayout layout) {
    // Every command is checked before anything is appended, so a raised error leaves the image
    // unchanged.
    for (const auto& r : readings)
        if (readingsSize(r, layout) > kMaxEntryLength)
            ko::raiseError(
                "appendProtocolEntries -> a series of %d samples does not fit one data "
                "entry; shorten the series of protocol %s",
                int(r.values.size()), protocol.displayName().c_str());

    // The protocol entry holds tag 7, the name cut or zero-padded to exactly 10 bytes, the program
    // length and the program bytes.
    putByte(image, 7);
    std::string name = protocol.name();
    name.resize(10, '\0');
    image.insert(image.end(), name.begin(), name.end());
    putBE16(image, protocol.length());
    image.insert(image.end(), protocol.program(), protocol.program() + protocol.length());

    const uint8_t seriesTag = layout == TDataLayout::thirtyTwoBit ? 13 : 8;
    TBytes shared;
    for (const auto& r : readings) {
        TBytes payload;
        putReadings(payload, r, layout);
        // In the shared layout, FT and QY readings also go into tag-8 entries. When a command's
        // payload would push the pending entry past the limit, the entry is written first and a
        // new one is started. A single payload always fits, since each was checked above.
        if (layout == TDataLayout::twelveBitShared) {
            // An entry may end only where a command's readings end.
            if (shared.size() + payload.size() > size_t(kMaxEntryLength)) {
                putDataEntry(image, 8, shared);
                shared.clear();
            }
            shared.insert(shared.end(), payload.begin(), payload.end());
        } else if (r.series) {
            putDataEntry(image, seriesTag, payload);
        } else {
            // FT and QY readings get a tag byte with no length field. Two values mean an FT
            // reading; any other count is written as QY.
            const bool wide = layout == TDataLayout::thirtyTwoBit;
            const bool ft = r.values.size() == 2;
            putByte(image, ft ? (wide ? 139 : 132) : (wide ? 140 : 130));
            image.insert(image.end(), payload.begin(), payload.end());
        }
    }
    // Writes the last, partly filled shared entry. Nothing is written when there were no readings.
    if (!shared.empty()) putDataEntry(image, 8, shared);
}

}  // namespace verdimet::sim
