// The generated memory images: every kind of entry, readable transients, realistic leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data/calendar.h"
#include "data/vmdata.h"
#include "sim/image_generator.h"
#include "sim/protocol_library.h"
#include "sim/transient_reader.h"

using namespace verdimet;
using namespace testing_support;

namespace {

// Loads every protocol under the source tree's protocols directory, so the generator and the
// transient reader both work from the same list of programs.
std::vector<TProtocol> referencePrograms() {
    sim::TProtocolLibrary library;
    library.load(std::string(VERDIMET_SOURCE_DIR) + "/protocols");
    return library.protocols();
}

// How often each kind of entry occurs, keyed by a short name.
std::map<std::string, int> entryCounts(TVmData& image) {
    std::map<std::string, int> counts;
    TVmDataEvent sink;
    // Each handler bumps the counter for its kind, and tagged kinds get the tag appended: a data
    // entry with tag 130 counts as "data130", and an N reading of kind 2 counts as "N2".
    auto count = [&](const std::string& name) { ++counts[name]; };
    sink.onTime = [&](const TPackedTime*) { count("time"); };
    sink.onFo = [&](int, int) { count("Fo"); };
    sink.onFt = [&](int, int) { count("Ft"); };
    sink.onQY = [&](int, int, int, int) { count("QY"); };
    sink.onProtocol = [&](const TProtocol*) { count("protocol"); };
    sink.onData = [&](uint8_t tag, const uint8_t*, int) { count("data" + std::to_string(tag)); };
    sink.onPRI = [&](int, int) { count("PRI"); };
    sink.onNDVI = [&](int, int) { count("NDVI"); };
    sink.onMURPI = [&](int, int, int, int) { count("MURPI"); };
    sink.onOD = [&](uint8_t tag, int, int, int) { count("OD" + std::to_string(tag)); };
    sink.onN = [&](uint8_t kind, float) { count("N" + std::to_string(kind)); };
    sink.onFloat = [&](uint8_t tag, float) { count("float" + std::to_string(tag)); };
    sink.onPAR = [&](int) { count("PAR"); };
    sink.onALAI = [&](uint8_t tag, int) { count("ALAI" + std::to_string(tag)); };
    sink.onBWI = [&](uint8_t, int, int, int) { count("BWI"); };
    image.parse(sink);
    return counts;
}

}  // namespace

TEST(ImageGenerator, SameSeedSameImageAndEveryKindOfEntry) {
    const auto programs = referencePrograms();
    // Same programs, count and seed must give byte-identical images, while changing only the seed
    // must change the bytes.
    const auto bytes = sim::generateImage(programs, 120, 7);
    EXPECT_EQ(bytes, sim::generateImage(programs, 120, 7));
    EXPECT_NE(bytes, sim::generateImage(programs, 120, 8));

    TVmData image(bytes);
    const auto counts = entryCounts(image);
    // The number of time entries equals the count passed to generateImage, 120 here.
    EXPECT_EQ(counts.at("time"), 120);
    // A kind that never occurred has no key in the map, so it reads as 0 here instead of calling
    // at(), which would throw std::out_of_range.
    for (const char* kind :
         {"Fo",      "Ft",      "QY",  "protocol", "data8",  "data13", "data130", "data132",
          "data139", "data140", "PRI", "NDVI",     "MURPI",  "OD32",   "OD33",    "float20",
          "float48", "float49", "PAR", "ALAI21",   "ALAI22", "BWI"})
        EXPECT_GT(counts.count(kind) ? counts.at(kind) : 0, 0) << kind;
    // Nitrogen readings name entries of the instrument's N-table (kinds 1 to 3) only.
    int nitrogen = 0;
    // Only two-character names starting with N are nitrogen entries; the size check keeps "NDVI"
    // out.
    for (const auto& [name, n] : counts)
        if (name[0] == 'N' && name.size() == 2) {
            EXPECT_TRUE(name == "N1" || name == "N2" || name == "N3") << name;
            nitrogen += n;
        }
    EXPECT_GT(nitrogen, 0);
}

TEST(ImageGenerator, TimeStampsAdvanceByMinutesAndAlaiHasAReferenceFirst) {
    TVmData image(sim::generateImage(referencePrograms(), 200, 11));
    std::vector<int64_t> seconds;
    bool referenceSeen = false, measurementBeforeReference = false;
    TVmDataEvent sink;
    // Each packed stamp is turned into seconds so that consecutive stamps can be subtracted.
    sink.onTime = [&](const TPackedTime* t) { seconds.push_back(stampSeconds(*t)); };
    sink.onALAI = [&](uint8_t tag, int) {
        if (tag == 22) referenceSeen = true;
        // The flag is sticky: one tag-21 measurement seen before any tag-22 reference fails the
        // test, even if a reference comes later.
        if (tag == 21 && !referenceSeen) measurementBeforeReference = true;
    };
    image.parse(sink);
    ASSERT_EQ(seconds.size(), 200u);
    // Each gap must be at least one minute and at most two days; stamps 90 s apart pass, two equal
    // stamps fail.
    for (size_t i = 1; i < seconds.size(); ++i) {
        const int64_t step = seconds[i] - seconds[i - 1];
        EXPECT_GE(step, 60) << i;
        EXPECT_LE(step, 2 * 86400) << i;
    }
    EXPECT_FALSE(measurementBeforeReference);
}

TEST(ImageGenerator, TransientsReadBackExactlyAndLookLikeLeaves) {
    TVmData image(sim::generateImage(referencePrograms(), 150, 5));
    const auto runs = readTransients(image);
    // With 150 measurements the image must hold at least 41 protocol runs.
    ASSERT_GT(runs.size(), 40u);
    int fastRises = 0, healthy = 0, chains = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.protocol);
        // Every value the program asks for is there, and nothing is left over.
        EXPECT_FALSE(run.overran);
        EXPECT_FALSE(run.leftover);
        ASSERT_FALSE(run.samples.empty());
        chains += run.chained;
        // rfind at position 0 is a prefix test, so only programs whose display name starts with
        // "OJIP" get the shape checks below.
        if (run.protocol.rfind("OJIP", 0) != 0) continue;

        ASSERT_EQ(run.samples.size(), 470u);
        // decodeRun starts its clock at 1, and a series adds its 10 us interval before the first
        // sample, which gives 11.
        EXPECT_EQ(run.times.front(), 11);  // sampled every 10 us from the start
        EXPECT_EQ(run.times[1] - run.times[0], 10);
        EXPECT_GT(run.times.back(), 1900000);
        // Takes the first sample at or after the requested time.
        auto at = [&](int us) {  // the sample nearest to a time
            auto it = std::lower_bound(run.times.begin(), run.times.end(), us);
            return run.samples[size_t(it - run.times.begin())];
        };
        const double fo = at(11), fj = at(2000), fi = at(30000);
        const double fm = *std::max_element(run.samples.begin(), run.samples.end());
        if (run.chained) continue;  // a later run starts from a light-adapted leaf
        ++fastRises;
        EXPECT_GT(fo, 370);
        EXPECT_LT(fo, 630);
        // The J and I steps lie between the minimum and the peak, in that order.
        EXPECT_LT(fo, fj);
        EXPECT_LT(fj, fi);
        EXPECT_LT(fi, fm);
        // Fv/Fm is (Fm - Fo) / Fm. For example, Fo 500 and Fm 2500 give 0.8, which also falls in
        // the healthy band.
        const double fvFm = (fm - fo) / fm;
        EXPECT_GT(fvFm, 0.5);
        EXPECT_LT(fvFm, 0.88);
        healthy += fvFm >= 0.74 && fvFm <= 0.86;
    }
    EXPECT_GT(fastRises, 10);
    EXPECT_GT(chains, 0);
    EXPECT_GT(healthy, fastRises / 2);  // most leaves are healthy
}

TEST(ImageGenerator, QuenchingRunLowersTheYieldUnderLightAndRecoversInTheDark) {
    const auto programs = referencePrograms();
    const TProtocol* npq = nullptr;
    for (const auto& p : programs)
        if (p.displayName().find("NPQ") != std::string::npos) npq = &p;
    ASSERT_NE(npq, nullptr);
    sim::TImageGenerator generator(programs, 3);
    sim::TBytes bytes;
    // Appends exactly one protocol measurement, so the image decodes to a single run.
    generator.appendMeasurement(bytes, sim::TMeasurementKind::protocol, npq);
    TVmData image(bytes);
    const auto runs = readTransients(image);
    ASSERT_EQ(runs.size(), 1u);
    // QY commands give pairs (F, Fm) 800 ms apart: yield = (Fm - F) / Fm.
    std::vector<double> yields;
    // decodeRun places each QY reading at clock and at clock + 800000, so neighbours exactly
    // 800000 apart are taken as the (F, Fm) pair.
    for (size_t i = 0; i + 1 < runs[0].times.size(); ++i)
        if (runs[0].times[i + 1] - runs[0].times[i] == 800000) {
            const double f = runs[0].samples[i], fm = runs[0].samples[i + 1];
            yields.push_back((fm - f) / fm);
        }
    ASSERT_EQ(yields.size(), 11u);  // dark, six under light, four in the dark again
    EXPECT_GT(yields[0], 0.5);
    // Index 6 is the last yield under light, and index 10 is the last one after the light goes
    // off.
    EXPECT_LT(yields[6], yields[0] - 0.2);   // under actinic light
    EXPECT_GT(yields[10], yields[6] + 0.1);  // recovering
}
