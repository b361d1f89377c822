/*
 * Holds one value's figures as a flat, two-column Qt table model. setValue resets the model and
 * copies the title and figures out of the value, so the pointer may later dangle without harming
 * the rows. data and tabSeparated both read their text through cellText, so the grid, its tooltips
 * and copied text agree.
 */
#include "views/record/value_details_model.h"

#include <algorithm>

void ValueDetailsModel::setValue(const verdimet::TAnyValue* value) {
    // The reset brackets the whole swap, so attached views drop their old rows before figures_
    // shrinks and never ask for a row that is gone.
    beginResetModel();
    value_ = value;
    figures_.clear();
    title_.clear();
    if (value) {
        const std::string title = verdimet::valueTitle(*value);
        figures_ = verdimet::valueFigures(*value, title);
        title_ = QString::number(value->index) + "  " + QString::fromStdString(title);
    }
    endResetModel();
}

int ValueDetailsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(figures_.size());
}

int ValueDetailsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QString ValueDetailsModel::cellText(int row, int column) const {
    // There is no bounds check here; data passes only indexes accepted by checkIndex, and
    // tabSeparated passes only rows inside its range test.
    const verdimet::TValueFigure& figure = figures_[size_t(row)];
    if (column == columnName) return QString::fromStdString(figure.name);
    QString text = QString::fromStdString(figure.text);
    // The unit is appended after a space only when present: text "0.81" with unit "mV" becomes
    // "0.81 mV", and with an empty unit it stays "0.81".
    if (!figure.unit.empty()) text += " " + QString::fromStdString(figure.unit);
    return text;
}

QVariant ValueDetailsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    // Tooltips and accessibility get the display text, so a cut-off cell can still be read in
    // full.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return cellText(index.row(), index.column());
    return {};
}

QVariant ValueDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    // Row headers count from 1, not 0.
    if (orientation == Qt::Vertical) return QString::number(section + 1);
    return section == columnName ? QString("Name") : QString("Value");
}

QString ValueDetailsModel::tabSeparated(QList<int> rows) const {
    if (rows.isEmpty())
        for (int row = 0; row < rowCount(); ++row)
            rows << row;
    // Sorting and then std::unique drops duplicates: rows {4, 1, 4} become {1, 4}, so each row is
    // written once and in grid order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text = "Name\tValue\n";
    for (int row : rows)
        if (row >= 0 && row < rowCount())
            text += cellText(row, columnName) + '\t' + cellText(row, columnValue) + '\n';
    return text;
}
