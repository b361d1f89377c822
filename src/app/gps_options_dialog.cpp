/*
 * Builds the GPS Track dialog from two spin boxes whose starting values are read from the settings
 * store, and writes them back only when Ok is pressed. ask is the entry the commands use: it runs
 * the dialog modally and fills the caller's options only when the dialog is accepted. A cancelled
 * dialog therefore leaves both the settings and the caller's options untouched.
 */
#include "app/gps_options_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "widgets/dialog_buttons.h"

namespace {

constexpr const char* kSection = "GPS";
// A day either way covers a clock left on another time zone; longer is no clock error.
constexpr int kMaxOffsetSeconds = 24 * 3600;
constexpr int kDefaultGapSeconds = 60;

QSpinBox* secondsBox(const char* objectName, int minimum, int maximum, int value) {
    auto* box = new QSpinBox;
    box->setObjectName(objectName);
    box->setRange(minimum, maximum);
    box->setSuffix(" s");
    box->setValue(value);
    return box;
}

}  // namespace

TfmGpsOptions::TfmGpsOptions(ko::TSettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName("fmGpsOptions");
    setWindowTitle("GPS Track");
    const std::string key = ko::kSettingsKey;
    // The offset may be negative, up to a day either way; QSpinBox::setValue clamps a stored value
    // that lies outside that range.
    offset_ = secondsBox("edOffset", -kMaxOffsetSeconds, kMaxOffsetSeconds,
                         store.readInteger(key, kSection, "Offset", 0));
    offset_->setAccessibleName("Instrument clock offset");
    offset_->setToolTip(
        "Seconds added to the instrument's times before they are matched: "
        "positive when its clock was slow, negative when it was fast");
    // The gap is at least one second and defaults to 60 s when none is stored.
    gap_ = secondsBox("edGap", 1, kMaxOffsetSeconds,
                      store.readInteger(key, kSection, "Gap", kDefaultGapSeconds));
    gap_->setAccessibleName("Largest gap between points");
    gap_->setToolTip("A value between two points further apart than this gets no position");

    auto* form = new QFormLayout;
    form->addRow("Instrument clock offset:", offset_);
    form->addRow("Largest gap between points:", gap_);
    auto* hint = new QLabel(
        "Each value gets the position between the two points of the track "
        "around its time.");
    hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(form);
    // Ok runs ok(), which stores both values before accepting; Cancel stores nothing.
    layout->addLayout(okCancelButtons(this, [this] { ok(); }));
}

verdimet::TGpsAttachOptions TfmGpsOptions::options() const {
    verdimet::TGpsAttachOptions options;
    options.offsetSeconds = offset_->value();
    options.gapSeconds = gap_->value();
    return options;
}

void TfmGpsOptions::ok() {
    store_.writeInteger(ko::kSettingsKey, kSection, "Offset", offset_->value());
    store_.writeInteger(ko::kSettingsKey, kSection, "Gap", gap_->value());
    accept();
}

bool TfmGpsOptions::ask(QWidget* parent, ko::TSettingsStore& store,
                        verdimet::TGpsAttachOptions& options) {
    TfmGpsOptions dialog(store, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The boxes are read after exec, while the dialog still exists on the stack.
    options = dialog.options();
    return true;
}
