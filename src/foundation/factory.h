// The process-wide class factory: creates stored objects from their class names.
#pragma once

#include <map>
#include <string>

#include "foundation/base.h"

namespace ko {

// Constructs a new object (count 1) with its default constructor.
using Creator = TBase* (*)();

template <class T>
TBase* createInstance() {
    return new T();
}

class TFactory : public virtual TBase {
  public:
    // A new object of the class registered under name, or null.
    virtual TBase* createClass(const char* name) = 0;
    // False when the name is registered already; the earlier creator stays.
    virtual bool regClass(const char* name, Creator creator) = 0;
    virtual bool hasClass(const char* name) = 0;
};

class TSimpleFactory : public TFactory {
  public:
    TBase* createClass(const char* name) override;
    bool regClass(const char* name, Creator creator) override;
    bool hasClass(const char* name) override;

  private:
    std::map<std::string, Creator> creators_;
};

// Start-up and shut-down of the process-wide factory; calls nest.
bool initFactory();
void doneFactory();
TFactory* factory();

// Raises "registerObject -> Can not register object %s" when the name is taken.
void registerObject(const char* name, Creator creator);
// Raises "createObject -> Can create object %s" for an unknown name.
TBase* createObject(const char* name);

}  // namespace ko
