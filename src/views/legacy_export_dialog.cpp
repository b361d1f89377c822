/*
 * Holds the shared export-file picker and the older export dialog, whose two boxes, both ticked at
 * first, choose the Ft and QY readings. OK asks for a text file and rejects the dialog when none
 * is chosen.
 */
#include "views/legacy_export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/dialog_buttons.h"
#include "widgets/file_dialogs.h"

QString chooseExportFile(QWidget* parent) {
    // The filter offers .txt files, and txt is given as the default extension.
    return chooseFileToWrite(parent, {"Export", "", "Export File (*.txt *.TXT)", "txt"});
}

TfmExport::TfmExport(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Export");
    setObjectName("TfmExport");
    auto* group = new QGroupBox("Data");
    cbFt = new QCheckBox("Ft");
    cbFt->setObjectName("cbFt");
    cbFt->setChecked(true);
    cbQY = new QCheckBox("QY");
    cbQY->setObjectName("cbQY");
    cbQY->setChecked(true);
    auto* boxes = new QVBoxLayout(group);
    boxes->addWidget(cbFt);
    boxes->addWidget(cbQY);

    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

bool TfmExport::exportFt() const {
    return cbFt->isChecked();
}

bool TfmExport::exportQy() const {
    return cbQY->isChecked();
}

void TfmExport::ok() {
    fileName_ = chooseExportFile(this);
    // An accepted dialog always has a file name, which the caller reads along with exportFt() and
    // exportQy().
    if (fileName_.isEmpty())
        reject();
    else
        accept();
}
