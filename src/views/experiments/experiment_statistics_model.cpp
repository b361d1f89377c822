/*
 * Presents the per-parameter statistics as one flat table. setTable keeps the table and flattens
 * it into rows_, pairs of parameter index and group row, so each model row is one group of one
 * parameter in table order. cellText formats a row's columns from that pair; data serves it for
 * display and accessibility, and toolTip adds the row's remaining figures. tabSeparatedText reuses
 * headerData and cellText, so copied text matches what the view shows.
 */
#include "views/experiments/experiment_statistics_model.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace verdimet;

namespace {

// The decimals that give a figure four significant digits, none beyond six.
int decimalsFor(double value) {
    // Non-finite and zero values have no magnitude to measure and get four decimals. Otherwise,
    // 0.805 gives log10 −0.09, floor −1 and 3 − (−1) = 4 decimals ("0.8050"); 123.4 gives floor 2
    // and 1 decimal; 12345 gives −1, clamped to 0; 1e-7 gives 10, clamped to 6.
    if (!std::isfinite(value) || value == 0) return 4;
    return std::clamp(3 - int(std::floor(std::log10(std::abs(value)))), 0, 6);
}

QString fixed(double value, int decimals) {
    // A non-finite figure becomes an empty string, which leaves its cell or tool-tip figure blank.
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString();
}

}  // namespace

ExperimentStatisticsModel::ExperimentStatisticsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// The reset brackets the swap so views drop every index into the old rows before rows_ is rebuilt,
// parameter by parameter and within each parameter by group row.
void ExperimentStatisticsModel::setTable(std::vector<TParameterStatistics> table) {
    beginResetModel();
    table_ = std::move(table);
    rows_.clear();
    for (size_t k = 0; k < table_.size(); ++k)
        for (size_t r = 0; r < table_[k].rows.size(); ++r)
            rows_.emplace_back(k, r);
    endResetModel();
}

int ExperimentStatisticsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ExperimentStatisticsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QString ExperimentStatisticsModel::meanText(const TSummary& summary) {
    if (summary.n == 0) return "(0)";
    // The decimals come from the mean, or from the SD when the mean is exactly 0, and both figures
    // use them. A group with no values shows only "(0)", and a non-finite SD is left off.
    const int decimals = decimalsFor(summary.mean != 0 ? summary.mean : summary.sd);
    QString text = fixed(summary.mean, decimals);
    if (std::isfinite(summary.sd)) text += QString::fromUtf8(" ± ") + fixed(summary.sd, decimals);
    return text + QString(" (%1)").arg(summary.n);
}

QString ExperimentStatisticsModel::pText(double p) {
    // 'g' with precision 3 keeps three significant digits, for example 0.012345 becomes "0.0123"
    // and 0.5 stays "0.5".
    return std::isfinite(p) ? QString::number(p, 'g', 3) : QString();
}

QString ExperimentStatisticsModel::cellText(int row, int column) const {
    // The row must be in range; data checks this before calling, and tabSeparatedText only passes
    // rows taken from model indexes or from rowCount.
    const auto [k, r] = rows_[size_t(row)];
    const TParameterStatistics& parameter = table_[k];
    const TGroupRow& group = parameter.rows[r];
    switch (column) {
        case parameterColumn:
            return QString::fromStdString(parameter.parameter);
        case groupColumn:
            return QString::fromStdString(group.group);
        case meanColumn:
            return meanText(group.summary);
        case pColumn:
            // Both p columns stay empty for rows not compared with a control. The ANOVA p belongs
            // to the parameter, so it repeats on each grouped row and is left off the ungrouped
            // row.
            return group.compared ? pText(group.test.p) : QString();
        case pHolmColumn:
            return group.compared ? pText(group.pHolm) : QString();
        case anovaColumn:
            return group.ungrouped ? QString() : pText(parameter.anova.p);
    }
    return {};
}

QString ExperimentStatisticsModel::toolTip(int row) const {
    const auto [k, r] = rows_[size_t(row)];
    const TGroupRow& group = table_[k].rows[r];
    const TSummary& s = group.summary;
    // The tool tip gets one decimal more than the mean's own figure, so the SE, quartiles and CI
    // show a little finer than the cell.
    const int decimals = decimalsFor(s.mean) + 1;
    QStringList lines{QString("n %1, missing %2").arg(s.n).arg(s.missing),
                      QString("SE %1, median %2 (quartiles %3 to %4)")
                          .arg(fixed(s.se, decimals), fixed(s.median, decimals),
                               fixed(s.q1, decimals), fixed(s.q3, decimals)),
                      QString("95 % CI of the mean %1 to %2")
                          .arg(fixed(s.ciLow, decimals), fixed(s.ciHigh, decimals))};
    if (group.compared)
        lines
            << QString("Welch's t %1, df %2").arg(fixed(group.test.t, 3), fixed(group.test.df, 1));
    if (group.ungrouped) lines << "No group: compared with nothing";
    return lines.join('\n');
}

QVariant ExperimentStatisticsModel::data(const QModelIndex& index, int role) const {
    // The row check guards the indexing of rows_; an unknown column falls through cellText to an
    // empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return cellText(index.row(), index.column());
        case Qt::ToolTipRole:
            return toolTip(index.row());
        case Qt::TextAlignmentRole:
            // The mean and p columns, meanColumn onwards, hold numbers and are right-aligned so
            // their digits line up.
            return int(index.column() >= meanColumn ? Qt::AlignRight | Qt::AlignVCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ExperimentStatisticsModel::headerData(int section, Qt::Orientation orientation,
                                               int role) const {
    // Only the horizontal display and accessible texts are named here; vertical headers and other
    // roles come from the base class.
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case parameterColumn:
            return "Parameter";
        case groupColumn:
            return "Group";
        case meanColumn:
            return QString::fromUtf8("Mean ± SD (n)");
        case pColumn:
            return "p";
        case pHolmColumn:
            return "p (Holm)";
        case anovaColumn:
            return "p (ANOVA)";
    }
    return {};
}

QString ExperimentStatisticsModel::tabSeparatedText(const QModelIndexList& indexes) const {
    // A selection gives one index per cell, so the set removes repeated rows and also sorts them,
    // so lines follow table order whatever order the cells were selected in.
    std::set<int> wanted;
    for (const QModelIndex& index : indexes)
        wanted.insert(index.row());
    if (wanted.empty())
        for (int row = 0; row < rowCount(); ++row)
            wanted.insert(row);
    QStringList lines, cells;
    for (int column = 0; column < kColumns; ++column)
        cells << headerData(column, Qt::Horizontal).toString();
    lines << cells.join('\t');
    for (int row : wanted) {
        cells.clear();
        for (int column = 0; column < kColumns; ++column)
            cells << cellText(row, column);
        lines << cells.join('\t');
    }
    // The text ends with a newline after its last row.
    return lines.join('\n') + '\n';
}
