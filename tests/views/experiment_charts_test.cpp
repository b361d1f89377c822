// The charts of an experiment built from the analysis results, and the round ticks of their
// linear axes.
#include <QTest>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBoxPlotSeries>
#include <QtCharts/QBoxSet>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QPolarChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <cmath>
#include <memory>

#include "gui_support/widget_test_support.h"
#include "views/charts/round_ticks.h"
#include "views/experiments/experiment_charts.h"

using namespace verdimet;

namespace {

// Casts the first series whose name matches. If that series is not of type Series, the result is
// null even when a later series of that name would fit, so names asked for must be unique.
template <class Series>
Series* seriesNamed(QChart* chart, const QString& name) {
    for (QAbstractSeries* series : chart->series())
        if (series->name() == name) return qobject_cast<Series*>(series);
    return nullptr;
}

// Two curves per group on the same sample times; "drought" rises faster.
struct TwoGroups {
    TMeasurementSet set;
    TCurveSet curves;
    // Builds control, then drought, with two measurements each on the same four times. Each member
    // stores its 0-based position in the set, while index is the 1-based count right after add, so
    // the control's second leaf has index 2.
    TwoGroups() {
        curves.normalisation = TNormalisation::v;
        const std::vector<double> times = {10, 100, 1000, 10000};
        for (const char* name : {"control", "drought"}) {
            TGroupCurves& group = curves.groups.emplace_back();
            group.group = name;
            std::vector<TCurve> members;
            for (int k = 0; k < 2; ++k) {
                TMeasurement& m = set.add();
                m.index = int(set.measurements().size());
                // At 100 us, control gives 0.40 and 0.42 (mean 0.41) and drought gives 0.50 and
                // 0.52 (mean 0.51). The mean and difference checks below expect 0.51 and 0.1 for
                // this reason.
                const double lift = (group.group == "drought" ? 0.1 : 0) + 0.02 * k;
                TCurve curve{times, {0, 0.4 + lift, 0.7 + lift, 1}};
                group.members.push_back({set.measurements().size() - 1, curve});
                members.push_back(curve);
            }
            group.mean = meanCurve(members);
        }
        // Only drought, at groups[1], gets a difference curve: its mean minus the mean of control
        // at groups[0].
        curves.groups[1].difference = differenceCurve(curves.groups[1].mean, curves.groups[0].mean);
    }
};

}  // namespace

class ExperimentChartsTest : public QObject {
    Q_OBJECT
  private slots:
    void roundTicks_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("first");
        QTest::addColumn<int>("decimals");
        // Each row gives a range, the expected step and first tick, and the decimals to print.
        // Here 0 to 1 in steps of 0.2 makes five intervals, within the limit of eight checked
        // below.
        QTest::newRow("unit range") << 0.0 << 1.0 << 0.2 << 0.0 << 1;
        QTest::newRow("zoomed in") << 0.3 << 0.87 << 0.1 << 0.3 << 1;
        // The first tick is the lowest multiple of the step not below low. So 0.237 rounds up to
        // 0.3, and in the negative row -0.93 rounds up to -0.8.
        QTest::newRow("first tick inside") << 0.237 << 0.81 << 0.1 << 0.3 << 1;
        QTest::newRow("across zero") << -3.0 << 47.0 << 10.0 << 0.0 << 0;
        QTest::newRow("exactly a step of 2") << 1000.0 << 2600.0 << 200.0 << 1000.0 << 0;
        QTest::newRow("step of 5") << 0.0 << 33.0 << 5.0 << 0.0 << 0;
        QTest::newRow("small figures") << 0.0012 << 0.0019 << 0.0001 << 0.0012 << 4;
        QTest::newRow("negative") << -0.93 << -0.11 << 0.2 << -0.8 << 1;
    }
    void roundTicks() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, step);
        QFETCH(double, first);
        QFETCH(int, decimals);
        // The global qualifier is needed because this slot's own name hides the free function.
        const RoundTicks ticks = ::roundTicks(low, high);
        // Both tolerances scale with the expected step, so the tiny step of the small-figures row
        // is held to the same relative precision as the large steps.
        QVERIFY2(std::abs(ticks.step - step) < step * 1e-9,
                 qPrintable(QString::number(ticks.step)));
        QVERIFY2(std::abs(ticks.first - first) < step * 1e-9,
                 qPrintable(QString::number(ticks.first)));
        QCOMPARE(ticks.decimals, decimals);
        QVERIFY((high - low) / ticks.step <= 8 + 1e-9);
    }

    // Equal ends, reversed ends and a NaN end each give a step of 0, which means no ticks.
    void noTicksForAnEmptyRange() {
        QCOMPARE(::roundTicks(5, 5).step, 0.0);
        QCOMPARE(::roundTicks(1, 0).step, 0.0);
        QCOMPARE(::roundTicks(0, std::nan("")).step, 0.0);
    }

    // A box per group with values, its whiskers and outliers as the core gives them.
    void boxPlotHasABoxPerGroupWithValues() {
        // The group holding only NaN gets no box, so three boxes remain and the ungrouped one is
        // at index 2. Control's n counts its 0.3; the middle of its sorted values is still 0.80,
        // and 0.3 is drawn as an outlier at box position 0.
        const std::vector<TGroupSample> samples = {
            {"control", {0.80, 0.81, 0.79, 0.82, 0.3}},
            {"drought", {0.70, 0.72}},
            {"empty", {std::nan("")}},
            {kNoGroupName, {0.75}, true},
        };
        std::unique_ptr<QChart> chart(boxPlotChart("Fv/Fm", samples));
        auto* boxes = seriesNamed<QBoxPlotSeries>(chart.get(), "Fv/Fm");
        QVERIFY(boxes);
        QCOMPARE(boxes->count(), 3);
        QCOMPARE(boxes->boxSets()[0]->label(), QString("control (n=5)"));
        QCOMPARE(boxes->boxSets()[0]->at(QBoxSet::Median), 0.80);
        QCOMPARE(boxes->boxSets()[2]->label(), QString("(none) (n=1)"));
        auto* outliers = seriesNamed<QScatterSeries>(chart.get(), "Outliers");
        QVERIFY(outliers);
        QCOMPARE(outliers->points(), QList<QPointF>({{0, 0.3}}));
        QCOMPARE(chart->axes(Qt::Vertical).front()->titleText(), QString("Fv/Fm"));
    }

    // The control is the circle at 1; another group its mean over the control's; a parameter
    // whose control mean is 0 is left out of the ratios.
    void radarIsRelativeToTheControl() {
        // Ratios are drought over control: 0.6 / 0.8 = 0.75 and 500 / 400 = 1.25. The parameter p2
        // has a control mean of 0, so no point sits at angle 2, yet the closing point still goes
        // to 3.
        auto table = std::vector<TParameterStatistics>(3);
        const double controlMeans[] = {0.8, 400, 0};
        const double droughtMeans[] = {0.6, 500, 3};
        for (size_t k = 0; k < 3; ++k) {
            table[k].parameter = "p" + std::to_string(k);
            table[k].rows.resize(3);
            table[k].rows[0].group = "control";
            table[k].rows[0].summary.mean = controlMeans[k];
            table[k].rows[1].group = "drought";
            table[k].rows[1].summary.mean = droughtMeans[k];
            table[k].rows[2].group = kNoGroupName;
            table[k].rows[2].ungrouped = true;
        }
        std::unique_ptr<QChart> chart(radarChart(table, 0));
        QCOMPARE(chart->chartType(), QChart::ChartTypePolar);
        QCOMPARE(chart->series().size(), 2);  // the ungrouped are not drawn
        auto* control = seriesNamed<QLineSeries>(chart.get(), "control");
        auto* drought = seriesNamed<QLineSeries>(chart.get(), "drought");
        QVERIFY(control && drought);
        // Around the circle: the first parameter again at the angle of the last plus one.
        QCOMPARE(control->points(), QList<QPointF>({{0, 1}, {1, 1}, {3, 1}}));
        QCOMPARE(drought->points(), QList<QPointF>({{0, 0.75}, {1, 1.25}, {3, 0.75}}));
    }

    void transientMeansHaveSdBandsOnALogTimeAxis() {
        const TwoGroups experiment;
        std::unique_ptr<QChart> chart(
            transientChart(experiment.curves, experiment.set, TransientCurves::groupMeans));
        QVERIFY(qobject_cast<QLogValueAxis*>(chart->axes(Qt::Horizontal).front()));
        QCOMPARE(chart->axes(Qt::Vertical).front()->titleText(), QString("V"));
        auto* mean = seriesNamed<QLineSeries>(chart.get(), "drought (n=2)");
        QVERIFY(mean);
        QCOMPARE(mean->count(), 4);
        // x is the time in milliseconds, so 100 us becomes 0.1; y is drought's mean of 0.51 from
        // the fixture.
        QCOMPARE(mean->at(1), QPointF(0.1, 0.51));  // 100 us at 0.1 ms
        auto* band = seriesNamed<QAreaSeries>(chart.get(), "drought SD");
        QVERIFY(band);
        // The band has width because the two drought members differ by 0.02.
        QVERIFY(band->upperSeries()->at(1).y() > 0.51);
        QVERIFY(band->lowerSeries()->at(1).y() < 0.51);

        std::unique_ptr<QChart> each(
            transientChart(experiment.curves, experiment.set, TransientCurves::measurements));
        // One series per measurement: two leaves in each of two groups make four lines.
        QCOMPARE(each->series().size(), 4);
        QVERIFY(seriesNamed<QLineSeries>(each.get(), "control #2"));
    }

    void differenceAgainstTheControlWithItsZeroLine() {
        const TwoGroups experiment;
        std::unique_ptr<QChart> chart(differenceChart(experiment.curves));
        QCOMPARE(chart->axes(Qt::Vertical).front()->titleText(), QString::fromUtf8("ΔV"));
        auto* drought = seriesNamed<QLineSeries>(chart.get(), "drought");
        QVERIFY(drought);
        QVERIFY(std::abs(drought->at(1).y() - 0.1) < 1e-12);
        QVERIFY(seriesNamed<QLineSeries>(chart.get(), "control (control)"));
        QVERIFY(chartDescription(chart.get()).contains("drought: 4 points"));

        TCurveSet noControl = experiment.curves;
        noControl.normalisation = TNormalisation::wOJ;
        noControl.groups[1].difference.reset();
        std::unique_ptr<QChart> empty(differenceChart(noControl));
        QVERIFY(empty->series().isEmpty());
        QVERIFY(empty->title().contains("choose a control group"));
        QVERIFY(empty->title().contains("K-band"));
    }
};

VERDIMET_REGISTER_TEST(ExperimentChartsTest)
#include "experiment_charts_test.moc"
