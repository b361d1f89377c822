// A holder of one lazily created instance of T, shared by every holder of that T.
#pragma once

namespace ko {

template <class T>
class TSingleton {
  public:
    TSingleton() { shared() = nullptr; }
    ~TSingleton() {
        delete shared();
        shared() = nullptr;
    }
    TSingleton(const TSingleton&) = delete;
    TSingleton& operator=(const TSingleton&) = delete;

    T* instance() {
        if (!shared()) shared() = new T();
        return shared();
    }

  private:
    static T*& shared() {
        static T* pointer = nullptr;
        return pointer;
    }
};

}  // namespace ko
