#include "data/document_rules.h"

namespace verdimet {

ko::TRef<TVmData> convertRecord(TVmData* record) {
    const std::string name = record->className();
    if (name == "TVerdimetRecord10" || name == "TVerdimetRecord10a" ||
        name == "TVerdimetRecord11" || name == "TVerdimetRecord12" || name == "TVerdimetRecord13") {
        auto converted = ko::TRef<TVmData>::adopt(new TVerdimetRecord14());
        converted->append(record);
        return converted;
    }
    return ko::TRef<TVmData>::retain(record);
}

TViewKind viewKindFor(const TVmData& record) {
    if (record.className() == "TVerdimetRecord") return TViewKind::legacy;
    if (record.is<TVerdimetRecord10a>()) return TViewKind::record;
    return TViewKind::none;
}

TDocumentPlan planDocument(TVmData* record, TDocumentCounter& counter) {
    TDocumentPlan plan;
    plan.record = convertRecord(record);
    plan.kind = viewKindFor(*plan.record);
    if (plan.kind != TViewKind::none) plan.caption = counter.nextName();
    return plan;
}

}  // namespace verdimet
