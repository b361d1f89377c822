/*
 * A dialog for the export options. Its boxes start from the settings store's Export10 section, and
 * flags() turns them into the verdimet export bits. OK first asks for a file, then writes the
 * choices back and accepts. The caller reads fileName_ and flags() once the dialog is accepted.
 */
#include "views/export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "data/anyvalue.h"
#include "views/legacy_export_dialog.h"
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
    cbSelectOnly =
        addBox("cbSelectOnly", "Selected Only", store.readBool(key, kSection, "SelectOnly", false));
    cbSourceData =
        addBox("cbSourceData", "Source Data", store.readBool(key, kSection, "SourceData", true));
    cbComputedValues = addBox("cbComputedValues", "Computed Values",
                              store.readBool(key, kSection, "ComputedValues", false));
    // Description always starts unticked, and ok() never stores it, so each opening asks again.
    cbDescription = addBox("cbDescription", "Description", false);
    for (QCheckBox* box : {cbSelectOnly, cbSourceData, cbComputedValues, cbDescription})
        boxes->addWidget(box);

    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

QCheckBox* TfmExport10::addBox(const char* objectName, const char* caption, bool checked) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(objectName);
    box->setChecked(checked);
    return box;
}

// The GPS bit comes from the caller rather than from a box. For example, Source Data ticked with
// gpsVisible true gives wfSourceData | wfGps.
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
    // With no file chosen, the whole dialog is rejected and the stored settings stay as they were.
    if (fileName_.isEmpty()) {
        reject();
        return;
    }
    const std::string key = ko::kSettingsKey;
    // What is always stored as the BWI kind, whatever the boxes say.
    store_.writeInteger(key, kSection, "What", kWhatBwi);
    store_.writeBool(key, kSection, "SelectOnly", cbSelectOnly->isChecked());
    store_.writeBool(key, kSection, "SourceData", cbSourceData->isChecked());
    store_.writeBool(key, kSection, "ComputedValues", cbComputedValues->isChecked());
    accept();
}
