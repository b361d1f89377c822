/*
 * Exported text is checked byte for byte against the header, the column line chosen by the flags,
 * a separator and one row per BWI reading. `exported` renders into an in-memory stream, so most
 * tests never touch the disk. The last test writes real files. It checks that an old file is
 * replaced whole and that open and write failures come back as error texts.
 */
#include "exchange/export_file.h"

#include <gtest/gtest.h>

#include "data/measure_value.h"
#include "data/value_kinds.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::errorText;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

namespace verdimet {
namespace {

// Every value falls on one fixed day, which the rows print as "HH:MM:SS  D.M.YYYY".
TPackedTime at(int hour, int minute) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, 0});
}

// Every export starts with these four lines for the name "Untitled - 1" that `exported` passes.
// The column line and a separator follow.
const char* const kHeader =
    "Verdimet ASCII Export File\n"
    "-----------------------------------\n"
    "File Name: Untitled - 1\n"
    "-----------------------------------\n";
const char* const kSeparator = "-----------------------------------\n";

// Two BWI readings (the first with a position and a description), a Fo reading and an OJIP
// measurement, in grid columns 1 to 4.
TValueList someValues() {
    TValueList values;
    auto first = std::make_unique<TBWIValue>(at(10, 0), 2, 300, 100, 500);
    // The position text holds a newline; the export writes it as a space.
    first->gps = "48\xB0 12.3456' N\n16\xB0 22.0000' W";
    first->description = "leaf 1";
    values.push_back(std::move(first));
    values.push_back(std::make_unique<TFoValue>(at(10, 1), 1200, 200));
    values.push_back(std::make_unique<TBWIValue>(at(10, 2), 0, 250, 200, 400));
    values.push_back(std::make_unique<TMeasureValue>(at(10, 3), TProtocol("OJIP", 0)));
    // Indexes start at 1, so each value's index is its grid column and column 0 stays the title
    // column.
    for (size_t i = 0; i < values.size(); ++i)
        values[i]->index = int(i) + 1;
    return values;
}

// The stream's bytes are copied into a string so the whole output can be compared in one
// expectation.
std::string exported(const TValueList& values, uint8_t flags, int selectedColumn = 0) {
    ko::TMStream out;
    writeExport(out, "Untitled - 1", values, flags, selectedColumn);
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

TEST(ExportTest, ColumnsFollowTheFlags) {
    struct Case {
        uint8_t flags;
        const char* columns;
        const char* rows;
    };
    // Only the two BWI readings give rows; the Fo and OJIP values give none. Fv and Qy follow from
    // Fo and Fm: 500 - 100 = 400 and 400 / 500 = 0.80, then 400 - 200 = 200 and 200 / 400 = 0.50.
    // A reading without a position writes NA. The Description column is always there, and each row
    // ends with a tab.
    const Case cases[] = {
        {wfSourceData, "Time\tBWI\tFo\tFm\tRisk\tDescription\n",
         "10:00:00  1.6.2020\t300\t100\t500\tHIGH\t\n"
         "10:02:00  1.6.2020\t250\t200\t400\tUNKNOWN\t\n"},
        {wfComputedValues, "Time\tFv\tQy\tDescription\n",
         "10:00:00  1.6.2020\t400\t0.80\t\n"
         "10:02:00  1.6.2020\t200\t0.50\t\n"},
        {wfGps | wfDescription, "Time\tGPS\tDescription\n",
         "10:00:00  1.6.2020\t48\xB0 12.3456' N 16\xB0 22.0000' W\tleaf 1\t\n"
         "10:02:00  1.6.2020\tNA\t\t\n"},
        {0, "Time\tDescription\n",
         "10:00:00  1.6.2020\t\n"
         "10:02:00  1.6.2020\t\n"},
        {wfSourceData | wfComputedValues | wfGps | wfDescription,
         "Time\tGPS\tBWI\tFo\tFm\tFv\tQy\tRisk\tDescription\n",
         "10:00:00  1.6.2020\t48\xB0 12.3456' N 16\xB0 22.0000' W\t300\t100\t500\t400\t0.80\t"
         "HIGH\tleaf 1\t\n"
         "10:02:00  1.6.2020\tNA\t250\t200\t400\t200\t0.50\tUNKNOWN\t\t\n"},
    };
    const TValueList values = someValues();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        // The column line is also checked alone, since the other tests build their expectations
        // from `exportColumnLine`.
        EXPECT_EQ(exportColumnLine(c.flags), c.columns);
        EXPECT_EQ(exported(values, c.flags),
                  std::string(kHeader) + c.columns + kSeparator + c.rows);
    }
}

TEST(ExportTest, SelectedOnlyWritesTheCurrentColumnWhenItHoldsABwiReading) {
    struct Case {
        int column;
        const char* rows;
    };
    // Only column 3 holds a BWI reading. Every other column, including 5 past the last value,
    // gives the header and no rows.
    const Case cases[] = {
        {3, "10:02:00  1.6.2020\t250\t200\t400\tUNKNOWN\t\n"},
        {4, ""},  // an OJIP measurement
        {2, ""},  // a Fo reading
        {0, ""},  // the title column
        {5, ""},  // beyond the last value
    };
    const TValueList values = someValues();
    const uint8_t flags = wfSelectedOnly | wfSourceData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(exported(values, flags, c.column),
                  std::string(kHeader) + exportColumnLine(flags) + kSeparator + c.rows);
    }
}

TEST(ExportTest, ADocumentWithoutBwiReadingsExportsTheHeaderOnly) {
    TValueList values;
    values.push_back(std::make_unique<TFoValue>(at(10, 1), 1200, 200));
    // A Fo reading alone writes no row, even with source data asked for.
    EXPECT_EQ(exported(values, wfSourceData),
              std::string(kHeader) + exportColumnLine(wfSourceData) + kSeparator);
}

TEST(ExportTest, FilesAreReplacedWholeAndUnopenableOnesReported) {
    TempDir dir;
    // The old file is 5000 bytes, longer than the export, so equal contents show that nothing of
    // it is left after the new text.
    writeFile("old.txt", std::string(5000, 'x'));
    const TValueList values = someValues();
    writeExportFile("old.txt", "Untitled - 1", values, wfSourceData);
    EXPECT_EQ(readFile("old.txt"), exported(values, wfSourceData));

    // Each of these three failures has its own message. With /dev/full the open succeeds and only
    // the write fails.
    EXPECT_EQ(
        errorText([&] { writeExportFile("no-such-folder/out.txt", "x", values, wfSourceData); }),
        "TFStream::open -> Cannot open file 'no-such-folder/out.txt'");
    EXPECT_EQ(errorText([&] { writeLegacyExportFile("no-such-folder/out.txt", "x", {}, {}); }),
              "Can not create export file");
    EXPECT_EQ(errorText([&] { writeExportFile("/dev/full", "x", values, wfSourceData); }),
              "writeExportFile -> Cannot write file '/dev/full'");
}

}  // namespace
}  // namespace verdimet
