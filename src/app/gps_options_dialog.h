// "GPS Track": how a GPX or NMEA file's points are matched to the values, asked before such a
// file is attached: the seconds the instrument's clock was off, and the longest time between
// two points that a value may be placed between. Both are remembered in section "GPS".
#pragma once

#include <QDialog>

#include "exchange/gps_attach.h"
#include "foundation/settings.h"

class QSpinBox;

class TfmGpsOptions : public QDialog {
    Q_OBJECT
  public:
    TfmGpsOptions(ko::TSettingsStore& store, QWidget* parent = nullptr);

    // The options as the boxes show them.
    verdimet::TGpsAttachOptions options() const;

    // Runs the dialog; on "Ok" stores the boxes and gives the options, else false.
    static bool ask(QWidget* parent, ko::TSettingsStore& store,
                    verdimet::TGpsAttachOptions& options);

  private:
    void ok();

    ko::TSettingsStore& store_;
    QSpinBox* offset_;
    QSpinBox* gap_;
};
