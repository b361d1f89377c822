/*
 * Builds the logbook's filter bar and turns it into a TLogbookFilter: optional From and To dates,
 * lists for instrument, protocol, group and flagged rows, and a description text. Every change
 * emits changed, but typed text waits for a pause. setChoices refills the lists from the logbook
 * and keeps each current choice. clear() resets everything and emits a single changed at the end.
 */
#include "views/logbook/logbook_filter_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kTypingPauseMs = 300;
const char* const kDateFormat = "yyyy-MM-dd";

// An unticked bound gives an empty string; a ticked one gives its date in yyyy-MM-dd form.
QString dateText(const QCheckBox* on, const QDateEdit* date) {
    return on->isChecked() ? date->date().toString(kDateFormat) : QString();
}

// The item whose data is the value, or -1; "Any" has no data.
int findValue(const QComboBox* list, const QVariant& value) {
    for (int i = 0; i < list->count(); ++i) {
        const QVariant data = list->itemData(i);
        // Validity is compared first, so the data-less Any item matches only an invalid value, and
        // an empty-string item never matches it.
        if (data.isValid() == value.isValid() && data == value) return i;
    }
    return -1;
}

// The list's first items, then one item a value, the chosen one kept.
void refill(QComboBox* list, int fixed, const std::vector<std::string>& values,
            const QString& empty) {
    const QVariant chosen = list->currentData();
    // Signals are blocked, so rebuilding the list emits no currentIndexChanged and so no changed.
    const QSignalBlocker quiet(list);
    while (list->count() > fixed)
        list->removeItem(fixed);
    for (const std::string& value : values) {
        const QString text = QString::fromStdString(value);
        // Duplicates are skipped. An empty value shows the empty caption but keeps the empty
        // string as its data.
        if (findValue(list, text) < 0) list->addItem(text.isEmpty() ? empty : text, text);
    }
    // A choice that is no longer among the values stays as an item, so refilling never changes the
    // filter by itself.
    if (chosen.isValid() && findValue(list, chosen) < 0) {
        const QString text = chosen.toString();
        list->addItem(text.isEmpty() ? empty : text, text);
    }
    // When nothing matches, the first item is chosen. An invalid current choice finds the
    // data-less Any item at index 0.
    list->setCurrentIndex(std::max(0, findValue(list, chosen)));
}

}  // namespace

LogbookFilterBar::LogbookFilterBar(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    const QDate today = QDate::currentDate();
    auto addBound = [&](const QString& name, const QString& caption, const QDate& date, int column,
                        QCheckBox*& on, QDateEdit*& edit) {
        on = new QCheckBox(caption, this);
        on->setObjectName("cb" + name);
        on->setAccessibleName(caption);
        edit = new QDateEdit(date, this);
        edit->setObjectName("de" + name);
        edit->setAccessibleName(caption + " date");
        edit->setDisplayFormat(kDateFormat);
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        grid->addWidget(on, 0, column);
        grid->addWidget(edit, 0, column + 1);
        connect(on, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        connect(on, &QCheckBox::toggled, this, &LogbookFilterBar::changed);
        // A date change counts only while its bound is ticked.
        connect(edit, &QDateEdit::dateChanged, this, [this, on] {
            if (on->isChecked()) emit changed();
        });
    };
    // From starts at 1 January of the current year and To at today; both start unticked and
    // disabled.
    addBound("From", "From", QDate(today.year(), 1, 1), 0, fromOn_, from_);
    addBound("To", "To", today, 2, toOn_, to_);

    instrument_ = addList("Instrument", "Instrument", 0, 4);
    instrument_->addItem("Any instrument");
    protocol_ = addList("Protocol", "Protocol", 0, 6);
    protocol_->addItem("Any protocol or reading");
    group_ = addList("Group", "Group", 1, 4);
    group_->addItem("Any group");
    // No group carries an empty string while Any group carries no data, so filter() can tell them
    // apart.
    group_->addItem("No group", QString());
    flagged_ = addList("Flagged", "Flagged", 1, 6);
    // The flagged list has no Any item, so Hidden, its first item, is the default.
    flagged_->addItem("Hidden", int(verdimet::TFlaggedRows::hidden));
    flagged_->addItem("Shown", int(verdimet::TFlaggedRows::shown));
    flagged_->addItem("Only flagged", int(verdimet::TFlaggedRows::only));

    auto* textLabel = new QLabel("&Text:", this);
    text_ = new QLineEdit(this);
    text_->setObjectName("edText");
    text_->setAccessibleName("Text in the description");
    text_->setPlaceholderText("in the description");
    text_->setClearButtonEnabled(true);
    textLabel->setBuddy(text_);
    grid->addWidget(textLabel, 1, 0);
    grid->addWidget(text_, 1, 1, 1, 3);
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    // Each edit restarts the 300 ms timer, so changed fires once typing pauses; Return fires it at
    // once and cancels the wait.
    connect(text_, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    connect(text_, &QLineEdit::returnPressed, typing_, [this] {
        typing_->stop();
        emit changed();
    });
    connect(typing_, &QTimer::timeout, this, &LogbookFilterBar::changed);

    auto* clearButton = new QPushButton("Clear Filter", this);
    clearButton->setObjectName("btClearFilter");
    clearButton->setAccessibleName("Clear Filter");
    grid->addWidget(clearButton, 1, 8);
    connect(clearButton, &QPushButton::clicked, this, &LogbookFilterBar::clear);
    grid->setColumnStretch(9, 1);
}

QComboBox* LogbookFilterBar::addList(const QString& name, const QString& caption, int row,
                                     int column) {
    auto* label = new QLabel("&" + caption + ":", this);
    auto* list = new QComboBox(this);
    list->setObjectName("cb" + name);
    list->setAccessibleName(caption);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    label->setBuddy(list);
    // The widget's layout is the grid made first in the constructor, so addList runs only after it
    // exists.
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(label, row, column);
    grid->addWidget(list, row, column + 1);
    connect(list, &QComboBox::currentIndexChanged, this, &LogbookFilterBar::changed);
    return list;
}

verdimet::TLogbookFilter LogbookFilterBar::filter() const {
    verdimet::TLogbookFilter filter;
    filter.from = dateText(fromOn_, from_).toStdString();
    filter.to = dateText(toOn_, to_).toStdString();
    filter.instrument = instrument_->currentData().toString().toStdString();
    filter.protocol = protocol_->currentData().toString().toStdString();
    filter.text = text_->text().toStdString();
    // For Any group the field is left at its default; No group sets it to an empty string.
    if (group_->currentData().isValid())
        filter.group = group_->currentData().toString().toStdString();
    // Every flagged item has data, so toInt always gets one of the three TFlaggedRows values.
    filter.flagged = verdimet::TFlaggedRows(flagged_->currentData().toInt());
    return filter;
}

void LogbookFilterBar::setChoices(const std::vector<std::string>& instruments,
                                  const std::vector<std::string>& protocols,
                                  const std::vector<std::string>& groups) {
    // One fixed Any item stays in the instrument and protocol lists. An empty instrument shows as
    // (unknown) and an empty protocol as (none).
    refill(instrument_, 1, instruments, "(unknown)");
    refill(protocol_, 1, protocols, "(none)");
    // Empty group names are dropped, because No group already stands for them; two fixed items
    // stay.
    std::vector<std::string> named;
    for (const std::string& group : groups)
        if (!group.empty()) named.push_back(group);
    refill(group_, 2, named, "No group");
}

void LogbookFilterBar::clear() {
    {
        // Blocking this widget's signals stops each reset from emitting changed; one changed
        // follows after the block.
        const QSignalBlocker quiet(this);
        fromOn_->setChecked(false);
        toOn_->setChecked(false);
        for (QComboBox* list : {instrument_, protocol_, group_, flagged_})
            list->setCurrentIndex(0);
        // The pending typing timer is stopped so it cannot fire a second changed later.
        typing_->stop();
        text_->clear();
    }
    emit changed();
}
