// verdimet-cli stats and curves on a small data file of rises with descriptions: the figures
// of the core in the fields design.md names, the groups of each rule, and the usage errors.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "analysis/statistics.h"
#include "cli/cli_runner.h"
#include "data/image_builder.h"
#include "data/one_protocol_config.h"
#include "data/records.h"
#include "foundation/storable.h"
#include "support/csv_reader.h"

using testing_support::CliRun;
using testing_support::ImageBuilder;
using testing_support::readCsv;
using testing_support::readFile;
using testing_support::runCli;
using testing_support::seriesProgram;
using testing_support::TempDir;
using testing_support::writeFile;
using Json = nlohmann::ordered_json;

namespace verdimet {
namespace {

// Five samples at 11, 21, 31, 41 and 51 us: O, K, J, -, P.
struct Rise {
    // The text stored as this measurement's description; the empty one matches no group under any
    // grouping the tests use, so it lands in (none).
    const char* description;
    std::vector<int32_t> samples;
};
// Fv/Fm in the trailing comments is (P - O)/P, e.g. control 1 gives (500 - 100)/500 = 0.8; the
// last rise has Fm = Fo, so its Fv/Fm is 0 and its V curve is undefined.
const Rise kRises[] = {
    {"control 1", {100, 200, 300, 350, 500}},  // Fv/Fm 0.8
    {"control 2", {100, 220, 320, 380, 600}},  // 5/6
    {"control_3", {120, 200, 300, 360, 480}},  // 0.75
    {"drought-1", {150, 300, 400, 420, 450}},  // 2/3
    {"drought 2", {140, 250, 380, 400, 420}},  // 2/3
    {"", {100, 100, 100, 100, 100}},           // no group; V cannot be formed (Fm = Fo)
};

// Builds a config and a data file of seven measurements before each test: six rises at indices 0
// to 5 and a temperature-only entry at index 6.
class ExperimentCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The protocol RISE takes five samples; Fo, F300, FJ and Fm read the samples at 11, 21, 31
        // and 51 us, and Fv/Fm is formed from Fo and Fm.
        testing_support::writeOneProtocolConfig(
            "conf", "RISE", seriesProgram(5),
            "<FORMULA var=\"Fo\" term=\"F{11}\" accuracy=\"0\"/>"
            "<FORMULA var=\"F300\" term=\"F{21}\" accuracy=\"0\"/>"
            "<FORMULA var=\"FJ\" term=\"F{31}\" accuracy=\"0\"/>"
            "<FORMULA var=\"Fm\" term=\"F{51}\" accuracy=\"0\"/>"
            "<FORMULA var=\"Fv/Fm\" term=\"(Fm - Fo)/Fm\"/>");
        ImageBuilder image;
        // Each sample is packed as four big-endian bytes, shifting by 24, 16, 8 and 0, so 350
        // becomes 0, 0, 1, 0x5E and a rise takes 20 bytes.
        for (size_t i = 0; i < std::size(kRises); ++i) {
            std::vector<uint8_t> block;
            for (int32_t v : kRises[i].samples)
                for (int shift = 24; shift >= 0; shift -= 8)
                    block.push_back(uint8_t(uint32_t(v) >> shift));
            image.time(10, int(i)).protocol("RISE", seriesProgram(5)).data(13, block);
        }
        // This seventh entry carries only a float, so it contributes a temperature but counts as
        // missing for every formula parameter.
        image.time(11, 0).floatEntry(48, 21.5f);  // a temperature of the control: no Fv/Fm
        TVerdimetRecord14 record(image.bytes);
        for (size_t i = 0; i < std::size(kRises); ++i)
            record.setDescription(int(i), kRises[i].description);
        // Index 6 is the temperature entry; calling it "control 4" puts it in the control group,
        // which is why control has n = 3 and missing = 1 for Fv/Fm.
        record.setDescription(int(std::size(kRises)), "control 4");
        ko::saveTo(record, "rises.dat");
    }

    // Every call gets the fixture's config prepended, so the tests list only the command and its
    // options.
    CliRun cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--config", "conf"});
        return runCli(args);
    }

    TempDir dir;
};

// Turns CSV text into one map per data row, keyed by the header cells.
std::vector<std::map<std::string, std::string>> csvRecords(const std::string& text) {
    return testing_support::csvRecords(readCsv(text));
}

TEST_F(ExperimentCliTest, StatsJsonHoldsTheFieldsOfEveryGroupAndParameter) {
    const CliRun run = cli({"stats", "rises.dat", "--group-by", "description", "--control",
                            "control", "--params", "Fv/Fm,Fo", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The one ungrouped measurement is the rise with the empty description.
    EXPECT_EQ(run.err, "verdimet-cli: 1 of 7 measurements have no group; listed as (none)\n");
    const Json out = Json::parse(run.out);
    const Json& rows = out["rows"];
    // Rows run parameter by parameter, with control first and (none) last within each: 2
    // parameters times 3 groups.
    ASSERT_EQ(rows.size(), 6u);  // control, drought, (none) for each parameter

    const Json& control = rows[0];
    EXPECT_EQ(control["group"], "control");
    EXPECT_EQ(control["parameter"], "Fv/Fm");
    EXPECT_EQ(control["n"], 3);
    EXPECT_EQ(control["missing"], 1);  // the temperature
    // (0.8 + 0.8333 + 0.75)/3 is about 0.7944.
    EXPECT_NEAR(control["mean"].get<double>(), (0.8 + 5.0 / 6 + 0.75) / 3, 1e-15);
    std::vector<std::string> keys;
    for (const auto& item : control.items())
        keys.push_back(item.key());
    // ordered_json keeps insertion order, so this pins the order of the fields as well as their
    // names.
    EXPECT_EQ(keys, (std::vector<std::string>{"group", "parameter", "n", "missing", "mean", "sd",
                                              "se", "median", "q1", "q3", "ci_low", "ci_high"}));

    // Drought's two values are equal: its SD is 0, its test against the control stands.
    const Json& drought = rows[1];
    EXPECT_EQ(drought["group"], "drought");
    EXPECT_EQ(drought["sd"], 0.0);
    const TSummary c = summarize(std::vector{0.8, 5.0 / 6, 0.75});
    const TSummary d = summarize(std::vector{2.0 / 3, 2.0 / 3});
    // The treated group is passed first and the control second, matching the sign the CLI reports.
    const TWelch w = welchTest(d, c);
    EXPECT_NEAR(drought["t"].get<double>(), w.t, 1e-12);
    EXPECT_NEAR(drought["df"].get<double>(), w.df, 1e-12);
    EXPECT_NEAR(drought["p"].get<double>(), w.p, 1e-12);
    // Holm's adjustment of a single p value leaves it unchanged.
    EXPECT_NEAR(drought["p_holm"].get<double>(), w.p, 1e-12);  // the one group compared

    // The ungrouped: listed, one value, SD undefined (null), compared with nothing.
    const Json& none = rows[2];
    EXPECT_EQ(none["group"], "(none)");
    EXPECT_EQ(none["n"], 1);
    // With one value the SD has no n - 1 divisor, so JSON carries null where the CSV writes NaN.
    EXPECT_TRUE(none["sd"].is_null());
    EXPECT_TRUE(none["ci_low"].is_null());
    EXPECT_FALSE(none.contains("t"));

    const Json& anova = out["anova"];
    ASSERT_EQ(anova.size(), 2u);
    EXPECT_EQ(anova[0]["parameter"], "Fv/Fm");
    // The ANOVA covers only control and drought, not (none): df_between = 2 - 1 = 1 and df_within
    // = 5 - 2 = 3.
    const TAnova a = oneWayAnova(std::vector{c, d});
    // A relative tolerance, since F can be large.
    EXPECT_NEAR(anova[0]["f"].get<double>(), a.f, 1e-9 * a.f);
    EXPECT_EQ(anova[0]["df_between"], 1);
    EXPECT_EQ(anova[0]["df_within"], 3);
    EXPECT_NEAR(anova[0]["p"].get<double>(), a.p, 1e-9 * a.p);
}

TEST_F(ExperimentCliTest, StatsCsvHasARowPerGroupAndParameterWithEveryFigure) {
    const CliRun run =
        cli({"stats", "rises.dat", "--group-by", "regex:^(\\w+?)[ _-]", "--control", "drought"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = readCsv(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{
                           "group",  "parameter", "n",  "missing",    "mean",      "sd",     "se",
                           "median", "q1",        "q3", "ci_low",     "ci_high",   "t",      "df",
                           "p",      "p_holm",    "f",  "df_between", "df_within", "p_anova"}));
    const auto records = testing_support::csvRecords(rows);
    // Every parameter with a value: the five results and the temperature, three groups each.
    ASSERT_EQ(records.size(), 6u * 3);
    for (const auto& r : records) {
        SCOPED_TRACE(r.at("group") + " " + r.at("parameter"));
        // Here drought is the reference, so only control rows carry a test; drought and (none)
        // leave t and p_holm empty.
        const bool compared = r.at("group") == "control";
        EXPECT_EQ(r.at("t").empty(), !compared);
        EXPECT_EQ(r.at("p_holm").empty(), !compared);
        if (r.at("parameter") == "Temperature [°C]" && r.at("group") == "control") {
            EXPECT_EQ(r.at("n"), "1");
            EXPECT_EQ(r.at("mean"), "21.5");
            EXPECT_EQ(r.at("sd"), "NaN");
            // The column is filled because control is compared, but one value cannot give a t.
            EXPECT_EQ(r.at("t"), "NaN");  // one value: no test
        }
        if (r.at("parameter") == "Fo" && r.at("group") == "drought") {
            // Drought's Fo values are 150 and 140, and their median is 145.
            EXPECT_EQ(r.at("median"), "145");
        }
    }
}

TEST_F(ExperimentCliTest, GroupsFromASampleSheetByIndexWithTheLogbooksOrderOfSources) {
    // Sheet indices count from 1: rows 1 and 2 are control 1 and 2, rows 4 and 5 the drought
    // rises, and 3, 6 and 7 are left out.
    writeFile("plan.csv", "index,group,plot\r\n1,wet,A\r\n2,wet,A\r\n4,dry,B\r\n5,dry,B\r\n");
    const CliRun run =
        cli({"stats", "rises.dat", "--group-by", "sheet:plan.csv", "--params", "Fv/Fm", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "verdimet-cli: 3 of 7 measurements have no group; listed as (none)\n");
    const Json rows = Json::parse(run.out)["rows"];
    ASSERT_EQ(rows.size(), 3u);
    // dry comes before wet even though the sheet lists wet first.
    EXPECT_EQ(rows[0]["group"], "dry");
    EXPECT_EQ(rows[0]["n"], 2);
    EXPECT_EQ(rows[1]["group"], "wet");
    EXPECT_NEAR(rows[1]["mean"].get<double>(), (0.8 + 5.0 / 6) / 2, 1e-15);
    EXPECT_EQ(rows[2]["group"], "(none)");
    // The unlisted entries are control_3 (0.75), the flat rise (0) and the temperature entry,
    // which has no Fv/Fm and so counts as missing.
    EXPECT_EQ(rows[2]["n"], 2);
    EXPECT_EQ(rows[2]["missing"], 1);
}

TEST_F(ExperimentCliTest, CurvesInLongFormWithMeansSdAndDifferences) {
    const CliRun run = cli({"curves", "rises.dat", "--group-by", "description", "--control",
                            "control", "--norm", "v", "-o", "curves.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Curves written: 5 measurements in 2 groups, 50 rows\n");
    // The message numbers the measurement from 1, so the flat rise at index 5 is value 6.
    EXPECT_NE(run.err.find("rises.dat value 6 left out: Fm - Fo is 0"), std::string::npos)
        << run.err;
    const auto records = csvRecords(readFile("curves.csv"));
    // 25 measurement rows plus 10 means, 10 SDs and 5 differences.
    ASSERT_EQ(records.size(), 50u);  // 5 curves, 2 means, 2 SDs, 1 difference of 5 samples
    std::map<std::string, int> counts;
    for (const auto& r : records) {
        ++counts[r.at("curve") + " " + r.at("group")];
        EXPECT_EQ(r.at("norm"), "v");
        // Only rows of single measurements carry the index of their source.
        EXPECT_EQ(r.at("index").empty(), r.at("curve") != "measurement");
    }
    EXPECT_EQ(counts, (std::map<std::string, int>{{"measurement control", 15},
                                                  {"mean control", 5},
                                                  {"sd control", 5},
                                                  {"measurement drought", 10},
                                                  {"mean drought", 5},
                                                  {"sd drought", 5},
                                                  {"difference drought", 5}}));
    auto at = [&](const std::string& curve, const std::string& group, const std::string& time) {
        for (const auto& r : records)
            if (r.at("curve") == curve && r.at("group") == group && r.at("time_us") == time)
                return std::stod(r.at("value"));
        // No matching row yields NaN, which makes any EXPECT_NEAR below fail.
        return std::nan("");
    };
    // V at J: control 0.5, 0.44, 0.5; drought 5/6, 0.85.
    const double controlJ = (0.5 + 0.44 + 0.5) / 3, droughtJ = (250.0 / 300 + 240.0 / 280) / 2;
    EXPECT_NEAR(at("mean", "control", "31"), controlJ, 1e-12);
    EXPECT_NEAR(at("mean", "drought", "31"), droughtJ, 1e-12);
    EXPECT_NEAR(at("difference", "drought", "31"), droughtJ - controlJ, 1e-12);
    // The control deviations from 0.48 are 0.02, -0.04 and 0.02; their squares sum to 0.0024, and
    // dividing by n - 1 = 2 gives 0.0012.
    EXPECT_NEAR(at("sd", "control", "31"), std::sqrt(0.0012), 1e-12);
    // At Fm, V is 1 by construction.
    EXPECT_EQ(at("measurement", "control", "51"), 1);
}

// A memory image with the shipped configuration: its OJIP rises, none of them grouped.
TEST(ExperimentCliImage, MemoryImagesAreReadWithImage) {
    TempDir dir;
    const std::string sample = std::string(VERDIMET_SOURCE_DIR) + "/samples/sample.img";
    // --image reads the shipped sample as a memory image, and --protocol keeps only the three
    // listed protocols; none of the rises is grouped, so every one falls in (none).
    const CliRun run = runCli({"stats", sample, "--image", "--group-by", "group", "--protocol",
                               "OJIP,OJIP-R,OJIP-B", "--params", "Fv/Fm", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json rows = Json::parse(run.out)["rows"];
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["group"], "(none)");
    EXPECT_GT(rows[0]["n"].get<int>(), 2);
    EXPECT_EQ(rows[0]["missing"], 0);
    ASSERT_EQ(runCli({"curves", sample, "--image", "--group-by", "group", "--protocol", "OJIP",
                      "--norm", "woj", "-o", "k.csv"})
                  .status,
              0);
    // A loose lower bound, since the count of rises in the sample is not pinned here.
    EXPECT_GT(csvRecords(readFile("k.csv")).size(), 470u);
}

TEST_F(ExperimentCliTest, MistakesAreOneLineWithTheRightStatus) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error;  // a part of the one line on stderr
    };
    // Status 2 goes to malformed options (a bad regex, no single capture, an unknown grouping, an
    // unknown norm), and status 1 goes to options that don't fit the data.
    const Case cases[] = {
        {{"stats", "rises.dat", "--group-by", "regex:(unclosed"},
         2,
         "regular expression '(unclosed': "},
        {{"stats", "rises.dat", "--group-by", "regex:no capture"}, 2, "exactly one capture"},
        {{"stats", "rises.dat", "--group-by", "colour"},
         2,
         "'colour' is none of group, description, regex:RE, sheet:FILE"},
        {{"curves", "rises.dat", "--group-by", "group", "--norm", "w", "-o", "x.csv"}, 2, "w"},
        {{"stats", "rises.dat", "--group-by", "description", "--control", "heat"},
         1,
         "no group 'heat' to compare with; the groups are: control, drought"},
        {{"stats", "rises.dat", "--group-by", "description", "--params", "PI_ABS"},
         1,
         "no measurement has a parameter 'PI_ABS'"},
        {{"stats", "rises.dat", "--group-by", "sheet:missing.csv"}, 1, "missing.csv"},
        {{"stats", "rises.dat", "--group-by", "group", "--protocol", "OJIP"},
         1,
         "no measurement of the protocol OJIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // Only status-1 cases are held to exactly one stderr line and empty stdout.
        if (c.status == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // The run rejected for norm w must not create its output file.
    EXPECT_FALSE(std::filesystem::exists("x.csv"));
}

}  // namespace
}  // namespace verdimet
