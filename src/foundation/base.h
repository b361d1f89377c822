// The root of every shared object of the library and of the instrument's data classes.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>

namespace ko {

class TBase {
  public:
    TBase() = default;
    TBase(const TBase&) : count_(1) {}
    TBase& operator=(const TBase&) { return *this; }
    virtual ~TBase() = default;

    // A new object of the same class holding a copy of this one (count 1), or null when the
    // class cannot be copied.
    virtual TBase* clone() const { return nullptr; }
    virtual int32_t addRef();
    // Gives one reference back; the object destroys itself when none are left. Returns the
    // count that remains.
    virtual int32_t release();

    // The dynamic class name without namespace ("TVerdimetRecord14"); the stored class tag.
    std::string className() const;

    template <class T>
    bool is() const {
        return dynamic_cast<const T*>(this) != nullptr;
    }
    // The object as a T; raises "TBase::as() -> <found class>" when it is not one.
    template <class T>
    T* as() {
        T* result = dynamic_cast<T*>(this);
        if (!result) failedAs();
        return result;
    }
    template <class T>
    const T* as() const {
        const T* result = dynamic_cast<const T*>(this);
        if (!result) failedAs();
        return result;
    }

    int32_t refCount() const { return count_.load(); }

  private:
    [[noreturn]] void failedAs() const;
    std::atomic<int32_t> count_{1};
};

// The class name part of a compiler's type name: drops "class ", "struct " and every
// namespace qualifier ("verdimet::TVerdimetRecord14" -> "TVerdimetRecord14").
std::string unqualifiedTypeName(const std::string& typeName);
// The class name of a type without namespace, for objects that are no TBase.
std::string className(const std::type_info& type);

// Holds one reference to a TBase-derived object and gives it back when it goes away.
template <class T>
class TRef {
  public:
    TRef() = default;
    // Takes over a reference the caller owns (from a creator, createObject, loadObject, clone).
    static TRef adopt(T* object) {
        TRef ref;
        ref.ptr_ = object;
        return ref;
    }
    // Takes a new reference of its own.
    static TRef retain(T* object) {
        if (object) object->addRef();
        return adopt(object);
    }
    TRef(const TRef& other) : ptr_(other.ptr_) {
        if (ptr_) ptr_->addRef();
    }
    TRef(TRef&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    TRef& operator=(TRef other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~TRef() { reset(); }

    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->release();
    }
    // Hands the reference over to the caller.
    T* detach() { return std::exchange(ptr_, nullptr); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

  private:
    T* ptr_ = nullptr;
};

}  // namespace ko
