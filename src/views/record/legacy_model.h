// The grid of the oldest records: a column per item, with its Ft and QY lines.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "data/legacy.h"

class LegacyModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Line { ftLine = 0, qyLine = 1 };

    explicit LegacyModel(std::vector<verdimet::TLegacyItem> items, QObject* parent = nullptr);

    // One column per item; one blank column when there are none.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Columns are titled with two blanks and the item's number from 1; lines "Ft" and "QY".
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<verdimet::TLegacyItem>& items() const { return items_; }

  private:
    std::vector<verdimet::TLegacyItem> items_;
};
