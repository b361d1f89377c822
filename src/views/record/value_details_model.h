// The details panel's table: every reading and result of one value, a row each, in two columns
// (the name; the figure with its unit), named and written as the table export names and writes
// them, so that what is copied from it matches the exported table.
#pragma once

#include <QAbstractTableModel>
#include <QList>

#include <vector>

#include "exchange/value_table.h"

class ValueDetailsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { columnName, columnValue };

    using QAbstractTableModel::QAbstractTableModel;

    // Shows this value's figures; none for nullptr. The figures are copied: the value may go.
    void setValue(const verdimet::TAnyValue* value);
    // The value shown, as it was given.
    const verdimet::TAnyValue* value() const { return value_; }
    // The value's number and title ("3  OJIP"); "" when none is shown.
    const QString& title() const { return title_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // These rows (all of them when none is given) as tab-separated text under a header row,
    // each line ended by a line feed: pasted into a spreadsheet, they become cells.
    QString tabSeparated(QList<int> rows = {}) const;

  private:
    QString cellText(int row, int column) const;

    const verdimet::TAnyValue* value_ = nullptr;
    QString title_;
    std::vector<verdimet::TValueFigure> figures_;
};
