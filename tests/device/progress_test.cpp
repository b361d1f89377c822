// The progress of a transfer: its percentage, and the time left from the rate of the last
// seconds.
#include <gtest/gtest.h>

#include <vector>

#include "device/progress.h"

namespace verdimet {
namespace {

// One reported step of a transfer: the time in seconds, the bytes done, and the total (0 while the
// total is not yet known).
struct Sample {
    double seconds;
    int64_t done;
    int64_t total;
};

// Traced: a steady line has 2000 of 10000 bytes at 2 s, so 1000 bytes a second with 8000 left
// gives 8. In the slowed line only 50000 to 52000 over the last ten seconds counts, so 100 a
// second with 48000 left gives 480. For the new transfer, done falls to 0 and the total changes.
// Then 400 bytes come in 2 s, so 3600 left at 200 a second gives 18.
TEST(ProgressEstimateTest, TimeLeftComesFromTheRateOfTheLastSeconds) {
    struct Case {
        const char* rule;
        std::vector<Sample> samples;
        int percent;
        int secondsLeft;  // -1: no estimate
    };
    const Case cases[] = {
        {"nothing reported", {}, 0, -1},
        {"one step is no rate", {{0, 256, 10000}}, 2, -1},
        {"no estimate in the first second", {{0, 0, 10000}, {0.5, 500, 10000}}, 5, -1},
        {"a steady line", {{0, 0, 10000}, {1, 1000, 10000}, {2, 2000, 10000}}, 20, 8},
        {"a part second rounds up", {{0, 0, 10000}, {3, 2999, 10000}}, 29, 8},
        {"the line slowed down: the last ten seconds count",
         {{0, 0, 100000}, {10, 50000, 100000}, {20, 51000, 100000}, {30, 52000, 100000}},
         52,
         480},
        {"a stall over the whole window: no estimate",
         {{0, 0, 10000}, {1, 1000, 10000}, {12, 1000, 10000}, {13, 1000, 10000}},
         10,
         -1},
        {"the total not yet known", {{0, 0, 0}, {5, 0, 0}}, 0, -1},
        {"finished", {{0, 0, 512}, {0.2, 512, 512}}, 100, 0},
        {"a new transfer starts over",
         {{0, 0, 1000}, {10, 1000, 1000}, {20, 0, 4000}, {22, 400, 4000}},
         10,
         18},
    };
    // Each case gets a fresh estimate, so no samples carry over between rules.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TProgressEstimate estimate;
        for (const Sample& s : c.samples)
            estimate.add(s.seconds, {s.done, s.total});
        const TProgressView view = estimate.view();
        EXPECT_EQ(view.percent, c.percent);
        EXPECT_EQ(view.secondsLeft, c.secondsLeft);
        // The empty case has no last sample to compare done against.
        if (!c.samples.empty()) {
            EXPECT_EQ(view.done, c.samples.back().done);
        }
    }
}

// Steps come after every block of a long download: what is kept stays bounded.
TEST(ProgressEstimateTest, AnHourOfStepsKeepsTheEstimateRight) {
    TProgressEstimate estimate;
    // The last step is i = 360000, at 3600 s with 36,000,000 bytes done. That leaves 4,000,000
    // bytes at 10,000 a second, so 400 s.
    const int64_t total = 40'000'000;
    for (int64_t i = 0; i <= 360'000; ++i)
        estimate.add(double(i) / 100, {i * 100, total});  // 10,000 bytes a second
    EXPECT_EQ(estimate.view().secondsLeft, 400);
}

// Views are percent, done, total and seconds left. A total of 0 drops the byte part and -1 drops
// the time. Times of an hour or more show hours and minutes only: 7380 s gives 2 h 3 min.
TEST(ProgressEstimateTest, TextSaysPercentBytesAndTimeLeft) {
    struct Case {
        TProgressView view;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, -1}, "0%"},
        {{42, 110592, 262144, -1}, "42%, 110592 of 262144 bytes"},
        {{42, 110592, 262144, 65}, "42%, 110592 of 262144 bytes, 1 min 5 s left"},
        {{99, 990, 1000, 0}, "99%, 990 of 1000 bytes, 0 s left"},
        {{1, 1, 100, 7380}, "1%, 1 of 100 bytes, 2 h 3 min left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(progressText(c.view), c.text);
}

// A zero total gives 0 rather than dividing by it. 256 of 1000 truncates to 25, and more than the
// total stays at 100. The step converts to int as its percentage.
TEST(ProgressStepTest, PercentStaysInItsRange) {
    EXPECT_EQ((TProgressStep{0, 0}.percent()), 0);
    EXPECT_EQ((TProgressStep{256, 1000}.percent()), 25);
    EXPECT_EQ((TProgressStep{2000, 1000}.percent()), 100);
    const int asPercent = TProgressStep{500, 1000};  // what a percentage-only caller takes
    EXPECT_EQ(asPercent, 50);
}

}  // namespace
}  // namespace verdimet
