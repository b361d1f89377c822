// The statistics table: for each parameter a row per group (the summary and, against the
// control, Welch's t-test with Holm's adjustment) and the one-way ANOVA under it.
#include <cmath>

#include "views/report/report_sections.h"

namespace {

// One column of the table: its header text, its fraction of the layout's width, and how its cells
// are aligned (right unless a column says otherwise).
struct Column {
    const char* title;
    double share;  // of the page's width
    Qt::Alignment align = Qt::AlignRight;
};

// The shares add up to 1.0, so the last column ends at the layout's right edge; rowTexts must give
// its twelve texts in this same order.
const Column kColumns[] = {
    {"Group", 0.16, Qt::AlignLeft},
    {"n", 0.045},
    {"Missing", 0.075},
    {"Mean", 0.08},
    {"SD", 0.07},
    {"SE", 0.07},
    {"Median", 0.08},
    {"Q1", 0.07},
    {"Q3", 0.07},
    {"95 % CI", 0.13},
    {"p", 0.065},
    {"p (Holm)", 0.085},
};
constexpr size_t kColumnCount = std::size(kColumns);

// The cells of one group in kColumns' order. The interval is shown only when both ends are finite,
// e.g. 2.1 and 3.4 give "2.1 to 3.4", else a dash. The two p cells stay empty for a row whose
// compared flag is false.
QStringList rowTexts(const verdimet::TGroupRow& row) {
    const verdimet::TSummary& s = row.summary;
    const QString ci = std::isfinite(s.ciLow) && std::isfinite(s.ciHigh)
                           ? reportFigure(s.ciLow) + " to " + reportFigure(s.ciHigh)
                           : QString("–");
    return {QString::fromStdString(row.group),
            QString::number(s.n),
            QString::number(s.missing),
            reportFigure(s.mean),
            reportFigure(s.sd),
            reportFigure(s.se),
            reportFigure(s.median),
            reportFigure(s.q1),
            reportFigure(s.q3),
            ci,
            row.compared ? reportP(row.test.p) : QString(),
            row.compared ? reportP(row.pHolm) : QString()};
}

// The header row is the columns' own titles, so a title changed in kColumns changes the header
// too.
QStringList headerTexts() {
    QStringList texts;
    for (const Column& column : kColumns)
        texts << column.title;
    return texts;
}

// One row of the table at the top given, texts cut to their columns.
void addRow(ReportLayout& layout, const QStringList& texts, bool header) {
    const ReportFonts& fonts = layout.fonts();
    // A row is 1.3 small lines high. The value that take returns is used as the row's top, and the
    // row's rectangles are measured against it.
    const double height = fonts.smallLine * 1.3;
    const double top = layout.take(height);
    const double width = layout.width();
    QFont font = fonts.small;
    font.setBold(header);
    std::vector<std::pair<QRectF, QString>> cells;
    double x = 0;
    // Each cell is inset by 2 units on both sides and its text elided to that width. A shorter
    // text list leaves the missing cells empty, since QStringList::value gives an empty string
    // past the end.
    for (size_t c = 0; c < kColumnCount; ++c) {
        const double columnWidth = kColumns[c].share * width;
        const QRectF cell(x + 2, top, columnWidth - 4, height);
        cells.emplace_back(cell, fonts.elided(font, cell.width(), texts.value(int(c))));
        x += columnWidth;
    }
    // The lambda keeps copies of the cells, font, top and width because the layout paints later:
    // writeReport calls paint only after every section has been added.
    layout.draw([=](QPainter& painter) {
        painter.setFont(font);
        for (size_t c = 0; c < cells.size(); ++c)
            painter.drawText(cells[c].first, kColumns[c].align | Qt::AlignVCenter, cells[c].second);
        // The header is underlined in black and each body row in light gray. A pen width of 0
        // draws a cosmetic line, one device pixel wide.
        painter.setPen(QPen(header ? Qt::black : Qt::lightGray, 0));
        painter.drawLine(QPointF(0, top + height), QPointF(width, top + height));
    });
}

// A non-finite F is taken to mean that the ANOVA was not computed, whatever the other fields hold.
QString anovaText(const verdimet::TAnova& a) {
    if (!std::isfinite(a.f))
        return "One-way ANOVA: not computed (fewer than two groups with values)";
    return QString("One-way ANOVA: F = %1, df = %2 and %3, p = %4")
        .arg(reportFigure(a.f), reportFigure(a.dfBetween), reportFigure(a.dfWithin), reportP(a.p));
}

void addParameter(ReportLayout& layout, const verdimet::TParameterStatistics& parameter) {
    const ReportFonts& fonts = layout.fonts();
    const double row = fonts.smallLine * 1.3;
    // The height the whole parameter needs: its name, the header, one row per group and the ANOVA
    // line. With smallLine 10, bodyLine 14 and 5 groups: 22.4 + 13 × 6 + 20 = 120.4.
    const double block =
        fonts.bodyLine * 1.6 + row * double(parameter.rows.size() + 1) + fonts.smallLine * 2;
    // A parameter's table stays on one page when a page can hold it.
    if (block > layout.room() && block <= layout.pageHeight()) layout.newPage();
    QFont name = fonts.body;
    name.setBold(true);
    layout.line(QString::fromStdString(parameter.parameter), name, fonts.bodyLine * 1.6);
    addRow(layout, headerTexts(), true);
    for (const verdimet::TGroupRow& groupRow : parameter.rows) {
        // A table taller than a page starts where it is and breaks between rows. Each break
        // repeats the name, marked "(continued)", and the header on the new page.
        if (layout.room() < row) {
            layout.newPage();
            layout.line(QString::fromStdString(parameter.parameter) + " (continued)", name,
                        fonts.bodyLine * 1.6);
            addRow(layout, headerTexts(), true);
        }
        addRow(layout, rowTexts(groupRow), false);
    }
    layout.line(anovaText(parameter.anova), fonts.small, fonts.smallLine * 2);
}

}  // namespace

// Always starts on a new page. The two notes explain the p columns and the quartiles, then each
// parameter follows in the report's order.
void addStatisticsTable(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    const ReportFonts& fonts = layout.fonts();
    layout.newPage();
    layout.line("Statistics", fonts.heading, fonts.headingLine);
    const QString tests =
        report.control ? QString(
                             "p: Welch's t-test against the control group %1, two-sided; p (Holm): "
                             "adjusted by Holm's method.")
                             .arg(QString::fromStdString(*report.control))
                       : QString("No control group: no t-tests.");
    layout.line(tests, fonts.small, fonts.smallLine * 1.4);
    layout.line(
        "95 % CI: confidence interval of the mean; quartiles as R computes them by default.",
        fonts.small, fonts.smallLine * 2);
    if (report.statistics.empty())
        layout.line("No parameter has a value in these measurements.", fonts.body, fonts.bodyLine);
    for (const verdimet::TParameterStatistics& parameter : report.statistics)
        addParameter(layout, parameter);
}

// Four significant digits, e.g. 123.456 gives "123.5". NaN and infinities show as a dash.
QString reportFigure(double value) {
    if (!std::isfinite(value)) return "–";
    return QString::number(value, 'g', 4);
}

QString reportP(double p) {
    if (!std::isfinite(p)) return "–";
    if (p < 0.0001) return "< 0.0001";
    return QString::number(p, 'g', 3);
}

// Every 'T' in the stamp becomes a space, which turns an ISO date-time into date and time
// separated by a blank.
QString reportTime(const std::string& iso) {
    return QString::fromStdString(iso).replace('T', ' ');
}
