// The record view: a record of version 10a or later as a grid of measured values ("Data"),
// its notes ("Notes") and a "Graph:" page per measured transient (or one for all, with
// "Single"). The walk of the record (the core's TRecordWalk) decides what the view shows.
#pragma once

#include <memory>

#include "data/record_walk.h"
#include "views/data_form.h"
#include "views/page_tabs.h"

class QTabWidget;

class GraphPage;
class NotesEdit;
class RecordGrid;
class RecordModel;
class ViewState;

class TVerdimetForm10a : public TDataForm {
    Q_OBJECT
  public:
    // Made around a walk that has not run yet (the document opener runs it): the view installs
    // its hooks on it and so fills its grid and graph pages as the walk goes.
    // The state is shared with the program's other views (the result lists' scroll).
    TVerdimetForm10a(verdimet::TRecordWalk& walk, ViewState& state, QWidget* parent = nullptr);
    // Takes over the walk once it has run: the Data page comes to the front, the notes show.
    void takeWalk(std::unique_ptr<verdimet::TRecordWalk> walk);
    ~TVerdimetForm10a() override;

    bool isModified() const override;
    void saveToFile(const QString& path) override;
    void exportData() override;
    // Appends another record's values; "Data from device is wrong" when its walk fails (the
    // values before the fault stay). False when the record is no memory image.
    verdimet::TRecordWalk::TAddResult addData(verdimet::TVmData* record) override;
    verdimet::TVmData* getRecord() const override;
    verdimet::TGpsAttachResult attachGpsFile(const std::string& path,
                                             const verdimet::TGpsAttachOptions& options) override;
    verdimet::TTableExport exportTable(const verdimet::TTableRequest& request) override;
    bool hasTransients() const override;

    // The grid column (1 for the first value) of the current cell, 0 when there is none.
    int currentGridColumn() const;
    // Writes the export file with these flags (WriteFlags).
    void writeExport(const QString& path, uint8_t flags) const;

    verdimet::TRecordWalk& walk() const { return walking_; }
    RecordModel* model() const { return model_; }
    RecordGrid* grid() const { return grid_; }
    NotesEdit* notes() const { return notes_; }
    // The page control with the tab of every graph page in place (they arrive in chunks after
    // the view has painted; this inserts those still waiting).
    QTabWidget* pages() const;
    // The graph pages in walk order; a page may still be waiting for its tab.
    const std::vector<GraphPage*>& graphPages() const { return graphPages_; }

  private:
    void placeGraph(verdimet::TMeasureValue& value, const verdimet::TGraphPlan& plan);
    void showGraphOf(int column);
    void storeNotes();
    void descriptionEdited(int column, const QString& text);

    verdimet::TRecordWalk& walking_;
    std::unique_ptr<verdimet::TRecordWalk> walk_;  // owns walking_ once the walk has run
    PageTabs* pages_;
    RecordModel* model_;
    RecordGrid* grid_;
    NotesEdit* notes_;
    std::vector<GraphPage*> graphPages_;
    ViewState& state_;
};
