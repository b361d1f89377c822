// What the record views of one program share: how far the measurement cells' result lists are
// scrolled (a drag over one view's grid scrolls every view), the state the next "On/Off" of
// any graph gives all its legend's series, and whether the details panel beside each grid is
// shown (kept in the settings). The document manager owns one and hands it to every view it
// makes; nothing of it is kept in statics, so two programs in one process (tests) do not share
// it.
#pragma once

#include <QObject>

#include <optional>

class QAction;

class ViewState : public QObject {
    Q_OBJECT
  public:
    int parameterScroll() const { return parameterScroll_; }
    // Never below 0; every grid repaints.
    void setParameterScroll(int pixels);

    // The state this press of "On/Off" gives every series; the next press anywhere gives the
    // other one.
    bool takeAllSeriesOn();

    // Read from the settings when first asked (shown on a first start).
    bool detailsShown() const;
    // Every view shows or hides its panel; the settings keep it.
    void setDetailsShown(bool shown);
    // The View menu's toggle of the panel ("Details Panel", F9), following the state.
    QAction* makeDetailsAction(QObject* parent);

  signals:
    void parameterScrollChanged();
    void detailsShownChanged(bool shown);

  private:
    int parameterScroll_ = 0;
    bool allSeriesOn_ = false;
    mutable std::optional<bool> detailsShown_;
};
