// The value table's other forms: the workbook's sheets read back from the file, and the points
// for maps in GeoJSON and KML parsed again, built from tables made here.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "data/measure_value.h"
#include "data/value_kinds.h"
#include "exchange/table_geojson.h"
#include "exchange/table_kml.h"
#include "exchange/value_table.h"
#include "exchange/workbook.h"
#include "foundation/base.h"
#include "foundation/mstream.h"
#include "support/test_support.h"
#include "support/xlsx_reader.h"

using testing_support::errorText;
using testing_support::readFile;
using testing_support::readXlsx;
using testing_support::TempDir;
using testing_support::XlsxCell;
using testing_support::XlsxSheet;

namespace verdimet {
namespace {

TEST(ValueTableTest, ColumnTitlesSplitIntoNameAndUnit) {
    struct Case {
        std::string title, name, unit;
    };
    const Case cases[] = {
        {"Temperature [°C]", "Temperature", "°C"},
        {"Time [us]", "Time", "us"},
        {"PAR [uE]", "PAR", "uE"},
        {"525 [nm]", "525", "nm"},
        {"OD 680 nm", "OD 680 nm", ""},
        {"Fv/Fm", "Fv/Fm", ""},
        {"[nm]", "[nm]", ""},         // no name before the unit
        {"a [b] c", "a [b] c", ""},   // the bracket does not end the title
        {"a [b]]", "a [b]]", ""},     // nor one bracket alone
        {"x [a] [b]", "x [a]", "b"},  // the last bracket is the unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Only a bracketed unit that closes the title, after a name and a space, is split off, as
        // the cases show; in "x [a] [b]" the earlier bracket stays in the name.
        const TColumnTitle split = splitColumnTitle(c.title);
        EXPECT_EQ(split.name, c.name);
        EXPECT_EQ(split.unit, c.unit);
        // Joining the name, a space and the bracketed unit gives back the title exactly, so a
        // split loses nothing.
        if (!split.unit.empty()) {
            EXPECT_EQ(split.name + " [" + split.unit + "]", c.title);
        }
    }
}

TEST(ValueTableTest, FiguresReadAsNumbersWithTheirDecimals) {
    struct Case {
        std::string text;
        bool number;
        double value;
        int decimals;
    };
    // Decimals count the digits after the point in plain fixed notation, while exponent form and
    // non-finite values give -1. Only the spellings NaN, Inf and -Inf count as numbers, and
    // surrounding spaces are allowed but a leading "+" is not.
    const Case cases[] = {
        {"6.0000", true, 6, 4},
        {"1234", true, 1234, 0},
        {" 1000 ", true, 1000, 0},
        {"-16.366667", true, -16.366667, 6},
        {"1.5e-3", true, 0.0015, -1},
        {"NaN", true, NAN, -1},
        {"Inf", true, INFINITY, -1},
        {"-Inf", true, -INFINITY, -1},
        {"", false, 0, 0},
        {"Wheat", false, 0, 0},
        {"Overflow", false, 0, 0},
        {"inf", false, 0, 0},
        {"nan", false, 0, 0},
        {"0x10", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"+5", false, 0, 0},
        {"12 %", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        const auto number = tableNumber(c.text);
        ASSERT_EQ(number.has_value(), c.number);
        if (!number) continue;
        // NaN never equals itself, so it is checked by isnan.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(number->value));
        else
            EXPECT_EQ(number->value, c.value);
        EXPECT_EQ(number->decimals, c.decimals);
    }
}

TEST(ValueTableTest, TheFormatFollowsTheExtensionElseCsv) {
    // The extension is compared regardless of case, and only the last path component counts:
    // "maps.kml/day" has no extension and falls to csv.
    const std::pair<std::string, TTableFormat> cases[] = {
        {"day.xlsx", TTableFormat::xlsx},
        {"DAY.XLSX", TTableFormat::xlsx},
        {"map.geojson", TTableFormat::geojson},
        {"dir/map.kml", TTableFormat::kml},
        {"day.csv", TTableFormat::csv},
        {"day.txt", TTableFormat::csv},
        {"day", TTableFormat::csv},
        {"maps.kml/day", TTableFormat::csv},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(tableFormatName(tableFormatForPath(path)), tableFormatName(format)) << path;
    // Each name maps to a format whose name is that name again.
    for (const char* name : {"csv", "xlsx", "geojson", "kml"})
        EXPECT_STREQ(tableFormatName(*tableFormatNamed(name)), name);
    // An unknown name gives no format.
    EXPECT_FALSE(tableFormatNamed("xls"));
}

// A column named as one of the fixed ones keeps a title of its own.
TEST(ValueTableTest, ANamedColumnNeverRepeatsAFixedTitle) {
    TValueTable table;
    table.addRow();
    // Cells go into the row added last, so a row must be added first. "Time" and "Description" are
    // also fixed column titles, so these cells get " (2)", while "Peak" is unchanged.
    table.addCell("Time", "5");
    table.addCell("Description", "x");
    table.addCell("Peak", "1");
    EXPECT_EQ(table.namedColumns(),
              (std::vector<std::string>{"Time (2)", "Description (2)", "Peak"}));
}

// The kind column names the kind as the grid's titles do, without unit or wavelength.
TEST(ValueTableTest, TheKindIsNamedAsAUserReadsIt) {
    const TPackedTime time = packTime(TTimeFields{2020, 6, 1, 10, 0, 0});
    // An empty reference list: the ALAI value built with it is named "ALAI", the one built without
    // is "ALAI - ref".
    const TRefList noReferences;
    struct Case {
        std::unique_ptr<TAnyValue> value;
        const char* kind;
    };
    Case cases[] = {
        {std::make_unique<TMeasureValue>(time, TProtocol("OJIP", 0)), "OJIP"},
        {std::make_unique<TMeasureValue>(time, TProtocol("NPQ1", 0)), "NPQ1"},
        {std::make_unique<TFoValue>(time, 1200, 200), "Fo"},
        {std::make_unique<TFtValue>(time, 1200, 200), "Ft"},
        {std::make_unique<TQYValue>(time, 1, 0, 2, 0), "QY"},
        {std::make_unique<TNDVIValue>(time, 5, 3), "NDVI"},
        {std::make_unique<TPRIValue>(time, 5, 3), "PRI"},
        {std::make_unique<T4LEDValue>(time, 1, 2, 3, 4), "MURPI"},
        {std::make_unique<TODValue>(time, 33, 10, 1, 100), "OD"},
        {std::make_unique<TNValue>(time, 1, 2.0f, nullptr), "N"},  // no N-table: still "N"
        {std::make_unique<TTemperatureValue>(time, 21.5f), "Temperature"},
        {std::make_unique<TVoltageValue>(time, 3.1f), "Voltage"},
        {std::make_unique<TGFPValue>(time, 3.1f), "GFP"},
        {std::make_unique<TPARValue>(time, 800), "PAR"},
        {std::make_unique<TALAIValue>(time, 40), "ALAI - ref"},
        {std::make_unique<TALAIValue>(time, 40, noReferences), "ALAI"},
        {std::make_unique<TBWIValue>(time, 0, 250, 200, 400), "BWI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueKind(*c.value), c.kind) << ko::className(typeid(*c.value));
}

// Copied values paste into a spreadsheet as cells: tabs between them, a header row.
TEST(ValueTableTest, TabSeparatedTextHasAHeaderAndNoBreaksInsideACell) {
    TValueTable table;
    TTableRow& row = table.addRow();
    row.number = 7;
    row.kind = "Fo";
    row.title = "Fo";
    // Tab, CR and LF each become a space, so "leaf\t3\r\nshade" turns into "leaf 3  shade" with
    // two spaces.
    row.description = "leaf\t3\r\nshade";
    table.addCell("Fo", "1000");
    // The fixed columns come first and the named column Fo sits between Title and Latitude; the
    // unset Time, Latitude and Longitude are empty cells.
    EXPECT_EQ(table.tabSeparated(),
              "Number\tTime\tKind\tTitle\tFo\tLatitude\tLongitude\tDescription\n"
              "7\t\tFo\tFo\t1000\t\t\tleaf 3  shade\n");
}

TTimeFields at(int hour, int minute, int second) {
    return {2020, 6, 1, hour, minute, second};
}

// Days since Excel's day 0 (1899-12-30) for dates after February 1900.
double excelSerial(const TTimeFields& t) {
    // With the year starting in March, 29 February falls last, so doy needs no leap test. For 1
    // June 2020: y 2020, era 5, yoe 20, doy (153 * 3 + 2) / 5 + 0 = 92, so 730485 + 7300 + 5 + 92
    // - 719468 = 18414.
    const auto days = [](int y, int m, int d) {  // days since 1970-01-01, proleptic Gregorian
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    };
    // days(1899, 12, 30) is -25569, so 1 June 2020 at 10:05:20 is 18414 + 25569 + 36320 / 86400 =
    // 43983.42037.
    return days(t.year, t.month, t.day) - days(1899, 12, 30) +
           (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// What another caller (the experiments' statistics) writes through the sheet writer.
TEST(WorkbookTest, ASheetHoldsNumbersTimesAndTextsUnderItsNamesAndUnits) {
    TempDir dir;
    writeWorkbook("stats.xlsx", [](TWorkbook& book) {
        // Each column has a name and an optional unit; the sheet writes one header row of names
        // and one of units, and freezes both.
        TSheetWriter sheet(book, "Statistics",
                           {{"Group"}, {"Parameter"}, {"n"}, {"Mean", "°C"}, {"When"}});
        sheet.text("Grün");
        sheet.text("Fv/Fm");
        sheet.number(12);
        // The value is stored in full; the 2 only sets the shown format "0.00".
        sheet.number(0.8125, 2);
        // A valid date-time is stored as an Excel serial number with a date-time format.
        sheet.dateTime(at(10, 5, 20));
        sheet.endRow();
        // The text reads back exactly as written, tab, line break and control character included.
        sheet.text("tab\there\r\nand \x01 control");
        sheet.blank();
        sheet.number(0);
        // NaN, and -Inf below, are stored as the texts "NaN" and "-Inf".
        sheet.number(NAN);
        sheet.dateTime({2020, 2, 30, 10, 0, 0});  // no such day: as written
        sheet.endRow();
        sheet.number(-INFINITY);
        sheet.endRow();
    });
    const std::vector<XlsxSheet> sheets = readXlsx("stats.xlsx");
    ASSERT_EQ(sheets.size(), 1u);
    const XlsxSheet& sheet = sheets[0];
    EXPECT_EQ(sheet.name, "Statistics");
    EXPECT_EQ(sheet.frozenRows, 2);
    // Two header rows and three data rows make five.
    ASSERT_EQ(sheet.rows.size(), 5u);
    const std::vector<std::string> names = {"Group", "Parameter", "n", "Mean", "When"};
    for (size_t c = 0; c < names.size(); ++c) {
        EXPECT_EQ(sheet.cell(0, c).string, names[c]);
        EXPECT_EQ(sheet.cell(1, c).string, c == 3 ? "°C" : "");
    }
    EXPECT_EQ(sheet.cell(2, 0).string, "Grün");
    EXPECT_EQ(sheet.cell(2, 2).value, 12);
    // A number written without decimals keeps the General format.
    EXPECT_EQ(sheet.cell(2, 2).format, "General");
    EXPECT_EQ(sheet.cell(2, 3).value, 0.8125);
    EXPECT_EQ(sheet.cell(2, 3).format, "0.00");
    EXPECT_EQ(sheet.cell(2, 4).kind, XlsxCell::number);
    EXPECT_NEAR(sheet.cell(2, 4).value, excelSerial(at(10, 5, 20)), 1e-9);
    EXPECT_EQ(sheet.cell(2, 4).format, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(sheet.cell(3, 0).string, "tab\there\r\nand \x01 control");
    EXPECT_EQ(sheet.cell(3, 1).kind, XlsxCell::blank);
    EXPECT_EQ(sheet.cell(3, 2).kind, XlsxCell::number);
    EXPECT_EQ(sheet.cell(3, 3).string, "NaN");
    EXPECT_EQ(sheet.cell(3, 4).string, "2020-02-30T10:00:00");
    EXPECT_EQ(sheet.cell(4, 0).string, "-Inf");
}

TEST(WorkbookTest, AFullSheetGoesOnInTheNextUnderTheSameHeader) {
    TempDir dir;
    uint64_t written = 0;
    writeWorkbook("long.xlsx", [&](TWorkbook& book) {
        // The limit 5 counts the two header rows, so each sheet holds three data rows and seven
        // rows fill 3 + 3 + 1 over three sheets.
        TSheetWriter sheet(book, "Transients", {{"Number"}, {"Time", "us"}}, 5);
        for (int i = 0; i < 7; ++i) {
            sheet.number(i);
            sheet.number(10 * i);
            sheet.endRow();
        }
        // rowsWritten counts data rows over all sheets: 7.
        written = sheet.rowsWritten();
    });
    EXPECT_EQ(written, 7u);
    const std::vector<XlsxSheet> sheets = readXlsx("long.xlsx");
    ASSERT_EQ(sheets.size(), 3u);
    const char* const names[] = {"Transients", "Transients (2)", "Transients (3)"};
    int next = 0;
    for (size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE(names[s]);
        EXPECT_EQ(sheets[s].name, names[s]);
        EXPECT_EQ(sheets[s].frozenRows, 2);
        EXPECT_EQ(sheets[s].cell(0, 1).string, "Time");
        EXPECT_EQ(sheets[s].cell(1, 1).string, "us");
        // The first column goes on across the sheets, 0 to 6, none lost or repeated.
        for (size_t r = 2; r < sheets[s].rows.size(); ++r)
            EXPECT_EQ(sheets[s].cell(r, 0).value, next++);
    }
    EXPECT_EQ(next, 7);
}

TEST(WorkbookTest, AWorkbookThatFailsLeavesTheFileAsItWas) {
    TempDir dir;
    std::filesystem::create_directory("out");
    struct Case {
        std::string path;
        std::function<void(TWorkbook&)> fill;
        std::string error;
    };
    // The first case fails at B4 because the header takes rows 1 and 2, the empty row is 3, and
    // the text is the second cell of row 4.
    const Case cases[] = {
        {"out/book.xlsx",
         [](TWorkbook& book) {
             TSheetWriter sheet(book, "Values", {{"Number"}, {"Description"}});
             sheet.endRow();
             sheet.number(1);
             sheet.text(std::string(TWorkbook::kMaxTextLength + 1, 'x'));
         },
         "Workbook -> Cannot write the cell Values!B4: String exceeds Excel's limit of 32,767 "
         "characters."},
        {"out/book.xlsx",
         [](TWorkbook& book) {
             TSheetWriter sheet(book, "Values", {{"Number"}});
             sheet.number(1);
             sheet.number(2);
         },
         "Workbook -> A row of the sheet 'Values' has more cells than its 1 columns"},
        {"out/book.xlsx", [](TWorkbook& book) { TSheetWriter(book, "a/b", {{"x"}}); },
         "Workbook -> 'a/b' cannot name a sheet: Worksheet name cannot contain invalid "
         "characters: '[ ] : * ? / \\'"},
        {"out/book.xlsx",
         [](TWorkbook& book) {
             TSheetWriter(book, "Wide",
                          std::vector<TSheetColumn>(TWorkbook::kMaxColumns + 1, {"x"}));
         },
         "Workbook -> The sheet 'Wide' would have 16385 columns, more than Excel's 16384"},
        {"none/book.xlsx", [](TWorkbook&) {},
         "TFStream::open -> Cannot open file 'none/book.xlsx'"},
    };
    // The file already exists, so each failure must leave its old content.
    testing_support::writeFile("out/book.xlsx", "earlier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(errorText([&] { writeWorkbook(c.path, c.fill); }), c.error);
        // Only book.xlsx is left in "out": a failed workbook leaves no other file there.
        EXPECT_EQ(readFile("out/book.xlsx"), "earlier");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("out"),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// Values in the southern and western hemispheres, north and east, without a position and with
// positions off the globe (from a broken GPS log); figures, a text, figures that are not finite,
// a description with a control character.
TValueTable mapTable() {
    TValueTable table;
    TTableRow& first = table.addRow();
    first.number = 1;
    first.timeFields = at(10, 0, 0);
    first.time = "2020-06-01T10:00:00";
    // The kind and title are written here as given, not taken from a value.
    first.kind = "TTempValue";
    first.title = "Temperature [°C]";
    first.latitude = "-33.856789";
    first.longitude = "-70.650000";
    // The description holds XML special characters and the control character 0x02.
    first.description = "row <3> & \"dry\"\x02";
    table.addCell("Temperature [°C]", "21.50");
    table.addCell("Plant", "Wheat");
    TTableRow& second = table.addRow();
    second.number = 2;
    second.kind = "TMeasureValue";
    second.title = "OJIP";
    second.latitude = "48.205760";
    second.longitude = "16.366667";
    table.addCell("Fv/Fm", "NaN");
    table.addCell("PI", "-Inf");
    TTableRow& third = table.addRow();
    third.number = 3;
    table.addCell("Fv/Fm", "0.8123");
    // Rows 3 to 6 have no position or one off the globe, so only the first two rows can be placed.
    const std::pair<const char*, const char*> offTheGlobe[] = {
        {"nan", "1.000000"}, {"91.000000", "0.000000"}, {"0.000000", "-180.500000"}};
    for (const auto& [latitude, longitude] : offTheGlobe) {
        TTableRow& row = table.addRow();
        row.number = 4;
        row.latitude = latitude;
        row.longitude = longitude;
    }
    return table;
}

// Runs the writer on a memory stream, returns the bytes written and puts the writer's count of
// placed rows into placed.
std::string written(const std::function<size_t(ko::TStream&)>& write, size_t& placed) {
    ko::TMStream stream;
    placed = write(stream);
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

TEST(MapTest, GeoJsonHoldsAPointFeatureForEachValueWithAPosition) {
    const TValueTable table = mapTable();
    size_t placed = 0;
    const auto json = nlohmann::json::parse(
        written([&](ko::TStream& s) { return writeGeoJson(s, table); }, placed));
    EXPECT_EQ(placed, 2u);
    EXPECT_EQ(json["type"], "FeatureCollection");
    ASSERT_EQ(json["features"].size(), 2u);
    const auto& first = json["features"][0];
    EXPECT_EQ(first["type"], "Feature");
    EXPECT_EQ(first["geometry"]["type"], "Point");
    // GeoJSON coordinates are longitude first.
    EXPECT_EQ(first["geometry"]["coordinates"], nlohmann::json({-70.65, -33.856789}));
    // Properties follow the column order; figures become JSON numbers, "21.50" becoming 21.5, and
    // the description is kept as it is.
    EXPECT_EQ(first["properties"], nlohmann::json({{"Number", 1},
                                                   {"Time", "2020-06-01T10:00:00"},
                                                   {"Kind", "TTempValue"},
                                                   {"Title", "Temperature [°C]"},
                                                   {"Temperature [°C]", 21.5},
                                                   {"Plant", "Wheat"},
                                                   {"Description", "row <3> & \"dry\"\x02"}}));
    const auto& second = json["features"][1];
    EXPECT_EQ(second["geometry"]["coordinates"], nlohmann::json({16.366667, 48.20576}));
    // A missing time is null, and so are NaN and -Inf, which JSON cannot hold as numbers.
    EXPECT_TRUE(second["properties"]["Time"].is_null());
    EXPECT_TRUE(second["properties"]["Fv/Fm"].is_null());
    EXPECT_TRUE(second["properties"]["PI"].is_null());
    // A row has properties only for the named cells it has.
    EXPECT_FALSE(second["properties"].contains("Plant"));

    TValueTable none;
    none.addRow().number = 1;
    // With nothing placed, the collection still holds an empty features array.
    EXPECT_EQ(written([&](ko::TStream& s) { return writeGeoJson(s, none); }, placed),
              "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
    EXPECT_EQ(placed, 0u);
}

TEST(MapTest, KmlHoldsAPlacemarkForEachValueWithAPosition) {
    const TValueTable table = mapTable();
    size_t placed = 0;
    pugi::xml_document kml;
    const std::string text = written([&](ko::TStream& s) { return writeKml(s, table); }, placed);
    ASSERT_TRUE(kml.load_string(text.c_str())) << text;
    EXPECT_EQ(placed, 2u);
    const pugi::xml_node root = kml.child("kml");
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://www.opengis.net/kml/2.2");
    std::vector<pugi::xml_node> placemarks;
    for (pugi::xml_node p : root.child("Document").children("Placemark"))
        placemarks.push_back(p);
    ASSERT_EQ(placemarks.size(), 2u);

    auto data = [](pugi::xml_node placemark) {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (pugi::xml_node d : placemark.child("ExtendedData").children("Data"))
            pairs.emplace_back(d.attribute("name").value(), d.child_value("value"));
        return pairs;
    };
    const pugi::xml_node first = placemarks[0];
    // The placemark's name is the row number, a space and the title.
    EXPECT_STREQ(first.child_value("name"), "1 Temperature [°C]");
    // The control character 0x02 is replaced by U+FFFD (EF BF BD in UTF-8), while &, < and " are
    // escaped and read back as they were.
    EXPECT_STREQ(first.child_value("description"), "row <3> & \"dry\"\xEF\xBF\xBD");
    EXPECT_STREQ(first.child("TimeStamp").child_value("when"), "2020-06-01T10:00:00");
    // The coordinates are the table's own texts, longitude first.
    EXPECT_STREQ(first.child("Point").child_value("coordinates"), "-70.650000,-33.856789");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(data(first), (Pairs{{"Number", "1"},
                                  {"Time", "2020-06-01T10:00:00"},
                                  {"Kind", "TTempValue"},
                                  {"Title", "Temperature [°C]"},
                                  {"Temperature [°C]", "21.50"},
                                  {"Plant", "Wheat"},
                                  {"Description", "row <3> & \"dry\"\xEF\xBF\xBD"}}));
    const pugi::xml_node second = placemarks[1];
    // A row without a time has no TimeStamp, and one without a description has no description
    // element.
    EXPECT_FALSE(second.child("TimeStamp"));
    EXPECT_FALSE(second.child("description"));
    EXPECT_STREQ(second.child("Point").child_value("coordinates"), "16.366667,48.205760");
    // Indices 4 and 5 follow Number, Time, Kind and Title; non-finite figures keep their texts
    // "NaN" and "-Inf" in KML.
    EXPECT_EQ(data(second)[4], (std::pair<std::string, std::string>{"Fv/Fm", "NaN"}));
    EXPECT_EQ(data(second)[5], (std::pair<std::string, std::string>{"PI", "-Inf"}));
}

}  // namespace
}  // namespace verdimet
