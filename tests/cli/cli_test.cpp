// verdimet-cli end to end: small data files, images, configurations and logger files built
// here, the built program run on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/cli_runner.h"
#include "data/image_builder.h"
#include "data/legacy.h"
#include "data/one_protocol_config.h"
#include "data/record_parts.h"
#include "data/records.h"
#include "exchange/gps_files.h"
#include "foundation/mstream.h"
#include "foundation/storable.h"

using testing_support::Bytes;
using testing_support::CliRun;
using testing_support::ImageBuilder;
using testing_support::kCliLog;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::seriesProgram;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeOneProtocolConfig;
using Json = nlohmann::json;

namespace verdimet {
namespace {

// Packs a time of day on 1 June 2020, the date that every image entry and logger time here shares.
TPackedTime at(int hour, int minute, int second = 0) {
    return packTime(TTimeFields{2020, 6, 1, hour, minute, second});
}

// Copies bytes into a std::string one for one, including zero bytes, for writeFile and for
// comparisons.
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A variant-B logger time word of 1 June 2020 (UTC).
uint32_t loggerTime(int hour, int minute, int second) {
    // Fields by shift: year 20 from bit 26, month from bit 22, day from bit 17, hour from bit 12,
    // minute from bit 6, and the second in the low 6 bits; for 10:05:00 this is 20<<26 | 6<<22 |
    // 1<<17 | 10<<12 | 5<<6.
    return uint32_t(20) << 26 | uint32_t(6) << 22 | uint32_t(1) << 17 | uint32_t(hour) << 12 |
           uint32_t(minute) << 6 | uint32_t(second);
}

// A logger file with one fix per time: 48° 12.3456' N, 16° 22.0000' W.
std::string loggerFile(const std::vector<uint32_t>& times) {
    // The header is the name padded with zero bytes to 16.
    std::string file = "EverMoreV1.01";
    file.resize(16, '\0');
    for (uint32_t t : times) {
        // Each fix is 16 bytes: the time word in little-endian order, then the fixed position
        // bytes.
        const Bytes record = {uint8_t(t),
                              uint8_t(t >> 8),
                              uint8_t(t >> 16),
                              uint8_t(t >> 24),
                              16,
                              0x80 | 22,
                              0,
                              0,
                              48,
                              12,
                              34,
                              56,
                              0,
                              0,
                              0,
                              0};
        // Fixes follow the header back to back, so a file of n fixes is 16 + 16n bytes long, and
        // loggerFile({}) is the bare header.
        file += text(record);
    }
    return file;
}

// The GPS text that decode reports for the logger's fix, with latitude and longitude on separate
// lines.
const char* const kPosition = "48° 12.3456' N\n16° 22.0000' W";

class CliTest : public ::testing::Test {
  protected:
    // A configuration that knows one protocol: a single sample, reported as "Peak".
    void SetUp() override {
        // "Twice" is derived from Peak and hidden: a sample of 42 gives Peak 42 and Twice 84, and
        // Twice appears only in the JSON results.
        writeOneProtocolConfig("conf", "ONE", seriesProgram(1),
                               "<FORMULA var=\"Peak\" term=\"F{11}\" accuracy=\"1\"/>"
                               "<FORMULA var=\"Twice\" term=\"Peak*2\" visible=\"no\"/>");
    }

    // Prepends the configuration written in SetUp; tests that must pick their own configuration,
    // or none, call runCli directly.
    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", "conf"});
        return runCli(args);
    }

    // A measurement, a BWI reading, a temperature and a nitrogen reading with no figure.
    static ImageBuilder someImage() {
        // Four values at 10:00, 10:05:20, 11:00 and 12:00; the measurement's single sample yields
        // Peak 42.
        return ImageBuilder()
            .time(at(10, 0))
            .protocol("ONE", seriesProgram(1))
            .data(13, {0, 0, 0, 42})
            .time(at(10, 5, 20))
            .bwi(1, 300, 100, 500)
            .time(at(11, 0))
            .floatEntry(48, 21.5f)
            .time(at(12, 0))
            .n(3, std::nanf(""));
    }

    // A current-version data file of someImage, with descriptions in Windows Latin-1, notes,
    // the N-table entry and a GPS fix near the BWI reading.
    static void writeDataFile(const std::string& path) {
        // The record is built from the image bytes and then given its extras; "\xFC" is ü in
        // Latin-1, which decode reports in UTF-8.
        TVerdimetRecord14 record(someImage().bytes);
        record.setDescription(0, "Gr\xFCn leaf");
        record.setDescription(1, "dry");
        record.notes = "field 3";
        record.nTable.set(testing_support::nEntry(3, "N leaf", "SPAD"));
        // The fix at 10:05:00 lies near the BWI reading at 10:05:20, so only that value gets a
        // position in the decode.
        record.gps.insert(testing_support::fixAt(at(10, 5, 0)));
        ko::saveTo(record, path);
    }

    TempDir dir;
};

// The log and what a bug report needs live in the user's state folder: a command writes
// nothing into the folder it is run in but what it is asked to, and the previous run's log is
// kept.
TEST_F(CliTest, TheLogGoesToTheStateFolderNotTheWorkingFolder) {
    writeDataFile("data.dat");
    ASSERT_EQ(cli({"decode", "data.dat"}).status, 0);
    ASSERT_EQ(cli({"convert", "data.dat", "-o", "copy.dat"}).status, 0);
    std::set<std::string> here;
    // Lists the working folder after both runs: the tests' own output files, the configuration,
    // the two data files, and xdg-state from runCli's XDG_STATE_HOME.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        here.insert(entry.path().filename().string());
    EXPECT_EQ(here, (std::set<std::string>{"cli-stderr.txt", "cli-stdout.txt", "conf", "copy.dat",
                                           "data.dat", "xdg-state"}));
    // The current log belongs to the conversion and ends with its closing line.
    EXPECT_NE(readFile(kCliLog).find("LogFile terminated"), std::string::npos);
    // The decode's log, kept when the conversion started.
    EXPECT_NE(readFile(std::string(kCliLog) + ".1").find("TVmData::parse()"), std::string::npos);

    // --log writes the log to the path given instead.
    const CliRun named = cli({"--log", "mine.log", "decode", "data.dat"});
    EXPECT_EQ(named.status, 0);
    EXPECT_NE(readFile("mine.log").find("LogFile terminated"), std::string::npos);
}

TEST_F(CliTest, DecodeJsonHoldsEveryValue) {
    writeDataFile("data.dat");
    // --samples adds the raw transient to each measurement, here the single pair [11, 42].
    const CliRun run = cli({"decode", "data.dat", "--json", "--samples"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A successful run writes nothing to standard error.
    EXPECT_EQ(run.err, "");
    const Json out = Json::parse(run.out);
    EXPECT_EQ(out["class"], "TVerdimetRecord14");
    EXPECT_EQ(out["notes"], "field 3");
    const Json& values = out["values"];
    ASSERT_EQ(values.size(), 4u);

    const Json& measured = values[0];
    EXPECT_EQ(measured["index"], 1);
    EXPECT_EQ(measured["kind"], "TMeasureValue");
    EXPECT_EQ(measured["title"], "ONE");
    EXPECT_EQ(measured["time"], "10:00:00  1.6.2020");
    // The Latin-1 description comes out in UTF-8 in the JSON.
    EXPECT_EQ(measured["description"], "Grün leaf");
    EXPECT_EQ(measured["text"], "");
    EXPECT_EQ(measured["protocol"], "ONE");
    EXPECT_EQ(measured["samples"], 1);
    EXPECT_EQ(measured["transient"], Json::parse("[[11, 42]]"));
    // results lists hidden formulas too, marked not visible; Twice, which names no accuracy,
    // reports 3. readings below holds only the visible Peak.
    EXPECT_EQ(measured["results"],
              Json::parse(R"([{"name": "Peak", "value": 42.0, "visible": true, "accuracy": 1},
                             {"name": "Twice", "value": 84.0, "visible": false, "accuracy": 3}])"));
    EXPECT_EQ(measured["readings"], Json::parse(R"({"Peak": 42.0})"));

    const Json& bwi = values[1];
    EXPECT_EQ(bwi["kind"], "TBWIValue");
    EXPECT_EQ(bwi["gps"], kPosition);
    EXPECT_EQ(bwi["text"], "LOW");
    // Fv 400 is Fm 500 minus Fo 100, and Qy 0.8 is 400 / 500.
    EXPECT_EQ(bwi["readings"]["Fv"], 400);
    EXPECT_EQ(bwi["readings"]["Qy"], 0.8);
    // Values that are not measurements carry no protocol key.
    EXPECT_FALSE(bwi.contains("protocol"));

    EXPECT_EQ(values[2]["title"], "Temperature [°C]");
    EXPECT_EQ(values[2]["text"], "21.50");
    // The temperature at 11:00 gets no position, so its gps is empty text.
    EXPECT_EQ(values[2]["gps"], "");
    EXPECT_EQ(values[3]["title"], "N leaf");
    // A NaN reading becomes null, since JSON has no NaN.
    EXPECT_TRUE(values[3]["readings"]["SPAD"].is_null());  // not a finite number
}

TEST_F(CliTest, DecodeTableAndImages) {
    writeFile("memory.img", text(someImage().bytes));
    const CliRun run = cli({"decode", "--image", "memory.img"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The image alone carries no N-table entry, so the nitrogen value shows the unknown-id error
    // in place of a reading.
    for (const char* expected : {"TVerdimetRecord14, 4 values\n", "ONE", "1 sample\n", "Peak 42.0",
                                 "Temperature [°C]  21.50", "BWI", "Error: Unknown id for N-Table"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    // A hidden result never appears in the text table.
    EXPECT_EQ(run.out.find("Twice"), std::string::npos);  // a hidden result

    // A measurement that cannot be decoded is left out, and said so.
    writeFile("bad.img", text(ImageBuilder()
                                  .time(at(9, 0))
                                  .protocol("BAD", {11})
                                  .data(13, {0, 0, 0, 1})
                                  .time(at(9, 1))
                                  .fo(5, 1)
                                  .bytes));
    // The run still succeeds: the undecodable measurement is dropped with a warning on standard
    // error, and one value remains.
    const CliRun bad = cli({"decode", "--image", "bad.img"});
    ASSERT_EQ(bad.status, 0) << bad.err;
    EXPECT_NE(bad.out.find("TVerdimetRecord14, 1 value\n"), std::string::npos) << bad.out;
    EXPECT_EQ(bad.err,
              "verdimet-cli: warning: the BAD measurement of 9:00:00  1.6.2020 was left out: "
              "TProtocolParser::next() -> unknown CMD 11\n");

    // An empty image decodes to no values and is not an error.
    writeFile("empty.img", "");
    const CliRun empty = cli({"decode", "--image", "empty.img", "--json"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(Json::parse(empty.out)["values"], Json::array());

    // A measurement whose protocol the configuration does not know still shows; its program
    // is kept for the catalogue.
    writeFile(
        "other.img",
        text(ImageBuilder().time(at(9, 0)).protocol("NEW", {9, 1, 2}).data(8, {0, 9, 0, 1}).bytes));
    // A protocol the configuration does not know gives empty results, and its program bytes {9, 1,
    // 2} are written to conf/protocols/unknown.pbin.
    const CliRun other = cli({"decode", "--image", "other.img", "--json"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(Json::parse(other.out)["values"][0]["results"], Json::array());
    EXPECT_EQ(readFile("conf/protocols/unknown.pbin"), text({9, 1, 2}));
}

TEST_F(CliTest, FailuresAreOneLineAndUsageErrorsStatusTwo) {
    writeFile("garbage.dat", "not a record");
    writeFile("early-data.img", text(ImageBuilder().time(at(9, 0)).data(8, {0, 1}).bytes));
    writeFile("memory.img", text(someImage().bytes));
    // The length 6 keeps the trailing NUL byte, which with the newline must come out escaped.
    writeFile("broken.dat", std::string("ab\ncd\0", 6));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string error;
        // Pointing standard output at /dev/full makes every write fail, so the program must report
        // it.
        std::string out = testing_support::kCliStdout;  // where standard output goes
    };
    const Case cases[] = {
        {{"decode", "missing.dat"},
         1,
         "verdimet-cli: File not contain valid data: 'missing.dat' (the file cannot be opened: No "
         "such file or directory)\n"},
        {{"decode", "garbage.dat"}, 1, "verdimet-cli: File not contain valid data: 'garbage.dat'"},
        {{"decode", "--image", "early-data.img"},
         1,
         "verdimet-cli: TVerdimetForm10::onData  -> unexpected id ID_DATA\n"},
        // Bytes of the file that would break the line are shown escaped.
        {{"decode", "broken.dat"},
         1,
         "verdimet-cli: File not contain valid data: 'broken.dat' (it is no Verdimet data file: "
         "it begins with \"ab\\x0Acd\")\n"},
        {{"--config", "nowhere", "decode", "garbage.dat"}, 1, "verdimet-cli: findConfigFolder"},
        // Output that cannot be written is a failure, not a success.
        {{"decode", "--image", "memory.img", "--json"},
         1,
         "verdimet-cli: Cannot write the output",
         "/dev/full"},
        {{"decode", "--image", "memory.img"},
         1,
         "verdimet-cli: Cannot write the output",
         "/dev/full"},
        {{"decode"}, 2, "FILE is required"},
        {{"decode", "x.dat", "--no-such-option"}, 2, "The following argument"},
        {{"image", "x.img", "-o", "x.dat", "--format", "9"}, 2, "--format"},
        {{"export", "x.dat", "--selected", "-2", "-o", "y.txt"}, 2, "--selected"},
        {{}, 2, "A subcommand is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        // Calls runCli directly, so only cases that pass --config themselves get a configuration
        // folder.
        const CliRun run = runCli(c.args, c.out);
        EXPECT_EQ(run.status, c.status);
        // Only the start of standard error is compared, so details such as paths may follow.
        EXPECT_EQ(run.err.substr(0, c.error.size()), c.error) << run.err;
        // Any status-1 failure is exactly one line, that is, one newline; usage errors, status 2,
        // may run to several.
        if (c.status == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        }
    }
}

TEST_F(CliTest, ExportWritesTheFileOfTheTickedBoxes) {
    writeDataFile("data.dat");
    // The header names the data file by its full path.
    const std::string header =
        "Verdimet ASCII Export File\n"
        "-----------------------------------\n"
        "File Name: " +
        dir.file("data.dat") +
        "\n"
        "-----------------------------------\n";
    const std::string separator = "-----------------------------------\n";
    struct Case {
        std::vector<std::string> boxes;
        std::string expected;
    };
    // The export writes the degree sign in Latin-1 (\xB0). --selected counts from 1: value 2 is
    // the BWI row, while value 1, the measurement, gives no row, so only the header and separator
    // remain.
    const Case cases[] = {
        {{"--source-data"},
         header + "Time\tBWI\tFo\tFm\tRisk\tDescription\n" + separator +
             "10:05:20  1.6.2020\t300\t100\t500\tLOW\t\n"},
        {{"--source-data", "--computed-values", "--gps", "--description"},
         header + "Time\tGPS\tBWI\tFo\tFm\tFv\tQy\tRisk\tDescription\n" + separator +
             "10:05:20  1.6.2020\t48\xB0 12.3456' N 16\xB0 22.0000' W\t300\t100\t500\t400\t0.80\t"
             "LOW\tdry\t\n"},
        {{"--selected", "2", "--computed-values"},
         header + "Time\tFv\tQy\tDescription\n" + separator + "10:05:20  1.6.2020\t400\t0.80\t\n"},
        {{"--selected", "1", "--computed-values"},
         header + "Time\tFv\tQy\tDescription\n" + separator},
        // No box named: "Source Data", as the dialog first shows it; the GPS column is no box.
        {{},
         header + "Time\tBWI\tFo\tFm\tRisk\tDescription\n" + separator +
             "10:05:20  1.6.2020\t300\t100\t500\tLOW\t\n"},
        {{"--gps", "--selected", "2"},
         header + "Time\tGPS\tBWI\tFo\tFm\tRisk\tDescription\n" + separator +
             "10:05:20  1.6.2020\t48\xB0 12.3456' N 16\xB0 22.0000' W\t300\t100\t500\tLOW\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.boxes));
        std::vector<std::string> args{"export", "data.dat", "-o", "out.txt"};
        args.insert(args.end(), c.boxes.begin(), c.boxes.end());
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readFile("out.txt"), c.expected);
    }
    // --ft is a box only for legacy files, so a current file refuses it with status 1.
    const CliRun wrongBoxes = cli({"export", "data.dat", "-o", "out.txt", "--ft"});
    EXPECT_EQ(wrongBoxes.status, 1);
}

TEST_F(CliTest, LegacyFilesGetTheLegacyExport) {
    // Three floats copied raw as the legacy image; decode shows the third, -1.0, as "Overflow"
    // under Ft.
    const float items[] = {12.6f, 0.8123f, -1.0f};
    Bytes image(sizeof items);
    std::memcpy(image.data(), items, sizeof items);
    TVerdimetRecord legacy(image);
    ko::saveTo(legacy, "old.dat");

    // The document's full path, the items and the boxes reach the legacy writer; naming
    // neither box ticks both, as the dialog first shows them.
    struct Case {
        std::vector<std::string> boxes;
        TLegacyExportOptions ticked;
    };
    // Both boxes, only Qy, and neither, which ticks both.
    for (const Case& c : {Case{{"--ft", "--qy"}, {true, true}}, Case{{"--qy"}, {false, true}},
                          Case{{}, {true, true}}}) {
        SCOPED_TRACE(testing::PrintToString(c.boxes));
        std::vector<std::string> args{"export", "old.dat", "-o", "old.txt"};
        args.insert(args.end(), c.boxes.begin(), c.boxes.end());
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ko::TMStream expected;
        // The expected text comes from the same legacy writer, so the test checks the arguments
        // that reach it: the full path, the items and the boxes.
        writeLegacyExport(expected, dir.file("old.dat"), legacyItems(legacy), c.ticked);
        EXPECT_EQ(readFile("old.txt"), std::string(reinterpret_cast<const char*>(expected.data()),
                                                   size_t(expected.size())));
    }
    // The boxes of current files are refused for a legacy one.
    EXPECT_EQ(cli({"export", "old.dat", "-o", "old.txt", "--source-data"}).status, 1);

    const CliRun decoded = cli({"decode", "old.dat", "--json"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const Json out = Json::parse(decoded.out);
    EXPECT_EQ(out["class"], "TVerdimetRecord");
    EXPECT_EQ(out["values"][0]["text"], "3");
    EXPECT_EQ(out["values"][2]["title"], "Ft");
    EXPECT_EQ(out["values"][2]["text"], "Overflow");
}

TEST_F(CliTest, ImageAndConvertWriteDataFiles) {
    writeFile("memory.img", text(someImage().bytes));
    ASSERT_EQ(cli({"image", "memory.img", "-o", "v12.dat", "--format", "12"}).status, 0);
    ASSERT_EQ(cli({"image", "memory.img", "-o", "v14.dat"}).status, 0);
    // The first 18 bytes are the class name and its terminating NUL.
    EXPECT_EQ(readFile("v12.dat").substr(0, 18), std::string("TVerdimetRecord12\0", 18));
    EXPECT_EQ(readFile("v14.dat").substr(0, 18), std::string("TVerdimetRecord14\0", 18));

    ASSERT_EQ(cli({"convert", "v12.dat", "-o", "converted.dat"}).status, 0);
    // Converting the version-12 file gives the same bytes as writing the current version directly
    // from the image.
    EXPECT_EQ(readFile("converted.dat"), readFile("v14.dat"));
    const CliRun decoded = cli({"decode", "v12.dat", "--json"});
    EXPECT_EQ(Json::parse(decoded.out)["class"], "TVerdimetRecord12");

    EXPECT_EQ(cli({"image", "missing.img", "-o", "x.dat"}).status, 1);
    // A failed image command leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists("x.dat"));
}

TEST_F(CliTest, AttachGpsMergesSavesAndCounts) {
    writeFile("memory.img", text(someImage().bytes));
    // A version-13 file goes in; the placed file comes out as version 14.
    ASSERT_EQ(cli({"image", "memory.img", "-o", "v13.dat", "--format", "13"}).status, 0);
    writeFile("gps.log", loggerFile({loggerTime(9, 59, 30), loggerTime(10, 5, 0)}));

    const CliRun run = cli({"attach-gps", "v13.dat", "gps.log", "-o", "placed.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The fixes at 9:59:30 and 10:05:00 place the values at 10:00:00 (30 s away) and 10:05:20 (20
    // s away); 11:00 and 12:00 stay without a position.
    EXPECT_EQ(run.out, "GPS information added: 2 of 4 values have a position\n");
    const Json out = Json::parse(cli({"decode", "placed.dat", "--json"}).out);
    EXPECT_EQ(out["class"], "TVerdimetRecord14");
    EXPECT_EQ(out["values"][0]["gps"], kPosition);
    EXPECT_EQ(out["values"][1]["gps"], kPosition);
    EXPECT_EQ(out["values"][2]["gps"], "");

    // A one-float legacy record has no GPS section, so attaching to it fails.
    const float legacyItem = 0.5f;
    Bytes legacyImage(4);
    std::memcpy(legacyImage.data(), &legacyItem, 4);
    TVerdimetRecord legacy(legacyImage);
    ko::saveTo(legacy, "old.dat");
    writeFile("empty.log", loggerFile({}));
    writeFile("not-a.log", "hello");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A file without the logger header is reported like a missing one; a header with no fixes
    // counts as empty.
    const Case failures[] = {
        {{"v13.dat", "not-a.log"}, "verdimet-cli: Can not find file with GPS information: "},
        {{"v13.dat", "missing.log"}, "verdimet-cli: Can not find file with GPS information: "},
        {{"v13.dat", "empty.log"}, "verdimet-cli: GPS file with information is Empty: "},
        {{"old.dat", "gps.log"}, "verdimet-cli: Can not find GPS section: "},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.args[1]);
        const CliRun failed = cli({"attach-gps", c.args[0], c.args[1], "-o", "failed.dat"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err.substr(0, c.error.size()), c.error) << failed.err;
        // No failure leaves an output file.
        EXPECT_FALSE(std::filesystem::exists("failed.dat"));
    }
}

TEST_F(CliTest, AttachGpsPlacesValuesOnGpxAndNmeaTracks) {
    writeFile("memory.img", text(someImage().bytes));
    ASSERT_EQ(cli({"image", "memory.img", "-o", "v14.dat"}).status, 0);
    // Points 7 minutes apart around the first two values (10:00:00 and 10:05:20, UTC here).
    writeFile("walk.gpx",
              "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
              "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
              "<trkpt lat=\"48.1\" lon=\"16.1\"><time>2020-06-01T09:59:00Z</time></trkpt>"
              "<trkpt lat=\"48.8\" lon=\"16.8\"><time>2020-06-01T10:06:00Z</time></trkpt>"
              "</trkseg></trk></gpx>");
    // A minute at 10:30, and a sentence damaged on the way.
    writeFile("walk.nmea",
              testing_support::nmeaSentence(
                  "GPRMC,103000,A,4812.0000,N,01622.0000,E,0.0,0.0,010620,,,A") +
                  "\r\n" +
                  testing_support::nmeaSentence(
                      "GPRMC,103100,A,4813.0000,N,01623.0000,E,0.0,0.0,010620,,,A") +
                  "\r\n$GPRMC,103200,A,4814.0000,N,01623.0000,E,0.0,0.0,010620,,,A*7F\r\n");
    writeFile("gps.log", loggerFile({loggerTime(9, 59, 30), loggerTime(10, 5, 0)}));
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string first;  // GPS text of the value at 10:00:00
    };
    // With the default 60 s gap, the 420 s between the GPX points is too wide. With 600 s, 10:00
    // lies 60/420 = 1/7 of the way, giving 48.1 + 0.1 = 48.2° (12.0000') and 16.2°. An offset of
    // +1830 moves 10:00:00 to 10:30:30, halfway between the NMEA fixes, giving 12.5' and 22.5';
    // -60 puts two values before the track. The hand-written third sentence is the one skipped.
    // The logger fixes are 330 s apart, under 400.
    const Case cases[] = {
        {{"walk.gpx"},
         "GPS information added: 0 of 4 values have a position\n"
         "4 values have none: 2 after it ends and 2 between points more than 60 s apart\n",
         ""},
        {{"walk.gpx", "--gap", "600"},
         "GPS information added: 2 of 4 values have a position\n"
         "2 values have none: 2 after it ends\n",
         "48\xC2\xB0 12.0000' N\n16\xC2\xB0 12.0000' E"},  // a seventh of the way
        {{"walk.nmea", "--offset", "1830"},
         "GPS information added: 1 of 4 values have a position\n"
         "3 values have none: 3 after it ends\n"
         "1 sentence skipped: 1 with a missing or wrong checksum\n",
         "48\xC2\xB0 12.5000' N\n16\xC2\xB0 22.5000' E"},
        {{"walk.nmea", "--offset", "-60"},
         "GPS information added: 0 of 4 values have a position\n"
         "4 values have none: 2 before the track begins and 2 after it ends\n"
         "1 sentence skipped: 1 with a missing or wrong checksum\n",
         ""},
        // Asked for a gap, a logger file is a track too: 10:00:00 lies between its fixes.
        {{"gps.log", "--gap", "400"},
         "GPS information added: 1 of 4 values have a position\n"
         "3 values have none: 3 after it ends\n",
         "48\xC2\xB0 12.3456' N\n16\xC2\xB0 22.0000' W"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args{"attach-gps", "v14.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"-o", "placed.dat"});
        const CliRun run = cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
        const Json out = Json::parse(cli({"decode", "placed.dat", "--json"}).out);
        EXPECT_EQ(out["values"][0]["gps"], c.first);
    }
    // A negative gap is a usage error.
    const CliRun refused = cli({"attach-gps", "v14.dat", "walk.gpx", "-o", "x.dat", "--gap", "-1"});
    EXPECT_EQ(refused.status, 2);
}

// The sample the README runs decodes with the shipped configuration.
// The manual pages are written by hand; whatever a program's --help lists, command or option,
// its page names (the desktop program's Qt options are few and checked by eye).
TEST_F(CliTest, TheManualPagesNameEveryCommandAndOptionOfTheHelp) {
    struct Case {
        const char* page;
        std::string program;
        size_t commands;  // at least, with the program itself
    };
    // The CLI must show at least 11 commands, counting the bare program itself; the simulator only
    // itself.
    const Case cases[] = {{"verdimet-cli.1", VERDIMET_CLI_PATH, 11},
                          {"verdimet-sim.1", VERDIMET_SIM_PATH, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        std::string page = readFile(std::string(VERDIMET_SOURCE_DIR) + "/packaging/" + c.page);
        ASSERT_FALSE(page.empty());
        // Each hit's backslash is erased, and the search resumes at the hyphen left in its place,
        // so the loop always moves forward.
        for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at))
            page.erase(at, 1);  // roff writes every hyphen of an option as \-

        // The walk is breadth-first: it starts with the bare program, each Subcommands section
        // appends new entries, and the loop ends once no new ones are found.
        std::vector<std::vector<std::string>> commands = {{}};
        for (size_t next = 0; next < commands.size(); ++next) {
            std::vector<std::string> args = commands[next];
            args.push_back("--help");
            const CliRun run = testing_support::runProgram(c.program, args);
            ASSERT_EQ(run.status, 0) << testing::PrintToString(args);
            std::istringstream lines(run.out);
            bool subcommands = false;
            for (std::string line; std::getline(lines, line);) {
                // An unindented line is a heading: "Subcommands:" turns on collecting commands,
                // and any other heading turns it off.
                if (line.empty() || line[0] != ' ') {
                    subcommands = line == "Subcommands:";
                    continue;
                }
                std::istringstream words(line);
                std::string first;
                // The first word is matched as it stands, so an option shown as both its short and
                // long forms must appear in the page in that same form.
                words >> first;
                if (subcommands) {
                    std::vector<std::string> command = commands[next];
                    command.push_back(first);
                    commands.push_back(command);
                    EXPECT_NE(page.find(first), std::string::npos) << first;
                } else if (first[0] == '-' && first != "-h,--help") {
                    EXPECT_NE(page.find(first), std::string::npos)
                        << first << " of " << testing::PrintToString(commands[next]);
                }
            }
        }
        EXPECT_GE(commands.size(), c.commands);
    }
}

// The shipped sample decoded by the program where it may lie: in its build tree (the
// configuration beside the sources), installed (in ../share/verdimet), installed with a user's
// own configuration (which comes first), and copied alone (none: nothing is computed).
TEST_F(CliTest, TheShippedSampleDecodesWithTheConfigurationFoundBesideTheProgram) {
    namespace fs = std::filesystem;
    const fs::path source = VERDIMET_SOURCE_DIR;
    fs::create_directories("usr/bin");
    fs::create_directories("alone");
    fs::create_directories("usr/share/verdimet");
    fs::copy_file(VERDIMET_CLI_PATH, "usr/bin/verdimet-cli");
    fs::copy_file(VERDIMET_CLI_PATH, "alone/verdimet-cli");
    // The config and protocols folders are copied into usr/share/verdimet, as an installed program
    // would have them.
    for (const char* folder : {"config", "protocols"})
        fs::copy(source / folder, fs::path("usr/share/verdimet") / folder,
                 fs::copy_options::recursive);
    fs::create_directories("user/verdimet/config");
    // A user configuration that knows no protocol, so if it is used, nothing is computed, which
    // shows that it takes precedence.
    writeFile("user/verdimet/config/protocols.xml", "<PROTOCOLS/>");  // knows no protocol

    struct Case {
        const char* where;
        std::string program;
        std::string userData;  // XDG_DATA_HOME
        bool computed;
    };
    const Case cases[] = {
        {"build tree", VERDIMET_CLI_PATH, dir.file("nobody"), true},
        {"installed", dir.file("usr/bin/verdimet-cli"), dir.file("nobody"), true},
        {"installed, user's own", dir.file("usr/bin/verdimet-cli"), dir.file("user"), false},
        {"alone", dir.file("alone/verdimet-cli"), dir.file("nobody"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const CliRun run = testing_support::runProgram(
            c.program, {"decode", "--image", (source / "samples/sample.img").string(), "--json"},
            testing_support::kCliStdout, {"XDG_DATA_HOME=" + c.userData});
        ASSERT_EQ(run.status, 0) << run.err;
        const Json out = Json::parse(run.out);
        int computed = 0;
        for (const Json& value : out["values"])
            if (value.contains("results") && !value["results"].empty()) ++computed;
        EXPECT_EQ(computed > 0, c.computed) << computed;
    }
}

}  // namespace
}  // namespace verdimet
