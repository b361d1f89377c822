/*
 * Shows the instrument's clock in a time picker and a date picker and advances them once a second.
 * The pickers send clockSet only for the user's own edits: the timer and the code set them with
 * programmatic_ raised, so those changes stay silent. The Edit button and the synchronise box
 * decide whether the pickers take input. Checking the box sends the computer's time once.
 */
#include "online/clock_group.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>

namespace {

// Whole seconds only; milliseconds are dropped.
verdimet::TTimeFields fieldsOf(const QDate& date, const QTime& time) {
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

}  // namespace

verdimet::TTimeFields computerTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return fieldsOf(now.date(), now.time());
}

TClockGroup::TClockGroup(const verdimet::SClock& item, QWidget* parent)
    : QGroupBox("Device Time:", parent) {
    setObjectName("gbClock");
    setAccessibleName("Device Time:");
    resize(330, 110);
    auto* timeLabel = new QLabel("Time:", this);
    timeLabel->move(25, 20);
    time_ = new QTimeEdit(this);
    time_->setObjectName("dtpTime");
    time_->setAccessibleName("Time:");
    time_->setDisplayFormat("HH:mm:ss");
    time_->setGeometry(25, 35, 85, 24);
    auto* dateLabel = new QLabel("Date:", this);
    dateLabel->move(20, 60);
    date_ = new QDateEdit(this);
    date_->setObjectName("dtpDate");
    date_->setAccessibleName("Date:");
    date_->setDisplayFormat("dd.MM.yyyy");
    // The instrument counts years from 2000 in two digits.
    date_->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    date_->setGeometry(20, 75, 100, 24);
    edit_ = new QPushButton("Edit", this);
    edit_->setObjectName("btEdit");
    edit_->move(140, 25);
    sync_ = new QCheckBox("Synchronize with computer time", this);
    sync_->setObjectName("cbSynchronize");
    // Its caption in full, the group widening when the font needs it.
    sync_->setGeometry(140, 80, std::max(185, sync_->sizeHint().width()), 20);
    // The group's right edge stays 8 pixels past the check box's.
    if (sync_->geometry().right() + 8 > width()) resize(sync_->geometry().right() + 8, height());

    if (verdimet::clockItemValid(item)) {
        const verdimet::TTimeFields t = verdimet::clockItemTime(item);
        show(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
    } else {
        show(QDateTime::currentDateTime());
    }
    // The pickers start disabled: the instrument's time runs on until the user asks to edit it.
    time_->setEnabled(false);
    date_->setEnabled(false);

    // Connected after the first show and after the pickers are disabled, so setting the starting
    // time emits nothing.
    connect(time_, &QTimeEdit::timeChanged, this, &TClockGroup::pickerChanged);
    connect(date_, &QDateEdit::dateChanged, this, &TClockGroup::pickerChanged);
    // Unchecking emits toggled and enables the pickers through synchronizeChanged. The direct call
    // covers a box that was already unchecked, which emits no toggle.
    connect(edit_, &QPushButton::clicked, this, [this] {
        sync_->setChecked(false);
        setPickersEnabled(true);
    });
    connect(sync_, &QCheckBox::toggled, this, &TClockGroup::synchronizeChanged);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &TClockGroup::tick);
    timer_->start();
}

QDateTime TClockGroup::shown() const {
    return QDateTime(date_->date(), time_->time());
}

void TClockGroup::show(const QDateTime& when) {
    programmatic_ = true;
    time_->setTime(when.time());
    date_->setDate(when.date());
    programmatic_ = false;
}

void TClockGroup::tick() {
    // Not while the user types into a picker: the tick would overwrite the typing.
    if (time_->hasFocus() || date_->hasFocus()) return;
    programmatic_ = true;
    // Example: 23:59:59 becomes 00:00:00, which turns the date to the next day as well.
    const QTime next = time_->time().addSecs(1);
    time_->setTime(next);
    if (next == QTime(0, 0)) date_->setDate(date_->date().addDays(1));
    programmatic_ = false;
}

void TClockGroup::pickerChanged() {
    // A change the code made itself is not a user setting.
    if (programmatic_) return;
    emit clockSet(fieldsOf(date_->date(), time_->time()));
}

void TClockGroup::synchronizeChanged(bool on) {
    if (on) {
        // Read once, so the time shown and the time sent are the same.
        const verdimet::TTimeFields now = computerTime();
        setPickersEnabled(false);
        show(QDateTime(QDate(now.year, now.month, now.day),
                       QTime(now.hour, now.minute, now.second)));
        emit clockSet(now);
    } else {
        setPickersEnabled(true);
    }
}

void TClockGroup::enable(bool enabled) {
    // While synchronised, the pickers stay disabled even when the form enables its controls.
    setPickersEnabled(enabled && !sync_->isChecked());
}

void TClockGroup::setPickersEnabled(bool on) {
    time_->setEnabled(on);
    date_->setEnabled(on);
}
