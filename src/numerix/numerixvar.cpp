#include "numerix/numerixvar.h"

#include <cstdlib>

#include "foundation/log.h"
#include "numerix/numerix.h"

namespace ko {

void TNamedVar::bind(const TNumerixVar& value) const {
    engine_->setVariable(name_, value.clone());
}

TMapVar::~TMapVar() {
    for (auto& entry : entries_)
        entry.second->release();
}

std::string TMapVar::typeName() const {
    if (entries_.empty()) return TNumerixVar::typeName();
    return "map[" + entries_.begin()->second->typeName() + "]";
}

TMapVar* TMapVar::clone() const {
    TRef<TMapVar> copy = TRef<TMapVar>::adopt(new TMapVar);
    for (int32_t time : keys_)
        copy->add(time, entries_.at(time)->clone());
    return copy.detach();
}

void TMapVar::add(int32_t time, TNumerixVar* value) {
    TRef<TNumerixVar> owned = TRef<TNumerixVar>::adopt(value);
    if (entries_.count(time)) raiseError("TVectorVar::add -> time is exist");
    keys_.push_back(time);
    entries_[time] = owned.detach();
}

TNumerixVar* TMapVar::byIndex(int index) const {
    if (index < 0 || index >= count()) raiseError("TVectorVar::byIndex -> index out of range");
    TNumerixVar* element = entries_.at(keys_[size_t(index)]);
    element->addRef();
    return element;
}

int TMapVar::nearestIndex(int32_t time) const {
    const int n = count();
    if (n <= 1) return n - 1;
    int lo = 0, hi = n - 1;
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
    if (keys_.empty()) return nullptr;
    return byIndex(nearestIndex(time));
}

}  // namespace ko
