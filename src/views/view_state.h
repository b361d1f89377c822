// What the record views of one program share: how far the measurement cells' result lists are
// scrolled (a drag over one view's grid scrolls every view) and the state the next "On/Off" of
// any graph gives all its legend's series. The document manager owns one and hands it to every
// view it makes; nothing of it is kept in statics, so two programs in one process (tests) do
// not share it.
#pragma once

#include <QObject>

class ViewState : public QObject {
    Q_OBJECT
  public:
    int parameterScroll() const { return parameterScroll_; }
    // Never below 0; every grid repaints.
    void setParameterScroll(int pixels);

    // The state this press of "On/Off" gives every series; the next press anywhere gives the
    // other one.
    bool takeAllSeriesOn();

  signals:
    void parameterScrollChanged();

  private:
    int parameterScroll_ = 0;
    bool allSeriesOn_ = false;
};
