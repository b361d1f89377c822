/*
 * Exercises the measured value from protocol bytes to shown results. Raw instrument blocks are
 * decoded by walking a protocol program into paired times and samples, formula documents are
 * evaluated over that transient, and the results are drawn into a chart series and a table cell. A
 * chain is built by handing an earlier value to a later one's constructor. The formula queue
 * passed to compute lists the later value's document before the earlier one's, compute drains it,
 * and names the earlier document exports become usable by the later formulas. The log is opened
 * before compute wherever a test reads what was written, and detached before the file is read.
 */
#include "data/measure_value.h"

#include "data/compiled_formulas.h"

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "foundation/mstream.h"
#include "support/recording_canvas.h"
#include "support/test_support.h"
#include "xml/tree.h"

using testing_support::Bytes;
using testing_support::errorText;

namespace verdimet {
namespace {

// Builds a protocol from raw program bytes, narrowing the byte count to the int that TProtocol's
// constructor takes.
TProtocol program(const Bytes& bytes, const std::string& name = "OJIP") {
    return TProtocol(name, bytes.data(), int(bytes.size()));
}

// Times and samples as one comparable pair, so each table case is checked with a single EXPECT_EQ.
struct Transient {
    std::vector<int32_t> times, samples;
    bool operator==(const Transient&) const = default;
};

// Printer picked up by gtest, so a failed comparison shows both vectors.
std::ostream& operator<<(std::ostream& out, const Transient& t) {
    return out << testing::PrintToString(t.times) << " / " << testing::PrintToString(t.samples);
}

// Feeds each block kind and its bytes to a fresh value in the order given, then parses once;
// inverted is passed straight to parseData.
Transient decode(const Bytes& protocol, const std::vector<std::pair<int, Bytes>>& blocks,
                 bool inverted = false) {
    TMeasureValue value(0, program(protocol));
    for (const auto& [id, bytes] : blocks)
        value.addBlock(id, bytes.data(), int(bytes.size()));
    value.parseData(inverted);
    return {value.times, value.samples};
}

TEST(MeasureValueParseTest, ProtocolStepsTurnBlocksIntoATransient) {
    struct Case {
        const char* what;
        Bytes protocol;
        std::vector<std::pair<int, Bytes>> blocks;
        bool inverted;
        Transient expected;
    };
    // The cases pin down the decoding rules: times are in microseconds and the first step starts
    // at 1, inversion applies to series steps but never to FT pairs, and reads past the last block
    // give zeros rather than an error.
    const Case cases[] = {
        {"FT pair: flash less background, 12 bits",
         {9, 1, 2},
         {{8, {0xFF, 0xFF, 0x00, 0x10}}},
         false,
         {{1}, {4079}}},
        {"FT is never inverted", {9, 1, 2}, {{8, {0x0F, 0xFF, 0x00, 0x10}}}, true, {{1}, {4079}}},
        {"QY: two pairs 800 ms apart, next step 820.3 ms on",
         {10, 0, 0, 0, 0, 9, 0, 0},
         {{8, {0, 50, 0, 10, 0, 200, 0, 20, 0, 9, 0, 4}}},
         false,
         {{1, 800001, 820301}, {40, 180, 5}}},
        {"series of 3 at 10 us, then a delay",
         {13, 0, 0, 0, 10, 0, 3, 0, 0, 12, 0, 1, 1, 9, 0, 0},
         {{13, {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 2}}},
         false,
         {{11, 21, 31, 342}, {1, 2, 3, 5}}},
        {"inverted series",
         {13, 0, 0, 0, 10, 0, 2, 0, 0},
         {{8, {0, 5, 0x0F, 0xFF, 0, 0, 0, 0}}},
         true,
         {{11, 21}, {4090, 0}}},
        {"tag 8 skips 4 trailing bytes and switches blocks",
         {13, 0, 0, 0, 10, 0, 1, 0, 0, 13, 0, 0, 0, 10, 0, 1, 0, 0},
         {{8, {0, 7, 9, 9, 9, 9}}, {8, {0, 8, 9, 9, 9, 9}}},
         false,
         {{11, 331}, {7, 8}}},
        {"tag 13 has no trailing bytes",
         {13, 0, 0, 0, 10, 0, 1, 0, 0, 13, 0, 0, 0, 10, 0, 1, 0, 0},
         {{13, {0, 0, 0, 7, 0, 0, 0, 8}}},
         false,
         {{11, 331}, {7, 8}}},
        {"reads past the last block give 0",
         {13, 0, 0, 0, 10, 0, 3, 0, 0},
         {{8, {0, 7, 0}}},
         false,
         {{11, 21, 31}, {7, 0, 0}}},
        {"32-bit pairs wrap as the instrument's differences do",
         {9, 0, 0, 13, 0, 0, 0, 10, 0, 1, 0, 0},
         {{13, {0x80, 0, 0, 0, 0, 0, 0, 1, 0x80, 0, 0, 0}}},
         true,
         {{1, 7611}, {INT32_MAX, -2147479553}}},
        {"an unknown block kind reads 0", {9, 0, 0}, {{77, {1, 2, 3, 4}}}, false, {{1}, {0}}},
        {"no blocks: nothing", {9, 0, 0}, {}, false, {{}, {}}},
    };
    // The description is streamed into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.protocol, c.blocks, c.inverted), c.expected) << c.what;
}

// Parsing rejects an unknown command code and limits the total to 1048576 samples; since reads
// past the data only give zeros, the limit is checked against what the protocol asks for, not
// against the data.
TEST(MeasureValueParseTest, BadProtocolsAndHugeSeriesAreErrors) {
    EXPECT_EQ(errorText([] {
                  decode({11}, {{8, {0, 0}}});
              }),
              "TProtocolParser::next() -> unknown CMD 11");
    // 64 series of 65535 samples ask for 4 million samples from 2 bytes of data
    Bytes greedy;
    // Each pass appends one series step asking for 65535 samples.
    for (int i = 0; i < 64; ++i)
        greedy.insert(greedy.end(), {13, 0, 0, 0, 1, 0xFF, 0xFF, 0, 0});
    EXPECT_EQ(errorText([&] {
                  decode(greedy, {{13, {0, 0}}});
              }),
              "TMeasureValue::parseData() -> more than 1048576 samples");
}

// Wraps formula XML in the NUMERIX root and loads it into the tree that compute reads; the
// one-argument form puts every formula in one unconditional group, and the unnamed bool only
// selects the form that takes ready-made groups.
class FormulaDocument {
  public:
    // One plain group holding the formulas.
    explicit FormulaDocument(const std::string& formulas)
        : FormulaDocument(std::string("<G type=\"none\">") + formulas + "</G>", true) {}
    // The groups as given.
    FormulaDocument(const std::string& groups, bool) {
        const std::string text = "<?xml version=\"1.0\"?><NUMERIX>" + groups + "</NUMERIX>";
        ko::TMStream stream;
        stream.write(text.data(), int(text.size()));
        // Rewinds so load reads from the start of what was just written.
        stream.seek(0, 0);
        tree.load(stream);
    }
    // Queues store its address, so the document must stay alive while they are computed.
    ko::TXmlTree tree;
};

TEST(MeasureValueComputeTest, AChainHandsExportedResultsToTheNextFormulas) {
    FormulaDocument first(
        "<FORMULA var=\"Fo\" term=\"F{20}\" export=\"yes\"/>"
        "<FORMULA var=\"Hidden\" term=\"F{40}\" visible=\"no\"/>");
    FormulaDocument second(
        "<FORMULA var=\"Fv/Fo\" term=\"(F{30}-Fo)/Fo\" accuracy=\"2\"/>"
        "<FORMULA var=\"Broken\" term=\"nothing*2\"/>"
        "<FORMULA var=\"Twice\" term=\"FvLFo*2\"/>");
    // One series step of four samples 10 us apart, used by both values so their times line up.
    const Bytes series{13, 0, 0, 0, 10, 0, 4, 0, 0};
    auto earlier = std::make_unique<TMeasureValue>(0, program(series, "FIRST"));
    earlier->addBlock(13, Bytes{0, 0, 0, 100, 0, 0, 0, 101, 0, 0, 0, 130, 0, 0, 0, 0}.data(), 16);
    // The later value takes ownership of the earlier one and reaches it through previous.
    TMeasureValue later(program(series, "SECOND"), std::move(earlier));
    later.addBlock(13, Bytes{0, 0, 0, 50, 0, 0, 0, 60, 0, 0, 0, 150, 0, 0, 0, 0}.data(), 16);
    // Parsing the later value also parses the one before it; the earlier value is never parsed
    // directly, yet the next check finds its times.
    later.parseData(false);
    EXPECT_EQ(later.times, (std::vector<int32_t>{11, 21, 31, 41}));  // its own clock from 1
    EXPECT_EQ(later.previous->times, later.times);

    // The earlier value's document comes last; compute works out Fo for the earlier value and
    // exports it to the later document.
    TMeasureValue::TFormulaQueue queue{&second.tree, &first.tree};
    later.compute(queue);
    EXPECT_TRUE(queue.empty());
    // Hidden results are kept in results with visible false rather than being dropped.
    ASSERT_EQ(later.previous->results.size(), 2u);
    EXPECT_EQ(later.previous->results[0].name, "Fo");
    EXPECT_EQ(later.previous->results[0].value, 101);
    EXPECT_FALSE(later.previous->results[1].visible);

    // Broken names nothing known and yields no result; Twice uses FvLFo and is expected to equal
    // twice Fv/Fo, so that name reaches the result written Fv/Fo.
    ASSERT_EQ(later.results.size(), 2u);  // "Broken" gives no result, the others still do
    EXPECT_EQ(later.results[0].name, "Fv/Fo");
    EXPECT_DOUBLE_EQ(later.results[0].value, (150.0 - 101) / 101);
    EXPECT_EQ(later.results[0].accuracy, 2);
    EXPECT_DOUBLE_EQ(later.results[1].value, 2 * (150.0 - 101) / 101);

    // An empty queue leaves the value with no results at all, not the ones from before.
    TMeasureValue::TFormulaQueue none;
    later.compute(none);
    EXPECT_TRUE(later.results.empty());
}

TEST(MeasureValueComputeTest, ImportedNamesDecideConditionsAndVisibleResultsAreLogged) {
    FormulaDocument first("<FORMULA var=\"Fo\" term=\"F{11}\" export=\"yes\"/>");
    // The first group needs Fo to exist and the second needs it not to; Fo is exported by the
    // earlier document, so Twice and Quiet are computed and Lonely is not.
    FormulaDocument second(
        "<G type=\"none\"><EXIST name=\"Fo\"/><FORMULA var=\"Twice\" term=\"Fo*2\"/>"
        "<FORMULA var=\"Quiet\" term=\"Fo+1\" visible=\"no\"/></G>"
        "<G type=\"none\"><NOEXIST name=\"Fo\"/><FORMULA var=\"Lonely\" term=\"1\"/></G>",
        true);
    const Bytes series{13, 0, 0, 0, 10, 0, 1, 0, 0};
    auto earlier = std::make_unique<TMeasureValue>(0, program(series, "FIRST"));
    earlier->addBlock(13, Bytes{0, 0, 0, 100}.data(), 4);
    TMeasureValue later(program(series, "SECOND"), std::move(earlier));

    testing_support::TempDir dir;
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    later.parseData(false);
    TMeasureValue::TFormulaQueue queue{&second.tree, &first.tree};
    later.compute(queue);
    ko::logDetach();

    ASSERT_EQ(later.results.size(), 2u);
    EXPECT_EQ(later.results[0].name, "Twice");
    EXPECT_EQ(later.results[0].value, 200);
    EXPECT_EQ(later.results[1].name, "Quiet");
    const std::string log = testing_support::readFile("logfile.log");
    // A logged line holds the name, the bracketed definition and the value with six decimals; the
    // earlier value's Fo is logged too.
    EXPECT_NE(log.find("\nFo [Fo=F{11}] 100.000000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nTwice [Twice=Fo*2] 200.000000\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Quiet ["), std::string::npos) << log;  // hidden results are not logged
}

// Values computed through one cache of compiled documents get what each would get alone: its
// own transient, nothing left from the value before, the set its handed-on names choose; the
// document's trace is written once for each list of handed-on names, each value's results every
// time.
TEST(MeasureValueComputeTest, ACacheCompilesADocumentOnceAndChangesNoResult) {
    FormulaDocument first("<FORMULA var=\"Fo\" term=\"F{11}\" export=\"yes\"/>");
    // C has an unbalanced bracket and still yields A's value, as the expected strings show.
    FormulaDocument second(
        "<G type=\"none\"><EXIST name=\"Fo\"/><FORMULA var=\"Twice\" term=\"Fo*2\"/></G>"
        "<G type=\"none\"><FORMULA var=\"A\" term=\"F{20}\"/>"
        "<FORMULA var=\"B\" term=\"A+1\"/><FORMULA var=\"C\" term=\"(A\"/>"
        "<FORMULA var=\"D\" term=\"A)\"/></G>",  // D can never be compiled
        true);
    // Two samples 10 us apart, at 11 and 21 us, so F{20} picks the second one, as the A values
    // show.
    const Bytes series{13, 0, 0, 0, 10, 0, 2, 0, 0};
    // Builds a parsed value, chained when asked to an earlier one with fixed readings; empty
    // readings add no block, so that value has no transient.
    auto value = [&](std::vector<uint8_t> readings, bool chained) {
        std::unique_ptr<TMeasureValue> made;
        if (chained) {
            auto earlier = std::make_unique<TMeasureValue>(0, program(series, "FIRST"));
            earlier->addBlock(13, Bytes{0, 0, 0, 7, 0, 0, 0, 8}.data(), 8);
            made = std::make_unique<TMeasureValue>(program(series), std::move(earlier));
        } else {
            made = std::make_unique<TMeasureValue>(0, program(series));
        }
        if (!readings.empty()) made->addBlock(13, readings.data(), int(readings.size()));
        made->parseData(false);
        return made;
    };
    // Renders the results as name=value pairs with %g, so each case compares one string.
    auto results = [](const TMeasureValue& v) {
        std::string text;
        for (const auto& r : v.results)
            text += r.name.str() + "=" + ko::formatText("%g", r.value) + " ";
        return text;
    };
    struct Case {
        const char* what;
        Bytes readings;
        bool chained;
        const char* expected;
    };
    // The order goes from unchained to chained and back, so each case must get the compiled set
    // its handed-on names choose; in the chained case Fo is F{11} of the earlier readings, 7, so
    // Twice is 14.
    const Case cases[] = {
        {"a transient", {0, 0, 0, 30, 0, 0, 0, 40}, false, "A=40 B=41 C=40 "},
        {"no transient: no result, none from the value before", {}, false, ""},
        {"a chain hands Fo on", {0, 0, 0, 50, 0, 0, 0, 60}, true, "Twice=14 A=60 B=61 C=60 "},
        {"alone again", {0, 0, 0, 1, 0, 0, 0, 2}, false, "A=2 B=3 C=2 "},
    };

    // First pass without a cache gives the reference results.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto alone = value(c.readings, c.chained);
        TMeasureValue::TFormulaQueue queue{&second.tree, &first.tree};
        alone->compute(queue);
        EXPECT_EQ(results(*alone), c.expected);
    }

    testing_support::TempDir dir;
    ASSERT_TRUE(ko::logOpen("logfile.log"));
    // The same cases through one shared cache must give the same strings.
    TFormulaCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cached = value(c.readings, c.chained);
        TMeasureValue::TFormulaQueue queue{&second.tree, &first.tree};
        cached->compute(queue, cache);
        EXPECT_EQ(results(*cached), c.expected);
    }
    ko::logDetach();
    const std::string log = testing_support::readFile("logfile.log");
    // Once for the values without a handed-on name, once for the chain's.
    EXPECT_EQ(testing_support::occurrences(log, "TNumerix::evaluate -> A = F{20}\n"), 2) << log;
    // C's unbalanced bracket is traced at each compilation, so it also appears twice.
    EXPECT_EQ(testing_support::occurrences(log, "TNumerix::toPostfix -> unbalanced bracket\n"), 2)
        << log;
    // B's result line appears once for each value that has a transient, which is three of the four
    // cases.
    EXPECT_EQ(testing_support::occurrences(log, "\nB [B=A+1] "), 3) << log;
}

// Records points and tracks their y range from the first point, so the initial zeros never count;
// the fixed colour lets the cell test check which colour paint fills with.
class FakeSeries : public TSeries {
  public:
    void addPoint(double x, double y, const std::string&, TColor) override {
        points.push_back({x, y});
        lo = points.size() == 1 ? y : std::min(lo, y);
        hi = points.size() == 1 ? y : std::max(hi, y);
    }
    double minY() const override { return lo; }
    double maxY() const override { return hi; }
    TColor color() const override { return 0x123456; }
    std::vector<std::pair<double, double>> points;
    double lo = 0, hi = 0;
};

TEST(MeasureValueShowTest, SeriesUnitsFlatTransientsAndTheCell) {
    TMeasureValue flat(0, program({}, "NPQ1"));
    flat.times = {1000000, 2000000};
    flat.samples = {7, 7};
    FakeSeries series;
    std::string unit = "t ";
    // The unit string is appended to: "t " becomes "t [s]" here, and an empty one becomes "[ms]"
    // below.
    flat.fillSeries(series, 0xFF, unit);
    EXPECT_EQ(unit, "t [s]");
    // Times of 1000000 and 2000000 us plot at 1 and 2 s, and a flat transient gets one extra
    // point, one below its level, at the last time.
    EXPECT_EQ(series.points, (std::vector<std::pair<double, double>>{{1, 7}, {2, 7}, {2, 6}}));

    TMeasureValue ojip(0, program({}, "OJIP"));
    ojip.times = {20, 2000};
    ojip.samples = {400, 2000};
    FakeSeries ms;
    std::string msUnit;
    ojip.fillSeries(ms, 0xFF, msUnit);
    EXPECT_EQ(msUnit, "[ms]");
    EXPECT_EQ(ms.points, (std::vector<std::pair<double, double>>{{0.02, 400}, {2, 2000}}));

    ojip.results = {
        {"Fo", 400, true, false, 0}, {"x", 1, false, false, 3}, {"Fv/Fm", 0.8, true, false, 3}};
    ojip.series = &ms;
    testing_support::RecordingCanvas canvas;
    // Only visible results are drawn, each value formatted to its own accuracy, plus one fill in
    // the series colour.
    ojip.paint(canvas, {0, 0, 100, 200});
    EXPECT_EQ(canvas.drawn(), "Fo|400|Fv/Fm|0.800");
    ASSERT_EQ(canvas.fills.size(), 1u);
    EXPECT_EQ(canvas.fills[0].second, 0x123456u);

    testing_support::RecordingCanvas scrolled;
    ojip.paint(scrolled, {0, 0, 100, 200}, 8);  // one result scrolled away
    EXPECT_EQ(scrolled.drawn(), "Fv/Fm|0.800");
    EXPECT_EQ(ojip.cellContent().items.size(), 3u);  // what is shown elsewhere keeps it all
    EXPECT_EQ(ojip.title(), "OJIP");
}

}  // namespace
}  // namespace verdimet
