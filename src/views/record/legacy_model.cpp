/*
 * Shows legacy items as a read-only table of two rows, with one column per item. Row ftLine holds
 * each item's Ft text and the other row its QY text.
 */
#include "views/record/legacy_model.h"

LegacyModel::LegacyModel(std::vector<verdimet::TLegacyItem> items, QObject* parent)
    : QAbstractTableModel(parent), items_(std::move(items)) {}

int LegacyModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

int LegacyModel::columnCount(const QModelIndex& parent) const {
    // With no items a single column remains, and its cells and header show one blank.
    return parent.isValid() ? 0 : std::max(1, int(items_.size()));
}

QVariant LegacyModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (!index.isValid() || size_t(index.column()) >= items_.size()) return QString(" ");
    const verdimet::TLegacyItem& item = items_[size_t(index.column())];
    // Any row other than ftLine reads the QY text.
    return QString::fromStdString(index.row() == ftLine ? item.ftText() : item.qyText());
}

QVariant LegacyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    if (orientation == Qt::Vertical) return section == ftLine ? QString("Ft") : QString("QY");
    if (size_t(section) >= items_.size()) return QString(" ");
    return "  " + QString::number(section + 1);
}
