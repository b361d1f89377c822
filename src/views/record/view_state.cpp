/*
 * Keeps the state the record views share: the result lists' scroll offset, the series toggle and
 * the details-panel flag. Changes are signalled so every connected view follows. The panel flag is
 * read lazily from the settings and written back on each change.
 */
#include "views/record/view_state.h"

#include <QAction>

#include <algorithm>

#include "foundation/settings.h"

namespace {
const char* const kSection = "Desktop";
const char* const kDetailsPanel = "DetailsPanel";
}  // namespace

void ViewState::setParameterScroll(int pixels) {
    const int offset = std::max(0, pixels);
    // Equal offsets emit nothing. A drag pushing past the top keeps clamping to 0, so it does not
    // repaint every grid again.
    if (offset == parameterScroll_) return;
    parameterScroll_ = offset;
    emit parameterScrollChanged();
}

bool ViewState::takeAllSeriesOn() {
    // Returns the state before flipping, so the first press after start gives false.
    const bool state = allSeriesOn_;
    allSeriesOn_ = !allSeriesOn_;
    return state;
}

bool ViewState::detailsShown() const {
    // The member is mutable so this const getter can cache the first read. Later calls skip the
    // settings.
    if (!detailsShown_)
        detailsShown_ =
            ko::settingsStore().readBool(ko::kSettingsKey, kSection, kDetailsPanel, true);
    return *detailsShown_;
}

void ViewState::setDetailsShown(bool shown) {
    // Going through detailsShown() loads the stored value first. An unchanged state neither writes
    // nor signals, which also ends the toggled and setChecked round trip between the action and
    // this object.
    if (shown == detailsShown()) return;
    detailsShown_ = shown;
    ko::settingsStore().writeBool(ko::kSettingsKey, kSection, kDetailsPanel, shown);
    emit detailsShownChanged(shown);
}

QAction* ViewState::makeDetailsAction(QObject* parent) {
    auto* action = new QAction("&Details Panel", parent);
    action->setObjectName("meDetailsPanel");
    action->setCheckable(true);
    action->setChecked(detailsShown());
    action->setShortcut(Qt::Key_F9);
    action->setStatusTip("Shows every reading and result of the current value beside the grid");
    connect(action, &QAction::toggled, this, &ViewState::setDetailsShown);
    connect(this, &ViewState::detailsShownChanged, action, &QAction::setChecked);
    return action;
}
