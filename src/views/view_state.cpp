/*
 * Keeps the shared scroll offset, signalling only on a real change, and flips the shared series
 * state on each call.
 */
#include "views/view_state.h"

#include <algorithm>

void ViewState::setParameterScroll(int pixels) {
    const int offset = std::max(0, pixels);
    if (offset == parameterScroll_) return;
    parameterScroll_ = offset;
    emit parameterScrollChanged();
}

bool ViewState::takeAllSeriesOn() {
    const bool state = allSeriesOn_;
    allSeriesOn_ = !allSeriesOn_;
    return state;
}
