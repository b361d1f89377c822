/*
 * Keeps the N-table's entries in a map keyed by ID and moves them to and from a stream. save
 * writes the entries in key order and ends with a zero byte, and load reads entries back until
 * that byte. assign and merge both go through set, so a copied entry replaces any entry with the
 * same ID.
 */
#include "data/ntable.h"

#include "foundation/log.h"
#include "foundation/stored_data_error.h"

namespace verdimet {

void TNTable::save(ko::TStream& stream) {
    for (const auto& [id, entry] : entries_) {
        stream.writeByte(entry.ID);
        stream.writeString(entry.PlantName);
        stream.writeString(entry.PartName);
        stream.writeString(entry.ResultName);
        stream.writeString(entry.SourceName);
        stream.writeString(entry.Version);
        stream.writeByte(entry.DataType);
        for (float k : entry.Koef)
            stream.writeFloat(k);
    }
    // The terminator load stops at; without it the bytes that follow the table would be read as
    // further entries.
    stream.writeByte(0);
}

void TNTable::load(ko::TStream& stream) {
    clear();
    for (;;) {
        // A table cut short has no closing zero byte: an error, not an endless run of entries.
        if (stream.eof())
            ko::raiseStoredDataError({"TNTable::load -> table ends without its terminator",
                                      ko::TStoredFault::endsEarly, "TNTable::load"});
        DATA entry;
        entry.ID = stream.readByte();
        if (entry.ID == 0) return;
        entry.PlantName = stream.readString();
        entry.PartName = stream.readString();
        entry.ResultName = stream.readString();
        entry.SourceName = stream.readString();
        entry.Version = stream.readString();
        entry.DataType = stream.readByte();
        for (float& k : entry.Koef)
            k = stream.readFloat();
        set(entry);
    }
}

void TNTable::assign(ko::TBase* source) {
    if (!source) {  // nothing to copy: an empty table
        clear();
        return;
    }
    const TNTable& other = ko::assignSource<TNTable>(source, "TNTable");
    // Returning before clear matters here: clearing first would also empty the source.
    if (&other == this) return;
    clear();
    merge(other);
}

TNTable::DATA TNTable::get(int id) const {
    auto it = entries_.find(id);
    if (it == entries_.end()) ko::raiseError("Unknown id for N-Table");
    return it->second;
}

void TNTable::merge(const TNTable& other) {
    for (const auto& [id, entry] : other.entries_)
        set(entry);
}

}  // namespace verdimet
