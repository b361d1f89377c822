/*
 * Decodes a measurement's raw data blocks into a time and sample transient by walking its
 * measuring protocol, computes formula results, and renders the value as a chart series or a grid
 * cell. A value may own a chain of previous values. parseData and compute both handle the previous
 * value before their own, so a chain is processed from its first protocol on. BlockReader steps
 * through the blocks by byte position, with a sample size fixed by each block's id. Result names
 * are interned process-wide, so equal names share one pointer.
 */
#include "data/measure_value.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "data/compiled_formulas.h"
#include "data/general_settings.h"
#include "data/protocol_timing.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace verdimet {

namespace {

// Every result name used in the process, never freed: a set's elements keep their places.
const std::string* internedName(const std::string& text) {
    static std::mutex lock;
    static std::unordered_set<std::string> names;
    // Names can be made from any thread. insert returns the existing element for a text already
    // present, so equal texts always give the same pointer, and operator== compares exactly that.
    std::lock_guard<std::mutex> guard(lock);
    return &*names.insert(text).first;
}

}  // namespace

TResultName::TResultName() {
    // Interned once, so every default-made name shares the empty text's pointer.
    static const std::string* const kNone = internedName("");
    text_ = kNone;
}

TResultName::TResultName(const std::string& text) : text_(internedName(text)) {}

TMeasureValue::TMeasureValue(TPackedTime time, const TProtocol& source) : TAnyValue(time) {
    protocol.assign(const_cast<TProtocol*>(&source));
}

TMeasureValue::TMeasureValue(const TProtocol& source, std::unique_ptr<TMeasureValue> before)
    : TAnyValue(before ? before->time : 0), previous(std::move(before)) {
    protocol.assign(const_cast<TProtocol*>(&source));
}

void TMeasureValue::addBlock(int id, const uint8_t* bytes, int length) {
    // A negative length gives an empty block.
    blocks.push_back({id, std::vector<uint8_t>(bytes, bytes + std::max(length, 0))});
}

namespace {

// Reads the samples of a value's data blocks in order, moving to the next block when asked.
class BlockReader {
  public:
    explicit BlockReader(const std::vector<TMeasureValue::TMData>& blocks) : blocks_(blocks) {}

    int currentId() const { return blocks_[current_].id; }

    // One value of the current block; a read past the block's end gives 0 and reads nothing.
    int32_t read() {
        const TMeasureValue::TMData& block = blocks_[current_];
        const int size = valueSize(block.id);
        const int at = position_;
        position_ += size;
        // The position advances even past the end, so later reads of the block also give 0 and
        // switchIfDone sees it as used up. An unknown id reads as size 0 and never advances.
        if (size == 0 || at + size > block.length()) return 0;
        const uint8_t* p = block.bytes.data() + at;
        // The top 4 bits are dropped: bytes 0xF1 0x23 give 0x123, that is 291.
        if (size == 2) return (p[0] << 8 | p[1]) & 0x0FFF;
        return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }

    void skip(int bytes) { position_ += bytes; }

    // Moves on when the current block is used up and another follows.
    void switchIfDone() {
        // The last block is never left, so reads past its end keep returning 0.
        if (position_ >= blocks_[current_].length() && current_ + 1 < blocks_.size()) {
            ++current_;
            position_ = 0;
        }
    }

  private:
    static int valueSize(int id) {
        switch (id) {
            case 8:
            case 130:
            case 132:
                return 2;  // 12-bit, big-endian
            case 13:
            case 139:
            case 140:
                return 4;  // 32-bit signed, big-endian
            default:
                return 0;
        }
    }

    const std::vector<TMeasureValue::TMData>& blocks_;
    size_t current_ = 0;
    int position_ = 0;
};

}  // namespace

// The transient's length is known from the program: the vectors take it at once, instead of
// growing to as much as twice of it.
void TMeasureValue::reserveSamples() {
    size_t count = 0;
    TProtocolParser parser(&protocol, true);  // a broken program raises in the decoding itself
    // A series adds its p4 samples, with a negative count taken as none.
    for (int code; (code = parser.next()) != -1 && count < kMaxSamples;) {
        const TCommandKind kind = commandKind(code);
        count += kind == TCommandKind::ft       ? 1
                 : kind == TCommandKind::qy     ? 2
                 : kind == TCommandKind::series ? size_t(std::max(parser.p4, 0))
                                                : 0;
    }
    count = std::min(count, kMaxSamples);
    // Added to the current sizes, because a value may already hold samples.
    times.reserve(times.size() + count);
    samples.reserve(samples.size() + count);
}

void TMeasureValue::releaseBlocks() {
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<TMData>().swap(blocks);
    if (previous) previous->releaseBlocks();
}

void TMeasureValue::parseData() {
    parseData(settingsInForce().isInverted());
}

void TMeasureValue::parseData(bool inverted) {
    // Runs before this value's early return, so a chain's earlier values are decoded even when
    // this one has no blocks.
    if (previous) previous->parseData(inverted);
    if (blocks.empty()) return;

    reserveSamples();
    int64_t t = 1;  // the clock starts at 1 us
    BlockReader reader(blocks);
    auto append = [&](int64_t time, int32_t value) {
        // The cap stops a corrupt image from growing the transient without bound.
        if (times.size() >= kMaxSamples)
            ko::raiseError("TMeasureValue::parseData() -> more than %d samples", int(kMaxSamples));
        times.push_back(int32_t(time));
        samples.push_back(value);
    };

    TProtocolParser parser(&protocol);
    for (int code; (code = parser.next()) != -1;) {
        const TCommandKind kind = commandKind(code);
        switch (kind) {
            case TCommandKind::other:
                break;
            case TCommandKind::delay:
                // Times are in microseconds, and a delay only moves the clock forward.
                t += parser.p1;
                break;
            case TCommandKind::ft: {
                const int32_t x = reader.read();
                const int32_t y = reader.read();
                append(t, readingDifference(x, y));
                t += kFtStepUs;
                break;
            }
            case TCommandKind::qy: {
                const int32_t a = reader.read(), b = reader.read();
                const int32_t c = reader.read(), d = reader.read();
                append(t, readingDifference(a, b));
                // The second difference of a QY pulse is stamped kQyPulseUs after the first.
                append(t + kQyPulseUs, readingDifference(c, d));
                t += kQyStepUs;
                break;
            }
            case TCommandKind::series: {
                const int64_t period = parser.p3;
                // The first sample comes one period after the series starts. With t = 100, p3 = 50
                // and p4 = 3, the samples fall at 150, 200 and 250, and t ends at 300 +
                // kAfterSeriesUs.
                t += period;
                for (int i = 0; i < parser.p4; ++i) {
                    const int64_t at = t;
                    t += period;
                    int32_t v = reader.read();
                    // Only series samples are inverted.
                    if (inverted) v = readingDifference(4095, v);
                    append(at, v);
                }
                t += kAfterSeriesUs;
                // Blocks of id 8 carry kSeriesTrailerBytes after each series, and those are passed
                // over.
                if (reader.currentId() == 8) reader.skip(kSeriesTrailerBytes);
                break;
            }
            default:
                ko::raiseError("TMeasureValue::parseData() -> unknown command %d", code);
        }
        // Only commands that read data move on to the next block.
        if (kind == TCommandKind::ft || kind == TCommandKind::qy || kind == TCommandKind::series)
            reader.switchIfDone();
    }
}

void TMeasureValue::compute(TFormulaQueue& queue) {
    TFormulaCache cache;
    compute(queue, cache);
}

void TMeasureValue::compute(TFormulaQueue& queue, TFormulaCache& cache) {
    const ko::TXmlNode* document = nullptr;
    if (!queue.empty()) {
        // This value's document is taken before the recursion, so the queue gives the first
        // document to the last value of the chain.
        document = queue.front();
        queue.pop_front();
    }
    std::vector<std::string> imported;
    if (previous) {
        previous->compute(queue, cache);
        for (const TNumInfo& result : previous->results)
            if (result.exported) imported.push_back(result.name);
    }
    // The results are cleared even when no document is left, leaving the value without results.
    results.clear();
    if (document) cache.get(*document, imported).compute(*this);
}

void TMeasureValue::fillSeries(TSeries& series, TColor color, std::string& unit) const {
    // Times are microseconds. With "NPQ" in the title they are shown in seconds, so 1500000
    // becomes 1.5; otherwise they are shown in milliseconds.
    const bool seconds = title().find("NPQ") != std::string::npos;
    const double divisor = seconds ? 1000000.0 : 1000.0;
    unit += seconds ? "[s]" : "[ms]";
    for (size_t i = 0; i < samples.size(); ++i)
        series.addPoint(times[i] / divisor, samples[i], "", color);
    // A flat curve gets one extra point, 1 lower at the last time, so the chart has a nonzero
    // value range.
    if (!samples.empty() && series.minY() == series.maxY())
        series.addPoint(times.back() / divisor, samples.back() - 1.0, "", color);
}

std::string TMeasureValue::TNumInfo::text() const {
    // The accuracy comes from a formula file: keep it a sane number of digits.
    return ko::fixedText(value, std::clamp(accuracy, 0, 15));
}

TCellContent TMeasureValue::cellContent() const {
    TCellContent cell;
    cell.addGap(10);
    for (const TNumInfo& r : results)
        if (r.visible) cell.addResult(r.name, r.text(), r.value);
    if (series) {
        cell.hasSwatch = true;
        cell.swatchColor = series->color();
    }
    return cell;
}

void TMeasureValue::paint(TCanvas& canvas, const ko::TRect& cell, int resultScroll) {
    constexpr int kStopAbove = 30;       // results stop this far above the bottom, clear of the bar
    constexpr int kPixelsPerResult = 8;  // of a drag over the cell
    TCellContent content = cellContent();
    // Each 8 pixels of scroll hide one result: a scroll of 20 drops 2, and a negative scroll drops
    // none.
    content.dropResults(size_t(std::max(resultScroll, 0) / kPixelsPerResult));
    paintCell(canvas, cell, content, kStopAbove);
}

}  // namespace verdimet
