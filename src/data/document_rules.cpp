/*
 * Decides how a record is shown. Records of versions 10 to 13 are appended into a new version-14
 * record. The view kind is chosen by exact stored class name, then by type. A caption number is
 * drawn only for a record that has a view.
 */
#include "data/document_rules.h"

namespace verdimet {

ko::TRef<TVmData> convertRecord(TVmData* record) {
    const std::string name = record->storedClassName();
    for (const char* older : {TVerdimetRecord10::kStoredName, TVerdimetRecord10a::kStoredName,
                              TVerdimetRecord11::kStoredName, TVerdimetRecord12::kStoredName,
                              TVerdimetRecord13::kStoredName}) {
        if (name != older) continue;
        auto converted = ko::TRef<TVmData>::adopt(new TVerdimetRecord14());
        converted->append(record);
        return converted;
    }
    return ko::TRef<TVmData>::retain(record);
}

TViewKind viewKindFor(const TVmData& record) {
    // The legacy test by exact stored name comes before the type test.
    if (record.storedClassName() == std::string(TVerdimetRecord::kStoredName))
        return TViewKind::legacy;
    if (record.is<TVerdimetRecord10a>()) return TViewKind::record;
    return TViewKind::none;
}

TDocumentPlan planDocument(TVmData* record, TDocumentCounter& counter) {
    TDocumentPlan plan;
    plan.record = convertRecord(record);
    plan.kind = viewKindFor(*plan.record);
    // A record without a view leaves the counter unchanged, so shown documents get consecutive
    // numbers.
    if (plan.kind != TViewKind::none) plan.caption = counter.nextName();
    return plan;
}

}  // namespace verdimet
