// An experiment as a workbook, read back: a row per measurement under its group in "Values",
// the statistics table's rows in "Statistics" with empty cells where no figure or no test is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/experiment_workbook.h"
#include "analysis/statistics_table.h"
#include "support/test_support.h"
#include "support/xlsx_reader.h"

namespace verdimet {
namespace {

using testing_support::readXlsx;
using testing_support::XlsxCell;
using testing_support::XlsxSheet;

// Six leaves: three grouped as control and two as drought by the description prefix. The last one
// has an empty description and stays ungrouped. One control temperature is NaN.
TEST(ExperimentWorkbook, ValuesAndStatisticsSheets) {
    TMeasurementSet set;
    const struct {
        const char* description;
        double fvFm, temperature;
    } kLeaves[] = {{"control 1", 0.81, 21.5}, {"control 2", 0.79, NAN}, {"control 3", 0.83, 22},
                   {"drought 1", 0.70, 24},   {"drought 2", 0.66, 25},  {"", 0.75, 23}};
    for (const auto& leaf : kLeaves) {
        TMeasurement& m = set.add();
        // Indices run from 1, because the size is read after the add.
        m.index = int(set.measurements().size());
        m.time = "2024-05-14T08:3" + std::to_string(m.index) + ":00";
        m.description = leaf.description;
        set.setValue(m, "Fv/Fm", leaf.fvFm);
        set.setValue(m, "Temperature [°C]", leaf.temperature);
    }
    TGroupingRules rules;
    // The prefix rule turns "control 1" into "control" and gives no group to the empty
    // description.
    rules.description = TDescriptionRule::prefix();
    const TGrouping grouping = assignGroups(set.measurements(), rules);
    // Parameter 0 is Fv/Fm and parameter 1 is the temperature, in the order their values were
    // first set; the expected statistics rows follow this order.
    const std::vector<size_t> parameters = {0, 1};
    const auto table = groupStatistics(set, grouping, parameters, "control");

    testing_support::TempDir dir;
    writeWorkbook("experiment.xlsx", [&](TWorkbook& book) {
        writeMeasurementsSheet(book, set, grouping);
        writeStatisticsSheet(book, table);
    });
    const std::vector<XlsxSheet> sheets = readXlsx("experiment.xlsx");
    ASSERT_EQ(sheets.size(), 2u);

    const XlsxSheet& values = sheets[0];
    EXPECT_EQ(values.name, "Values");
    // One header row and one unit row, then one row per measurement, so measurement k (from 1) is
    // on row k + 1.
    ASSERT_EQ(values.rows.size(), 2 + set.measurements().size());
    const std::vector<std::string> names = {"Number",      "Time",  "Kind",  "Protocol",
                                            "Description", "Group", "Fv/Fm", "Temperature"};
    for (size_t c = 0; c < names.size(); ++c)
        EXPECT_EQ(values.cell(0, c).string, names[c]);
    // The temperature header loses its bracketed unit, which moves to the unit row.
    EXPECT_EQ(values.cell(1, 7).string, "°C");
    // Row 3 is measurement 2, "control 2", whose NaN temperature becomes a blank cell.
    EXPECT_EQ(values.cell(3, 0).value, 2);
    EXPECT_EQ(values.cell(3, 5).string, "control");
    EXPECT_EQ(values.cell(3, 6).value, 0.79);
    EXPECT_EQ(values.cell(3, 7).kind, XlsxCell::blank);  // missing, not a number
    // Row 7 is the sixth measurement, the one with the empty description.
    EXPECT_EQ(values.cell(7, 5).string, kNoGroupName);

    const XlsxSheet& statistics = sheets[1];
    EXPECT_EQ(statistics.name, "Statistics");
    const auto columns = statisticsColumns();
    for (size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(statistics.cell(0, c).string, columns[c]);
    // Rows: Fv/Fm of control, drought, (none); then the temperature's.
    ASSERT_EQ(statistics.rows.size(), 2u + 6u);
    // Finds a column index by its header name.
    const auto column = [&](const char* name) {
        return size_t(std::find(columns.begin(), columns.end(), std::string_view(name)) -
                      columns.begin());
    };
    const TGroupRow& drought = table[0].rows[1];
    EXPECT_EQ(statistics.cell(3, 0).string, "drought");
    EXPECT_EQ(statistics.cell(3, column("n")).value, 2);
    EXPECT_DOUBLE_EQ(statistics.cell(3, column("p")).value, drought.test.p);
    EXPECT_DOUBLE_EQ(statistics.cell(3, column("p_anova")).value, table[0].anova.p);
    // The control row has no test, so its p cell is blank.
    EXPECT_EQ(statistics.cell(2, column("p")).kind, XlsxCell::blank);   // the control
    // The ungrouped row has a single Fv/Fm value (0.75), so it has no SD.
    EXPECT_EQ(statistics.cell(4, column("sd")).kind, XlsxCell::blank);  // one value: no SD
    // Row 5 is the control's temperature, where one value is NaN.
    EXPECT_EQ(statistics.cell(5, column("missing")).value, 1);
}

}  // namespace
}  // namespace verdimet
