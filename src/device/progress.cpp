/*
 * Measures progress of a long transfer and estimates the time left. add() keeps timed samples of
 * one transfer and starts over when the total changes or done goes back. It trims the samples to a
 * window of about kWindowSeconds and to at most kMaxSamples. view() derives the rate from the
 * oldest and newest kept sample, and the text functions format that view.
 */
#include "device/progress.h"

#include <algorithm>
#include <cmath>

#include "foundation/log.h"

namespace verdimet {

int TProgressStep::percent() const {
    // Example: 110592 of 262144 bytes gives 11059200 / 262144 = 42.18, so 42; the clamp keeps done
    // > total at 100 and a negative done at 0.
    if (total <= 0) return 0;
    return int(std::clamp<int64_t>(done * 100 / total, 0, 100));
}

void TProgressEstimate::add(double seconds, const TProgressStep& step) {
    const bool newTransfer =
        samples_.empty() || step.total != total_ || step.done < samples_.back().done;
    if (newTransfer) {
        samples_.clear();
        started_ = seconds;
        total_ = step.total;
    }
    samples_.push_back({seconds, step.done});
    // The oldest sample kept is the last one at or before the window's start: the rate always
    // spans the whole window once the transfer has run that long.
    while (samples_.size() > 2 && samples_[1].seconds <= seconds - kWindowSeconds)
        samples_.pop_front();
    // The cap applies even within the window, so with very frequent steps the span can be shorter
    // than kWindowSeconds.
    if (samples_.size() > kMaxSamples) samples_.pop_front();
}

TProgressView TProgressEstimate::view() const {
    TProgressView v;
    if (samples_.empty()) return v;
    const TSample& last = samples_.back();
    const TProgressStep step{last.done, total_};
    v.percent = step.percent();
    v.done = last.done;
    v.total = total_;
    if (total_ <= 0) return v;
    if (last.done >= total_) {
        v.secondsLeft = 0;
        return v;
    }
    const TSample& first = samples_.front();
    const double span = last.seconds - first.seconds;
    const int64_t moved = last.done - first.done;
    // No estimate until one second after the transfer's first step, nor while the kept samples
    // span no time or show no progress.
    if (last.seconds - started_ < kFirstEstimateSeconds || span <= 0 || moved <= 0) return v;
    // Example: 100000 bytes left after moving 50000 in 10 s gives 20 s; ceil rounds any fraction
    // up, and the result is capped at INT32_MAX.
    const double left = double(total_ - last.done) * span / double(moved);
    v.secondsLeft = int(std::min(std::ceil(left), double(INT32_MAX)));
    return v;
}

std::string durationText(int seconds) {
    if (seconds < 60) return ko::formatText("%d s", seconds);
    if (seconds < 3600) return ko::formatText("%d min %d s", seconds / 60, seconds % 60);
    // Past an hour the seconds are dropped: 7385 gives "2 h 3 min".
    return ko::formatText("%d h %d min", seconds / 3600, seconds / 60 % 60);
}

std::string progressText(const TProgressView& view) {
    std::string text = ko::formatText("%d%%", view.percent);
    if (view.total > 0)
        text += ko::formatText(", %lld of %lld bytes", (long long)view.done, (long long)view.total);
    // -1 means no estimate and is left out; 0 still shows "0 s left".
    if (view.secondsLeft >= 0) text += ", " + durationText(view.secondsLeft) + " left";
    return text;
}

}  // namespace verdimet
