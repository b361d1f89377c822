#include "foundation/storable.h"

#include "foundation/factory.h"
#include "foundation/log.h"
#include "foundation/safe_file.h"
#include "foundation/stored_data_error.h"

namespace ko {

void TPersist::assign(TBase*) {
    raiseError("TPersist::assign -> not defined");
}

void writeClassName(TStream& stream, const TStorable& object) {
    stream.writeString(object.storedClassName());
}

void saveTo(TStorable& object, const std::string& fileName) {
    replaceFile(fileName, [&](TStream& stream) {
        writeClassName(stream, object);
        object.save(stream);
    });
}

TBase* loadObject(TStream& stream) {
    // Class names are short: a stream that does not start with one is no object file, and its
    // bytes are not worth reading on or quoting.
    constexpr size_t kMaxClassName = 255;
    std::string name;
    if (!stream.readString(name, kMaxClassName) || name.empty()) {
        TStoredDataError error("loadObject -> no class name at the start of the stream",
                               TStoredFault::noObject, "loadObject");
        error.bytes = name;
        raiseStoredDataError(error);
    }
    TRef<TBase> object;
    try {
        object = TRef<TBase>::adopt(createObject(name.c_str()));
    } catch (const Exception& e) {
        TStoredDataError error(e.what(), TStoredFault::unknownClass, "loadObject");
        error.bytes = name;
        throw error;  // logged where it was raised
    }
    if (auto* storable = dynamic_cast<TStorable*>(object.get())) storable->load(stream);
    return object.detach();
}

}  // namespace ko
