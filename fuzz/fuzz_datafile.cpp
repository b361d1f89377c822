// Data files: any stored object read through the class factory. What loads must save and load
// again, and a record must open as a document: converted to the current version and walked by
// the record view, or read by the legacy view.
#include <cstdlib>

#include "data/document_rules.h"
#include "data/legacy.h"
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
    auto* record = dynamic_cast<TVmData*>(object.get());
    if (!record) return 0;
    TDocumentCounter counter;
    const TDocumentPlan plan = planDocument(record, counter);
    if (plan.kind == TViewKind::record) {
        fuzz::walkAndShow(*plan.record->as<TVerdimetRecord10a>());
    } else if (plan.kind == TViewKind::legacy) {
        for (const TLegacyItem& item : legacyItems(*plan.record)) {
            if (item.kind == TLegacyItem::ft)
                item.ftText();
            else
                item.qyText();
        }
    }
    return 0;
}
