// verdimet-cli table: the CSV read back with a strict RFC 4180 reader and compared, value by
// value and sample by sample, with decode --json of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <set>

#include "cli/cli_runner.h"
#include "data/image_builder.h"
#include "data/one_protocol_config.h"
#include "data/record_parts.h"
#include "data/records.h"
#include "foundation/storable.h"
#include "support/csv_reader.h"
#include "support/xlsx_reader.h"

using testing_support::CliRun;
using testing_support::ImageBuilder;
using testing_support::readCsv;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::seriesProgram;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::XlsxCell;
using testing_support::XlsxSheet;
using Json = nlohmann::json;
using CsvRecord = std::map<std::string, std::string>;

namespace verdimet {
namespace {

// "10:05:20  1.6.2020" as ISO 8601.
std::string isoFromTimeText(const std::string& text) {
    // Read in the text's order: the time first, then day, month and year.
    int hour, minute, second, day, month, year;
    // A space in the format matches any run of whitespace, so the two spaces are read too:
    // "10:05:20  1.6.2020" gives "2020-06-01T10:05:20".
    if (std::sscanf(text.c_str(), "%d:%d:%d %d.%d.%d", &hour, &minute, &second, &day, &month,
                    &year) != 6)
        return "unreadable time " + text;
    // Large enough for the 19 characters of a four-digit year's result.
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    return iso;
}

// A CSV figure against the number decode gives: equal to the digits printed, or both not finite.
void expectFigure(const std::string& field, const Json& number, const std::string& what) {
    SCOPED_TRACE(what + " = '" + field + "'");
    // The decode writes null for a figure that is not finite; the CSV must then hold one of these
    // three words.
    if (number.is_null()) {
        EXPECT_TRUE(field == "NaN" || field == "Inf" || field == "-Inf");
        return;
    }
    // An empty field would make stod throw; asserting first reports it as a failure of this
    // figure.
    ASSERT_FALSE(field.empty());
    const size_t point = field.find('.');
    // Decimals printed after the point; 0 for an integer.
    const int digits = point == std::string::npos ? 0 : int(field.size() - point - 1);
    // Tolerance is half a unit of the last printed decimal: "6.0000" allows 0.00005, "1000" allows
    // 0.5; the 1e-9 absorbs binary rounding at that edge.
    EXPECT_NEAR(std::stod(field), number.get<double>(), 0.5 * std::pow(10.0, -digits) + 1e-9);
}

// Signed decimal degrees of a position text "48° 12.3456' N\n16° 22.0000' W".
std::pair<double, double> degreesOf(const std::string& gps) {
    // Zero-initialised, so a text that does not scan gives 0 degrees.
    int latDegrees = 0, lonDegrees = 0;
    double latMinutes = 0, lonMinutes = 0;
    char latHemisphere = 0, lonHemisphere = 0;
    std::sscanf(gps.c_str(), "%d\xC2\xB0 %lf' %c\n%d\xC2\xB0 %lf' %c", &latDegrees, &latMinutes,
                &latHemisphere, &lonDegrees, &lonMinutes, &lonHemisphere);
    // Minutes are sixtieths of a degree: 12.3456' adds 0.20576, giving 48.20576 for the example.
    const double lat = latDegrees + latMinutes / 60, lon = lonDegrees + lonMinutes / 60;
    // South and west become negative: 16° 22' W gives -16.366667, the Longitude the table test
    // expects.
    return {latHemisphere == 'S' ? -lat : lat, lonHemisphere == 'W' ? -lon : lon};
}

// Every value of the decode is a row of the table holding exactly its figures.
void expectTableMatchesDecode(const std::string& csv, const Json& decoded) {
    const auto rows = readCsv(csv);
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string> fixed = {"Number",   "Time",      "Kind",       "Title",
                                            "Latitude", "Longitude", "Description"};
    // csvRecords maps each row after the header by column name.
    const auto records = testing_support::csvRecords(rows);
    const Json& values = decoded["values"];
    // One CSV record per decoded value, in the same order.
    ASSERT_EQ(records.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Json& value = values[i];
        // A copy, so erasing the fixed columns and the operator[] lookups below, which insert
        // empty fields for absent columns, leave records untouched.
        CsvRecord row = records[i];
        SCOPED_TRACE("value " + value["index"].dump());
        // The index dumped as JSON is its plain integer text.
        EXPECT_EQ(row["Number"], value["index"].dump());
        EXPECT_EQ(row["Time"], isoFromTimeText(value["time"]));
        // The kind as a user reads it: the title, less what only some titles carry.
        static const std::map<std::string, std::string> kKindsOfTitles = {
            {"TODValue", "OD"},
            {"TNValue", "N"},
            {"TTemperatureValue", "Temperature"},
            {"TVoltageValue", "Voltage"},
            {"TPARValue", "PAR"}};
        // For these kinds the Kind column is the fixed word from the map; for any other kind it is
        // the title itself.
        const auto titled = kKindsOfTitles.find(value["kind"]);
        EXPECT_EQ(row["Kind"], titled != kKindsOfTitles.end() ? titled->second
                                                              : value["title"].get<std::string>());
        EXPECT_EQ(row["Title"], value["title"]);
        EXPECT_EQ(row["Description"], value["description"]);
        if (value["gps"] == "") {
            // Concatenated, both fields are checked empty at once.
            EXPECT_EQ(row["Latitude"] + row["Longitude"], "");
        } else {
            const auto [lat, lon] = degreesOf(value["gps"]);
            EXPECT_NEAR(std::stod(row["Latitude"]), lat, 1e-6);
            EXPECT_NEAR(std::stod(row["Longitude"]), lon, 1e-6);
        }
        // After this only the reading and result columns, plus Plant and Part, are left.
        for (const std::string& column : fixed)
            row.erase(column);

        // What remains are the value's readings and results, and nothing else.
        std::set<std::string> expected;
        // A value with results is checked on its visible results only; its readings are not
        // compared, and a hidden result must leave no filled column.
        if (value.contains("results")) {
            for (const Json& result : value["results"])
                if (result["visible"]) {
                    // row[...] inserts an empty field for an absent column, which the ASSERT in
                    // expectFigure then reports.
                    expectFigure(row[result["name"]], result["value"], result["name"]);
                    expected.insert(result["name"].get<std::string>());
                }
        } else {
            for (const auto& [label, number] : value["readings"].items()) {
                expectFigure(row[label], number, label);
                expected.insert(label);
            }
        }
        // Without results the value's text is its figure, under a column named by the title, with
        // the two kind-dependent exceptions below.
        const std::string big = value["text"];
        if (!big.empty() && !value.contains("results")) {
            std::string column = value["title"];
            // Both spellings of a not-a-number text become NaN, the CSV's spelling.
            std::string figure = big == "nan" || big == "-nan" ? "NaN" : big;
            if (value["kind"] == "TBWIValue") column = "Risk";
            if (value["kind"] == "TNValue") {
                // The column gains the unit and the figure loses its last two characters, so a
                // text such as "3.00 %" is expected as "3.00" under "N leaf [%]".
                column += " [%]";
                figure = figure.substr(0, figure.size() - 2);  // the " %"
            }
            EXPECT_EQ(row[column], figure) << column;
            expected.insert(column);
        }
        // Every column not expected for this value must be empty, so no figure spills into another
        // value's column; Plant and Part are exempt.
        for (const auto& [column, field] : row) {
            if (!expected.count(column) && column != "Plant" && column != "Part") {
                EXPECT_EQ(field, "") << "column " << column;
            }
        }
    }
}

void expectTransientsMatchDecode(const std::string& csv, const Json& decoded) {
    const auto rows = readCsv(csv);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Number", "Time [us]", "Signal"}));
    std::vector<std::vector<std::string>> expected;
    // Expected rows in value order, then sample order; each sample is a [time, signal] pair dumped
    // as JSON, so the CSV must print the same digits.
    for (const Json& value : decoded["values"])
        if (value.contains("transient"))
            for (const Json& sample : value["transient"])
                expected.push_back({value["index"].dump(), sample[0].dump(), sample[1].dump()});
    // Compared after the header row.
    EXPECT_EQ(std::vector<std::vector<std::string>>(rows.begin() + 1, rows.end()), expected);
}

// Days since Excel's day 0 (1899-12-30) of an ISO 8601 date and time after February 1900.
double excelSerial(const std::string& iso) {
    // Zero-initialised, so fields strptime does not set stay 0.
    std::tm fields = {};
    // strptime and timegm are POSIX; timegm reads the fields as UTC, so no local time zone shifts
    // the serial.
    EXPECT_TRUE(strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%S", &fields)) << iso;
    // Example: "2020-06-01T10:00:00" is 18414 days and 10 hours after 1970-01-01, giving
    // 43983.416667.
    return double(timegm(&fields)) / 86400.0 + 25569;  // 1970-01-01 is Excel's day 25569
}

// A CSV field that every spreadsheet reads as a number.
bool isDecimal(const std::string& field) {
    // Optional minus, digits, optional point with digits: "-16.366667" and "1000" match; "NaN",
    // "Overflow", "1e5" and ".5" stay text.
    static const std::regex decimal(R"(-?\d+(\.\d+)?)");
    return std::regex_match(field, decimal);
}

// A sheet holds the CSV's header as names over units, then its rows cell by cell: decimals as
// numbers shown with as many decimals, the times as Excel date-times, every other text as it is.
void expectSheetMatchesCsv(const XlsxSheet& sheet, const std::string& csv) {
    SCOPED_TRACE("sheet " + sheet.name);
    const testing_support::CsvRows rows = readCsv(csv);
    ASSERT_FALSE(rows.empty());
    // Two frozen rows: the names and, under them, the units.
    EXPECT_EQ(sheet.frozenRows, 2);
    // One sheet row more than the CSV has, because the header takes two sheet rows.
    ASSERT_EQ(sheet.rows.size(), rows.size() + 1);
    const std::vector<std::string>& header = rows[0];
    ASSERT_EQ(sheet.rows[0].size(), header.size());
    for (size_t c = 0; c < header.size(); ++c) {
        const std::string& name = sheet.cell(0, c).string;
        const std::string& unit = sheet.cell(1, c).string;
        // The CSV header joins name and unit: "Temperature" over "°C" must read "Temperature
        // [°C]"; a name without a unit stands alone.
        EXPECT_EQ(unit.empty() ? name : name + " [" + unit + "]", header[c]);
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        for (size_t c = 0; c < header.size(); ++c) {
            const std::string& field = rows[r][c];
            // CSV row r is sheet row r + 1 because of the unit row.
            const XlsxCell& cell = sheet.cell(r + 1, c);
            SCOPED_TRACE("row " + std::to_string(r) + ", " + header[c] + " = '" + field + "'");
            if (field.empty()) {
                EXPECT_EQ(cell.kind, XlsxCell::blank);
            } else if (header[c] == "Time") {
                ASSERT_EQ(cell.kind, XlsxCell::number);
                EXPECT_NEAR(cell.value, excelSerial(field), 1e-9);
                EXPECT_EQ(cell.format, "yyyy-mm-dd hh:mm:ss");
            } else if (isDecimal(field) && header[c] != "Title" && header[c] != "Description") {
                ASSERT_EQ(cell.kind, XlsxCell::number);
                EXPECT_DOUBLE_EQ(cell.value, std::stod(field));
                const size_t point = field.find('.');
                // A figure with decimals keeps them through the format: "6.0000" needs "0.0000";
                // the formats of integers are not checked.
                if (point != std::string::npos) {
                    EXPECT_EQ(cell.format, "0." + std::string(field.size() - point - 1, '0'));
                }
            } else {
                // Everything else, such as "NaN", "Overflow" or a description, is a text cell with
                // exactly the CSV string.
                ASSERT_EQ(cell.kind, XlsxCell::text);
                EXPECT_EQ(cell.string, field);
            }
        }
    }
}

// The points of a map against the CSV of the same file: a point for each row with a position,
// in order, at [longitude, latitude]; the rows without one counted.
void expectMapsMatchCsv(const std::string& csv, const std::string& geojson, const std::string& kml,
                        size_t& unplaced) {
    std::vector<CsvRecord> placed;
    unplaced = 0;
    for (const CsvRecord& row : testing_support::csvRecords(readCsv(csv))) {
        // Only Latitude decides whether a row has a position.
        if (row.at("Latitude").empty())
            ++unplaced;
        else
            placed.push_back(row);
    }
    const Json features = Json::parse(geojson)["features"];
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(kml.c_str()));
    std::vector<pugi::xml_node> placemarks;
    // Only the Placemark children of kml/Document count.
    for (pugi::xml_node p : document.child("kml").child("Document").children("Placemark"))
        placemarks.push_back(p);
    // Both maps hold exactly the placed rows, in CSV order.
    ASSERT_EQ(features.size(), placed.size());
    ASSERT_EQ(placemarks.size(), placed.size());
    for (size_t i = 0; i < placed.size(); ++i) {
        const CsvRecord& row = placed[i];
        SCOPED_TRACE("value " + row.at("Number"));
        const Json& coordinates = features[i]["geometry"]["coordinates"];
        // GeoJSON puts longitude first; the numbers must equal the CSV texts parsed as doubles.
        EXPECT_EQ(coordinates,
                  Json({std::stod(row.at("Longitude")), std::stod(row.at("Latitude"))}));
        // Number is an integer property, so its JSON text equals the CSV field.
        EXPECT_EQ(features[i]["properties"]["Number"].dump(), row.at("Number"));
        EXPECT_EQ(features[i]["properties"]["Description"], row.at("Description"));
        // The KML coordinates are the two CSV texts joined by a comma, longitude first, with no
        // altitude.
        EXPECT_EQ(std::string(placemarks[i].child("Point").child_value("coordinates")),
                  row.at("Longitude") + "," + row.at("Latitude"));
        std::map<std::string, std::string> data;
        for (pugi::xml_node d : placemarks[i].child("ExtendedData").children("Data"))
            data[d.attribute("name").value()] = d.child_value("value");
        // Every other column with its text (XML reads a description's CR LF as LF).
        for (const auto& [column, field] : row) {
            // These three appear in the coordinates or the description instead.
            const bool elsewhere =
                column == "Latitude" || column == "Longitude" || column == "Description";
            // An empty field needs no Data element; for a filled one an absent element reads as ""
            // through data[column] and fails.
            if (!elsewhere && !field.empty()) {
                EXPECT_EQ(data[column], field) << column;
            }
        }
    }
}

// Every time in these files falls on 2020-06-01; the seconds default to 0.
TPackedTime at(int hour, int minute, int second = 0) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, second});
}

class TableCliTest : public ::testing::Test {
  protected:
    // A configuration that knows one protocol: a series of three samples, two results shown.
    void SetUp() override {
        // The hidden formula must yield no table column, and Ratio's accuracy of 4 matches the
        // four decimals checked for it in the table test.
        testing_support::writeOneProtocolConfig(
            "conf", "ONE", seriesProgram(3),
            "<FORMULA var=\"Peak\" term=\"F{21}\" accuracy=\"1\"/>"
            "<FORMULA var=\"Ratio\" term=\"F{11}/F{31}\" accuracy=\"4\"/>"
            "<FORMULA var=\"Hidden\" term=\"Peak*2\" visible=\"no\"/>");
    }

    CliRun cli(std::vector<std::string> args) {
        // The configuration written in SetUp goes before every command, so protocol ONE and its
        // formulas apply; the shipped-sample test calls runCli directly instead.
        args.insert(args.begin(), {"--config", "conf"});
        return runCli(args);
    }

    // One value of every kind, two measurements, and a description that needs quoting.
    static void writeDataFile(const std::string& path) {
        // Two ONE measurements of 3 samples each give the 6 transient samples; together with the
        // entries stamped 10:05:20 the file holds 18 values, 19 CSV rows with the header.
        const auto image = ImageBuilder()
                               .time(at(10, 0))
                               .protocol("ONE", seriesProgram(3))
                               .data(13, {0, 0, 0, 42, 0, 0, 0, 50, 0, 0, 0, 7})
                               .time(at(10, 5, 20))
                               .bwi(2, 300, 100, 500)
                               .floatEntry(48, 21.5f)
                               .floatEntry(49, 3.3f)
                               .gfp(-2)
                               .n(3, 10.0f)
                               .fo(1200, 200)
                               .pair16(4, 900, 100)
                               .four16(2, 500, 100, 2100, 100)
                               .pair16(16, 600, 400)
                               .pair16(17, 300, 900)
                               .four16(19, 1, 2, 3, 4)
                               .od(32, 150, 50, 1000)
                               .od(33, 50, 50, 1000)
                               .alai(22, 100)
                               .alai(21, 150)
                               .par(1234)
                               .time(at(11, 0))
                               .protocol("ONE", seriesProgram(3))
                               .data(13, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3})
                               .bytes;
        TVerdimetRecord14 record(image);
        // Quote, comma and CR LF force CSV quoting; the escaped byte must come out as the UTF-8
        // text the table test expects for records[0].
        record.setDescription(0, "Gr\xFCn leaf, row 3: \"sunny\"\r\nsecond line");
        record.setDescription(1, "dry");
        // The N entry supplies the Plant "Wheat" and the Part of the N value checked in
        // records[5].
        record.nTable.set(testing_support::nEntry(3, "N leaf", "SPAD", "Wheat", "Flag leaf"));
        // A position at 10:05:00: the values stamped 10:05:20 lie within a minute of it, those at
        // 10:00 and 11:00 do not, the 2 unplaced values of the map test.
        record.gps.insert(testing_support::fixAt(at(10, 5, 0)));
        ko::saveTo(record, path);
    }

    // A record of the oldest generation: an Ft, a QY and an Ft out of range.
    static void writeOldestFile(const std::string& path) {
        const float items[] = {12.6f, 0.8123f, -1.0f};
        testing_support::Bytes image(sizeof items);
        // The floats are copied in host byte order.
        std::memcpy(image.data(), items, sizeof items);
        // The oldest generation carries no time, so its Time column stays empty.
        TVerdimetRecord legacy(image);
        ko::saveTo(legacy, path);
    }

    // Three values: measured in the southern and western hemispheres, in the northern and
    // eastern, and without a position (no fix within a minute).
    static void writeMapFile(const std::string& path) {
        const auto image = ImageBuilder()
                               .time(at(10, 0))
                               .fo(1200, 200)
                               .time(at(11, 0))
                               .par(1234)
                               .time(at(12, 0))
                               .fo(900, 100)
                               .bytes;
        TVerdimetRecord14 record(image);
        record.setDescription(0, "Cerro \xC1spero");
        // 33° 51.4074' S and 70° 39' W give -33.85679 and -70.65, checked at the end of the map
        // test.
        TGPSData::DATA south = testing_support::fixAt(at(10, 0));
        south.latDegrees = 33;
        south.latMinutes = 51.4074;
        south.latHemisphere = 'S';
        south.lonDegrees = 70;
        south.lonMinutes = 39;
        south.lonHemisphere = 'W';
        TGPSData::DATA north = testing_support::fixAt(at(11, 0));
        // Keeps the latitude and longitude figures fixAt gives but lies in the eastern hemisphere.
        north.lonHemisphere = 'E';
        record.gps.insert(south);
        record.gps.insert(north);
        ko::saveTo(record, path);
    }

    TempDir dir;
};

TEST_F(TableCliTest, EveryValueMatchesTheDecode) {
    writeDataFile("data.dat");
    const CliRun run =
        cli({"table", "data.dat", "-o", "table.csv", "--transients", "transients.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // --samples adds the transients that the transient CSV is compared with.
    const CliRun decoded = cli({"decode", "data.dat", "--json", "--samples"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const Json json = Json::parse(decoded.out);
    expectTableMatchesDecode(readFile("table.csv"), json);
    expectTransientsMatchDecode(readFile("transients.csv"), json);

    // Columns in first-seen order, units from the titles, texts in UTF-8.
    const auto rows = readCsv(readFile("table.csv"));
    // The header and 18 values.
    ASSERT_EQ(rows.size(), 19u);
    const std::vector<std::string> header = {"Number",
                                             "Time",
                                             "Kind",
                                             "Title",
                                             "Peak",
                                             "Ratio",
                                             "bwi",
                                             "Fo",
                                             "Fm",
                                             "Fv",
                                             "Qy",
                                             "Risk",
                                             "Temperature [°C]",
                                             "Voltage [V]",
                                             "GFP",
                                             "Plant",
                                             "Part",
                                             "N leaf [%]",
                                             "SPAD",
                                             "Backgr",
                                             "Flash",
                                             "Ft",
                                             "QY",
                                             "Fo Backgr",
                                             "Fo Flash",
                                             "Fm Backgr",
                                             "Fm Flash",
                                             "PRI",
                                             "525 [nm]",
                                             "592 [nm]",
                                             "NDVI",
                                             "635 [nm]",
                                             "760 [nm]",
                                             "565 [nm]",
                                             "660 [nm]",
                                             "OD 680 nm",
                                             "Backg",
                                             "Level",
                                             "OD 720 nm",
                                             "Value",
                                             "Refer.",
                                             "ALAI",
                                             "PAR [uE]",
                                             "Latitude",
                                             "Longitude",
                                             "Description"};
    EXPECT_EQ(rows[0], header);
    const auto records = testing_support::csvRecords(rows);
    EXPECT_EQ(records[0].at("Description"), "Grün leaf, row 3: \"sunny\"\r\nsecond line");
    // Ratio has accuracy 4 in the configuration, hence four decimals.
    EXPECT_EQ(records[0].at("Ratio"), "6.0000");
    EXPECT_EQ(records[2].at("Temperature [°C]"), "21.50");
    EXPECT_EQ(records[5].at("N leaf [%]"), "3.00");
    EXPECT_EQ(records[5].at("Plant"), "Wheat");
    EXPECT_EQ(records[6].at("Fo"), "1000");  // the Fo reading and the BWI's Fo share a column
    EXPECT_EQ(records[13].at("OD 720 nm"), "NaN");
    // 48.205760 is 48° 12.3456' north; -16.366667 is 16° 22' west.
    EXPECT_EQ(records[1].at("Latitude"), "48.205760");
    EXPECT_EQ(records[1].at("Longitude"), "-16.366667");
    // A hidden result is no column.
    EXPECT_EQ(std::count(header.begin(), header.end(), "Hidden"), 0);
    // 39 = the 46 header columns less the 7 fixed ones; 6 samples = 2 measurements × 3.
    EXPECT_EQ(run.out,
              "Table written: 18 values, 39 reading and result columns\n"
              "Transients written: 6 samples of 2 measurements\n");
}

// The sample we ship holds every kind of measurement; the shipped configuration computes them.
TEST_F(TableCliTest, TheShippedSampleMatchesTheDecode) {
    const std::string sample = std::string(VERDIMET_SOURCE_DIR) + "/samples/sample.img";
    const CliRun run =
        runCli({"table", "--image", sample, "-o", "table.csv", "--transients", "samples.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun decoded = runCli({"decode", "--image", sample, "--json", "--samples"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const Json json = Json::parse(decoded.out);
    expectTableMatchesDecode(readFile("table.csv"), json);
    expectTransientsMatchDecode(readFile("samples.csv"), json);
}

TEST_F(TableCliTest, OldestRecordsListTheirItems) {
    writeOldestFile("old.dat");
    const CliRun run = cli({"table", "old.dat", "-o", "old.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile("old.csv"),
              "Number,Time,Kind,Title,Ft,QY,Latitude,Longitude,Description\r\n"
              "1,,Ft,Ft,3,,,,\r\n"
              "2,,QY,QY,,0.8123,,,\r\n"
              "3,,Ft,Ft,Overflow,,,,\r\n");
}

TEST_F(TableCliTest, TheWorkbookHoldsTheCsvTableCellByCell) {
    writeDataFile("data.dat");
    writeOldestFile("old.dat");
    const std::string sample = std::string(VERDIMET_SOURCE_DIR) + "/samples/sample.img";
    // The built file, the shipped sample image and the oldest file.
    const std::vector<std::string> sources[] = {{"data.dat"}, {"--image", sample}, {"old.dat"}};
    for (const auto& source : sources) {
        SCOPED_TRACE(source.back());
        // Builds "table <source> <args>".
        auto table = [&](std::vector<std::string> args) {
            args.insert(args.begin(), "table");
            args.insert(args.begin() + 1, source.begin(), source.end());
            return cli(args);
        };
        const CliRun csv = table({"-o", "table.csv", "--transients", "transients.csv"});
        ASSERT_EQ(csv.status, 0) << csv.err;
        // A bare --transients is allowed for xlsx and puts the transients on a second sheet.
        const CliRun xlsx = table({"-o", "table.xlsx", "--transients"});
        ASSERT_EQ(xlsx.status, 0) << xlsx.err;
        // Both formats print the same summary.
        EXPECT_EQ(xlsx.out, csv.out);

        const std::vector<XlsxSheet> sheets = testing_support::readXlsx("table.xlsx");
        const bool legacy = source.back() == "old.dat";
        // The oldest file has no transients, so its workbook holds only the Values sheet.
        ASSERT_EQ(sheets.size(), legacy ? 1u : 2u);
        EXPECT_EQ(sheets[0].name, "Values");
        expectSheetMatchesCsv(sheets[0], readFile("table.csv"));
        if (!legacy) {
            EXPECT_EQ(sheets[1].name, "Transients");
            expectSheetMatchesCsv(sheets[1], readFile("transients.csv"));
        }
    }
}

TEST_F(TableCliTest, MapsHoldTheValuesWithAPositionAtLongitudeThenLatitude) {
    writeMapFile("map.dat");
    writeDataFile("data.dat");
    // The map file has 1 value without a position, the data file 2.
    const std::pair<std::string, size_t> sources[] = {{"map.dat", 1}, {"data.dat", 2}};
    for (const auto& [source, without] : sources) {
        SCOPED_TRACE(source);
        // The CSV of the same source is the reference for both maps.
        ASSERT_EQ(cli({"table", source, "-o", "table.csv"}).status, 0);
        const CliRun geojson = cli({"table", source, "-o", "map.geojson"});
        ASSERT_EQ(geojson.status, 0) << geojson.err;
        const CliRun kml = cli({"table", source, "-o", "map.kml"});
        ASSERT_EQ(kml.status, 0) << kml.err;
        size_t unplaced = 0;
        expectMapsMatchCsv(readFile("table.csv"), readFile("map.geojson"), readFile("map.kml"),
                           unplaced);
        EXPECT_EQ(unplaced, without);
        const std::string left =
            "Left out: " + std::to_string(without) + " values without a position\n";
        EXPECT_NE(geojson.out.find(left), std::string::npos) << geojson.out;
        // The KML run prints the same summary as the GeoJSON run.
        EXPECT_EQ(kml.out, geojson.out);
    }
    // South and west are negative: [-70° 39', -33° 51.4074'].
    ASSERT_EQ(cli({"table", "map.dat", "-o", "map.geojson"}).status, 0);
    const Json first = Json::parse(readFile("map.geojson"))["features"][0];
    // -(70 + 39/60) = -70.65.
    EXPECT_NEAR(first["geometry"]["coordinates"][0].get<double>(), -70.65, 1e-6);
    EXPECT_NEAR(first["geometry"]["coordinates"][1].get<double>(), -33.85679, 1e-6);
    EXPECT_EQ(first["properties"]["Description"], "Cerro Áspero");
}

TEST_F(TableCliTest, TheFormatIsNamedOrFollowsTheExtension) {
    writeDataFile("data.dat");
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    };
    // An upper-case extension still picks xlsx; .txt and .json fall back to CSV; --format wins
    // over the extension either way.
    const Case cases[] = {
        {{"-o", "a.XLSX"}, "PK\x03\x04"},
        {{"-o", "b.geojson"}, "{\"type\":\"FeatureCollection\""},
        {{"-o", "c.kml"}, "<?xml"},
        {{"-o", "d.txt"}, "Number,Time,"},
        {{"-o", "e.json"}, "Number,Time,"},
        {{"-o", "f.csv", "--format", "kml"}, "<?xml"},
        {{"-o", "g.kml", "--format", "csv"}, "Number,Time,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"table", "data.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // c.args[1] is the -o file; only its beginning is compared.
        EXPECT_EQ(readFile(c.args[1]).substr(0, c.starts.size()), c.starts);
    }
}

TEST_F(TableCliTest, FailuresLeaveEarlierFilesAlone) {
    writeDataFile("data.dat");
    // Each failing case below must leave this content as it is.
    writeFile("table.csv", "earlier");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
    };
    // "./table.csv" names the same file as "table.csv" and is refused; status 2 marks errors in
    // the command line, status 1 failures while working.
    const Case cases[] = {
        {{"table", "data.dat", "-o", "table.csv", "--transients", "./table.csv"},
         1,
         "verdimet-cli: table -> the table and the transients need two files"},
        {{"table", "missing.dat", "-o", "table.csv"}, 1, "verdimet-cli: File not contain"},
        {{"table", "data.dat", "-o", "no-folder/table.csv"},
         1,
         "verdimet-cli: TFStream::open -> Cannot open file 'no-folder/table.csv'"},
        {{"table", "data.dat"}, 2, "-o is required"},
        {{"table", "data.dat", "-o", "no-folder/table.xlsx"},
         1,
         "verdimet-cli: TFStream::open -> Cannot open file 'no-folder/table.xlsx'"},
        {{"table", "data.dat", "-o", "table.csv", "--transients"},
         2,
         "--transients: needs a file to write the transients to, except for xlsx"},
        {{"table", "data.dat", "-o", "table.csv", "--format", "xls"}, 2, "--format: xls not in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status);
        // Only the start of the error is compared.
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
        EXPECT_EQ(readFile("table.csv"), "earlier");
    }
}

}  // namespace
}  // namespace verdimet
