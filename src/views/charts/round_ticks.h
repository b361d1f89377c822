// Where a linear chart axis puts its ticks: at round values, steps of 1, 2 or 5 times a power
// of ten, so that a zoomed axis still reads 0.2, 0.4, 0.6 and not 0.237, 0.474.
//
//     const RoundTicks ticks = roundTicks(0.3, 0.87);  // step 0.1 from 0.3, one decimal
#pragma once

struct RoundTicks {
    double step = 0;   // 0: no ticks for this range (empty, reversed or not finite)
    double first = 0;  // the lowest tick within the range
    int decimals = 0;  // what a label needs to show the step
};

// The smallest round step that puts at most `most` steps across the range.
RoundTicks roundTicks(double low, double high, int most = 8);
