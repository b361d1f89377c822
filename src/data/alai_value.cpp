/*
 * Computes a value's ratio to a reference value interpolated in time. References are ordered by a
 * key built from month down to second. sortReferences puts them in that order, and
 * interpolateReference relies on it. Each TALAIValue fixes its reference when it is constructed.
 */
#include <algorithm>
#include <cmath>

#include "data/value_kinds.h"
#include "foundation/log.h"

namespace verdimet {

// The year is left out. The key is month times 32 plus day, then extended by hours, minutes and
// seconds, so keys order times within a year.
int64_t referenceKey(TPackedTime time) {
    const TTimeFields f = unpackTime(time);
    return (((int64_t(f.month) * 32 + f.day) * 24 + f.hour) * 60 + f.minute) * 60 + f.second;
}

// Takes the last reference whose key is strictly below the time's and the one after it, and
// interpolates linearly between them. At or before the first reference, or after the last, the end
// value is used. An empty list gives 1. With keys 0 and 60 holding 100 and 160, a time at key 30
// gives 130.
float interpolateReference(const TRefList& references, TPackedTime time) {
    if (references.empty()) return 1.0f;
    if (references.size() == 1) return float(references.front()->value);
    const int64_t k = referenceKey(time);
    size_t found = references.size();  // none yet
    for (size_t i = 0; i < references.size() && referenceKey(references[i]->time) < k; ++i)
        found = i;
    if (found == references.size()) return float(references.front()->value);
    if (found == references.size() - 1) return float(references.back()->value);
    // The keys run past 2^24: subtract them as whole numbers, or a float loses their seconds.
    const int64_t ka = referenceKey(references[found]->time);
    const int64_t kb = referenceKey(references[found + 1]->time);
    const float ra = float(references[found]->value);
    const float rb = float(references[found + 1]->value);
    return ra + (rb - ra) * float(k - ka) / float(kb - ka);
}

void sortReferences(TRefList& references) {
    // stable_sort keeps references with equal keys in their present order.
    std::stable_sort(references.begin(), references.end(), [](const auto& a, const auto& b) {
        return referenceKey(a->time) < referenceKey(b->time);
    });
}

// A reference value is its own reference, so its ratio is 1.
TALAIValue::TALAIValue(TPackedTime time, int value)
    : TAnyValue(time), value(value), reference(float(value)), isReference(true) {}

TALAIValue::TALAIValue(TPackedTime time, int value, const TRefList& references)
    : TAnyValue(time),
      value(value),
      reference(interpolateReference(references, time)),
      isReference(false) {}

double TALAIValue::alai() const {
    // Returns NaN instead of dividing by zero.
    if (reference == 0) return std::nan("");
    return double(value) / double(reference);
}

TCellContent TALAIValue::cellContent() const {
    TCellContent cell;
    cell.addGap(8).addResult("Value", ko::formatText("%d", value), value);
    if (!isReference) {
        cell.addResult("Refer.", ko::formatText("%.1f", double(reference)), reference);
        cell.addEmptyLine().addBig(ko::formatText("%.2f", alai()), alai());
    }
    return cell;
}

}  // namespace verdimet
