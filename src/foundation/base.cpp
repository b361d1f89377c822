/*
 * Reference counting and runtime class names for TBase. addRef and release act on an atomic count,
 * and release deletes the object when its own decrement reaches zero. className demangles the
 * dynamic type and strips prefixes and namespaces to give the stored class tag.
 */
#include "foundation/base.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/log.h"

namespace ko {

int32_t TBase::addRef() {
    return ++count_;
}

int32_t TBase::release() {
    // Decide on the decrement's own result, never on a second read of the count.
    int32_t remaining = --count_;
    if (remaining == 0) delete this;
    return remaining;
}

std::string unqualifiedTypeName(const std::string& typeName) {
    std::string name = typeName;
    for (const char* prefix : {"class ", "struct "}) {
        // rfind from position 0 matches only at the start, so "struct TFoo" becomes "TFoo" while
        // "TFooclass x" is left alone.
        if (name.rfind(prefix, 0) == 0) name.erase(0, std::char_traits<char>::length(prefix));
    }
    size_t colon = name.find_last_of(':');
    // Keeps what follows the last colon, so "a::b::C" gives "C"; a name without a colon is
    // returned whole.
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string TBase::className() const {
    return ko::className(typeid(*this));
}

std::string className(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // When demangling fails, the raw name from type.name() is used instead; the unique_ptr frees
    // the demangled buffer with std::free.
    return unqualifiedTypeName(status == 0 && demangled ? demangled.get() : mangled);
}

void TBase::failedAs() const {
    raiseError("TBase::as() -> %s", className().c_str());
}

}  // namespace ko
