/*
 * Shows an old-format record in a read-only grid of its legacy items and passes save, export and
 * table export on to the core. The form retains the record for its own lifetime. The items are the
 * ones given at construction, and both exports read them from the model, not from the record.
 */
#include "views/record/legacy_view.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "exchange/export_file.h"
#include "foundation/storable.h"
#include "views/record/legacy_export_dialog.h"
#include "views/record/legacy_model.h"
#include "widgets/file_dialogs.h"

TVerdimetForm::TVerdimetForm(verdimet::TVmData* record, std::vector<verdimet::TLegacyItem> items,
                             QWidget* parent)
    : TDataForm(parent), record_(ko::TRef<verdimet::TVmData>::retain(record)) {
    model_ = new LegacyModel(std::move(items), this);
    grid_ = new QTableView;
    grid_->setObjectName("Grid");
    grid_->setAccessibleName("Grid");
    grid_->setModel(model_);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

TVerdimetForm::~TVerdimetForm() = default;

bool TVerdimetForm::isModified() const {
    return record_->modified();
}

void TVerdimetForm::saveToFile(const QString& path) {
    ko::saveTo(*record_, localPath(path));
    // The flag is cleared only once saveTo has returned, so if it raises the record stays
    // modified.
    record_->setModified(false);
}

verdimet::TTableExport TVerdimetForm::exportTable(const verdimet::TTableRequest& request) {
    return verdimet::exportTable(model_->items(), request);
}

void TVerdimetForm::exportData() {
    TfmExport dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The two box choices become the legacy export options, in the order Ft then QY.
    writeExport(dialog.fileName(), {dialog.exportFt(), dialog.exportQy()});
}

verdimet::TRecordWalk::TAddResult TVerdimetForm::addData(verdimet::TVmData*) {
    return verdimet::TRecordWalk::TAddResult::declined;
}

void TVerdimetForm::writeExport(const QString& path,
                                const verdimet::TLegacyExportOptions& options) const {
    // The export carries caption(), not the page caption, so saving under another name does not
    // change what it writes.
    verdimet::writeLegacyExportFile(localPath(path), localPath(caption()), model_->items(),
                                    options);
}
