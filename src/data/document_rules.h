// How a record becomes a document: older versions are converted, the view kind is chosen and
// new documents are numbered.
#pragma once

#include <string>

#include "data/records.h"

namespace verdimet {

// Records of versions 10 to 13 become a new TVerdimetRecord14 holding everything they held;
// every other record is returned itself. The caller keeps its own reference to the record.
ko::TRef<TVmData> convertRecord(TVmData* record);

enum class TViewKind { none, legacy, record };

// Which view shows a (converted) record.
TViewKind viewKindFor(const TVmData& record);

// Names new documents "Untitled - 1", "Untitled - 2", ...; numbers are never reused.
class TDocumentCounter {
  public:
    std::string nextName() { return "Untitled - " + std::to_string(++count_); }
    int count() const { return count_; }

  private:
    int count_ = 0;
};

// What opening a record as a document decides before a view is built.
struct TDocumentPlan {
    ko::TRef<TVmData> record;  // the record the document shows: converted when it was older
    TViewKind kind = TViewKind::none;
    std::string caption;  // "Untitled - N"; empty when there is no view
};

// Converts the record, picks its view and names the document, consuming a number only when
// there is a view. The caller keeps its own reference to the record it passed.
TDocumentPlan planDocument(TVmData* record, TDocumentCounter& counter);

}  // namespace verdimet
