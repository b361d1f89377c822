// What a report gathers beyond the statistics: the span of the instrument's times, and the
// curves of a control that has statistics but no transient.
#include <gtest/gtest.h>

#include "analysis/experiment_report.h"
#include "foundation/log.h"

namespace verdimet {
namespace {

// A rise sampled at 10, 100, 1000 and 10000 us with its levels among the results.
void giveRise(TMeasurement& m, double fo, double fm) {
    // One sample per decade of time.
    m.timeUs = {10, 100, 1000, 10000};
    // The signal passes 30 % and 70 % of the rise, while K and J sit at 20 % and 50 %. With fo 100
    // and fm 400, that gives a signal of 100, 190, 310, 400 and levels of 100, 160, 250, 400.
    m.signal = {fo, fo + (fm - fo) * 0.3, fo + (fm - fo) * 0.7, fm};
    m.levels = {fo, fo + (fm - fo) * 0.2, fo + (fm - fo) * 0.5, fm};
}

// Returns the new measurement so that giveRise can be applied to it directly.
TMeasurement& add(TMeasurementSet& set, const char* group, const char* time, int64_t seconds,
                  double fvFm) {
    TMeasurement& m = set.add();
    m.group = group;
    m.time = time;
    m.seconds = seconds;
    set.setValue(m, "Fv/Fm", fvFm);
    return m;
}

TExperimentInput byGroupAgainst(const char* control) {
    TExperimentInput input;
    input.files = {"field.dat"};
    input.groupBy = "group";
    input.control = control;
    return input;
}

// The earliest stamp belongs to the second measurement added and the latest to the fourth, so the
// span must come from the times themselves, not from insertion order.
TEST(ExperimentReport, SpansTheStampedTimesInWhateverOrderTheyCome) {
    TMeasurementSet set;
    add(set, "control", "2024-05-14T08:00:00", 2000, 0.80);
    add(set, "drought", "2024-05-13T17:30:00", 1000, 0.70);
    // A measurement without a stamp has an empty time and 0 seconds, and it must not pull the
    // first time down.
    add(set, "drought", "", 0, 0.72);  // not stamped: no part of the span
    add(set, "control", "2024-05-16T09:15:00", 3000, 0.82);
    const TExperimentReport report = experimentReport(set, byGroupAgainst("control"));
    EXPECT_EQ(report.firstTime, "2024-05-13T17:30:00");
    EXPECT_EQ(report.lastTime, "2024-05-16T09:15:00");
    // The sources are the input's files, not the measurement sources.
    EXPECT_EQ(report.sources, std::vector<std::string>{"field.dat"});
    ASSERT_EQ(report.statistics.size(), 1u);
    EXPECT_EQ(report.statistics[0].parameter, "Fv/Fm");
}

// Only the drought measurements get curves; the control has Fv/Fm values but no timeUs or signal.
TEST(ExperimentReport, AControlWithoutTransientsKeepsItsTestsAndDrawsNoDifferences) {
    TMeasurementSet set;
    add(set, "control", "2024-05-14T08:00:00", 1, 0.80);
    add(set, "control", "2024-05-14T08:01:00", 2, 0.81);
    giveRise(add(set, "drought", "2024-05-14T08:02:00", 3, 0.70), 100, 400);
    giveRise(add(set, "drought", "2024-05-14T08:03:00", 4, 0.72), 110, 420);
    const TExperimentReport report = experimentReport(set, byGroupAgainst("control"));
    ASSERT_EQ(report.statistics.size(), 1u);
    // Row 0 is the control; row 1 is still tested although the control has no transients.
    EXPECT_TRUE(report.statistics[0].rows[1].compared);  // drought against the control
    // The curves note names the control, which lacks curves.
    EXPECT_NE(report.curvesNote.find("control"), std::string::npos) << report.curvesNote;
    bool drought = false;
    for (const TGroupCurves& group : report.curves.groups) {
        // Without a control mean curve, no group gets a difference curve.
        EXPECT_FALSE(group.difference) << group.group;
        drought = drought || (group.group == "drought" && group.members.size() == 2);
    }
    EXPECT_TRUE(drought);
}

TEST(ExperimentReport, AControlThatIsNoGroupIsRefused) {
    TMeasurementSet set;
    add(set, "control", "2024-05-14T08:00:00", 1, 0.80);
    // "wet" is not among the measurement groups, so the report throws.
    EXPECT_THROW(experimentReport(set, byGroupAgainst("wet")), ko::Exception);
}

}  // namespace
}  // namespace verdimet
