/*
 * Tests the stored record classes, from TVerdimetRecord to TVerdimetRecord14, and the helpers
 * around them. The images these records wrap are built by hand as byte vectors. The tests check
 * how descriptions follow measurements, how append merges two records, how ALAI references are
 * found and ordered, and how each version saves to and loads from a data file through the object
 * factory. Loading is also run on cut and patched files to check the error each kind of damage
 * gives. The last tests cover conversion to the current version, view kinds, per-format record
 * creation, and the legacy grid texts and ASCII export.
 */
#include "data/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

#include "data/document_rules.h"
#include "data/legacy.h"
#include "foundation/factory.h"
#include "foundation/fstream.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;
using testing_support::readFile;

namespace verdimet {
namespace {

// An image with one time stamp per measurement, each followed by a PAR reading.
Bytes measurements(int count, int hour = 10) {
    Bytes image;
    for (int i = 0; i < count; ++i) {
        TPackedTime t = packTime(TTimeFields{2020, 6, 1, hour, i, 0});
        // Each measurement takes eight bytes. The packed time goes out as its low 16 bits, high
        // byte first, then its high 16 bits, high byte first. The last byte is i, so every PAR
        // reading differs, and the minute i keeps the times distinct.
        image.insert(image.end(), {1, uint8_t(t >> 8), uint8_t(t), uint8_t(t >> 24),
                                   uint8_t(t >> 16), 64, 0, uint8_t(i)});
    }
    return image;
}

Bytes alaiReference(int hour, int value) {
    // Uses the same stamp layout, then a five-byte entry that the record counts as an ALAI
    // reference. Only the last byte carries value, so values above 255 would be cut.
    TPackedTime t = packTime(TTimeFields{2020, 6, 1, hour, 0, 0});
    return {1, uint8_t(t >> 8), uint8_t(t), uint8_t(t >> 24), uint8_t(t >> 16), 22, 0, 0,
            0, uint8_t(value)};
}

// Concatenation for building images from parts; a is taken by value, so both operands stay
// unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Only the name and Koef[2] are set, so a round trip can compare just these two fields.
TNTable::DATA nEntry(int id, const char* name) {
    TNTable::DATA e;
    e.ID = uint8_t(id);
    e.ResultName = name;
    e.Koef[2] = 2.5f;
    return e;
}

// latDegrees is set to the hour so that a test can tell fixes apart after they are ordered.
TGPSData::DATA fixAt(int hour) {
    TGPSData::DATA fix;
    fix.time = packTime(TTimeFields{2020, 6, 1, hour, 0, 0});
    fix.latDegrees = hour;
    return fix;
}

class RecordsTest : public ::testing::Test {
  protected:
    // The factory must be set up and the record classes registered before loadObject or
    // createObject can make a record from its stored tag. TearDown releases the factory so that
    // each test starts fresh.
    void SetUp() override {
        ko::initFactory();
        registerRecordClasses();
    }
    void TearDown() override { ko::doneFactory(); }

    // Saves through a data file and opens it again as the main window does.
    ko::TRef<ko::TBase> roundTrip(ko::TStorable& record) {
        ko::saveTo(record, dir.file("record.dat"));
        ko::TFStream in(dir.file("record.dat"), "r");
        // adopt takes over the new object's reference, so the returned TRef owns the loaded
        // record.
        return ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
    }

    testing_support::TempDir dir;
};

TEST_F(RecordsTest, OneEmptyDescriptionPerMeasurement) {
    EXPECT_EQ(TVerdimetRecord14(measurements(3)).descriptionCount(), 3);
    // An empty image has no measurements and so no descriptions.
    EXPECT_EQ(TVerdimetRecord14(Bytes{}).descriptionCount(), 0);
    // A fault part way through still counts the measurements before it.
    EXPECT_EQ(TVerdimetRecord14(measurements(2) + Bytes{5, 5, 5}).descriptionCount(), 2);
}

TEST_F(RecordsTest, AppendMergesEveryField) {
    TVerdimetRecord14 first(measurements(3));
    first.notes = "a";
    first.setDescription(0, "leaf 1");
    first.nTable.set(nEntry(2, "old"));
    first.gps.insert(fixAt(12));
    // Two measurements at 11:00 and 11:01 plus a reference reading give the second record three
    // measurements.
    TVerdimetRecord14 second(measurements(2, 11) + alaiReference(9, 50));
    second.notes = "b";
    second.setDescription(1, "leaf 5");
    second.nTable.set(nEntry(2, "new"));
    second.nTable.set(nEntry(5, "five"));
    second.gps.insert(fixAt(8));

    EXPECT_TRUE(first.append(&second));
    EXPECT_TRUE(first.modified());
    // the second record's reference reading is its third measurement
    EXPECT_EQ(first.descriptions(), (std::vector<std::string>{"leaf 1", "", "", "", "leaf 5", ""}));
    EXPECT_EQ(first.notes, "ab");
    // A shared N-table id takes the appended record's entry.
    EXPECT_EQ(first.nTable.get(2).ResultName, "new");
    EXPECT_TRUE(first.nTable.has(5));
    ASSERT_EQ(first.gps.fixes().size(), 2u);
    // The fixes come out ordered by time: the 8:00 fix from the second record comes before the
    // first record's 12:00 fix.
    EXPECT_EQ(first.gps.fixes()[0].latDegrees, 8);
    EXPECT_EQ(first.references().size(), 1u);
    // The first record's image is followed by the second record's whole image.
    EXPECT_EQ(first.length(), int(measurements(3).size() + second.length()));
}

TEST_F(RecordsTest, AppendingABareImageAddsEmptyDescriptions) {
    TVerdimetRecord14 record(measurements(3));
    for (int i = 0; i < 3; ++i)
        record.setDescription(i, "d" + std::to_string(i));
    // A plain TVmData has no descriptions, so its two measurements get empty ones.
    TVmData bare(measurements(2));
    EXPECT_TRUE(record.append(&bare));
    EXPECT_EQ(record.descriptions(), (std::vector<std::string>{"d0", "d1", "d2", "", ""}));

    TNTable notAnImage;
    // TNTable is not an image, so append refuses it and changes nothing.
    EXPECT_FALSE(record.append(&notAnImage));
    EXPECT_EQ(record.descriptionCount(), 5);

    TVerdimetRecord14 self(measurements(1));
    self.notes = "x";
    EXPECT_TRUE(self.append(&self));  // a record appended to itself doubles safely
    EXPECT_EQ(self.descriptionCount(), 2);
    EXPECT_EQ(self.notes, "xx");
}

TEST_F(RecordsTest, DescriptionIndexOutsideTheListIsAnError) {
    TVerdimetRecord14 record(measurements(1));
    // Description indices run from 0 to descriptionCount() - 1, so both 1 and -1 fall outside a
    // record with one measurement.
    EXPECT_EQ(errorText([&] { record.description(1); }),
              "TVerdimetRecord10a::description -> no measurement 1");
    EXPECT_EQ(errorText([&] { record.setDescription(-1, "x"); }),
              "TVerdimetRecord10a::setDescription -> no measurement -1");
}

TEST_F(RecordsTest, ReferencesAreSortedByTheirTimeKey) {
    TVerdimetRecord14 record(alaiReference(10, 100) + alaiReference(9, 90) +
                             Bytes{21, 0, 0, 0, 7});  // a measurement is no reference
    // The 10:00 reference comes first in the image but sorts after the 9:00 one.
    ASSERT_EQ(record.references().size(), 2u);
    EXPECT_EQ(record.references()[0]->value, 90);
    EXPECT_EQ(record.references()[1]->value, 100);
}

TEST_F(RecordsTest, ReferencesDependOnTheImageAloneNotOnEarlierRebuilds) {
    // A reference ahead of every time stamp: its time must not come from an earlier walk.
    const Bytes image = Bytes{22, 0, 0, 0, 50} + measurements(1);
    TVerdimetRecord14 record(image);
    TVmData nothing;
    // Appending an empty image still rebuilds the references. The rebuilt reference must match a
    // fresh record of the same image, and so must the one in a reloaded copy.
    EXPECT_TRUE(record.append(&nothing));
    const TVerdimetRecord14 fresh(image);
    auto loaded = roundTrip(record);
    for (const TVerdimetRecord14* r : {&record, loaded->as<TVerdimetRecord14>()}) {
        ASSERT_EQ(r->references().size(), 1u);
        EXPECT_EQ(r->references()[0]->time, fresh.references()[0]->time);
    }
}

TEST_F(RecordsTest, TheEmptyCurrentRecordIs32Bytes) {
    TVerdimetRecord14 empty;
    ko::saveTo(empty, dir.file("empty.dat"));
    // The class name's 17 characters followed by fifteen zero bytes.
    EXPECT_EQ(readFile(dir.file("empty.dat")),
              std::string("TVerdimetRecord14\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32));
}

TEST_F(RecordsTest, EveryVersionRoundTripsThroughADataFile) {
    const Bytes image = measurements(2) + alaiReference(9, 80);
    TVerdimetRecord10 r10(image);
    TVerdimetRecord11 r11(image);
    r11.notes = "notes 11";
    r11.setDescription(1, "second");
    TVerdimetRecord12 r12(image);
    r12.nTable.set(nEntry(7, "N"));
    TVerdimetRecord13 r13(image);
    r13.gps.insert(fixAt(10));
    r13.gps.insert(fixAt(9));
    TVerdimetRecord14 r14(image);
    r14.notes = "n";
    r14.setDescription(0, "first");
    r14.nTable.set(nEntry(3, "Chl"));
    r14.gps.insert(fixAt(11));

    // Every version saves its image. The checks that follow apply only to the fields a class has,
    // chosen by which base it derives from.
    for (TVmData* record : std::initializer_list<TVmData*>{&r10, &r11, &r12, &r13, &r14}) {
        SCOPED_TRACE(record->className());
        auto loaded = roundTrip(*record);
        EXPECT_EQ(loaded->className(), record->className());
        auto* data = loaded->as<TVmData>();
        EXPECT_EQ(data->bytes(), image);
        if (auto* original = dynamic_cast<TVerdimetRecord10a*>(record)) {
            auto* copy = loaded->as<TVerdimetRecord10a>();
            EXPECT_EQ(copy->descriptions(), original->descriptions());
            EXPECT_EQ(copy->notes, original->notes);
        }
        if (auto* original = dynamic_cast<TVerdimetRecord12*>(record)) {
            auto* copy = loaded->as<TVerdimetRecord12>();
            ASSERT_EQ(copy->nTable.entries().size(), original->nTable.entries().size());
            for (const auto& [id, e] : original->nTable.entries()) {
                EXPECT_EQ(copy->nTable.get(id).ResultName, e.ResultName);
                EXPECT_EQ(copy->nTable.get(id).Koef[2], e.Koef[2]);
            }
        }
        if (auto* original = dynamic_cast<TVerdimetRecord13*>(record)) {
            auto* copy = loaded->as<TVerdimetRecord13>();
            ASSERT_EQ(copy->gps.fixes().size(), original->gps.fixes().size());
            for (size_t i = 0; i < copy->gps.fixes().size(); ++i)
                EXPECT_EQ(copy->gps.fixes()[i].time, original->gps.fixes()[i].time);
        }
    }
    // The loaded r14 again holds the image's one reference.
    EXPECT_EQ(roundTrip(r14)->as<TVerdimetRecord14>()->references().size(), 1u);
}

TEST_F(RecordsTest, TheClassTagsWrittenAndReadAreTheListedOnes) {
    // Written: every class under its own tag, whatever it is called in C++.
    TVerdimetRecord r;
    TVerdimetRecord10 r10;
    TVerdimetRecord10a r10a;
    TVerdimetRecord11 r11;
    TVerdimetRecord12 r12;
    TVerdimetRecord13 r13;
    TVerdimetRecord14 r14;
    struct Written {
        ko::TStorable* record;
        const char* tag;
    };
    for (const Written& w :
         {Written{&r, "TVerdimetRecord"}, Written{&r10, "TVerdimetRecord10"},
          Written{&r10a, "TVerdimetRecord10a"}, Written{&r11, "TVerdimetRecord11"},
          Written{&r12, "TVerdimetRecord12"}, Written{&r13, "TVerdimetRecord13"},
          Written{&r14, "TVerdimetRecord14"}}) {
        SCOPED_TRACE(w.tag);
        // The same file is overwritten on each pass, and the tag is the text before the first zero
        // byte.
        ko::saveTo(*w.record, dir.file("tagged.dat"));
        const std::string file = readFile(dir.file("tagged.dat"));
        EXPECT_EQ(file.substr(0, file.find('\0')), w.tag);
    }

    // Read: every tag a data file can carry, and the class it makes.
    struct Read {
        const char* tag;
        const char* readAs;
    };
    // Two old tags load as newer classes: TSolivet as TVerdimetRecord10, and TVerdimetRecord10a as
    // TVerdimetRecord11.
    const Read listed[] = {
        {"TVerdimetRecord", "TVerdimetRecord"},     {"TVerdimetRecord10", "TVerdimetRecord10"},
        {"TSolivet", "TVerdimetRecord10"},          {"TVerdimetRecord10a", "TVerdimetRecord11"},
        {"TVerdimetRecord11", "TVerdimetRecord11"}, {"TVerdimetRecord12", "TVerdimetRecord12"},
        {"TVerdimetRecord13", "TVerdimetRecord13"}, {"TVerdimetRecord14", "TVerdimetRecord14"}};
    ASSERT_EQ(storedRecordTags().size(), std::size(listed));  // and no other
    for (size_t i = 0; i < std::size(listed); ++i) {
        SCOPED_TRACE(listed[i].tag);
        EXPECT_STREQ(storedRecordTags()[i].tag, listed[i].tag);
        auto made = ko::TRef<ko::TBase>::adopt(ko::createObject(listed[i].tag));
        // storedClassName of the made object is the class it was read as.
        EXPECT_STREQ(made->as<ko::TStorable>()->storedClassName(), listed[i].readAs);
    }
}

TEST_F(RecordsTest, OldNamesLoadAsTheirSuccessors) {
    struct Case {
        const char* stored;
        const char* loaded;
    };
    for (const Case& c :
         {Case{"TVerdimetRecord10a", "TVerdimetRecord11"}, Case{"TSolivet", "TVerdimetRecord10"}}) {
        ko::TMStream stream;
        // The tag is written by hand, so the body that follows can be one class's layout stored
        // under another class's tag.
        stream.writeString(c.stored);
        TVerdimetRecord11 record(measurements(1));
        record.setDescription(0, "kept");
        record.notes = "old notes";
        if (std::string(c.stored) == "TSolivet")
            record.TVmData::save(stream);
        else
            record.save(stream);
        stream.seek(0, 0);
        auto loaded = ko::TRef<ko::TBase>::adopt(ko::loadObject(stream));
        EXPECT_EQ(loaded->className(), c.loaded);
        // The description and notes are checked only when the loaded class derives from
        // TVerdimetRecord10a.
        if (auto* r = dynamic_cast<TVerdimetRecord10a*>(loaded.get())) {
            EXPECT_EQ(r->description(0), "kept");
            EXPECT_EQ(r->notes, "old notes");
        }
    }
}

TEST_F(RecordsTest, CorruptDataFilesGiveAClearErrorAndNoHugeAllocation) {
    TVerdimetRecord14 record(measurements(2));
    record.gps.insert(fixAt(10));
    ko::TMStream good;
    ko::writeClassName(good, record);
    record.save(good);
    const std::string bytes(reinterpret_cast<char*>(good.data()), good.size());
    // The class name TVerdimetRecord14 and its zero byte take 18 bytes, so the image length field
    // starts at offset 18.
    const size_t imageLength = 18;  // after the class name
    // The description count follows the 4-byte image length and the 16-byte image, at offset 38.
    const size_t descriptionCount = imageLength + 4 + measurements(2).size();

    struct Case {
        const char* what;
        std::string file;
        const char* error;
    };
    // Returns a copy of the good file with a 32-bit value written over the four bytes at the given
    // offset, in the machine's byte order.
    auto patched = [&](size_t at, uint32_t value) {
        std::string b = bytes;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    // The whole file is 80 bytes. After the length at 18 is read, 58 bytes are left, and after the
    // count at 38, 38 are left. Each error names the stored length and the bytes left, so a huge
    // length is refused before anything is allocated.
    const Case cases[] = {
        {"huge image length", patched(imageLength, 0x7FFFFFFF),
         "TVmData::load -> stored length 2147483647 exceeds the 58 bytes left"},
        {"huge description count", patched(descriptionCount, 0x10000000),
         "TVerdimetRecord10a::load -> stored length 268435456 exceeds the 38 bytes left"},
        {"cut inside the N-table", bytes.substr(0, descriptionCount + 4 + 2 + 1),
         "TNTable::load -> table ends without its terminator"},
        {"cut inside the GPS log", bytes.substr(0, bytes.size() - 10),
         "TGPSData::load -> stored length 1 exceeds the 20 bytes left"},
    };
    for (const Case& c : cases) {
        ko::TMStream stream;
        stream.write(c.file.data(), int(c.file.size()));
        stream.seek(0, 0);
        EXPECT_EQ(errorText([&] { ko::TRef<ko::TBase>::adopt(ko::loadObject(stream)); }), c.error)
            << c.what;
    }
}

// A file cut anywhere, also exactly between two sections (after the image, the descriptions,
// the N-table), lacks a part of its record: it is refused, never opened as a record that holds
// less than was saved.
TEST_F(RecordsTest, EveryCutOfEveryVersionIsRefused) {
    TNTable::DATA entry = nEntry(3, "N");
    // Fills every field a version has, so every section of its saved form holds data and a cut
    // inside each section gets tried.
    auto filled = [&](TVerdimetRecord10a& record) {
        record.setDescription(0, "ab");
        record.notes = "xy";
        if (auto* r12 = dynamic_cast<TVerdimetRecord12*>(&record)) r12->nTable.set(entry);
        if (auto* r13 = dynamic_cast<TVerdimetRecord13*>(&record)) r13->gps.insert(fixAt(9));
    };
    TVerdimetRecord10 r10(measurements(2));
    TVerdimetRecord11 r11(measurements(2));
    TVerdimetRecord12 r12(measurements(2));
    TVerdimetRecord13 r13(measurements(2));
    TVerdimetRecord14 r14(measurements(2));
    // An empty record, whose sections are all empty, is cut as well.
    TVerdimetRecord14 empty;
    for (TVerdimetRecord10a* record : {(TVerdimetRecord10a*)&r11, (TVerdimetRecord10a*)&r12,
                                       (TVerdimetRecord10a*)&r13, (TVerdimetRecord10a*)&r14})
        filled(*record);

    // The cuts between sections, with what they lack; a negative cut counts from the end.
    struct Boundary {
        TVmData* record;
        int cut;
        const char* error;
    };
    const int image = int(measurements(2).size());
    // Cuts at section edges, each with the exact error it must give. A cut of 0 falls right after
    // the class name, and negative cuts count back from the end, so the GPS cases fall right
    // before the log's stored length.
    const Boundary boundaries[] = {
        {&r10, 0, "TVmData::load -> stored length missing"},
        {&r11, 4 + image, "TVerdimetRecord10a::load -> stored length missing"},
        {&r11, -1, "TVerdimetRecord10a::load -> stored text ends without its zero byte"},
        {&r14, -(4 + 30), "TGPSData::load -> stored length missing"},
        {&r13, -(4 + 30), "TGPSData::load -> stored length missing"},
        {&empty, 4 + 4 + 1 + 1, "TGPSData::load -> stored length missing"},
    };

    for (TVmData* record : {(TVmData*)&r10, (TVmData*)&r11, (TVmData*)&r12, (TVmData*)&r13,
                            (TVmData*)&r14, (TVmData*)&empty}) {
        ko::TMStream whole;
        ko::writeClassName(whole, *record);
        record->save(whole);
        const std::string bytes(reinterpret_cast<char*>(whole.data()), whole.size());
        // The class name and its zero byte come first, and the cuts start right after them.
        const size_t name = record->className().size() + 1;
        for (size_t cut = name; cut <= bytes.size(); ++cut) {
            SCOPED_TRACE(record->className() + " cut " + std::to_string(cut - name) + " of " +
                         std::to_string(bytes.size() - name) + " bytes");
            ko::TMStream stream;
            stream.write(bytes.data(), int(cut));
            stream.seek(0, 0);
            const std::string error =
                errorText([&] { ko::TRef<ko::TBase>::adopt(ko::loadObject(stream)); });
            // Only the uncut file loads; every shorter one must raise some error.
            if (cut == bytes.size())
                EXPECT_EQ(error, "<no error>");
            else
                EXPECT_NE(error, "<no error>");
            for (const Boundary& b : boundaries) {
                // Turns a boundary's cut into a length of the whole stream, counting either from
                // after the name or back from the end.
                const size_t at = b.cut >= 0 ? name + size_t(b.cut) : bytes.size() - size_t(-b.cut);
                if (b.record == record && at == cut) {
                    EXPECT_EQ(error, b.error);
                }
            }
        }
    }
}

TEST_F(RecordsTest, ConversionKeepsEverythingTheOldVersionHeld) {
    TVerdimetRecord10 r10(measurements(2));
    // An old version converts to a TVerdimetRecord14 that keeps the same measurements.
    auto c10 = convertRecord(&r10);
    EXPECT_EQ(c10->className(), "TVerdimetRecord14");
    EXPECT_EQ(c10->as<TVerdimetRecord14>()->descriptionCount(), 2);

    TVerdimetRecord12 r12(measurements(1));
    r12.nTable.set(nEntry(4, "N"));
    r12.setDescription(0, "kept");
    auto c12 = convertRecord(&r12);
    // The result is a new object, not the one passed in.
    EXPECT_NE(c12.get(), &r12);
    EXPECT_TRUE(c12->as<TVerdimetRecord14>()->nTable.has(4));
    EXPECT_EQ(c12->as<TVerdimetRecord14>()->description(0), "kept");

    TVerdimetRecord13 r13(measurements(1));
    r13.gps.insert(fixAt(9));
    EXPECT_EQ(convertRecord(&r13)->as<TVerdimetRecord14>()->gps.fixes().size(), 1u);

    TVerdimetRecord14 r14(measurements(1));
    // A record that is already current comes back as the same object.
    EXPECT_EQ(convertRecord(&r14).get(), &r14);
    EXPECT_EQ(r14.refCount(), 1);  // the caller's reference only, once the result is gone
}

TEST_F(RecordsTest, ViewKindsAndDocumentNames) {
    TVerdimetRecord legacy;
    TVerdimetRecord14 current;
    TVmData bare;
    EXPECT_EQ(viewKindFor(legacy), TViewKind::legacy);
    EXPECT_EQ(viewKindFor(current), TViewKind::record);
    EXPECT_EQ(viewKindFor(bare), TViewKind::none);
    // Even after convertRecord, a bare image has no view kind.
    EXPECT_EQ(viewKindFor(*convertRecord(&bare)), TViewKind::none);

    TDocumentCounter counter;
    // Each call numbers the next name, starting at 1, and count() gives how many names have been
    // made.
    EXPECT_EQ(counter.nextName(), "Untitled - 1");
    EXPECT_EQ(counter.nextName(), "Untitled - 2");
    EXPECT_EQ(counter.count(), 2);
}

TEST_F(RecordsTest, RecordsForEachImageFormat) {
    TNTable table;
    table.set(nEntry(1, "N"));
    // Format 10 makes a TVerdimetRecord10a rather than a TVerdimetRecord10; the other formats make
    // the class with their own number.
    const std::pair<int, const char*> formats[] = {{10, "TVerdimetRecord10a"},
                                                   {11, "TVerdimetRecord11"},
                                                   {12, "TVerdimetRecord12"},
                                                   {13, "TVerdimetRecord13"},
                                                   {14, "TVerdimetRecord14"}};
    for (const auto& [format, name] : formats)
        EXPECT_EQ(createRecordForFormat(format, measurements(1), &table)->className(), name);
    // A format-12 record gets the given table's entries, here entry 1.
    EXPECT_TRUE(createRecordForFormat(12, {}, &table)->as<TVerdimetRecord12>()->nTable.has(1));
    // There is no record class for format 9, so the result is empty.
    EXPECT_FALSE(createRecordForFormat(9, {}, &table));
}

TEST(LegacyTest, ItemsGridTextsAndExport) {
    const float stored[] = {12.6f, 0.8123f, -1.0f};
    // The legacy record's image is the floats' raw bytes in machine order.
    TVerdimetRecord record(Bytes(reinterpret_cast<const uint8_t*>(stored),
                                 reinterpret_cast<const uint8_t*>(stored) + sizeof stored));
    auto items = legacyItems(record);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].ftText(), "3");
    EXPECT_EQ(items[0].qyText(), " ");
    EXPECT_EQ(items[1].qyText(), "0.8123");
    EXPECT_EQ(items[2].ftText(), "Overflow");

    ko::TMStream out;
    writeLegacyExport(out, "Untitled - 1", items, {});
    // The header counts one Ft item and two QY items; then each kind gets a line of item numbers
    // and a line of values.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), out.size()),
              "Verdimet ASCII Export File\n"
              "-----------------------------------\n"
              "File Name: Untitled - 1\n"
              "number FT items:\t1\n"
              "number QY items:\t2\n"
              "-----------------------------------\n"
              "\t0\n"
              "Ft\t2\n"
              "\t1\t2\n"
              "QY\t0.8123\t-1.0000\n");

    // Ft readings beyond the int range, as a damaged file may hold, keep their value.
    const float huge[] = {3e9f, INFINITY};
    TVerdimetRecord large(Bytes(reinterpret_cast<const uint8_t*>(huge),
                                reinterpret_cast<const uint8_t*>(huge) + sizeof huge));
    ko::TMStream wide;
    writeLegacyExport(wide, "y", legacyItems(large), {true, false});
    // The values keep their size in the export instead of being forced into the int range.
    EXPECT_NE(std::string(reinterpret_cast<char*>(wide.data()), wide.size())
                  .find("\t0\t1\nFt\t2999999990\tinf\n"),
              std::string::npos);

    ko::TMStream none;
    // With no items, the export is only the header with the file name, and the counts are left
    // out.
    writeLegacyExport(none, "x", {}, {false, false});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(none.data()), none.size()),
              "Verdimet ASCII Export File\n"
              "-----------------------------------\n"
              "File Name: x\n"
              "-----------------------------------\n");
}

}  // namespace
}  // namespace verdimet
