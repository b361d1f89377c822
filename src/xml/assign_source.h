// The source object of an assign, converted to the class being assigned.
#pragma once

#include "foundation/base.h"
#include "foundation/log.h"

namespace ko {

// Raises "TBase::as() -> %s" naming the source's class (or "null") when it is not a T.
template <class T>
T* assignSource(TBase* source) {
    if (!source) raiseError("TBase::as() -> null");
    return source->as<T>();
}

}  // namespace ko
