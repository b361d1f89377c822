/*
 * Writes the report to a PDF through a QSaveFile, so a file at the path is replaced only when the
 * whole report has been painted and committed. The page layout and the 300 dpi resolution are set
 * on the writer before the fonts and the layout are measured from it. The sections are then added
 * in a fixed order: title page, statistics, charts and measurement list. Painting happens once, in
 * layout.paint. When painting fails, the save file is cancelled; any failure puts one line in
 * error and returns false.
 */
#include "views/report/report_writer.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include "foundation/version.h"
#include "views/report/report_charts.h"
#include "views/report/report_layout.h"
#include "views/report/report_sections.h"

namespace {

// Fine enough that text placed on whole device units sits where it was measured.
constexpr int kResolution = 300;

// Fills error only when the caller gave one, and always returns false, so that each failure can
// return it directly.
bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

// Sources are shown by file name only, e.g. "Verdimet experiment report: a.dat, b.dat". With no
// sources, nothing follows the colon.
QString reportTitle(const verdimet::TExperimentReport& report) {
    QStringList names;
    for (const std::string& source : report.sources)
        names << QFileInfo(QString::fromLocal8Bit(source.c_str())).fileName();
    return "Verdimet experiment report: " + names.join(", ");
}

bool writeReport(const verdimet::TExperimentReport& report, const QString& pdfPath,
                 QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QString("Cannot write the report %1 (%2); choose another folder")
                               .arg(pdfPath, file.errorString()));
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter));
    writer.setResolution(kResolution);
    writer.setTitle(reportTitle(report));
    writer.setCreator("verdimet " VERDIMET_VERSION);

    const ReportFonts fonts(&writer);
    // The layout works in device units of the printable area: 210 − 36 mm = 174 mm, which is about
    // 2055 units wide at 300 dpi.
    ReportLayout layout(QSizeF(writer.width(), writer.height()), fonts, reportTitle(report));
    addTitlePage(layout, report);
    addStatisticsTable(layout, report);
    addCharts(layout, report);
    addMeasurementList(layout, report);

    QPainter painter;
    if (!painter.begin(&writer))
        return fail(
            error, QString("Cannot draw the report %1; check the disk and try again").arg(pdfPath));
    QString why;
    const bool painted = layout.paint(writer, painter, &why);
    painter.end();
    // cancelWriting discards the temporary file, so the file at pdfPath stays as it was.
    if (!painted) {
        file.cancelWriting();
        return fail(error, QString("Cannot write the report %1: %2").arg(pdfPath, why));
    }
    if (!file.commit())
        return fail(error, QString("Cannot write the report %1 (%2); check the disk and try again")
                               .arg(pdfPath, file.errorString()));
    return true;
}
