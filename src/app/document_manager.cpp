/*
 * Loads the formula list once when the manager is made and builds a view for each record. The
 * opener decides whether a record is legacy or walked, and openDocument wraps it in the matching
 * view.
 */
#include "app/document_manager.h"

#include "views/record/legacy_view.h"
#include "views/record/record_view.h"
#include "widgets/file_dialogs.h"

using namespace verdimet;

TData::TData(const std::string& configFolder) : formulas_(std::make_unique<TFormulaList>()) {
    if (configFolder.empty()) return;
    try {
        formulas_->load(catalogueFile(configFolder));
    } catch (const std::exception& e) {
        loadError_ = e.what();
    }
}

TData::~TData() = default;

std::unique_ptr<TDataForm> TData::openDocument(TVmData* record, const QString& caption) {
    std::unique_ptr<TVerdimetForm10a> recordView;
    TDocument document = opener_.openRecord(
        ko::TRef<TVmData>::retain(record), localPath(caption), [&](TRecordWalk& walk) {
            recordView = std::make_unique<TVerdimetForm10a>(walk, viewState_);
        });
    std::unique_ptr<TDataForm> view;
    if (document.kind == TViewKind::legacy) {
        view =
            std::make_unique<TVerdimetForm>(document.record.get(), std::move(document.legacyItems));
    } else {
        // A walked document gets the view made in the callback, which now takes the finished walk.
        recordView->takeWalk(std::move(document.walk));
        view = std::move(recordView);
    }
    view->setCaption(QString::fromLocal8Bit(document.caption.c_str()));
    // The page caption starts as the caption, "Untitled - N" for an empty one.
    view->setPageCaption(view->caption());
    return view;
}
