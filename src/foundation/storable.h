// Objects that store themselves in a stream, self-describing object files, and copyable objects.
#pragma once

#include <string>

#include "foundation/base.h"
#include "foundation/stream.h"

namespace ko {

class TStorable : public virtual TBase {
  public:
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

void writeClassName(TStream& stream, const TBase& object);

// Writes the class name and the object's data to the file. The file is written under a
// temporary name in the same folder and renamed over the target only once every byte is on
// disk, so a failed save never destroys the previous file. Raises on any failure.
void saveTo(TStorable& object, const std::string& fileName);

// Reads a class name, creates that class through the factory and loads it. Returns the object
// with one reference owned by the caller; on any error nothing is left behind.
TBase* loadObject(TStream& stream);

}  // namespace ko
