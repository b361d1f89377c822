/*
 * Checks planDocument, which turns a record into a plan of view kind, caption and the record to
 * show, taking caption numbers from a TDocumentCounter. The first test runs one counter through
 * five records in order; the second stores records through the object factory, loads them back and
 * checks the record each plan holds.
 */
#include <gtest/gtest.h>

#include "data/document_rules.h"
#include "data/image_builder.h"
#include "foundation/factory.h"
#include "foundation/mstream.h"

using testing_support::ImageBuilder;

namespace verdimet {
namespace {

TEST(DocumentPlanTest, OpeningNamesEveryViewAndSkipsRecordsWithoutOne) {
    const auto image = ImageBuilder().time(10, 0).par(5).bytes;
    TVerdimetRecord legacy;
    TVerdimetRecord12 older(image);
    TVerdimetRecord14 current(image);
    TVmData bare(image);
    struct Case {
        TVmData* record;
        TViewKind kind;
        const char* caption;
        bool sameRecord;
    };
    // Read in order: the bare TVmData gets no view and an empty caption, so it takes no number and
    // the next record is 2; four numbered plans leave the counter at 4.
    const Case cases[] = {
        {&current, TViewKind::record, "Untitled - 1", true},
        {&bare, TViewKind::none, "", true},
        {&older, TViewKind::record, "Untitled - 2", false},
        {&legacy, TViewKind::legacy, "Untitled - 3", true},
        {&current, TViewKind::record, "Untitled - 4", true},  // numbers are never reused
    };
    TDocumentCounter counter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const TDocumentPlan plan = planDocument(c.record, counter);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.caption, c.caption);
        // sameRecord is false only for the version-12 record, whose plan holds a record other than
        // the one passed in.
        EXPECT_EQ(plan.record.get() == c.record, c.sameRecord);
    }
    EXPECT_EQ(counter.count(), 4);
}

// A converted record holds data no file holds yet: closing it asks to save it.
TEST(DocumentPlanTest, AnOlderRecordFromAFileIsModifiedOnceOpened) {
    // loadObject can rebuild an object from its class name only once the factory is up and the
    // record classes are registered; doneFactory at the end undoes this.
    ko::initFactory();
    registerRecordClasses();
    const auto image = ImageBuilder().time(10, 0).par(5).bytes;
    for (bool older : {true, false}) {
        SCOPED_TRACE(older ? "version 12" : "version 14");
        ko::TMStream file;
        TVerdimetRecord12 v12(image);
        TVerdimetRecord14 v14(image);
        TVmData& stored = older ? static_cast<TVmData&>(v12) : v14;
        // The class name is written first so loadObject knows what to create, and the seek back to
        // the start lets it read what was just written.
        ko::writeClassName(file, stored);
        stored.save(file);
        file.seek(0, 0);
        auto loaded = ko::TRef<ko::TBase>::adopt(ko::loadObject(file));
        TDocumentCounter counter;
        const TDocumentPlan plan = planDocument(loaded->as<TVmData>(), counter);
        EXPECT_EQ(plan.record->modified(), older);
        EXPECT_EQ(plan.record->className(), "TVerdimetRecord14");
    }
    ko::doneFactory();
}

}  // namespace
}  // namespace verdimet
