// The statistics table of the Experiments window: a row per parameter and group with the
// mean ± SD (n), Welch's p against the control with Holm's adjusted p, and the parameter's
// ANOVA p; the other figures of the row in its tool tip. Empty where a figure has no value or
// no test is made. Copies as tab-separated text; the CSV export is the core's.
#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <utility>
#include <vector>

#include "analysis/group_statistics.h"

class ExperimentStatisticsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { parameterColumn, groupColumn, meanColumn, pColumn, pHolmColumn, anovaColumn };
    static constexpr int kColumns = 6;

    explicit ExperimentStatisticsModel(QObject* parent = nullptr);

    void setTable(std::vector<verdimet::TParameterStatistics> table);
    const std::vector<verdimet::TParameterStatistics>& table() const { return table_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The header and the rows of the indexes (every row when there are none), a line each,
    // the cells as shown, separated by tabs.
    QString tabSeparatedText(const QModelIndexList& indexes = {}) const;

    // "0.8050 ± 0.0187 (6)": the mean and SD to the same decimals, four figures of the mean.
    static QString meanText(const verdimet::TSummary& summary);
    // Three significant figures; "" for none.
    static QString pText(double p);

  private:
    QString cellText(int row, int column) const;
    QString toolTip(int row) const;

    std::vector<verdimet::TParameterStatistics> table_;
    std::vector<std::pair<size_t, size_t>> rows_;  // by model row: parameter, group row
};
