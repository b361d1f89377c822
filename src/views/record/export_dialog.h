// The record view's export dialog: which columns the export holds, and the file. Its boxes are
// read from section "Export10" and stored there only when it closes with Ok.
#pragma once

#include <QDialog>
#include <cstdint>

#include "foundation/settings.h"

class QCheckBox;

class TfmExport10 : public QDialog {
    Q_OBJECT
  public:
    TfmExport10(ko::TSettingsStore& store, QWidget* parent = nullptr);

    // The export flags (WriteFlags) of the boxes; wfGps when the view shows the GPS line.
    uint8_t flags(bool gpsVisible) const;
    // The file chosen when the dialog closed with Ok.
    const QString& fileName() const { return fileName_; }

  private:
    QCheckBox* addBox(const char* objectName, const char* caption, bool checked);
    void ok();

    ko::TSettingsStore& store_;
    QCheckBox* cbSelectOnly;
    QCheckBox* cbSourceData;
    QCheckBox* cbComputedValues;
    QCheckBox* cbDescription;
    QString fileName_;
};
