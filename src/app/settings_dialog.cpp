/*
 * Edits the general settings in place. The constructor lays out two columns of titled groups over
 * an Ok/Cancel row. Each check box is made by addBox and bound to a bool inside the settings
 * object, so a toggle writes that option at once and emits optionChanged. The time-out edit is
 * read only in ok, which copies it into the settings, writes every option to the store and closes
 * the dialog with accept.
 */
#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/dialog_buttons.h"
#include "widgets/int_edit.h"

using verdimet::TGeneralSettings;

TfmGeneral::TfmGeneral(TGeneralSettings& settings, ko::TSettingsStore& store, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store) {
    setWindowTitle("Settings");
    setObjectName("TfmGeneral");

    // Stacks the widgets in a titled box and returns it unparented; it gets its parent once its
    // layout reaches the dialog.
    auto group = [](const char* title, std::initializer_list<QWidget*> widgets) {
        auto* box = new QGroupBox(title);
        auto* layout = new QVBoxLayout(box);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        return box;
    };

    // Made apart from its group so it can be disabled before Comm Speed takes it; it still shows
    // and binds the stored value.
    QCheckBox* speedUp = addBox("cbSpeedUp", "Speed Up", settings_.speedUp,
                                "Kept for older settings; the instrument chooses the line speed");
    speedUp->setEnabled(false);  // stored only; the line speed is the instrument's choice
    // Bounded by the settings' own limits, which the tool tip below also quotes in its "%1 to %2".
    timeOut_ = new IntEdit(TGeneralSettings::kMinTimeOut, TGeneralSettings::kMaxTimeOut);
    timeOut_->setObjectName("IntEditTimeout");
    timeOut_->setAccessibleName("Timeout");
    timeOut_->setValue(settings_.timeOut());
    const QString timeOutTip = QString(
                                   "How long to wait for each reply of the instrument before "
                                   "the command fails, in seconds (%1 to %2)")
                                   .arg(TGeneralSettings::kMinTimeOut)
                                   .arg(TGeneralSettings::kMaxTimeOut);
    timeOut_->setToolTip(timeOutTip);
    timeOut_->setAccessibleDescription(timeOutTip);
    auto* timeOutRow = new QWidget;
    auto* timeOutLayout = new QHBoxLayout(timeOutRow);
    // Zero margins keep the label, edit and unit in line with the check boxes of the same group.
    timeOutLayout->setContentsMargins(0, 0, 0, 0);
    auto* timeOutLabel = new QLabel("Timeout");
    timeOutLabel->setBuddy(timeOut_);
    timeOutLayout->addWidget(timeOutLabel);
    timeOutLayout->addWidget(timeOut_);
    auto* timeOutUnit = new QLabel("seconds");
    timeOutUnit->setObjectName("lbTimeoutUnit");
    timeOutUnit->setToolTip(timeOutTip);
    timeOutLayout->addWidget(timeOutUnit);

    // Only Ok goes through ok(), so only Ok writes to the store.
    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        group("After Download",
              {addBox("cbMemoryErase", "Memory Erase", settings_.memoryErase,
                      "Erase the instrument's memory after every download that succeeded"),
               addBox("cbOnlyNew", "Only new measurements", settings_.onlyNew,
                      "Keep only the measurements that an earlier download did not bring")}));
    left->addWidget(group("Comm Speed", {speedUp, timeOutRow}));
    auto* right = new QVBoxLayout;
    right->addWidget(group(
        "Data", {addBox("cbInverted", "Inverted", settings_.inverted,
                        "Read every sample of a measured transient upside down (4095 - value) "
                        "when a download or a file is opened; the status bar says so while on"),
                 addBox("cbAddToOpened", "Add to opened", settings_.addToOpened,
                        "Offer a download or a loaded file to the document in front first, "
                        "instead of opening it on a page of its own"),
                 addBox("cbVisibleGPS", "GPS Visible", settings_.gpsVisible,
                        "Show the GPS line in new record views, and export their GPS column")}));
    right->addWidget(group("Graf", {addBox("cbSingleGraf", "Single", settings_.singleGraph,
                                           "Show all measured values of a document on one "
                                           "graph page instead of one page each")}));
    columns->addLayout(left);
    columns->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

QCheckBox* TfmGeneral::addBox(const char* objectName, const char* caption, bool& option,
                              const char* whatItDoes) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(objectName);
    box->setChecked(option);
    box->setToolTip(whatItDoes);
    box->setAccessibleDescription(whatItDoes);
    // option is captured by reference, so it must be a field of settings_ that outlives the
    // dialog; the new value is in force before optionChanged is emitted.
    connect(box, &QCheckBox::toggled, this, [this, &option](bool on) {
        option = on;
        emit optionChanged();
    });
    return box;
}

void TfmGeneral::ok() {
    // The time-out is taken only here, not on each edit, so it counts only after Ok; writing comes
    // next so the store gets the new value.
    settings_.setTimeOut(timeOut_->value());
    settings_.write(store_);
    accept();
}
