// Record views opened as the document manager opens them, for tests and benchmarks.
#pragma once

#include <memory>

#include "app/document_manager.h"
#include "views/record/record_view.h"

namespace gui_test {

// The record in a new record view; errors of its walk propagate.
inline std::unique_ptr<TVerdimetForm10a> openRecordView(TData& data, verdimet::TVmData* record) {
    std::unique_ptr<TDataForm> view = data.openDocument(record);
    auto* recordView = qobject_cast<TVerdimetForm10a*>(view.get());
    if (!recordView) return nullptr;
    view.release();
    return std::unique_ptr<TVerdimetForm10a>(recordView);
}

// The view's page control as it stands, without bringing the tabs of pages still waiting.
inline PageTabs& pageControl(TVerdimetForm10a& view) {
    return *view.findChild<PageTabs*>("PageControl");
}

}  // namespace gui_test
