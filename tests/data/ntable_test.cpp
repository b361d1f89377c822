/*
 * Checks the N-table, a map of entries keyed by a one-byte id: the stored form written by save and
 * read back by load, lookup by id, merging, and assignment from another object. Saved entries come
 * in increasing id order, each starting with its id byte, and a single zero byte ends the table.
 * Load starts from an empty table, and when an id repeats the later entry replaces the earlier
 * one.
 */
#include "data/ntable.h"

#include <gtest/gtest.h>

#include "data/gpsdata.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::errorText;

namespace verdimet {
namespace {

// Fixed contents give every entry a known stored size; only the id, result name and first
// coefficient vary.
TNTable::DATA entry(int id, const std::string& result = "N", float k0 = 0) {
    TNTable::DATA d;
    d.ID = uint8_t(id);
    d.PlantName = "Wheat";
    d.PartName = "Leaf";
    d.ResultName = result;
    d.SourceName = "Raw";
    d.Version = "1.0";
    d.DataType = 3;
    d.Koef[0] = k0;
    d.Koef[1] = 1.5f;
    d.Koef[2] = -2.25f;
    d.Koef[3] = 1e-3f;
    return d;
}

std::vector<int> ids(const TNTable& table) {
    std::vector<int> out;
    for (const auto& [id, e] : table.entries())
        out.push_back(id);
    return out;
}

TEST(NTableTest, StoredFormIsInIncreasingIdAndRoundTrips) {
    TNTable empty;
    ko::TMStream emptyStream;
    empty.save(emptyStream);
    EXPECT_EQ(emptyStream.size(), 1);
    EXPECT_EQ(emptyStream.data()[0], 0);

    TNTable table;
    table.set(entry(7));
    table.set(entry(2));
    table.set(entry(5, "Chl", 4.5f));
    ko::TMStream stream;
    table.save(stream);
    EXPECT_EQ(stream.data()[0], 2);
    // one entry: id, five strings, type, four floats
    const int entrySize = 1 + 6 + 5 + 2 + 4 + 4 + 1 + 16;
    // With Wheat taking 6 bytes, Leaf 5, N 2, Raw and 1.0 4 each, one entry is 39 bytes, so byte
    // 39 is the second entry's id, 5.
    EXPECT_EQ(stream.data()[entrySize], 5);
    // 3 x 39 + 2 + 1 = 120, the final byte being the terminator.
    EXPECT_EQ(stream.size(), 3 * entrySize + 2 + 1);  // "Chl" is two bytes longer than "N"

    stream.seek(0, 0);
    TNTable loaded;
    loaded.set(entry(99));  // load starts from an empty table
    loaded.load(stream);
    EXPECT_EQ(ids(loaded), (std::vector<int>{2, 5, 7}));
    TNTable::DATA five = loaded.get(5);
    EXPECT_EQ(five.ResultName, "Chl");
    EXPECT_EQ(five.PlantName, "Wheat");
    EXPECT_EQ(five.DataType, 3);
    EXPECT_EQ(five.Koef[0], 4.5f);
    EXPECT_EQ(five.Koef[3], 1e-3f);
}

TEST(NTableTest, ARepeatedIdKeepsTheLastAndATruncatedTableIsAnError) {
    TNTable first, second;
    first.set(entry(3, "first"));
    second.set(entry(3, "second"));
    ko::TMStream stream;
    first.save(stream);
    stream.seek(-1, ko::TStream::fromCurrent);  // drop the terminator
    second.save(stream);
    stream.seek(0, 0);
    TNTable loaded;
    loaded.load(stream);
    EXPECT_EQ(ids(loaded), (std::vector<int>{3}));
    EXPECT_EQ(loaded.get(3).ResultName, "second");

    ko::TMStream cut;
    first.save(cut);
    // Cutting the last byte removes the terminator, so load runs out of data.
    cut.setSize(cut.size() - 1);
    cut.seek(0, 0);
    EXPECT_EQ(errorText([&] { loaded.load(cut); }),
              "TNTable::load -> table ends without its terminator");
}

TEST(NTableTest, GetMergeAndAssign) {
    TNTable table;
    table.set(entry(2, "old"));
    table.set(entry(5));
    EXPECT_EQ(errorText([&] { table.get(9); }), "Unknown id for N-Table");

    TNTable other;
    other.set(entry(2, "new"));
    table.merge(other);
    EXPECT_EQ(ids(table), (std::vector<int>{2, 5}));
    EXPECT_EQ(table.get(2).ResultName, "new");

    TNTable copy;
    copy.set(entry(9));
    copy.assign(&table);
    EXPECT_EQ(ids(copy), (std::vector<int>{2, 5}));
    copy.assign(&copy);  // assigning a table to itself keeps it
    EXPECT_EQ(ids(copy), (std::vector<int>{2, 5}));
    // A null source empties the table.
    copy.assign(nullptr);
    EXPECT_TRUE(copy.empty());

    TGPSData gps;
    // Assigning from any other type throws and leaves the table as it was.
    EXPECT_EQ(errorText([&] { table.assign(&gps); }),
              "TNTable::assign -> expected TNTable got TGPSData");
    EXPECT_EQ(ids(table), (std::vector<int>{2, 5}));
}

}  // namespace
}  // namespace verdimet
