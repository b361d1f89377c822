/*
 * Provides the file picker that both export dialogs share, and the legacy view's dialog. That
 * dialog has two boxes, Ft and QY, which both start ticked and are never stored. Ok asks for the
 * file and accepts only when one was chosen; the caller then reads exportFt, exportQy and
 * fileName.
 */
#include "views/record/legacy_export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/dialog_buttons.h"
#include "widgets/file_dialogs.h"

// Both dialogs call this, so they ask with the same title, filter and txt suffix.
QString chooseExportFile(QWidget* parent) {
    return chooseFileToWrite(parent, {"Export", "", "Export File (*.txt *.TXT)", "txt"},
                             kExportFiles);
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

    cbFt->setToolTip("A line of the Ft readings, under a line of their item numbers");
    cbQY->setToolTip("A line of the QY readings, under a line of their item numbers");

    // What the file will hold: two lines at most, however many readings there are.
    auto* holds = new QLabel(
        "Writes a tab-separated text file with how many items of each kind there are, then for "
        "each box ticked one line of item numbers and one line of readings, side by side.\n\n"
        "For a table with one row for each reading, use File > Export Table…");
    holds->setObjectName("lbExportHolds");
    holds->setWordWrap(true);
    holds->setMinimumWidth(320);

    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(holds);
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
    // Cancelling the file choice cancels the whole dialog, so exec returns Rejected and the view
    // writes nothing.
    fileName_ = chooseExportFile(this);
    if (fileName_.isEmpty())
        reject();
    else
        accept();
}
