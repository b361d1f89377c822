// The document manager: owns the formula library for the whole run and turns records into
// documents (older versions converted, the view chosen, "Untitled - N" named).
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "data/document.h"
#include "data/formula_list.h"
#include "views/record/view_state.h"

class TDataForm;

class TData {
  public:
    // Loads the formula library from the catalogue of the configuration folder; without a
    // catalogue nothing is loaded and nothing is said. An error while loading is kept in
    // loadError(); what was read before it stays loaded.
    explicit TData(const std::string& configFolder);
    ~TData();
    TData(const TData&) = delete;
    TData& operator=(const TData&) = delete;

    // The new view of a record (older versions converted), named `caption` or, when it is
    // empty, "Untitled - N". Raises "File not contain valid data: a CLASS has no view" for a
    // record that no view shows; errors of the walk propagate. The caller keeps its reference
    // to the record.
    std::unique_ptr<TDataForm> openDocument(verdimet::TVmData* record,
                                            const QString& caption = QString());

    int documentCount() { return opener_.counter().count(); }
    // What the views this manager made share (the result lists' scroll, "On/Off").
    ViewState& viewState() { return viewState_; }
    const std::string& loadError() const { return loadError_; }

  private:
    std::string loadError_;
    std::unique_ptr<verdimet::TFormulaList> formulas_;
    verdimet::TDocumentOpener opener_;
    ViewState viewState_;
};
