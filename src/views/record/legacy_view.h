// The view of the oldest records (class TVerdimetRecord): one grid of Ft and QY items, and its
// own export.
#pragma once

#include "data/legacy.h"
#include "views/record/data_form.h"

class QTableView;
class LegacyModel;

class TVerdimetForm : public TDataForm {
    Q_OBJECT
  public:
    // Holds a reference to the record for its lifetime; shows the items read from it.
    TVerdimetForm(verdimet::TVmData* record, std::vector<verdimet::TLegacyItem> items,
                  QWidget* parent = nullptr);
    ~TVerdimetForm() override;

    bool isModified() const override;
    void saveToFile(const QString& path) override;
    void exportData() override;
    // An old record is never mixed with data of another format: always declined.
    verdimet::TRecordWalk::TAddResult addData(verdimet::TVmData* record) override;
    verdimet::TVmData* getRecord() const override { return record_.get(); }
    // The items' Ft or QY figures; these records hold no transients.
    verdimet::TTableExport exportTable(const verdimet::TTableRequest& request) override;

    // Writes the export with the boxes given (the dialog's choice).
    void writeExport(const QString& path, const verdimet::TLegacyExportOptions& options) const;

    LegacyModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }

  private:
    ko::TRef<verdimet::TVmData> record_;
    LegacyModel* model_;
    QTableView* grid_;
};
