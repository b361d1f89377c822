// Objects that store themselves in a stream, self-describing object files, and copyable objects.
#pragma once

#include <string>

#include "foundation/base.h"
#include "foundation/log.h"
#include "foundation/stream.h"

namespace ko {

class TStorable : public virtual TBase {
  public:
    // The class tag written before the object's data (saveTo, writeClassName) and looked up in
    // the factory when it is read back. It is file format: each stored class names its own,
    // so that renaming a C++ class never changes the files written afterwards.
    virtual const char* storedClassName() const = 0;
    virtual void save(TStream& stream) = 0;
    // Reads what save wrote, in the same order, into a default-constructed object.
    virtual void load(TStream& stream) = 0;
};

class TPersist : public virtual TBase {
  public:
    // Makes this object a copy of source; the base raises "TPersist::assign -> not defined".
    virtual void assign(TBase* source);
    virtual void assignTo(TPersist* target) { target->assign(this); }
};

// The source of an assign as the class T being assigned, named `name`; raises
// "<name>::assign -> expected <name> got <class of source>" ("null" for none) otherwise.
template <class T>
T& assignSource(TBase* source, const char* name) {
    T* typed = dynamic_cast<T*>(source);
    if (!typed)
        raiseError("%s::assign -> expected %s got %s", name, name,
                   source ? source->className().c_str() : "null");
    return *typed;
}

// Writes the object's stored class name.
void writeClassName(TStream& stream, const TStorable& object);

// Writes the class name and the object's data to the file. The file is written under a
// temporary name in the same folder and renamed over the target only once every byte is on
// disk, so a failed save never destroys the previous file. Raises on any failure.
void saveTo(TStorable& object, const std::string& fileName);

// Reads a class name, creates that class through the factory and loads it. Returns the object
// with one reference owned by the caller; on any error nothing is left behind.
TBase* loadObject(TStream& stream);

}  // namespace ko
