/*
 * Builds the BWI export dialog: a label saying what the file holds, above four boxes. Ok first
 * asks for the file. If that choice is cancelled the dialog rejects; otherwise the kind and three
 * of the boxes are stored and the dialog accepts. After exec the caller reads fileName, and flags
 * turns the boxes and the view's GPS setting into write flags.
 */
#include "views/record/export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "data/anyvalue.h"
#include "views/record/legacy_export_dialog.h"
#include "widgets/dialog_buttons.h"

namespace {
const char* const kSection = "Export10";
constexpr int kWhatBwi = 10;  // the export kind in force: BWI readings
}  // namespace

TfmExport10::TfmExport10(ko::TSettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setWindowTitle("Export");
    setObjectName("TfmExport10");
    auto* group = new QGroupBox("How");
    auto* boxes = new QVBoxLayout(group);
    const std::string key = ko::kSettingsKey;
    // When the section has no entry, Selected Only starts off, Source Data on and Computed Values
    // off.
    cbSelectOnly =
        addBox("cbSelectOnly", "Selected Only", store.readBool(key, kSection, "SelectOnly", false));
    cbSourceData =
        addBox("cbSourceData", "Source Data", store.readBool(key, kSection, "SourceData", true));
    cbComputedValues = addBox("cbComputedValues", "Computed Values",
                              store.readBool(key, kSection, "ComputedValues", false));
    // Description is never read from or written to the store, so it starts unticked every time.
    cbDescription = addBox("cbDescription", "Description", false);
    cbSelectOnly->setToolTip("Only the measurement selected in the grid, if it is a BWI one");
    cbSourceData->setToolTip("The columns BWI, Fo, Fm and Risk");
    cbComputedValues->setToolTip("The columns Fv and Qy");
    cbDescription->setToolTip("Each measurement's description in the Description column");
    for (QCheckBox* box : {cbSelectOnly, cbSourceData, cbComputedValues, cbDescription})
        boxes->addWidget(box);

    // What the file will hold, so that a file with few rows is no surprise.
    auto* holds = new QLabel(
        "Writes a tab-separated text file with one row for each BWI measurement; other "
        "measurements are left out. A row holds the time, the GPS position while \"GPS "
        "Visible\" is on, and the columns the boxes above tick.\n\n"
        "For every measurement with all its readings and results, use File > Export Table…");
    holds->setObjectName("lbExportHolds");
    holds->setWordWrap(true);
    holds->setMinimumWidth(320);

    // Ok runs ok() rather than accepting at once, so the file is chosen before the dialog closes.
    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(holds);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

QCheckBox* TfmExport10::addBox(const char* objectName, const char* caption, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

// Each ticked box adds its bit. For example, Source Data and Computed Values ticked with GPS shown
// gives wfSourceData | wfComputedValues | wfGps.
uint8_t TfmExport10::flags(bool gpsVisible) const {
    uint8_t flags = 0;
    if (cbSelectOnly->isChecked()) flags |= verdimet::wfSelectedOnly;
    if (cbSourceData->isChecked()) flags |= verdimet::wfSourceData;
    if (cbComputedValues->isChecked()) flags |= verdimet::wfComputedValues;
    if (gpsVisible) flags |= verdimet::wfGps;
    if (cbDescription->isChecked()) flags |= verdimet::wfDescription;
    return flags;
}

void TfmExport10::ok() {
    fileName_ = chooseExportFile(this);
    // An empty name rejects before anything is stored, so the earlier settings stay as they were.
    if (fileName_.isEmpty()) {
        reject();
        return;
    }
    const std::string key = ko::kSettingsKey;
    // The kind is always stored as kWhatBwi, whatever the boxes say.
    store_.writeInteger(key, kSection, "What", kWhatBwi);
    store_.writeBool(key, kSection, "SelectOnly", cbSelectOnly->isChecked());
    store_.writeBool(key, kSection, "SourceData", cbSourceData->isChecked());
    store_.writeBool(key, kSection, "ComputedValues", cbComputedValues->isChecked());
    accept();
}
