/*
 * Tests `TVmData`, which walks a downloaded byte image. Each entry is a tag byte followed by a
 * fixed or length-prefixed big-endian payload, and each entry raises one callback of a
 * `TVmDataEvent` between start and end. `RecordingSink` binds every callback and logs each event
 * as a text line, so a whole walk compares as one string. The tests cover each tag's payload,
 * skipping when callbacks are unbound, and errors that stop the walk with the failing tag and
 * offset. They also cover trimming a cut download to whole measurements, appending images, the
 * stored form and time stamp packing.
 */
#include "data/vmdata.h"

#include <gtest/gtest.h>

#include "data/image_builder.h"
#include "foundation/log.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;

namespace verdimet {
namespace {

// Binds every callback and writes each event as one line of text.
class RecordingSink {
  public:
    // The lambdas capture this, so the recorder must outlive every parse of the sink it was bound
    // to.
    explicit RecordingSink(TVmDataEvent& sink) {
        sink.onStart = [this] { add("start"); };
        sink.onTime = [this](const TPackedTime* t) { add("time " + timeText(*t)); };
        sink.onFo = [this](int a, int b) { add(ko::formatText("Fo %d %d", a, b)); };
        sink.onFt = [this](int a, int b) { add(ko::formatText("Ft %d %d", a, b)); };
        sink.onQY = [this](int a, int b, int c, int d) {
            add(ko::formatText("QY %d %d %d %d", a, b, c, d));
        };
        sink.onProtocol = [this](const TProtocol* p) {
            add(ko::formatText("protocol %s %d", p->displayName().c_str(), p->length()));
        };
        // Raw entries report their tag and byte count, then the bytes in hex.
        sink.onData = [this](uint8_t tag, const uint8_t* bytes, int n) {
            std::string text = ko::formatText("data %d %d", tag, n);
            for (int i = 0; i < n; ++i)
                text += ko::formatText(" %02X", bytes[i]);
            add(text);
        };
        sink.onPRI = [this](int a, int b) { add(ko::formatText("PRI %d %d", a, b)); };
        sink.onNDVI = [this](int a, int b) { add(ko::formatText("NDVI %d %d", a, b)); };
        sink.onMURPI = [this](int a, int b, int c, int d) {
            add(ko::formatText("MURPI %d %d %d %d", a, b, c, d));
        };
        sink.onOD = [this](uint8_t t, int a, int b, int c) {
            add(ko::formatText("OD %d %d %d %d", t, a, b, c));
        };
        sink.onN = [this](uint8_t k, float v) { add(ko::formatText("N %d %g", k, v)); };
        sink.onFloat = [this](uint8_t t, float v) { add(ko::formatText("float %d %g", t, v)); };
        sink.onPAR = [this](int v) { add(ko::formatText("PAR %d", v)); };
        sink.onALAI = [this](uint8_t t, int v) { add(ko::formatText("ALAI %d %d", t, v)); };
        sink.onBWI = [this](uint8_t code, int a, int b, int c) {
            add(ko::formatText("BWI %d %d %d %d", code, a, b, c));
        };
        sink.onEnd = [this] { add("end"); };
    }
    std::string events;

  private:
    void add(const std::string& line) { events += line + "\n"; }
};

// The recorder lives only within this call, and the sink is dropped with it.
std::string parseAll(const Bytes& image) {
    TVmData data(image);
    TVmDataEvent sink;
    RecordingSink recorder(sink);
    data.parse(sink);
    return recorder.events;
}

TEST(VmDataTest, EachTagRaisesItsEvent) {
    struct Case {
        Bytes image;
        const char* events;  // between "start" and "end"
    };
    // Payloads are big-endian: tag 3 carries two 16-bit values (01 00 is 256), and tag 10 two
    // 32-bit ones. Tag 7's header of name and zero bytes ends in the payload length, 2 here. Tags
    // 8 and 13 have a two-byte length. Tags 18, 48 and 49 hold little-endian float bits, while tag
    // 20 is a big-endian integer shown as a float. Tags 130 to 140 carry fixed raw blocks of 8, 4,
    // 8 and 16 bytes.
    const Case cases[] = {
        {{}, ""},
        {{1, 0x30, 0x83, 0x2A, 0x14}, "time 20:02:03  16.3.2010\n"},
        {{2, 0, 1, 0, 2, 0, 3, 0xFF, 0xFF}, "QY 1 2 3 65535\n"},
        {{3, 0x01, 0x00, 0x00, 0x10}, "Fo 256 16\n"},
        {{10, 0, 0, 1, 0, 0, 0, 0, 0x10}, "Fo 256 16\n"},
        {{4, 0, 5, 0, 6}, "Ft 5 6\n"},
        {{11, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1}, "Ft -1 1\n"},
        {{12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4}, "QY 1 2 3 4\n"},
        {{7, 'O', 'J', 'I', 'P', 0, 0, 0, 0, 0, 0, 0, 2, 6, 7}, "protocol OJIP 2\n"},
        {{8, 0, 0}, "data 8 0\n"},
        {{13, 0, 2, 0xAB, 0xCD}, "data 13 2 AB CD\n"},
        {{16, 0, 1, 0, 2}, "PRI 1 2\n"},
        {{17, 0, 3, 0, 4}, "NDVI 3 4\n"},
        {{18, 5, 0x00, 0x00, 0x80, 0x3F}, "N 5 1\n"},
        {{19, 0, 1, 0, 2, 0, 3, 0, 4}, "MURPI 1 2 3 4\n"},
        {{20, 0xFF, 0xFF, 0xFF, 0xFE}, "float 20 -2\n"},
        {{48, 0x00, 0x00, 0x80, 0x3F}, "float 48 1\n"},
        {{49, 0x00, 0x00, 0x00, 0xC0}, "float 49 -2\n"},
        {{21, 0, 0, 1, 0}, "ALAI 21 256\n"},
        {{22, 0, 0, 0, 7}, "ALAI 22 7\n"},
        {{23, 9, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, "BWI 9 1 2 3\n"},
        {{32, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, "OD 32 1 2 3\n"},
        {{33, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6}, "OD 33 4 5 6\n"},
        {{64, 0x01, 0x2C}, "PAR 300\n"},
        {{130, 1, 2, 3, 4, 5, 6, 7, 8}, "data 130 8 01 02 03 04 05 06 07 08\n"},
        {{132, 1, 2, 3, 4}, "data 132 4 01 02 03 04\n"},
        {{139, 0, 0, 0, 0, 0, 0, 0, 9}, "data 139 8 00 00 00 00 00 00 00 09\n"},
        {{140, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         "data 140 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01\n"},
        // entries follow each other with nothing between them
        {{1, 0x30, 0x83, 0x2A, 0x14, 3, 0, 1, 0, 2, 64, 0, 9},
         "time 20:02:03  16.3.2010\nFo 1 2\nPAR 9\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseAll(c.image), std::string("start\n") + c.events + "end\n")
            << "tag " << (c.image.empty() ? -1 : c.image[0]);
}

TEST(VmDataTest, UnboundCallbacksStillSkipTheirEntries) {
    // With only onPAR bound, the protocol entry (3 bytes) and the tag 8 block (1 byte) must still
    // be stepped over to reach PAR 5.
    TVmData data(Bytes{7, 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 6, 7, 8, 8, 0, 1, 0xEE, 64, 0, 5});
    TVmDataEvent sink;
    int par = 0;
    sink.onPAR = [&](int v) { par = v; };
    data.parse(sink);
    EXPECT_EQ(par, 5);
}

TEST(VmDataTest, BadEntriesStopTheWalkWithAnImageErrorAndWriteNothing) {
    struct Case {
        Bytes image;
        const char* error;
        int tag, offset;
        const char* eventsBefore;
    };
    // The reported offset is where the failing entry's tag byte sits, e.g. 5 for the unknown tag
    // after a whole Fo entry, and 3 for tag 12 after PAR. Events before the error are still
    // raised. A length that runs past the end, in a block or a protocol header, counts as
    // truncation.
    const Case cases[] = {
        {{3, 0, 1, 0, 2, 5, 0}, "TVmData::parseData() -> unknown ID 5", 5, 5, "start\nFo 1 2\n"},
        {{0}, "TVmData::parseData() -> unknown ID 0", 0, 0, "start\n"},
        {{255, 1}, "TVmData::parseData() -> unknown ID 255", 255, 0, "start\n"},
        {{3, 0, 1, 0}, "TVmData::parseData() -> truncated ID 3 at offset 0", 3, 0, "start\n"},
        {{64, 0, 1, 12, 0, 0, 0},
         "TVmData::parseData() -> truncated ID 12 at offset 3",
         12,
         3,
         "start\nPAR 1\n"},
        {{8, 0}, "TVmData::parseData() -> truncated ID 8 at offset 0", 8, 0, "start\n"},
        {{8, 0, 5, 1, 2}, "TVmData::parseData() -> truncated ID 8 at offset 0", 8, 0, "start\n"},
        {{7, 'O', 'J', 'I', 'P', 0, 0, 0, 0, 0, 0, 0},
         "TVmData::parseData() -> truncated ID 7 at offset 0",
         7,
         0,
         "start\n"},
        {{7, 'O', 'J', 'I', 'P', 0, 0, 0, 0, 0, 0, 0, 9, 6},
         "TVmData::parseData() -> truncated ID 7 at offset 0",
         7,
         0,
         "start\n"},
    };
    for (const auto& c : cases) {
        // The temporary directory must stay empty after the error.
        testing_support::TempDir dir;
        TVmData data(c.image);
        TVmDataEvent sink;
        RecordingSink recorder(sink);
        SCOPED_TRACE(c.error);
        try {
            data.parse(sink);
            ADD_FAILURE() << "no error";
        } catch (const TImageError& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(e.tag, c.tag);
            EXPECT_EQ(e.offset, c.offset);
        }
        // On error, no end event is raised.
        EXPECT_EQ(recorder.events, c.eventsBefore);  // and no "end"
        // Where the bytes are kept is for the one who opens the image to decide.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

TEST(VmDataTest, AnErrorInACallbackEndsTheWalk) {
    TVmData data(Bytes{64, 0, 1, 64, 0, 2});
    TVmDataEvent sink;
    int calls = 0;
    sink.onPAR = [&](int) {
        ++calls;
        ko::raiseError("TSink::onPAR -> rejected");
    };
    // The error from the first PAR callback comes out of parse unchanged, and the second PAR entry
    // is never reached.
    EXPECT_EQ(errorText([&] { data.parse(sink); }), "TSink::onPAR -> rejected");
    EXPECT_EQ(calls, 1);
}

// A download that breaks off leaves an image cut anywhere: in a time stamp, in a data block, at
// an entry's end. What is taken of it ends where the last measurement it reaches begins, and
// parses to its end.
TEST(VmDataTest, ACutImageKeepsItsWholeMeasurements) {
    testing_support::ImageBuilder builder;
    std::vector<size_t> stamps;  // where each measurement begins
    stamps.push_back(builder.bytes.size());
    builder.time(9, 0).data(8, Bytes(40, 0x11)).data(8, Bytes(30, 0x22));
    stamps.push_back(builder.bytes.size());
    builder.time(9, 5).fo(1200, 200);
    stamps.push_back(builder.bytes.size());
    builder.time(9, 9).data(13, Bytes(25, 0x33)).par(7);
    const Bytes image = builder.bytes;
    // A time stamp entry is its tag plus four bytes.
    constexpr size_t kStampSize = 5;

    for (size_t cut = 0; cut <= image.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes read(image.begin(), image.begin() + std::ptrdiff_t(cut));
        // The last measurement whose time stamp came whole may still lack entries.
        size_t expected = 0;
        int whole = 0;
        for (size_t i = 0; i < stamps.size(); ++i)
            if (stamps[i] + kStampSize <= cut) expected = stamps[i], whole = int(i);
        const size_t length = wholeMeasurementsLength(read);
        ASSERT_EQ(length, expected);
        TVmData part(Bytes(read.begin(), read.begin() + std::ptrdiff_t(length)));
        int times = 0;
        TVmDataEvent sink;
        sink.onTime = [&](const TPackedTime*) { ++times; };
        EXPECT_NO_THROW(part.parse(sink));
        EXPECT_EQ(times, whole);
    }
    // An image broken by a byte that is no entry keeps the measurements before the one it is
    // in.
    Bytes broken = image;
    // The bad byte lands at the end of the second measurement, so only the first is kept.
    broken.insert(broken.begin() + std::ptrdiff_t(stamps[2]), 0xEE);
    EXPECT_EQ(wholeMeasurementsLength(broken), stamps[1]);
    EXPECT_EQ(wholeMeasurementsLength(Bytes{}), 0u);
}

TEST(VmDataTest, AppendedImagesParseInOrder) {
    TVmData first(Bytes{3, 0, 1, 0, 2});
    TVmData second(Bytes{64, 0, 7});
    EXPECT_FALSE(first.modified());
    EXPECT_TRUE(first.append(&second));
    // A successful append marks the image modified.
    EXPECT_TRUE(first.modified());
    TVmDataEvent sink;
    RecordingSink recorder(sink);
    first.parse(sink);
    EXPECT_EQ(recorder.events, "start\nFo 1 2\nPAR 7\nend\n");

    TProtocol notAnImage;
    EXPECT_FALSE(first.append(&notAnImage));
    // The failed append left the length at 5 + 3 bytes.
    EXPECT_EQ(first.length(), 8);
}

TEST(VmDataTest, StoredFormRoundTripsAndACorruptLengthIsRejected) {
    TVmData data(Bytes{64, 0, 7});
    ko::TMStream stream;
    data.save(stream);
    // The stored form is a 32-bit little-endian length followed by the bytes.
    EXPECT_EQ(Bytes(stream.data(), stream.data() + stream.size()), (Bytes{3, 0, 0, 0, 64, 0, 7}));
    stream.seek(0, 0);
    TVmData loaded;
    loaded.load(stream);
    EXPECT_EQ(loaded.bytes(), data.bytes());

    ko::TMStream corrupt;
    // The stored length claims 2^30 bytes while only one 4-byte int follows it.
    corrupt.writeInt(1 << 30);
    corrupt.writeInt(0);
    corrupt.seek(0, 0);
    EXPECT_EQ(errorText([&] { loaded.load(corrupt); }),
              "TVmData::load -> stored length 1073741824 exceeds the 4 bytes left");
    EXPECT_EQ(loaded.length(), 3);  // unchanged by the failed load
}

TEST(TimeStampTest, FieldsAndText) {
    // A stamp is packed from two 16-bit words and unpacks to these fields, and packing the fields
    // again gives the same stamp.
    TPackedTime stamp = packTime(0x3083, 0x2A14);
    TTimeFields f = unpackTime(stamp);
    EXPECT_EQ(f.year, 2010);
    EXPECT_EQ(f.month, 3);
    EXPECT_EQ(f.day, 16);
    EXPECT_EQ(f.hour, 20);
    EXPECT_EQ(f.minute, 2);
    EXPECT_EQ(f.second, 3);
    EXPECT_EQ(packTime(f), stamp);
    // The text has an unpadded hour, two-digit minutes and seconds, two spaces, then an unpadded
    // day and month with the year.
    EXPECT_EQ(timeText(packTime(TTimeFields{2026, 12, 1, 9, 5, 0})), "9:05:00  1.12.2026");
}

}  // namespace
}  // namespace verdimet
