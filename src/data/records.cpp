/*
 * Defines the record classes of the memory-image format, each class adding stored data to the one
 * it derives from. 10a adds descriptions and notes, 12 the N-table, 13 the GPS log, and 14 the
 * tag-22 references rebuilt from the image. Each save, load and append calls its base first and
 * then handles its own part, so the stream holds the parts in derivation order. A factory list
 * maps stored class names to constructors, and createRecordForFormat builds a record for a format
 * number.
 */
#include "data/records.h"

#include "foundation/factory.h"
#include "foundation/log.h"

namespace verdimet {

int countMeasurements(TVmData& image) {
    int count = 0;
    TVmDataEvent sink;
    // The count restarts at the parser's start event; each time stamp is one measurement.
    sink.onStart = [&] { count = 0; };
    sink.onTime = [&](const TPackedTime*) { ++count; };
    try {
        image.parse(sink);
    } catch (const TImageError&) {
        // The parser has logged the fault; the record keeps every byte, and a description for
        // each measurement before the fault.
    }
    return count;
}

// ---- TVerdimetRecord10a

TVerdimetRecord10a::TVerdimetRecord10a(std::vector<uint8_t> image)
    : TVerdimetRecord10(std::move(image)) {
    // One empty description for each measurement found in the image.
    descriptions_.resize(size_t(countMeasurements(*this)));
}

void TVerdimetRecord10a::save(ko::TStream& stream) {
    TVmData::save(stream);
    // The count is a 32-bit int ahead of the strings; load reads it back through readLength.
    stream.writeInt(int32_t(descriptions_.size()));
    for (const std::string& text : descriptions_)
        stream.writeString(text);
    stream.writeString(notes);
}

void TVerdimetRecord10a::load(ko::TStream& stream) {
    TVmData::load(stream);
    // Every stored string takes at least its zero byte.
    const int32_t count = stream.readLength("TVerdimetRecord10a::load");
    std::vector<std::string> texts;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(stream.readStoredString("TVerdimetRecord10a::load"));
    notes = stream.readStoredString("TVerdimetRecord10a::load");
    // The descriptions are replaced only after every string and the notes have been read.
    descriptions_ = std::move(texts);
}

bool TVerdimetRecord10a::append(ko::TBase* other) {
    const bool appended = TVmData::append(other);
    if (auto* record = dynamic_cast<TVerdimetRecord10a*>(other)) {
        // A copy first: a record may be appended to itself.
        std::vector<std::string> added = record->descriptions_;
        descriptions_.insert(descriptions_.end(), added.begin(), added.end());
        // notes is copied into a new string first, for the same reason as the descriptions.
        notes += std::string(record->notes);
    } else {
        const size_t measurements = size_t(countMeasurements(*this));
        // The list only grows: descriptions already written are kept, and new measurements get
        // empty ones.
        if (descriptions_.size() < measurements) descriptions_.resize(measurements);
    }
    return appended;
}

std::string TVerdimetRecord10a::description(int index) const {
    if (index < 0 || index >= descriptionCount())
        ko::raiseError("TVerdimetRecord10a::description -> no measurement %d", index);
    return descriptions_[size_t(index)];
}

void TVerdimetRecord10a::setDescription(int index, const std::string& text) {
    if (index < 0 || index >= descriptionCount())
        ko::raiseError("TVerdimetRecord10a::setDescription -> no measurement %d", index);
    descriptions_[size_t(index)] = text;
}

// ---- TVerdimetRecord12

TVerdimetRecord12::TVerdimetRecord12(std::vector<uint8_t> image, const TNTable* table)
    : TVerdimetRecord11(std::move(image)) {
    // A null table leaves the N-table empty.
    if (table) nTable.merge(*table);
}

void TVerdimetRecord12::save(ko::TStream& stream) {
    TVerdimetRecord11::save(stream);
    // The N-table follows the TVerdimetRecord11 parts in the stream, and load reads it back from
    // the same place.
    nTable.save(stream);
}

void TVerdimetRecord12::load(ko::TStream& stream) {
    TVerdimetRecord11::load(stream);
    nTable.load(stream);
}

bool TVerdimetRecord12::append(ko::TBase* other) {
    const bool appended = TVerdimetRecord11::append(other);
    // Entries of the other record's N-table replace this record's entries with the same ID.
    if (auto* record = dynamic_cast<TVerdimetRecord12*>(other)) nTable.merge(record->nTable);
    return appended;
}

// ---- TVerdimetRecord13

void TVerdimetRecord13::save(ko::TStream& stream) {
    TVerdimetRecord12::save(stream);
    gps.save(stream);
}

void TVerdimetRecord13::load(ko::TStream& stream) {
    TVerdimetRecord12::load(stream);
    gps.load(stream);
}

bool TVerdimetRecord13::append(ko::TBase* other) {
    const bool appended = TVerdimetRecord12::append(other);
    // The GPS log of another TVerdimetRecord13 or later record joins this record's log.
    if (auto* record = dynamic_cast<TVerdimetRecord13*>(other)) gps.merge(record->gps);
    return appended;
}

// ---- TVerdimetRecord14

TVerdimetRecord14::TVerdimetRecord14(std::vector<uint8_t> image)
    : TVerdimetRecord13(std::move(image)) {
    rebuildReferences();
}

void TVerdimetRecord14::load(ko::TStream& stream) {
    TVerdimetRecord13::load(stream);
    // References are not stored; they are rebuilt from the image after each load.
    rebuildReferences();
}

bool TVerdimetRecord14::append(ko::TBase* other) {
    const bool appended = TVerdimetRecord13::append(other);
    // A declined append leaves the image unchanged, and with it the references.
    if (appended) rebuildReferences();
    return appended;
}

void TVerdimetRecord14::rebuildReferences() {
    references_.clear();
    scratchTime_ = 0;  // a reference ahead of every time stamp gets the same time on each walk
    TVmDataEvent sink;
    sink.onTime = [this](const TPackedTime* time) { scratchTime_ = *time; };
    sink.onALAI = [this](uint8_t tag, int value) {
        // Only tag-22 readings serve as references, each one with the latest time stamp before it.
        if (tag == ID_ALAI_22)
            references_.push_back(std::make_unique<TALAIValue>(scratchTime_, value));
    };
    try {
        parse(sink);
    } catch (const TImageError&) {
        // As when counting: the references before the fault still serve.
    }
    sortReferences(references_);
}

// ---- factory and downloads

const std::vector<TStoredRecordTag>& storedRecordTags() {
    using ko::createInstance;
    // Built on the first call and kept for the life of the process.
    static const std::vector<TStoredRecordTag> tags = {
        {TVerdimetRecord::kStoredName, createInstance<TVerdimetRecord>},
        {TVerdimetRecord10::kStoredName, createInstance<TVerdimetRecord10>},
        // Records stored under a sibling product's name, and under the 10a name, read as these.
        {"TSolivet", createInstance<TVerdimetRecord10>},
        {TVerdimetRecord10a::kStoredName, createInstance<TVerdimetRecord11>},
        {TVerdimetRecord11::kStoredName, createInstance<TVerdimetRecord11>},
        {TVerdimetRecord12::kStoredName, createInstance<TVerdimetRecord12>},
        {TVerdimetRecord13::kStoredName, createInstance<TVerdimetRecord13>},
        {TVerdimetRecord14::kStoredName, createInstance<TVerdimetRecord14>},
    };
    return tags;
}

void registerRecordClasses() {
    // Each stored name is registered with the constructor that reads it.
    for (const TStoredRecordTag& stored : storedRecordTags())
        ko::registerObject(stored.tag, stored.create);
}

ko::TRef<TVmData> createRecordForFormat(int format, std::vector<uint8_t> image,
                                        const TNTable* table) {
    TVmData* record = nullptr;
    // Formats 10 to 14 map to a record class, with 10 building a 10a record; for any other format
    // the record stays null.
    switch (format) {
        case 10:
            record = new TVerdimetRecord10a(std::move(image));
            break;
        case 11:
            record = new TVerdimetRecord11(std::move(image));
            break;
        case 12:
            // Format 12 copies the N-table passed in.
            record = new TVerdimetRecord12(std::move(image), table);
            break;
        case 13:
            record = new TVerdimetRecord13(std::move(image));
            break;
        case 14:
            record = new TVerdimetRecord14(std::move(image));
            break;
        default:
            break;
    }
    return ko::TRef<TVmData>::adopt(record);
}

}  // namespace verdimet
