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

    auto group = [](const char* title, std::initializer_list<QWidget*> widgets) {
        auto* box = new QGroupBox(title);
        auto* layout = new QVBoxLayout(box);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        return box;
    };

    QCheckBox* speedUp = addBox("cbSpeedUp", "Speed Up", settings_.speedUp);
    speedUp->setEnabled(false);  // stored only; the line speed is the instrument's choice
    timeOut_ = new IntEdit(TGeneralSettings::kMinTimeOut, TGeneralSettings::kMaxTimeOut);
    timeOut_->setObjectName("IntEditTimeout");
    timeOut_->setAccessibleName("Timeout");
    timeOut_->setValue(settings_.timeOut());
    auto* timeOutRow = new QWidget;
    auto* timeOutLayout = new QHBoxLayout(timeOutRow);
    timeOutLayout->setContentsMargins(0, 0, 0, 0);
    auto* timeOutLabel = new QLabel("Timeout");
    timeOutLabel->setBuddy(timeOut_);
    timeOutLayout->addWidget(timeOutLabel);
    timeOutLayout->addWidget(timeOut_);

    QHBoxLayout* buttons = okCancelButtons(this, [this] { ok(); });

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        group("After Download", {addBox("cbMemoryErase", "Memory Erase", settings_.memoryErase),
                                 addBox("cbOnlyNew", "Only new measurements", settings_.onlyNew)}));
    left->addWidget(group("Comm Speed", {speedUp, timeOutRow}));
    auto* right = new QVBoxLayout;
    right->addWidget(group("Data", {addBox("cbInverted", "Inverted", settings_.inverted),
                                    addBox("cbAddToOpened", "Add to opened", settings_.addToOpened),
                                    addBox("cbVisibleGPS", "GPS Visible", settings_.gpsVisible)}));
    right->addWidget(group("Graf", {addBox("cbSingleGraf", "Single", settings_.singleGraph)}));
    columns->addLayout(left);
    columns->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

QCheckBox* TfmGeneral::addBox(const char* objectName, const char* caption, bool& option) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(objectName);
    box->setChecked(option);
    connect(box, &QCheckBox::toggled, this, [&option](bool on) { option = on; });
    return box;
}

void TfmGeneral::ok() {
    settings_.setTimeOut(timeOut_->value());
    settings_.write(store_);
    accept();
}
