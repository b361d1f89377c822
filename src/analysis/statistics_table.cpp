/*
 * Writes the statistics table as CSV: a header from statisticsColumns, then one row per group of
 * each parameter, in the given order. The fields are written by position, so the order of the
 * writes must match kColumns exactly.
 */
#include "analysis/statistics_table.h"

#include "foundation/csv.h"

namespace verdimet {

std::span<const char* const> statisticsColumns() {
    // A static array keeps the returned span valid after the call.
    static const char* const kColumns[] = {
        "group",  "parameter", "n",  "missing",    "mean",      "sd",     "se",
        "median", "q1",        "q3", "ci_low",     "ci_high",   "t",      "df",
        "p",      "p_holm",    "f",  "df_between", "df_within", "p_anova"};
    return kColumns;
}

void writeStatisticsCsv(ko::TStream& stream, std::span<const TParameterStatistics> table) {
    ko::TCsvWriter csv(stream);
    for (const char* column : statisticsColumns())
        csv.field(column);
    csv.endRow();
    for (const TParameterStatistics& parameter : table)
        for (const TGroupRow& row : parameter.rows) {
            const TSummary& s = row.summary;
            csv.field(row.group);
            csv.field(parameter.parameter);
            csv.field(static_cast<long long>(s.n));
            csv.field(static_cast<long long>(s.missing));
            for (double figure : {s.mean, s.sd, s.se, s.median, s.q1, s.q3, s.ciLow, s.ciHigh})
                csv.figure(figure);
            // The control and the ungrouped are compared with nothing: empty, not undefined.
            for (double figure : {row.test.t, row.test.df, row.test.p, row.pHolm})
                row.compared ? csv.figure(figure) : csv.field("");
            const TAnova& a = parameter.anova;
            // The parameter's ANOVA is repeated on each of its group rows.
            for (double figure : {a.f, a.dfBetween, a.dfWithin, a.p})
                csv.figure(figure);
            csv.endRow();
        }
}

}  // namespace verdimet
