// The measurements of a document hold what the table export and the grid show of each value,
// at full precision, with the transients and the levels of each rise.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/document_measurements.h"
#include "data/calendar.h"
#include "data/formula_test_support.h"
#include "data/records.h"
#include "exchange/gps_attach.h"
#include "exchange/value_table.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"

namespace verdimet {
namespace {

// Each measurement is paired with the value table row at the same position, so the set must list
// its measurements in the table's row order.
TEST(DocumentMeasurements, EveryValueWithTheFiguresOfItsTableRow) {
    auto library = formula_testing::shippedLibrary();
    sim::TProtocolLibrary programs;
    programs.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    TDocumentOpener opener(settingsInForce(), "");
    const TDocument document = opener.openRecord(
        createRecordForFormat(14, sim::generateImage(programs.protocols(), 60, 4), nullptr));
    ASSERT_TRUE(document.walk);
    // The description is set with the single byte 0xFC, while the measurement is expected to hold
    // "control_1 Grün", so the text is converted on its way into the measurement. Value number 1
    // here is the measurement at position 0.
    document.walk->setDescription(1, "control_1 Gr\xFCn");

    TMeasurementSet set;
    addDocumentMeasurements(set, document, "field.img");
    const TValueTable table = valueTable(*document.walk);
    // One measurement per table row: the loop below pairs them by position only.
    ASSERT_EQ(set.measurements().size(), table.rows().size());
    EXPECT_EQ(set.measurements()[0].description, "control_1 Grün");

    size_t figures = 0, rises = 0;
    for (size_t i = 0; i < table.rows().size(); ++i) {
        const TTableRow& row = table.rows()[i];
        const TMeasurement& m = set.measurements()[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(m.source, "field.img");
        EXPECT_EQ(m.index, row.number);
        EXPECT_EQ(m.time, row.time);
        // valueKind turns the measurement's kind and the row title into the class name the table
        // prints.
        EXPECT_EQ(valueKind(m.kind, row.title), row.kind);  // the class name, as the user reads it
        EXPECT_EQ(m.description, row.description);
        EXPECT_FALSE(m.group);
        // Every number the table writes is the measurement's figure to the digits shown.
        for (const auto& [column, text] : row.cells) {
            const std::string& name = table.namedColumns()[column];
            char* end = nullptr;
            // A cell counts as a number only if strtod consumes all of it.
            const double written = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0') continue;  // a text such as a risk level
            const auto parameter = set.find(name);
            ASSERT_TRUE(parameter) << name;
            const double value = TMeasurementSet::value(m, *parameter);
            const size_t point = text.find('.');
            // The tolerance is half a unit of the last written digit, with a little slack. For
            // example, "0.812" has 3 digits, so the value may differ by 0.0005 × 1.0001.
            const int digits = point == std::string::npos ? 0 : int(text.size() - point - 1);
            // A written "nan" or "inf" parses as non-finite, and then the measurement's figure
            // must not be finite either.
            if (std::isfinite(written))
                EXPECT_NEAR(value, written, 0.5 * std::pow(10.0, -digits) * 1.0001) << name;
            else
                EXPECT_FALSE(std::isfinite(value)) << name;
            ++figures;
        }
        // The document's values are in the same order as the table rows, so value i is row i's
        // transient, if it has one.
        const auto* measured = dynamic_cast<const TMeasureValue*>(document.walk->values()[i].get());
        if (!measured) {
            EXPECT_TRUE(m.signal.empty());
            continue;
        }
        EXPECT_EQ(m.protocol, measured->protocol.displayName());
        EXPECT_EQ(m.signal,
                  std::vector<double>(measured->samples.begin(), measured->samples.end()));
        EXPECT_EQ(m.timeUs, std::vector<double>(measured->times.begin(), measured->times.end()));
        // A prefix test: only protocols whose display name begins with "OJIP" are expected to
        // carry rise levels.
        if (m.protocol.rfind("OJIP", 0) == 0) {
            ++rises;
            EXPECT_EQ(m.levels.fo, *formula_testing::resultOf(*measured, "Fo"));
            // The K level is taken from the F300 result.
            EXPECT_EQ(m.levels.fk, *formula_testing::resultOf(*measured, "F300"));
            EXPECT_EQ(m.levels.fj, *formula_testing::resultOf(*measured, "FJ"));
            EXPECT_EQ(m.levels.fm, *formula_testing::resultOf(*measured, "Fm"));
        }
    }
    // The lower bounds keep the test from passing with nothing compared.
    EXPECT_GT(figures, 500u);
    EXPECT_GT(rises, 3u);
    // Units come from the names.
    EXPECT_EQ(set.parameters()[*set.find("Temperature [°C]")].unit, "°C");
    EXPECT_EQ(set.parameters()[*set.find("Fv/Fm")].unit, "");
}

// A report lists where each value was measured: the position the table gives its row.
TEST(DocumentMeasurements, APositionWhereTheTableRowHasOne) {
    sim::TProtocolLibrary programs;
    programs.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    TDocumentOpener opener(settingsInForce(), "");
    const TDocument document = opener.openRecord(
        createRecordForFormat(14, sim::generateImage(programs.protocols(), 12, 7), nullptr));
    ASSERT_TRUE(document.walk);
    // A track over the first values only: the later ones stay without a position.
    const auto& values = document.walk->values();
    // Times in seconds of the first and third values, used to place the two track points.
    const double first = double(stampSeconds(values[0]->time));
    const double third = double(stampSeconds(values[2]->time));
    TTrack track;
    track.kind = TGpsFileKind::gpx;
    // The points lie one second before the first value and one second after the third.
    track.points = {{first - 1, {47.5, 8.25}}, {third + 1, {47.6, 8.5}}};
    TGpsAttachOptions options;
    // The allowed gap exceeds the distance between the two points, so the track is not split
    // between them.
    options.gapSeconds = third - first + 10;
    // Identity conversion, so track times compare directly with the value stamps.
    options.toLocal = [](double utc) { return utc; };
    attachTrack(*document.walk, track, options);

    TMeasurementSet set;
    addDocumentMeasurements(set, document, "field.img");
    const TValueTable table = valueTable(*document.walk);
    size_t placed = 0;
    for (size_t i = 0; i < table.rows().size(); ++i) {
        const TTableRow& row = table.rows()[i];
        const auto& position = set.measurements()[i].latitudeLongitude;
        SCOPED_TRACE(row.number);
        // A position exists exactly when the table row shows a latitude.
        ASSERT_EQ(position.has_value(), !row.latitude.empty());
        if (!position) continue;
        // Compared as text, through the same degree formatting the table uses.
        EXPECT_EQ(degreesText(position->first), row.latitude);
        EXPECT_EQ(degreesText(position->second), row.longitude);
        ++placed;
    }
    // At least the first three values are placed, but not every value.
    EXPECT_GE(placed, 3u);
    EXPECT_LT(placed, table.rows().size());
}

}  // namespace
}  // namespace verdimet
