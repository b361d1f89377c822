// The Settings dialog. Its controls are the options in force: a box the user changes counts at
// once, "Ok" also stores every option and the time-out, "Cancel" stores nothing.
#pragma once

#include <QDialog>

#include "data/general_settings.h"
#include "foundation/settings.h"

class QCheckBox;
class IntEdit;

class TfmGeneral : public QDialog {
    Q_OBJECT
  public:
    // Shows the options in force; the store is where "Ok" writes them.
    TfmGeneral(verdimet::TGeneralSettings& settings, ko::TSettingsStore& store,
               QWidget* parent = nullptr);

    bool isMemoryErase() const { return settings_.isMemoryErase(); }
    bool isInverted() const { return settings_.isInverted(); }
    bool isAddToOpened() const { return settings_.isAddToOpened(); }
    bool isSingleGraph() const { return settings_.isSingleGraph(); }
    bool isGpsVisible() const { return settings_.isGpsVisible(); }

  signals:
    // A box was ticked or cleared: the option is in force already (the status bar follows).
    void optionChanged();

  private:
    // A box for an option; its tool tip says what the option does.
    QCheckBox* addBox(const char* objectName, const char* caption, bool& option,
                      const char* whatItDoes);
    void ok();

    verdimet::TGeneralSettings& settings_;
    ko::TSettingsStore& store_;
    IntEdit* timeOut_;
};
