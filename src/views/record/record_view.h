// The record view: a record of version 10a or later as a grid of measured values ("Data"),
// its notes ("Notes") and a "Graph:" page per measured transient (or one for all, with
// "Single"). The walk of the record (the core's TRecordWalk) decides what the view shows.
// Beside the grid, on the Data page, the details panel lists every reading and result of the
// current value (shown or hidden for every view at once, as the shared ViewState says).
#pragma once

#include <memory>

#include "data/record_walk.h"
#include "views/record/data_form.h"
#include "views/record/page_tabs.h"

class QLabel;
class QSplitter;
class QTabWidget;
class QTableView;

class GraphPage;
class NotesEdit;
class RecordGrid;
class RecordModel;
class ValueDetailsModel;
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
    // The details panel's selected rows when it has the focus, else the grid's selected values
    // (the current one when none is selected) as the table export writes them: tab-separated
    // under a header row, onto the clipboard.
    void copySelection() override;
    // What copySelection puts on the clipboard; "" when nothing is selected.
    QString selectionText() const;

    // The grid column (1 for the first value) of the current cell, 0 when there is none.
    int currentGridColumn() const;
    // Writes the export file with these flags (WriteFlags).
    void writeExport(const QString& path, uint8_t flags) const;

    verdimet::TRecordWalk& walk() const { return walking_; }
    RecordModel* model() const { return model_; }
    RecordGrid* grid() const { return grid_; }
    NotesEdit* notes() const { return notes_; }
    QTableView* details() const { return details_; }
    ValueDetailsModel* detailsModel() const { return detailsModel_; }
    // The Data page: the grid and, beside it, the details panel.
    QSplitter* dataPage() const { return dataPage_; }
    // The page control with the tab of every graph page in place (they arrive in chunks after
    // the view has painted; this inserts those still waiting).
    QTabWidget* pages() const;
    // The graph pages in walk order; a page may still be waiting for its tab.
    const std::vector<GraphPage*>& graphPages() const { return graphPages_; }

  protected:
    // The copy key in the details panel.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* makeDetailsPanel();
    void showDetailsOf(int column);
    void placeGraph(verdimet::TMeasureValue& value, const verdimet::TGraphPlan& plan);
    void showGraphOf(int column);
    void storeNotes();
    void descriptionEdited(int column, const QString& text);

    verdimet::TRecordWalk& walking_;
    std::unique_ptr<verdimet::TRecordWalk> walk_;  // owns walking_ once the walk has run
    PageTabs* pages_;
    RecordModel* model_;
    RecordGrid* grid_;
    QSplitter* dataPage_;
    QWidget* detailsPanel_;
    QLabel* detailsTitle_;
    QTableView* details_;
    ValueDetailsModel* detailsModel_;
    NotesEdit* notes_;
    std::vector<GraphPage*> graphPages_;
    ViewState& state_;
};
