// The instrument's N-table: calibration entries that turn nitrogen readings into contents.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "foundation/storable.h"

namespace verdimet {

class TNTable : public ko::TStorable, public ko::TPersist {
  public:
    struct DATA {
        uint8_t ID = 0;  // 1 to 255: the kind byte of the nitrogen readings it calibrates
        std::string PlantName;
        std::string PartName;
        std::string ResultName;
        std::string SourceName;
        std::string Version;
        uint8_t DataType = 0;
        float Koef[4] = {0, 0, 0, 0};
    };

    // Stored inside a record, never with a class name of its own; named all the same.
    const char* storedClassName() const override { return "TNTable"; }
    // Entries in increasing ID, each: ID, five strings, data type, four floats; then a zero byte.
    void save(ko::TStream& stream) override;
    // Reads entries until a zero ID byte; a repeated ID keeps the last one read. Raises when the
    // stream ends before the closing zero byte.
    void load(ko::TStream& stream) override;
    // Empties the table, then copies every entry of a TNTable source (null: stays empty).
    void assign(ko::TBase* source) override;

    void set(const DATA& entry) { entries_[entry.ID] = entry; }
    // Raises "Unknown id for N-Table" when there is no entry with the id.
    DATA get(int id) const;
    bool has(int id) const { return entries_.count(id) != 0; }
    void clear() { entries_.clear(); }
    void merge(const TNTable& other);
    bool empty() const { return entries_.empty(); }
    const std::map<int, DATA>& entries() const { return entries_; }

  private:
    std::map<int, DATA> entries_;
};

}  // namespace verdimet
