// The title page: what the report is of, which instrument measured it and when, and the
// formulas its results were computed with, so that a printed page can be traced back.
#include <QDateTime>
#include <QFileInfo>

#include "foundation/version.h"
#include "views/report/report_sections.h"

namespace {

// Only file names are shown, without their folders, decoded from the local 8-bit encoding. An
// empty source list gives "(none)".
QString sourceNames(const verdimet::TExperimentReport& report) {
    QStringList names;
    for (const std::string& source : report.sources)
        names << QFileInfo(QString::fromLocal8Bit(source.c_str())).fileName();
    return names.isEmpty() ? QString("(none)") : names.join(", ");
}

// For example, groups A and B with 3 ungrouped measurements give "A, B; 3 measurements without a
// group". With no groups and none ungrouped, the text is "none".
QString groupsText(const verdimet::TExperimentReport& report) {
    QStringList groups;
    for (const std::string& group : report.grouping.groups)
        groups << QString::fromStdString(group);
    QString text = groups.isEmpty() ? QString("none") : groups.join(", ");
    if (report.grouping.ungrouped > 0)
        text += QString("; %1 measurements without a group").arg(report.grouping.ungrouped);
    return text;
}

// Only firstTime is checked for emptiness. When it is set, lastTime is printed beside it as it
// stands.
QString datesText(const verdimet::TExperimentReport& report) {
    if (report.firstTime.empty()) return "not stamped";
    return reportTime(report.firstTime) + " to " + reportTime(report.lastTime);
}

}  // namespace

void addTitlePage(ReportLayout& layout, const verdimet::TExperimentReport& report) {
    const ReportFonts& fonts = layout.fonts();
    // A sixth of the page is left blank above the title.
    layout.take(layout.pageHeight() / 6);
    layout.line("Verdimet experiment report", fonts.title, fonts.titleLine);
    layout.line(sourceNames(report), fonts.heading, fonts.headingLine);
    layout.take(fonts.bodyLine);

    const QString instrument = report.instrument.empty()
                                   ? QString("not named in the source")
                                   : QString::fromStdString(report.instrument);
    const QString control =
        report.control ? QString::fromStdString(*report.control) : QString("none");
    const QString configuration = report.configuration.empty()
                                      ? QString("none (no results computed)")
                                      : QString::fromStdString(report.configuration);
    // The facts are printed in this order, each as a label and its value. "Written" is the time
    // the report is made, not the time of the measurements.
    const std::pair<QString, QString> facts[] = {
        {"Instrument", instrument},
        {"Dates", datesText(report)},
        {"Measurements", QString::number(report.set.measurements().size())},
        {"Groups", groupsText(report)},
        {"Control group", control},
        {"Parameters", QString::number(report.parameters.size())},
        {"Formula configuration", configuration},
        {"Written", QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm") +
                        " by verdimet " VERDIMET_VERSION},
    };
    const double width = layout.width();
    // Labels take the left 28% of the width, and values wrap in the rest.
    const double labelWidth = width * 0.28;
    for (const auto& [label, value] : facts) {
        // The configuration is set in the monospaced font only when it is not empty. Otherwise
        // "none (no results computed)" is set in the body font like the other values.
        const bool fingerprint = label == "Formula configuration" && !report.configuration.empty();
        const QFont valueFont = fingerprint ? fonts.mono : fonts.body;
        // Each fact is as tall as its wrapped value, but at least one body line, plus 0.4 line of
        // space. TextWrapAnywhere lets a long value with no spaces, such as the fingerprint, break
        // inside a word.
        const double height = std::max(fonts.wrappedHeight(valueFont, width - labelWidth, value,
                                                           Qt::TextWordWrap | Qt::TextWrapAnywhere),
                                       fonts.bodyLine) +
                              fonts.bodyLine * 0.4;
        const double top = layout.take(height);
        const QFont labelFont = fonts.body;
        // The values are captured by copy because the lambda runs when the layout paints, after
        // this loop has ended.
        layout.draw([=](QPainter& painter) {
            painter.setFont(labelFont);
            painter.drawText(QRectF(0, top, labelWidth, height), Qt::AlignLeft | Qt::AlignTop,
                             label);
            painter.setFont(valueFont);
            painter.drawText(QRectF(labelWidth, top, width - labelWidth, height),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                             value);
        });
    }
    // The transients line is printed only when the report carries a note, one body line below the
    // facts.
    if (!report.curvesNote.empty()) {
        layout.take(fonts.bodyLine);
        layout.line("Transients: " + QString::fromStdString(report.curvesNote), fonts.body,
                    fonts.bodyLine);
    }
    layout.newPage();
}
