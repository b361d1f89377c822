// The instrument's clock on the "Time" tab: its date and time, shown running on from what the
// instrument reported, set by the user in the pickers or to the computer's time.
#pragma once

#include <QDateTime>
#include <QGroupBox>

#include "data/timestamp.h"
#include "device/online_frames.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class QTimer;

class TClockGroup : public QGroupBox {
    Q_OBJECT
  public:
    // Shows the item's date and time when it is one, else the computer's.
    explicit TClockGroup(const verdimet::SClock& item, QWidget* parent = nullptr);

    // The pickers take input while enabled is set, unless the time is kept synchronised.
    void enable(bool enabled);
    // The date and time shown.
    QDateTime shown() const;

    QDateEdit* dateEdit() const { return date_; }
    QTimeEdit* timeEdit() const { return time_; }
    QCheckBox* synchronize() const { return sync_; }
    QPushButton* editButton() const { return edit_; }
    // Advances the shown time by a second, as the timer does every second.
    void tick();

  signals:
    // The user set the clock: in the pickers, or by asking for the computer's time.
    void clockSet(const verdimet::TTimeFields& time);

  private:
    void show(const QDateTime& when);
    void pickerChanged();
    void synchronizeChanged(bool on);
    void setPickersEnabled(bool on);

    QTimeEdit* time_;
    QDateEdit* date_;
    QPushButton* edit_;
    QCheckBox* sync_;
    QTimer* timer_;
    bool programmatic_ = false;
};

// The computer's date and time now.
verdimet::TTimeFields computerTime();
