// How far a long transfer with the instrument is (a download, a firmware update), and how long
// it will still take. The operation reports a step after every block; whoever shows it keeps an
// estimate, gives it the steps with the time they came, and shows its view:
//
//     TProgressEstimate estimate;
//     TProgress progress = [&](const TProgressStep& step) {
//         estimate.add(secondsSinceStart(), step);
//         show(progressText(estimate.view()));   // "42%, 110592 of 262144 bytes, 1 min 5 s left"
//     };
//
// The estimate has no clock of its own: tests give it the times.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace verdimet {

struct TProgressStep {
    int64_t done = 0;   // bytes transferred so far
    int64_t total = 0;  // bytes in all; 0 while not known
    // 0 to 100; 0 while the total is not known.
    int percent() const;
    // A caller that shows only a percentage takes the step as one.
    operator int() const { return percent(); }
};

// Receives the steps of a long operation, on the thread that runs it.
using TProgress = std::function<void(const TProgressStep& step)>;

struct TProgressView {
    int percent = 0;
    int64_t done = 0;
    int64_t total = 0;     // 0 while not known
    int secondsLeft = -1;  // -1 while there is no fair estimate yet
};

class TProgressEstimate {
  public:
    // The rate is measured over the last this many seconds, so that a line that slows down (a
    // block asked for again) shows in the time left soon.
    static constexpr double kWindowSeconds = 10;
    // Nothing is estimated before the transfer has run this long.
    static constexpr double kFirstEstimateSeconds = 1;

    // A step that came `seconds` after some fixed start. A step of another total, or one that
    // goes back, starts a new transfer.
    void add(double seconds, const TProgressStep& step);
    TProgressView view() const;

  private:
    struct TSample {
        double seconds;
        int64_t done;
    };
    std::deque<TSample> samples_;  // oldest first; at most kMaxSamples
    double started_ = 0;           // the first step's time
    int64_t total_ = 0;
    static constexpr size_t kMaxSamples = 4096;
};

// "42%", then ", 110592 of 262144 bytes" once the total is known, then ", 1 min 5 s left" once
// there is an estimate.
std::string progressText(const TProgressView& view);
// "45 s", "1 min 5 s", "2 h 3 min".
std::string durationText(int seconds);

}  // namespace verdimet
