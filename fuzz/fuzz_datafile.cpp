// Data files: any stored object read through the class factory. What loads must save and load
// again, and a record must convert to the current version as the document manager does it.
#include <cstdlib>

#include "data/records.h"
#include "foundation/storable.h"
#include "fuzz_support.h"

using namespace verdimet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::initProcess();
    fuzz::TInputStream in(data, size);
    ko::TRef<ko::TBase> object;
    try {
        object = ko::TRef<ko::TBase>::adopt(ko::loadObject(in));
    } catch (const ko::Exception&) {
        return 0;
    }
    if (auto* storable = dynamic_cast<ko::TStorable*>(object.get())) {
        ko::TMStream saved;
        ko::writeClassName(saved, *storable);
        storable->save(saved);
        saved.seek(0, ko::TStream::fromStart);
        try {
            ko::TRef<ko::TBase>::adopt(ko::loadObject(saved));
        } catch (const ko::Exception&) {
            std::abort();  // a saved object that cannot be read back is a lost file
        }
    }
    ko::TRef<TVerdimetRecord14> current = ko::TRef<TVerdimetRecord14>::adopt(new TVerdimetRecord14);
    current->append(object.get());
    return 0;
}
