// The Experiments window's statistics model and its computation, without widgets: the cells
// against the core's figures, the tab-separated copy, a control that the grouping has lost.
#include <QTest>
#include <cmath>

#include "gui_support/gui_test_main.h"
#include "views/experiments/experiment_job.h"
#include "views/experiments/experiment_statistics_model.h"

using namespace verdimet;

namespace {

// Fv/Fm of two described groups and one measurement without a description; Fo only in some.
std::shared_ptr<TMeasurementSet> leaves() {
    auto set = std::make_shared<TMeasurementSet>();
    const struct {
        const char* description;
        double fvFm, fo;
    } kLeaves[] = {{"control_1", 0.81, 400}, {"control_2", 0.79, 410}, {"control_3", 0.83, NAN},
                   {"drought_1", 0.70, 450}, {"drought_2", 0.66, 470}, {"drought_3", 0.72, 460},
                   {"", 0.75, 430}};
    int index = 0;
    for (const auto& leaf : kLeaves) {
        TMeasurement& m = set->add();
        m.index = ++index;
        m.description = leaf.description;
        set->setValue(m, "Fv/Fm", leaf.fvFm);
        set->setValue(m, "Fo", leaf.fo);
    }
    return set;
}

ExperimentRequest byDescription(std::shared_ptr<const TMeasurementSet> set,
                                std::optional<std::string> control) {
    ExperimentRequest request;
    request.set = std::move(set);
    request.groupBy = GroupBy::description;
    request.control = std::move(control);
    request.parameters = parametersWithValues(*request.set);
    return request;
}

}  // namespace

class ExperimentModelTest : public QObject {
    Q_OBJECT
  private slots:
    // Each cell shows the core's figure of its group and parameter.
    void cellsShowTheCoresFigures() {
        const ExperimentResult result = runExperiment(byDescription(leaves(), "control"));
        QVERIFY(result.error.empty());
        ExperimentStatisticsModel model;
        model.setTable(result.table);
        // Two parameters, each with control, drought and the ungrouped.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), ExperimentStatisticsModel::kColumns);
        const auto cell = [&](int row, int column) {
            return model.data(model.index(row, column)).toString();
        };
        const TGroupRow& drought = result.table[0].rows[1];
        QCOMPARE(cell(1, ExperimentStatisticsModel::parameterColumn), QString("Fv/Fm"));
        QCOMPARE(cell(1, ExperimentStatisticsModel::groupColumn), QString("drought"));
        QCOMPARE(cell(1, ExperimentStatisticsModel::meanColumn),
                 QString::fromUtf8("0.6933 ± 0.0306 (3)"));
        QCOMPARE(cell(1, ExperimentStatisticsModel::pColumn),
                 QString::number(drought.test.p, 'g', 3));
        QCOMPARE(cell(1, ExperimentStatisticsModel::pHolmColumn),
                 QString::number(drought.pHolm, 'g', 3));
        QCOMPARE(cell(1, ExperimentStatisticsModel::anovaColumn),
                 QString::number(result.table[0].anova.p, 'g', 3));
        // The control and the ungrouped are tested against nothing.
        QVERIFY(cell(0, ExperimentStatisticsModel::pColumn).isEmpty());
        QCOMPARE(cell(2, ExperimentStatisticsModel::groupColumn), QString(kNoGroupName));
        QVERIFY(cell(2, ExperimentStatisticsModel::pColumn).isEmpty());
        QVERIFY(cell(2, ExperimentStatisticsModel::anovaColumn).isEmpty());
        // A missing value is not counted: the control has two values of Fo.
        QCOMPARE(cell(3, ExperimentStatisticsModel::meanColumn),
                 QString::fromUtf8("405.0 ± 7.1 (2)"));
        QVERIFY(model.data(model.index(3, 2), Qt::ToolTipRole).toString().contains("missing 1"));
        QCOMPARE(model.data(model.index(1, 3), Qt::AccessibleTextRole),
                 model.data(model.index(1, 3)));
    }

    void meanTextTable_data() {
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("sd");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fraction") << 0.80512 << 0.018708 << 6
                                  << QString::fromUtf8("0.8051 ± 0.0187 (6)");
        QTest::newRow("thousands") << 12345.6 << 321.7 << 4 << QString::fromUtf8("12346 ± 322 (4)");
        QTest::newRow("one value") << 0.66 << double(NAN) << 1 << QString("0.6600 (1)");
        QTest::newRow("no value") << double(NAN) << double(NAN) << 0 << QString("(0)");
        QTest::newRow("negative") << -0.0456 << 0.0101 << 3
                                  << QString::fromUtf8("-0.04560 ± 0.01010 (3)");
    }
    void meanTextTable() {
        QFETCH(double, mean);
        QFETCH(double, sd);
        QFETCH(int, n);
        QFETCH(QString, shown);
        TSummary summary;
        summary.mean = mean;
        summary.sd = sd;
        summary.n = size_t(n);
        QCOMPARE(ExperimentStatisticsModel::meanText(summary), shown);
    }

    // A header line, then the rows asked for (all without a selection), cells by tabs.
    void copiesAsTabSeparatedText() {
        ExperimentStatisticsModel model;
        model.setTable(runExperiment(byDescription(leaves(), "control")).table);
        const QStringList all = model.tabSeparatedText().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(all.size(), 7);
        QCOMPARE(all[0],
                 QString::fromUtf8("Parameter\tGroup\tMean ± SD (n)\tp\tp (Holm)\tp (ANOVA)"));
        QCOMPARE(all[1].count('\t'), 5);
        const QStringList one = model.tabSeparatedText({model.index(1, 0), model.index(1, 4)})
                                    .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(one.size(), 2);
        QVERIFY(one[1].startsWith("Fv/Fm\tdrought\t"));
    }

    // A control the new grouping has no group of is dropped, and the result says so; a rule
    // that cannot work is an error, not a crash.
    void aLostControlAndABrokenRule() {
        ExperimentRequest request = byDescription(leaves(), "heat");
        ExperimentResult result = runExperiment(request);
        QVERIFY(result.error.empty());
        QVERIFY(!result.control);
        QVERIFY(QString::fromStdString(result.remark).contains("heat"));
        QVERIFY(!result.table[0].rows[1].compared);

        request.groupBy = GroupBy::pattern;
        request.pattern = "(unclosed";
        result = runExperiment(request);
        QVERIFY(!result.error.empty());
        QVERIFY(result.table.empty());
    }
};

VERDIMET_REGISTER_TEST(ExperimentModelTest)
#include "experiment_model_test.moc"
