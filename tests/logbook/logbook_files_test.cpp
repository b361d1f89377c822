/*
 * Tests how files become logbook sources. logbookFile takes the format and instrument from a
 * download archive's name. addFile adds a file's measurements once, whatever the file's form, and
 * refuses files without timed values with an error that names the file. TLogbookAdder adds posted
 * files in turn on its own thread and reports each outcome through a callback.
 */
#include "logbook/logbook_files.h"

#include <mutex>
#include <vector>

#include "logbook/logbook_adder.h"

#include <gtest/gtest.h>

#include "foundation/factory.h"
#include "foundation/storable.h"
#include "logbook/logbook_fixture.h"

namespace verdimet {
namespace {

using testing_support::errorText;
using testing_support::fieldRecord;
using testing_support::kFieldValues;
using testing_support::LogbookTest;

TEST(LogbookFileTest, ADownloadArchivesImageIsKnownByItsName) {
    struct Case {
        const char* path;
        bool image;
        const char* instrument;  // given
        TLogbookFile file;
    };
    // An archive name is date_time_instrument_formatN.img. The instrument may contain underscores,
    // a suffix after the format number is dropped (format12-3 gives 12), and a given instrument
    // wins over the name's. A name without the time part is not an archive; such files get format
    // 14 and only the instrument given.
    const Case cases[] = {
        {"/a/2024-05-14_083815_Verdimet-10452_format14.img",
         false,
         "",
         {"/a/2024-05-14_083815_Verdimet-10452_format14.img", true, 14, "Verdimet-10452"}},
        {"2024-05-14_083815_My_Unit_format12-3.img",
         false,
         "",
         {"2024-05-14_083815_My_Unit_format12-3.img", true, 12, "My_Unit"}},
        {"2024-05-14_083815_Verdimet-1_format11.img",
         false,
         "Verdimet-7",
         {"2024-05-14_083815_Verdimet-1_format11.img", true, 11, "Verdimet-7"}},
        {"memory.bin", true, "", {"memory.bin", true, 14, ""}},
        {"field.dat", false, "Verdimet-2", {"field.dat", false, 14, "Verdimet-2"}},
        {"2024-05-14_Verdimet-1_format14.img",
         false,
         "",
         {"2024-05-14_Verdimet-1_format14.img", false, 14, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const TLogbookFile file = logbookFile(c.path, c.image, c.instrument);
        EXPECT_EQ(file.path, c.file.path);
        EXPECT_EQ(file.image, c.file.image);
        EXPECT_EQ(file.format, c.file.format);
        EXPECT_EQ(file.instrument, c.file.instrument);
    }
}

class LogbookFilesTest : public LogbookTest {
  protected:
    // The factory is started before the record classes are registered with it, so that saved data
    // files can be read back; TearDown stops the factory again.
    void SetUp() override {
        ko::initFactory();
        registerRecordClasses();
    }
    void TearDown() override { ko::doneFactory(); }
};

// An archived image and the data file saved from the same download hold the same measurements;
// the image added again is known by its bytes and not walked.
TEST_F(LogbookFilesTest, FilesAreAddedOnceWhateverTheirForm) {
    // The same record goes to disk twice: its raw bytes under an archive's name, and a data file
    // written through saveTo.
    auto record = fieldRecord(1);
    const std::string image = dir.file("2020-06-01_120000_Verdimet-1_format14.img");
    testing_support::writeFile(image,
                               std::string(record->data(), record->data() + record->length()));
    ko::saveTo(*record, dir.file("field.dat"));

    TLogbook logbook(dir.file("logbook.sqlite"));
    const TAddSummary first = addFile(logbook, logbookFile(image));
    EXPECT_EQ(first.added, kFieldValues);
    // The second add of the image matches a known source by its bytes, so its six measurements
    // count as present.
    const TAddSummary again = addFile(logbook, logbookFile(image));
    EXPECT_EQ(again.present, kFieldValues);
    EXPECT_TRUE(again.sourceKnown);
    // The data file's name carries no instrument, so one is given. Its bytes are not the image's,
    // so the source is new, yet every measurement is already there and none is added.
    const TAddSummary saved =
        addFile(logbook, logbookFile(dir.file("field.dat"), false, "Verdimet-1"));
    EXPECT_EQ(saved.added, 0);
    EXPECT_EQ(saved.present, kFieldValues);
    EXPECT_FALSE(saved.sourceKnown);

    // There is one row per source, in the order added. The image's configuration is the
    // fingerprint of the fixture's formula library.
    TSqlStatement sources(logbook.database(),
                          "SELECT path, kind, sha256, configuration, ntable IS NOT NULL, "
                          "value_count FROM sources ORDER BY id");
    ASSERT_TRUE(sources.step());
    EXPECT_EQ(sources.text(0), image);
    EXPECT_EQ(sources.text(1), "image");
    EXPECT_EQ(sources.text(2), ko::hexText(ko::sha256File(image)));
    EXPECT_EQ(sources.text(3), library.fingerprint());
    EXPECT_EQ(sources.integer(4), 0);  // a download's image brings no N-table
    // The saved data file keeps the N-table that fieldRecord set, unlike the image.
    ASSERT_TRUE(sources.step());
    EXPECT_EQ(sources.text(1), "data file");
    EXPECT_EQ(sources.integer(4), 1);
    EXPECT_EQ(sources.integer(5), kFieldValues);
}

TEST_F(LogbookFilesTest, FilesWithoutTimedValuesAreRefusedByName) {
    // Eight zero bytes make an oldest-generation record, saved as old.dat. bad.img holds bytes the
    // parser rejects, and none.dat does not exist.
    auto legacy =
        ko::TRef<TVerdimetRecord>::adopt(new TVerdimetRecord(testing_support::Bytes(8, 0)));
    ko::saveTo(*legacy, dir.file("old.dat"));
    testing_support::writeFile(dir.file("bad.img"), "\xEE\xEE");
    TLogbook logbook(dir.file("logbook.sqlite"));
    EXPECT_EQ(
        errorText([&] { addFile(logbook, logbookFile(dir.file("old.dat"))); }),
        "'" + dir.file("old.dat") +
            "' cannot be added: it holds an oldest-generation record, whose items have no time");
    EXPECT_EQ(
        errorText([&] { addFile(logbook, logbookFile(dir.file("bad.img"), true)); }),
        "'" + dir.file("bad.img") + "' cannot be added: TVmData::parseData() -> unknown ID 238");
    // For the missing file, the test only checks that the message names it.
    EXPECT_NE(
        errorText([&] { addFile(logbook, logbookFile(dir.file("none.dat"))); }).find("none.dat"),
        std::string::npos);
    // None of the three refused files added anything.
    EXPECT_EQ(logbook.count({}), 0);
}

// The worker adds in the order posted, tells each outcome (a file it cannot add by its reason,
// never ending the worker), and finishes what was posted before it is gone.
TEST_F(LogbookFilesTest, TheAdderAddsInTurnOnItsOwnThread) {
    auto record = fieldRecord(1);
    const std::string image = dir.file("2020-06-01_120000_Verdimet-1_format14.img");
    testing_support::writeFile(image,
                               std::string(record->data(), record->data() + record->length()));
    testing_support::writeFile(dir.file("bad.img"), "\xEE\xEE");
    // The callback runs on the adder's thread, so the outcomes are collected under a mutex.
    std::mutex mutex;
    std::vector<TLogbookAdder::TOutcome> outcomes;
    {
        TLogbookAdder adder(dir.file("logbook.sqlite"), [&](const TLogbookAdder::TOutcome& o) {
            std::lock_guard<std::mutex> lock(mutex);
            outcomes.push_back(o);
        });
        adder.post(logbookFile(dir.file("bad.img"), true), settingsInForce());
        adder.post(logbookFile(image), settingsInForce());
        adder.post(logbookFile(image), settingsInForce());
    }
    // Leaving the block destroyed the adder, which first finished all three posts, so every
    // outcome is in.
    ASSERT_EQ(outcomes.size(), 3u);
    // The bad image comes first and its error is reported, yet both posts after it are still
    // handled.
    EXPECT_NE(outcomes[0].error.find("bad.img' cannot be added"), std::string::npos);
    EXPECT_EQ(outcomes[1].error, "");
    EXPECT_EQ(addSummaryText(outcomes[1].summary),
              std::to_string(kFieldValues) + " new measurements, 0 already in the logbook");
    EXPECT_EQ(addSummaryText(outcomes[2].summary),
              "0 new measurements, " + std::to_string(kFieldValues) +
                  " already in the logbook (the file was added before)");
    EXPECT_EQ(TLogbook(dir.file("logbook.sqlite")).count({}), kFieldValues);
}

}  // namespace
}  // namespace verdimet
