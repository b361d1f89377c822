/*
 * Drives a record's image parser with a handler for each entry kind and turns the entries into
 * values, kept in order in values_. A time stamp sets the time that later values take. A protocol
 * entry opens a pending measurement, which collects the data blocks that follow until the next
 * time stamp, value or end of walk flushes it into the list. An added measurement is decoded,
 * computed and placed on a graph page, and it is dropped if any of those steps raises.
 */
#include "data/record_walk.h"

#include <array>

#include "data/formula_list.h"
#include "foundation/log.h"

namespace verdimet {

namespace {

constexpr std::array<TColor, 21> kPalette = {
    0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x0080FF,
    0x8000FF, 0x00FF80, 0x80FF00, 0xFF0080, 0xFF8000, 0x8080FF, 0x80FF80,
    0xFF8080, 0x000080, 0x008000, 0x800000, 0x808000, 0x800080, 0x008080,
};

// The list readings of tag 21 interpolate in when the record keeps none.
const TRefList kNoReferences;

}  // namespace

TColor seriesColor(int n) {
    // The index wraps around the 21 entries: series 23 gets kPalette[2].
    return kPalette[size_t(n) % kPalette.size()];
}

TRecordWalk::TRecordWalk(TVerdimetRecord10a* record, const TGeneralSettings& settings)
    : formulas(libraryFormulas),
      record_(ko::TRef<TVerdimetRecord10a>::retain(record)),
      settings_(settings),
      gpsVisible_(settings.isGpsVisible()) {}

// Values go first, in list order, then the record they point into.
TRecordWalk::~TRecordWalk() {
    pending_.reset();
    for (auto& value : values_)
        value.reset();
}

void TRecordWalk::walkRecord() {
    walk(*record_, 0);
}

TRecordWalk::TAddResult TRecordWalk::addData(ko::TBase* other) {
    // The length before appending is where the appended bytes start, so the new values' spans are
    // offsets in the combined image.
    const int base = record_->length();  // the appended image follows the record's own
    if (!record_->append(other)) return TAddResult::declined;
    try {
        // Only the appended image is walked; the values already listed stay, and the new ones
        // follow them.
        walk(*other->as<TVmData>(), base);
    } catch (const std::exception& e) {
        ko::logMessage("Error -> TVerdimetForm10a::addData parseData\n");
        ko::logMessage("TRecordWalk::addData -> %s\n", e.what());
        // The view stays open with the values taken so far: its grid must lose the width it
        // was given for the walk.
        if (onWalkEnd) onWalkEnd();
        return TAddResult::takenWithError;
    }
    return TAddResult::taken;
}

void TRecordWalk::walk(TVmData& image, int base) {
    TVmDataEvent sink;
    // parsing_ points at a sink on this frame's stack and means something only while parse runs;
    // entrySpan reads the current entry's bounds through it.
    parsing_ = &sink;
    imageBase_ = base;
    sink.onStart = [this] {
        pending_.reset();
        if (onWalkStart) onWalkStart();
    };
    sink.onTime = [this](const TPackedTime* time) {
        // A time stamp ends the measurement that is collecting data, and that measurement keeps
        // the time it began with.
        flush();
        currentTime_ = *time;
    };
    sink.onFo = valueMaker<TFoValue>();
    sink.onFt = valueMaker<TFtValue>();
    sink.onQY = valueMaker<TQYValue>();
    sink.onProtocol = [this](const TProtocol* protocol) { handleProtocol(protocol); };
    sink.onData = [this](uint8_t tag, const uint8_t* bytes, int length) {
        handleData(tag, bytes, length);
    };
    sink.onPRI = valueMaker<TPRIValue>();
    sink.onNDVI = valueMaker<TNDVIValue>();
    sink.onMURPI = valueMaker<T4LEDValue>();
    sink.onOD = valueMaker<TODValue>();
    sink.onN = [this](uint8_t kind, float value) {
        // Nitrogen values get the record's N-table only when the record is a TVerdimetRecord12 or
        // derived from it; otherwise they get null.
        auto* withTable = dynamic_cast<TVerdimetRecord12*>(record_.get());
        valueMaker<TNValue>()(kind, value, withTable ? &withTable->nTable : nullptr);
    };
    sink.onFloat = [this](uint8_t tag, float value) { handleFloat(tag, value); };
    sink.onPAR = valueMaker<TPARValue>();
    sink.onALAI = [this](uint8_t tag, int value) { handleALAI(tag, value); };
    sink.onBWI = valueMaker<TBWIValue>();
    sink.onEnd = [this] {
        flush();
        ko::logMessage("Count:%d\n", int(values_.size()));
        if (onWalkEnd) onWalkEnd();
    };
    try {
        image.parse(sink);
    } catch (const TImageError&) {
        if (onUndecodable) onUndecodable(image);
        // Rethrown so that walkRecord and addData still see the failure after the hook has run.
        throw;
    }
}

// A protocol measurement collects data blocks until the next time stamp, value or the end.
void TRecordWalk::flush() {
    if (pending_) add(std::move(pending_));
}

void TRecordWalk::handleProtocol(const TProtocol* protocol) {
    // A protocol while another is still collecting continues that measurement's chain.
    const TImageSpan entry = entrySpan();
    if (pending_) {
        const int start = pending_->span.offset;
        // The new measurement takes the old one as its predecessor. The span runs from the chain's
        // first entry to the end of this protocol entry: a chain starting at 100 and an entry at
        // 160 of length 12 give {100, 72}.
        pending_ = std::make_unique<TMeasureValue>(*protocol, std::move(pending_));
        pending_->span = {start, entry.offset + entry.length - start};
    } else {
        pending_ = std::make_unique<TMeasureValue>(currentTime_, *protocol);
        pending_->span = entry;
    }
}

void TRecordWalk::handleData(uint8_t tag, const uint8_t* bytes, int length) {
    // Data blocks belong to a protocol measurement; a block that comes before any protocol, or
    // after a flush, is an error.
    if (!pending_) ko::raiseError("TVerdimetForm10::onData  -> unexpected id ID_DATA");
    pending_->addBlock(tag, bytes, length);
    const TImageSpan entry = entrySpan();
    // The span's start stays where it was; only its end moves, to the end of this block.
    pending_->span.length = entry.offset + entry.length - pending_->span.offset;
}

void TRecordWalk::handleFloat(uint8_t tag, float value) {
    flush();
    std::unique_ptr<TAnyValue> made;
    // Each float tag gives its own value type; any other tag raises before a value is added.
    if (tag == ID_FLOAT_48)
        made = std::make_unique<TTemperatureValue>(currentTime_, value);
    else if (tag == ID_FLOAT_49)
        made = std::make_unique<TVoltageValue>(currentTime_, value);
    else if (tag == ID_FLOAT_INT)
        made = std::make_unique<TGFPValue>(currentTime_, value);
    else
        ko::raiseError("Error in TVerdimetForm10a::onFloat value == NULL");
    addEntryValue(std::move(made));
}

void TRecordWalk::handleALAI(uint8_t tag, int value) {
    flush();
    std::unique_ptr<TAnyValue> made;
    if (tag == ID_ALAI_21) {
        // Tag-21 readings interpolate in the record's tag-22 references when it is a
        // TVerdimetRecord14, otherwise in an empty list.
        auto* withReferences = dynamic_cast<TVerdimetRecord14*>(record_.get());
        made = std::make_unique<TALAIValue>(
            currentTime_, value, withReferences ? withReferences->references() : kNoReferences);
    } else if (tag == ID_ALAI_22) {
        made = std::make_unique<TALAIValue>(currentTime_, value);
    } else {
        ko::raiseError("Error in TVerdimetForm10a::onALAI value == NULL");
    }
    addEntryValue(std::move(made));
}

TImageSpan TRecordWalk::entrySpan() const {
    // Parser offsets are relative to the walked image: with base 500 and an entry from 20 to 32,
    // the span is {520, 12}.
    return {imageBase_ + parsing_->entryStart, parsing_->entryEnd - parsing_->entryStart};
}

void TRecordWalk::addEntryValue(std::unique_ptr<TAnyValue> value) {
    value->span = entrySpan();
    add(std::move(value));
}

void TRecordWalk::add(std::unique_ptr<TAnyValue> value) {
    TAnyValue& v = *value;
    v.gps = gpsTextFor(v.time);
    values_.push_back(std::move(value));
    // Indexes are 1-based, so the first value gets 1, matching its grid column.
    v.index = int(values_.size());
    const int position = v.index - 1;
    // Descriptions go by list position; a record with fewer descriptions than values leaves the
    // rest empty.
    v.description = position < record_->descriptionCount() ? record_->description(position) : "";

    if (auto* measurement = dynamic_cast<TMeasureValue*>(&v)) {
        try {
            completeMeasurement(*measurement);
        } catch (const std::exception& e) {
            // The measurement is dropped and the next value takes its column; the record still
            // holds its data.
            dropped_.push_back({v.time, measurement->title(), e.what()});
            ko::logMessage("TRecordWalk::add -> measurement %d (%s) left out: %s\n", v.index,
                           measurement->title().c_str(), e.what());
            // The failed value is the last one pushed, so pop_back removes exactly that value; v
            // is not used afterwards.
            values_.pop_back();
            return;
        }
    }
    if (onValueAdded) onValueAdded(v);
}

void TRecordWalk::completeMeasurement(TMeasureValue& value) {
    // Order matters here: the transient is decoded before its blocks are released, and the graph
    // is planned only once the results are computed.
    value.parseData(settings_.isInverted());
    value.releaseBlocks();  // a record of thousands of measurements would hold its data twice
    TMeasureValue::TFormulaQueue queue;
    if (formulas) formulas(value, queue);
    value.compute(queue, compiled_);
    const TGraphPlan plan = planGraph(value);
    if (onGraph) onGraph(value, plan);
}

std::string graphLegend(const TMeasureValue& value, const std::string& description) {
    std::string legend = timeText(value.time) + " " + value.title();
    if (!description.empty()) legend += " - " + description;
    return legend;
}

TGraphPlan TRecordWalk::planGraph(const TMeasureValue& value) {
    TGraphPlan plan;
    plan.legend = graphLegend(value);
    plan.logarithmic = value.title().find("OJIP") != std::string::npos;
    // With the single-graph setting only the first measured value opens a page; otherwise each
    // measured value gets a page of its own.
    if (!settings_.isSingleGraph() || currentPage_ < 0) {
        pages_.push_back({"Graph:" + timeText(value.time), 0});
        currentPage_ = int(pages_.size()) - 1;
        plan.newPage = true;
    }
    plan.page = currentPage_;
    // The series number is the page's count before this series, so the first series on a page is
    // 0.
    plan.series = pages_[size_t(currentPage_)].seriesCount++;
    plan.color = seriesColor(plan.series);
    return plan;
}

std::string TRecordWalk::gpsTextFor(TPackedTime time) const {
    auto* withGps = dynamic_cast<TVerdimetRecord13*>(record_.get());
    // Only a TVerdimetRecord13 or a record derived from it keeps a GPS log; any other record gives
    // an empty text.
    return withGps ? withGps->gps.positionText(time) : std::string();
}

TColumnText TRecordWalk::columnText(const TAnyValue& value) const {
    return {std::to_string(value.index), timeText(value.time), value.gps, columnTitle(value)};
}

std::string columnTitle(const TAnyValue& value) {
    try {
        // A title that raises is shown as its error text rather than ending the walk.
        return value.title();
    } catch (const ko::Exception& e) {
        return e.what();
    }
}

bool TRecordWalk::setDescription(int column, const std::string& text) {
    TAnyValue* value = valueAt(column);
    // A record stored with fewer descriptions than values has no place for this one: shown but
    // not saved, it would be lost without a word.
    if (!value || column - 1 >= record_->descriptionCount()) return false;
    value->description = text;
    record_->setDescription(column - 1, text);
    return true;
}

TAnyValue* TRecordWalk::valueAt(int column) const {
    if (column < 1 || column > int(values_.size())) return nullptr;
    return values_[size_t(column) - 1].get();
}

bool TRecordWalk::attachGps(const TGPSData& log) {
    auto* withGps = dynamic_cast<TVerdimetRecord13*>(record_.get());
    if (!withGps) return false;
    withGps->gps.merge(log);
    // The positions are stored with the record: closing it should offer to save them.
    if (!log.isEmpty()) withGps->setModified(true);
    if (!withGps->gps.isEmpty()) placeValues();
    return true;
}

bool TRecordWalk::replaceGps(const TGPSData& log) {
    auto* withGps = dynamic_cast<TVerdimetRecord13*>(record_.get());
    if (!withGps) return false;
    withGps->gps = log;
    // Replacing always marks the record, even with an empty log, because the earlier fixes are
    // gone.
    withGps->setModified(true);
    placeValues();
    return true;
}

void TRecordWalk::placeValues() {
    for (auto& value : values_)
        value->gps = gpsTextFor(value->time);
}

void libraryFormulas(TMeasureValue& value, TMeasureValue::TFormulaQueue& queue) {
    TFormulaList* library = TFormulaList::instance();
    // The queue keeps the documents found before an unknown protocol; compute uses them.
    if (!library->collect(&value, queue)) library->resolveUnknown(&value, queue);
}

}  // namespace verdimet
