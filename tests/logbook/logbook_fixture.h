// What the logbook's tests share: a record of every kind the logbook tells apart, walked with a
// formula library that knows its protocol, and the means to add it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/formula_list.h"
#include "data/image_builder.h"
#include "data/one_protocol_config.h"
#include "data/record_parts.h"
#include "data/record_walk.h"
#include "foundation/sha256.h"
#include "logbook/logbook.h"
#include "logbook/logbook_files.h"
#include "support/test_support.h"

namespace testing_support {

using verdimet::TPackedTime;

// The protocol of the record's measurement: a series of two 32-bit samples every 10 us, its one
// result the first sample.
inline const Bytes kPeakProgram = seriesProgram(2);

// Fo (with a position), a temperature, a PEAK measurement, an ALAI reference and measurement,
// and a nitrogen reading with its calibration, on one day of June 2020. Readings differ from
// day to day by `shift`, so that two days never hold the same bytes.
inline ko::TRef<verdimet::TVerdimetRecord14> fieldRecord(int day, int shift = 0) {
    const ImageBuilder image = ImageBuilder()
                                   .time(9, 0, 0, day)
                                   .fo(120 + shift, 20)
                                   .time(9, 5, 0, day)
                                   .floatEntry(48, 21.5f)
                                   .time(9, 10, 0, day)
                                   .protocol("PEAK", kPeakProgram)
                                   .data(13, {0, 0, 0, uint8_t(40 + shift), 0, 0, 0, 7})
                                   .time(9, 15, 0, day)
                                   .alai(22, 1000)
                                   .time(9, 20, 0, day)
                                   .alai(21, 500)
                                   .time(9, 25, 0, day)
                                   .n(1, 10.0f);
    auto record =
        ko::TRef<verdimet::TVerdimetRecord14>::adopt(new verdimet::TVerdimetRecord14(image.bytes));
    record->nTable.set(nEntry(1, "Chl", "SPAD", "Wheat", "Leaf"));
    record->gps.insert(fixAt(verdimet::packTime({2020, 6, day, 9, 0, 0})));
    const char* const descriptions[] = {"plot 1 leaf 1", "air", "plot 1 leaf 2",
                                        "reference",     "",    "plot 2"};
    for (int i = 0; i < 6; ++i)
        record->setDescription(i, descriptions[i]);
    return record;
}

inline constexpr int kFieldValues = 6;

class LogbookTest : public ::testing::Test {
  protected:
    LogbookTest() {
        writeOneProtocolConfig(dir.file("config-root"), "PEAK", kPeakProgram,
                               "<FORMULA var=\"Peak\" term=\"F{11}\" accuracy=\"1\"/>");
        library.load(dir.file("config-root/config/protocols.xml"));
    }

    // The record walked as a document is.
    std::unique_ptr<verdimet::TRecordWalk> walkOf(verdimet::TVerdimetRecord10a* record) {
        auto walk = std::make_unique<verdimet::TRecordWalk>(record, settings);
        walk->walkRecord();
        return walk;
    }

    // Added as a download is: the record kept, as an image of the instrument.
    verdimet::TAddSummary add(verdimet::TLogbook& logbook,
                              const ko::TRef<verdimet::TVerdimetRecord14>& record,
                              const std::string& instrument = "Verdimet-1",
                              const verdimet::TLogbook::TAddProgress& progress = {}) {
        verdimet::TLogbookSource source;
        source.path = "/field/" + std::to_string(record->length()) + ".img";
        source.sha256 = ko::hexText(ko::sha256(record->data(), size_t(record->length())));
        source.image = true;
        source.instrument = instrument;
        return verdimet::addRecord(logbook, ko::TRef<verdimet::TVmData>::retain(record.get()),
                                   source, settings, progress);
    }

    TempDir dir;
    verdimet::TFormulaList library;
    verdimet::TGeneralSettings settings;
};

}  // namespace testing_support
