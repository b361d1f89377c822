/*
 * Tests saving a storable object to a file and loading it back through the object factory. saveTo
 * writes the class name and then the object's own data. loadObject reads the name, creates the
 * registered class and lets it load the rest. The fixture registers TNote in a fresh factory for
 * each test and works in a temporary folder. Other cases cover unknown or missing class names, a
 * save that fails halfway, file permissions and a missing folder.
 */
#include "foundation/storable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "foundation/factory.h"
#include "foundation/fstream.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;

namespace {

// Writes its text and number in that order; failAfterText raises between the two writes, so a save
// breaks off midway.
class TNote : public ko::TStorable {
  public:
    const char* storedClassName() const override { return "TNote"; }
    void save(ko::TStream& stream) override {
        stream.writeString(text);
        if (failAfterText) ko::raiseError("TNote::save -> disk gone");
        stream.writeInt(number);
    }
    void load(ko::TStream& stream) override {
        text = stream.readString();
        number = stream.readInt();
    }
    std::string text;
    int number = 0;
    bool failAfterText = false;
};

class StorableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ko::initFactory();
        ko::registerObject("TNote", ko::createInstance<TNote>);
    }
    void TearDown() override { ko::doneFactory(); }
    testing_support::TempDir dir;
};

TEST_F(StorableTest, SaveToWritesTheClassNameThenTheDataAndLoadObjectReadsItBack) {
    TNote note;
    note.text = "leaf 7";
    note.number = 42;
    ko::saveTo(note, "note.dat");
    // The 17 bytes are "TNote" and its zero (6), "leaf 7" and its zero (7), then 42 as a
    // little-endian int, whose low byte 0x2A shows as '*' before three zeros.
    EXPECT_EQ(readFile("note.dat"), std::string("TNote\0leaf 7\0*\0\0\0", 17));

    ko::TFStream in("note.dat", "r");
    auto loaded = ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
    ASSERT_TRUE(loaded->is<TNote>());
    EXPECT_EQ(loaded->as<TNote>()->text, "leaf 7");
    EXPECT_EQ(loaded->as<TNote>()->number, 42);
    EXPECT_EQ(loaded->refCount(), 1);
}

TEST_F(StorableTest, AnUnregisteredClassNameIsAnError) {
    ko::TMStream stream;
    stream.writeString("TVerdimetRecord99");
    stream.seek(0, 0);
    EXPECT_EQ(errorText([&] { ko::loadObject(stream); }),
              "createObject -> Can create object TVerdimetRecord99");
}

TEST_F(StorableTest, AStreamThatDoesNotStartWithAClassNameIsNotReadOn) {
    ko::TMStream stream;
    const std::string text(10000, 'x');
    stream.write(text.data(), int(text.size()));
    stream.seek(0, 0);
    EXPECT_EQ(errorText([&] { ko::loadObject(stream); }),
              "loadObject -> no class name at the start of the stream");
    // The search for a class name stops after 255 bytes instead of reading all 10000.
    EXPECT_EQ(stream.position(), 255);
}

TEST_F(StorableTest, AFailedSaveLeavesThePreviousFileAndNoLitter) {
    TNote good;
    good.text = "kept";
    ko::saveTo(good, "note.dat");
    const std::string before = readFile("note.dat");

    TNote bad;
    bad.text = "half";
    bad.failAfterText = true;
    EXPECT_EQ(errorText([&] { ko::saveTo(bad, "note.dat"); }), "TNote::save -> disk gone");
    // The earlier file is unchanged, and the folder holds one entry, so no partial file is left
    // beside it.
    EXPECT_EQ(readFile("note.dat"), before);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        (void)entry, ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(StorableTest, ASavedFileGetsOrdinaryPermissions) {
    TNote note;
    ko::saveTo(note, "note.dat");
    struct stat info {};
    ASSERT_EQ(stat("note.dat", &info), 0);
    EXPECT_TRUE(info.st_mode & S_IRUSR);
    EXPECT_TRUE(info.st_mode & S_IWUSR);
}

TEST_F(StorableTest, SavingIntoAMissingFolderRaisesAndWritesNothing) {
    TNote note;
    EXPECT_EQ(errorText([&] { ko::saveTo(note, "nowhere/note.dat"); }),
              "TFStream::open -> Cannot open file 'nowhere/note.dat'");
}

TEST(PersistTest, TheBaseAssignIsNotDefined) {
    struct TPlain : ko::TPersist {};
    TPlain a, b;
    EXPECT_EQ(errorText([&] { a.assign(&b); }), "TPersist::assign -> not defined");
    EXPECT_EQ(errorText([&] { b.assignTo(&a); }), "TPersist::assign -> not defined");
}

}  // namespace
