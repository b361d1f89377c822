// Opening documents: data files, raw images and downloads, the limits of an image file, and
// where the bytes of an image that cannot be decoded are kept.
#include "data/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data/image_builder.h"
#include "foundation/factory.h"
#include "foundation/mstream.h"
#include "foundation/storable.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;
using testing_support::ImageBuilder;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace verdimet {
namespace {

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// What save writes for the object, without a class name.
std::string storedForm(ko::TStorable& object) {
    ko::TMStream stream;
    object.save(stream);
    return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.size()));
}

class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ko::initFactory();
        registerRecordClasses();
    }
    void TearDown() override { ko::doneFactory(); }

    // Two measurements, then an entry of the invalid tag 5.
    static Bytes undecodable() { return ImageBuilder().time(9, 0).par(7).time(9, 1).byte(5).bytes; }
    static Bytes decodable() { return ImageBuilder().time(9, 0).par(7).bytes; }

    TempDir dir;
    TGeneralSettings settings;
};

TEST_F(DocumentTest, ImageFilesOpenAsTheDownloadOfTheirFormat) {
    writeFile("memory.img", text(decodable()));
    TDocumentOpener opener(settings);
    for (int format = kOldestImageFormat; format <= kNewestImageFormat; ++format) {
        SCOPED_TRACE(format);
        const TDocument document = opener.openImageFile("memory.img", format);
        EXPECT_EQ(document.storedClass,
                  format == 10 ? "TVerdimetRecord10a" : "TVerdimetRecord" + std::to_string(format));
        EXPECT_EQ(document.record->className(), "TVerdimetRecord14");
        EXPECT_EQ(document.kind, TViewKind::record);
        EXPECT_EQ(document.caption, "Untitled - " + std::to_string(format - 9));
        ASSERT_TRUE(document.walk);
        EXPECT_EQ(document.walk->values().size(), 1u);
    }
    for (int format : {kOldestImageFormat - 1, kNewestImageFormat + 1})
        EXPECT_EQ(errorText([&] { opener.openImageFile("memory.img", format); }),
                  "openImageFile -> no record is made for image format " + std::to_string(format) +
                      " (only 10 to 14)");
    EXPECT_EQ(opener.counter().count(), 5);  // a refused image takes no number
}

TEST_F(DocumentTest, AnImageFileLargerThanAnInstrumentsMemoryIsRefusedUnread) {
    { std::ofstream touch("huge.img"); }
    std::filesystem::resize_file("huge.img", uintmax_t(kMaxMemoryBytes) + 1);  // sparse
    EXPECT_EQ(errorText([] { readImageFile("huge.img"); }),
              "readImageFile -> 'huge.img' is no memory image: it is larger than the 16777216 "
              "bytes an instrument holds");
    std::filesystem::resize_file("huge.img", uintmax_t(kMaxMemoryBytes));
    EXPECT_EQ(readImageFile("huge.img").size(), size_t(kMaxMemoryBytes));
}

TEST_F(DocumentTest, DataFilesOpenUnderTheirPathAndOnlyRecordsWithAViewOpen) {
    TVerdimetRecord12 older(decodable());
    older.notes = "kept";
    ko::saveTo(older, "older.dat");
    TDocumentOpener opener(settings);

    const TDocument document = opener.openDataFile("older.dat");
    EXPECT_EQ(document.storedClass, "TVerdimetRecord12");
    EXPECT_EQ(document.caption, dir.file("older.dat"));
    EXPECT_EQ(document.record->as<TVerdimetRecord14>()->notes, "kept");
    EXPECT_EQ(opener.counter().count(), 1);  // a file's document uses up a number too

    EXPECT_EQ(errorText([&] { opener.openRecord(ko::TRef<TVmData>::adopt(new TVmData)); }),
              "File not contain valid data: a TVmData has no view");
    EXPECT_EQ(errorText([&] { opener.openDataFile("missing.dat"); }),
              "File not contain valid data: 'missing.dat' (the file cannot be opened: No such file "
              "or directory)");
}

// A view installs its hooks on the walk before it runs, so it sees every value as it comes;
// a legacy record has no walk to set up.
TEST_F(DocumentTest, TheWalkIsSetUpBeforeItRuns) {
    TDocumentOpener opener(settings);
    int seen = 0, setups = 0;
    auto setup = [&](TRecordWalk& walk) {
        ++setups;
        EXPECT_TRUE(walk.values().empty());
        walk.onValueAdded = [&](TAnyValue&) { ++seen; };
    };
    const TDocument document =
        opener.openRecord(ko::TRef<TVmData>::adopt(new TVerdimetRecord14(decodable())), "", setup);
    EXPECT_EQ(seen, 1);
    opener.openRecord(ko::TRef<TVmData>::adopt(new TVerdimetRecord(Bytes(8, 0))), "", setup);
    EXPECT_EQ(setups, 1);
}

TEST_F(DocumentTest, AnUndecodableImageIsKeptWhereTheOpenerSaysBeforeTheErrorGoesOn) {
    const std::string error = "TVmData::parseData() -> unknown ID 5";
    struct Case {
        const char* what;
        const char* path;  // the opener's error-data path; "" keeps nothing
        // Opens the document, having said what should be kept: the stored form of the record
        // the document shows, everything it holds.
        std::function<void(TDocumentOpener&, std::string& kept)> open;
    };
    const Case cases[] = {
        {"an image file", kErrorDataFile,
         [](TDocumentOpener& opener, std::string& kept) {
             writeFile("bad.img", text(undecodable()));
             TVerdimetRecord14 shown(undecodable());
             kept = storedForm(shown);
             opener.openImageFile("bad.img");
         }},
        {"a download, elsewhere", "kept/error.bin",
         [](TDocumentOpener& opener, std::string& kept) {
             auto record = createRecordForFormat(13, undecodable(), nullptr);
             kept = storedForm(*record);  // converted, it stores the same
             opener.openRecord(record);
         }},
        {"a download, nowhere", "",
         [](TDocumentOpener& opener, std::string&) {
             opener.openRecord(createRecordForFormat(14, undecodable(), nullptr));
         }},
    };
    std::filesystem::create_directory("kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(kErrorDataFile);
        std::filesystem::remove("kept/error.bin");
        TDocumentOpener opener(settings, c.path);
        std::string expected;
        EXPECT_EQ(errorText([&] { c.open(opener, expected); }), error);
        if (!*c.path) {
            EXPECT_FALSE(std::filesystem::exists(kErrorDataFile));
            continue;
        }
        EXPECT_EQ(readFile(c.path), expected);
    }
    // Making a record of the bytes keeps nothing: only an opened document does.
    std::filesystem::remove(kErrorDataFile);
    EXPECT_TRUE(createRecordForFormat(14, undecodable(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(kErrorDataFile));
}

TEST_F(DocumentTest, ARecordMergedIntoAnOpenDocumentIsKeptWhenItCannotBeDecoded) {
    TDocumentOpener opener(settings, kErrorDataFile);
    writeFile("good.img", text(decodable()));
    TDocument document = opener.openImageFile("good.img");
    TVerdimetRecord14 merged(undecodable());
    merged.notes = "from the field";
    EXPECT_EQ(document.walk->addData(&merged), TRecordWalk::TAddResult::takenWithError);
    EXPECT_EQ(readFile(kErrorDataFile), storedForm(merged));
    EXPECT_EQ(document.walk->values().size(), 2u);  // the value before the fault stays
}

TEST_F(DocumentTest, AnErrorDataFileThatCannotBeWrittenIsTheErrorReported) {
    TDocumentOpener opener(settings, "no/such/folder/error-data.bin");
    writeFile("bad.img", text(undecodable()));
    EXPECT_EQ(errorText([&] { opener.openImageFile("bad.img"); }),
              "TFStream::open -> Cannot open file 'no/such/folder/error-data.bin'");
}

}  // namespace
}  // namespace verdimet
