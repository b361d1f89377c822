// The Logbook window's filter bar: a date range (each bound ticked to take effect), the
// instrument, the protocol or reading, a text in the description, the group, and whether flagged
// measurements are hidden, shown or shown alone. It makes the filter that the table and an
// export take, as `verdimet-cli logbook list` takes its options. The lists offer what the
// logbook holds (setChoices); a change is told at once, a typed text after a short pause.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "logbook/logbook_filter.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimer;

class LogbookFilterBar : public QWidget {
    Q_OBJECT
  public:
    explicit LogbookFilterBar(QWidget* parent = nullptr);

    verdimet::TLogbookFilter filter() const;
    // Fills the lists, keeping what each has chosen (also when the logbook no longer holds it).
    void setChoices(const std::vector<std::string>& instruments,
                    const std::vector<std::string>& protocols,
                    const std::vector<std::string>& groups);
    // Every bound off, every list on "Any", flagged measurements hidden.
    void clear();

  signals:
    void changed();

  private:
    QComboBox* addList(const QString& name, const QString& caption, int row, int column);

    QCheckBox* fromOn_;
    QCheckBox* toOn_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* instrument_;
    QComboBox* protocol_;
    QLineEdit* text_;
    QComboBox* group_;
    QComboBox* flagged_;
    QTimer* typing_;
};
