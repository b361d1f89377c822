/*
 * Fills the two sheets of an experiment workbook. Each sheet goes through a TSheetWriter that
 * takes cells left to right and ends a row with endRow, so the order of the calls must match the
 * order of the columns. "Values" has fixed measurement columns, then one per parameter of the set.
 * "Statistics" has one row per group and parameter of the table, with the parameter's ANOVA
 * repeated on each of its rows.
 */
#include "analysis/experiment_workbook.h"

#include <cmath>

#include "analysis/statistics_table.h"

namespace verdimet {

namespace {

// A figure that is missing is an empty cell, as in the table's CSV.
void writeFigure(TSheetWriter& sheet, double value) {
    // NaN, the set's mark for no value, becomes an empty cell rather than a number.
    if (std::isnan(value))
        sheet.blank();
    else
        sheet.number(value);
}

}  // namespace

void writeMeasurementsSheet(TWorkbook& book, const TMeasurementSet& set,
                            const TGrouping& grouping) {
    std::vector<TSheetColumn> columns = {{"Number"},   {"Time", "", 20},        {"Kind", "", 16},
                                         {"Protocol"}, {"Description", "", 30}, {"Group"}};
    for (const TParameter& parameter : set.parameters()) {
        std::string name = parameter.name;
        // The unit has its own column field, so it is cut from the name: "Temperature [°C]"
        // becomes "Temperature". A name without " [" is kept whole, because rfind then gives npos
        // and substr takes everything.
        if (!parameter.unit.empty()) name = name.substr(0, name.rfind(" ["));
        columns.emplace_back(name, parameter.unit);
    }
    TSheetWriter sheet(book, "Values", std::move(columns));
    const auto& measurements = set.measurements();
    for (size_t i = 0; i < measurements.size(); ++i) {
        const TMeasurement& m = measurements[i];
        sheet.number(m.index);
        sheet.text(m.time);
        sheet.text(m.kind);
        sheet.text(m.protocol);
        sheet.text(m.description);
        // A grouping made for fewer measurements than the set holds leaves the rest in no group.
        const int group = i < grouping.groupOf.size() ? grouping.groupOf[i] : TGrouping::kNoGroup;
        sheet.text(group == TGrouping::kNoGroup ? kNoGroupName : grouping.groups[size_t(group)]);
        for (size_t p = 0; p < set.parameters().size(); ++p)
            writeFigure(sheet, TMeasurementSet::value(m, p));
        sheet.endRow();
    }
}

void writeStatisticsSheet(TWorkbook& book, std::span<const TParameterStatistics> table) {
    std::vector<TSheetColumn> columns;
    for (const char* column : statisticsColumns())
        columns.emplace_back(column);
    TSheetWriter sheet(book, "Statistics", std::move(columns));
    for (const TParameterStatistics& parameter : table)
        for (const TGroupRow& row : parameter.rows) {
            const TSummary& s = row.summary;
            sheet.text(row.group);
            sheet.text(parameter.parameter);
            sheet.number(double(s.n));
            sheet.number(double(s.missing));
            for (double figure : {s.mean, s.sd, s.se, s.median, s.q1, s.q3, s.ciLow, s.ciHigh})
                writeFigure(sheet, figure);
            // Rows not tested against a control (the control's own row and the ungrouped one) get
            // four empty cells, so the ANOVA cells stay in their columns.
            for (double figure : {row.test.t, row.test.df, row.test.p, row.pHolm})
                row.compared ? writeFigure(sheet, figure) : sheet.blank();
            const TAnova& a = parameter.anova;
            for (double figure : {a.f, a.dfBetween, a.dfWithin, a.p})
                writeFigure(sheet, figure);
            sheet.endRow();
        }
}

}  // namespace verdimet
