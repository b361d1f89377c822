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

}  // namespace verdimet
