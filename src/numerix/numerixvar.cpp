/*
 * Implements naming through the engine and the time series. A series keeps each element twice:
 * entries_ is sorted by time for the window look-ups, and keys_ is in adding order for positions.
 * The two match while times arrive ascending. An element stays a plain number until byIndex or at
 * asks for it as an object; from then on the series holds one reference to it, and each caller
 * gets its own.
 */
#include "numerix/numerixvar.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/log.h"
#include "numerix/numerix.h"

namespace ko {

void TNamedVar::bind(const TNumerixVar& value) const {
    // Stores a clone, so the engine's variable and the caller's value never share one object.
    engine_->setVariable(name_, value.clone());
}

TMapVar::~TMapVar() {
    for (TEntry& entry : entries_)
        if (entry.value) entry.value->release();
}

const std::string& TMapVar::typeName() const {
    static const std::string kNumber = "double";
    if (entries_.empty()) return TNumerixVar::typeName();
    const TEntry& first = entries_.front();
    // Example: for "double", "map[double]" has 11 characters, 6 + 5, and the 6 from position 4
    // match, so nothing is rebuilt.
    const std::string& element = first.value ? first.value->typeName() : kNumber;
    // Every operator call asks: compare instead of building the text each time.
    if (typeName_.size() != element.size() + 5 || typeName_.compare(4, element.size(), element))
        typeName_ = "map[" + element + "]";
    return typeName_;
}

TMapVar* TMapVar::clone() const {
    TRef<TMapVar> copy = TRef<TMapVar>::adopt(new TMapVar);
    // Copying through entryAt in adding order gives the copy the same keys_ order; plain numbers
    // stay plain.
    copy->reserve(keys_.size());
    for (int i = 0; i < count(); ++i) {
        const TEntry& entry = entryAt(i);
        if (entry.value)
            copy->add(entry.time, entry.value->clone());
        else
            copy->addNumber(entry.time, entry.number);
    }
    return copy.detach();
}

std::vector<TMapVar::TEntry>::const_iterator TMapVar::lowerBound(int32_t time) const {
    return std::lower_bound(entries_.begin(), entries_.end(), time,
                            [](const TEntry& e, int32_t t) { return e.time < t; });
}

std::vector<TMapVar::TEntry>::const_iterator TMapVar::upperBound(int32_t time) const {
    return std::upper_bound(entries_.begin(), entries_.end(), time,
                            [](int32_t t, const TEntry& e) { return t < e.time; });
}

void TMapVar::add(int32_t time, TNumerixVar* value) {
    TRef<TNumerixVar> owned = TRef<TNumerixVar>::adopt(value);
    // insert raises before changing anything, and owned then releases the value; the series keeps
    // the reference only after a successful insert.
    insert(TEntry{time, 0.0, value});
    owned.detach();
}

void TMapVar::addNumber(int32_t time, double number) {
    insert(TEntry{time, number, nullptr});
}

void TMapVar::insert(const TEntry& entry) {
    // Times come in ascending order: appending is the rule, inserting the exception.
    const int32_t time = entry.time;
    // Example: times 10, 20, then 15: the first two append, and 15 goes before 20, while keys_
    // reads 10, 20, 15.
    auto at = entries_.empty() || entries_.back().time < time ? entries_.end() : lowerBound(time);
    if (at != entries_.end() && at->time == time) raiseError("TVectorVar::add -> time is exist");
    keys_.push_back(time);
    entries_.insert(at, entry);
}

void TMapVar::reserve(size_t count) {
    entries_.reserve(count);
    keys_.reserve(count);
}

const TMapVar::TEntry& TMapVar::entryAt(int index) const {
    if (index < 0 || index >= count()) raiseError("TVectorVar::byIndex -> index out of range");
    const int32_t time = keys_[size_t(index)];
    // In adding order, which is the time order but for series made out of order.
    if (entries_[size_t(index)].time == time) return entries_[size_t(index)];
    // Times are unique, so the search finds this exact time: in the example above, position 2 of
    // entries_ holds 20, not 15.
    return *lowerBound(time);
}

TNumerixVar* TMapVar::object(const TEntry& entry) {
    // The series keeps this reference until its destructor.
    if (!entry.value) entry.value = new TDoubleVar(entry.number);
    return entry.value;
}

std::optional<double> TMapVar::numberOf(const TEntry& entry) {
    if (!entry.value) return entry.number;
    // An element taken as an object may have been written into since.
    if (const TDoubleVar* number = entry.value->asDouble()) return number->value;
    return std::nullopt;
}

std::optional<double> TMapVar::numberAt(int index) const {
    return numberOf(entryAt(index));
}

TNumerixVar* TMapVar::byIndex(int index) const {
    TNumerixVar* element = object(entryAt(index));
    element->addRef();
    return element;
}

int TMapVar::nearestIndex(int32_t time) const {
    const int n = count();
    // One element gives 0 and none gives -1, without searching.
    if (n <= 1) return n - 1;
    int lo = 0, hi = n - 1;
    // Example: keys 0, 10, 20 and time 15: mid 1 makes lo 1 and hi 2; the distances of 5 and 5
    // tie, so hi wins.
    while (hi - lo != 1) {
        int mid = (lo + hi) / 2;
        if (time >= keys_[size_t(mid)])
            lo = mid;
        else
            hi = mid;
    }
    // Distances in 64 bits: two extreme 32-bit times are further apart than 32 bits hold.
    int64_t toLo = std::llabs(int64_t(time) - keys_[size_t(lo)]);
    int64_t toHi = std::llabs(int64_t(time) - keys_[size_t(hi)]);
    return toLo < toHi ? lo : hi;
}

TNumerixVar* TMapVar::at(int32_t time) const {
    // Checked here because byIndex raises for position -1.
    if (keys_.empty()) return nullptr;
    return byIndex(nearestIndex(time));
}

}  // namespace ko
